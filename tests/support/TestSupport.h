#pragma once
// Shared test helpers: a private temporary home for the program's folders, a
// Prompt that records what the program says and answers from a script, and
// database fixtures made from the real schemas.

#include "platform/db/Db.h"
#include "platform/db/Schema.h"
#include "platform/ui/Prompt.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <ostream>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tavo::test {

// Points XDG_CONFIG_HOME and XDG_DATA_HOME at a new temporary folder for the
// life of the object, and restores them afterwards.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfig, m_oldData;
    bool m_hadConfig, m_hadData;
};

struct PromptRecord {
    enum Kind { Message, YesNo, YesNoCancel, OpenFile, SaveFile } kind;
    QString text;
    QString caption;
    Prompt::Icon icon;
};

// Installs itself for its life. Yes/No questions take the next scripted
// answer (No when none is left); Yes/No/Cancel questions the next scripted
// choice, else the next answer; file choices the next scripted name.
class RecordingPrompt : public Prompt {
public:
    RecordingPrompt();
    ~RecordingPrompt() override;
    void message(const QString& text, const QString& caption, Icon icon) override;
    bool yesNo(const QString& text, const QString& caption, Icon icon) override;
    Answer yesNoCancel(const QString& text, const QString& caption, Icon icon) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;

    std::vector<PromptRecord> records;
    std::deque<bool> answers;
    std::deque<Answer> choices;
    std::deque<QString> fileNames;

    // Texts of the messages shown, in order.
    std::vector<QString> texts() const;
    const PromptRecord* last() const { return records.empty() ? nullptr : &records.back(); }
    void clear() { records.clear(); }

private:
    Prompt* m_previous;
};

// Every row of the tables as "table: cell|cell|…" lines (NULL as "<null>"),
// in table order: to compare a database before and after.
QStringList dumpTables(db::Connection& c, const std::vector<QString>& tables);

// An installation in the present (temporary) home with the user "tester"
// (password "pw", PersonnelID 99, the given level) remembered, so that a main
// window logs in by itself, and the project "P1" ("North Pit") listed with its
// database. False when a step failed.
bool prepareRememberedUser(int level);

// A new database file made from a schema ("main" or "project") in dir.
QString makeDatabase(const QTemporaryDir& dir, db::SchemaKind kind, const QString& name = {});

}  // namespace tavo::test
