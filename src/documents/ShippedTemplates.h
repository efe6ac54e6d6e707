#pragma once
// The chain-of-custody workbook and label documents that ship with the
// program, copied into the data store where they are missing, and told apart
// from the earlier shipped versions an older installation may hold.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tavo::documents {

// Copies every shipped template whose file is missing under datastore (the
// "COCs" and "Sample Labels" folders); files that exist are left alone, and
// each one that differs from the shipped file is named in *leftAlone with
// why: an earlier shipped version is offered when its dialog opens, or, when
// its hash is among declined (the user kept it when offered), taken with the
// dialog's "Shipped Templates" button. Returns false with *error set when a
// folder or file cannot be written.
bool installShippedTemplates(const QString& datastore, QStringList* created, QString* error,
                             QStringList* leftAlone = nullptr, const QStringList& declined = {});

// The caption of the document dialogs' button that takes the shipped
// versions of templates the user kept when they were offered.
inline constexpr const char* kShippedTemplatesButton = "Shipped Templates";

// An installed template that is an earlier version of a shipped one, as the
// program shipped it (its content is one of the earlier versions'): the
// user's own edits are never among these.
struct OutdatedTemplate {
    QString relative;   // below the data store: "COCs/Generic/Generic COC.xlsx"
    QString installed;  // its path
    QString hash;       // SHA-256 of the installed file, hex
    QString backup;     // the name its old version is kept under when taken (the question names it)
};
// Those under the data store's folder top ("COCs" or "Sample Labels"),
// leaving out the ones whose hash is among declined (the user chose to keep
// them when asked).
std::vector<OutdatedTemplate> outdatedTemplates(const QString& datastore, const QString& top,
                                                const QStringList& declined = {});
// The same against a list of earlier versions given as "relative path" and
// hash pairs, in place of the program's own.
std::vector<OutdatedTemplate> outdatedTemplates(const QString& datastore, const QString& top,
                                                const QStringList& declined,
                                                const std::vector<std::pair<QString, QString>>& earlier);
// The program's own list of earlier shipped versions.
std::vector<std::pair<QString, QString>> earlierShippedVersions();

// The question that offers the shipped versions in place of outdated ones:
// offered once when a dialog opens (No is remembered, and the dialog's
// button takes them later), or asked again from that button.
QString outdatedTemplatesQuestion(const std::vector<OutdatedTemplate>& outdated, bool fromButton = false);

// The name an old version of the template at installed is kept under: its
// name with ".old", or ".old2", ... when that is taken.
QString templateBackupName(const QString& installed);

// Puts the shipped version in place of an outdated template, the old file
// kept beside it as a backup under the name the question named (t.backup;
// the first free of ".old", ".old2", ... when none was named), never listed
// as a form; the new version keeps the old file's mode. False with *error
// set when it cannot (the name named taken meanwhile included); the
// installed file is then as it was. The templates are shared by every user
// of the data store: a user of accessLevel who may change no records (a
// Guest) replaces none.
bool takeShippedTemplate(const QString& datastore, const OutdatedTemplate& t, int accessLevel, QString* backup,
                         QString* error);

// The SHA-256 of a file, hex; empty when it cannot be read.
QString fileHash(const QString& path);

}  // namespace tavo::documents
