#pragma once
// The "Sample Numbers" group that the chain-of-custody and label dialogs
// share: its controls, the station-marker handler and the naming rule they
// make.

#include "documents/Legibility.h"
#include "documents/PageOutput.h"
#include "documents/SampleNames.h"
#include "platform/gui/WholeNumberEdit.h"

#include <QObject>

#include <memory>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QWidget;

namespace tavo {

class AppContext;

struct SampleNumberControls {
    QGroupBox* Group = nullptr;
    QCheckBox* IncludeSamplesCheckbox = nullptr;
    QCheckBox* StationCheckbox = nullptr;
    QCheckBox* IncrementCheckbox = nullptr;
    QLineEdit* SamplePrefixEdit = nullptr;
    WholeNumberEdit* SamplesPerStnEdit = nullptr;
    WholeNumberEdit* StartEdit = nullptr;
    // The names of every sample of the project, set by the caller: no new
    // sample of a run is named as one of them.
    QStringList ProjectSamples;

    // Builds the group inside parent; ticking "Add station name" appends the
    // marker to the prefix, unticking removes the first one.
    void build(QWidget* parent);
    void StationCheckboxClick();
    // The refusal of the starting number or the number per station as
    // typed, the field refused given the focus; empty when both hold one.
    QString numbersRefusal() const;
    // The rule the controls describe (the fields checked by numbersRefusal
    // first).
    documents::SampleNameRule rule() const;
    // The new samples' names of a run (newSampleNames, past ProjectSamples
    // and the station's or task's own samples). When the numbering had to
    // move, the user is told the names and asked (under title) whether to
    // go on; none when the user stops.
    std::optional<QStringList> newNamesOrAsk(const QStringList& stations, const QStringList& existing,
                                             const QString& title) const;
    // Asks (under title) whether a run whose numbering moved goes on with
    // the names it moved to.
    static bool askMovedNames(const documents::NewSampleNames& names, const QStringList& stations,
                              const QString& title);
};

// The "Print Options" group and the Print/Save/Cancel/Help row that both
// document dialogs share: Save replaces Print, and the copies go, while
// "Save to file" is ticked.
struct DocumentPrintControls {
    QCheckBox* SaveCheckbox = nullptr;
    WholeNumberEdit* CopiesEdit = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* SaveBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    // "Shipped Templates": shown while templates of the dialog's kind are
    // earlier shipped versions that the user kept when they were offered.
    QPushButton* TemplatesBtn = nullptr;

    QGroupBox* buildPrintGroup(QWidget* parent);
    // The copies to print as typed; a refusal (the field given the focus)
    // when it holds no number of copies. None is asked while saving.
    QString copiesRefusal() const;
    // The "Date:" field of the documents' date, in the user's short date
    // form with a calendar, added to layout.
    static QDateEdit* addDateField(QWidget* parent, QBoxLayout* layout);
    QHBoxLayout* buildButtons(QWidget* parent);
    void showSaveOrPrint();
    // A run shown in a progress window over parent that the user can
    // cancel: sets out's progress, and its print (the pages converted and
    // printed as one job). The window lives as long as the returned object.
    static std::unique_ptr<QProgressDialog> showRun(QWidget* parent, const QString& title, documents::PageOutput& out);
    // Asks for the file a run saves to (the file dialog's caption and
    // filter, starting in the data store's Documents folder), gives it the
    // extension ext, refuses it among the templates, and, while further
    // pages of an earlier set lie beside it, asks whether the whole set is
    // replaced. Sets out's file and the pages confirmed; false when the user
    // stopped or the file was refused (told under title).
    static bool chooseSaveFile(documents::PageOutput& out, const QString& title, const QString& caption,
                               const QString& filter, const QString& ext, const QString& datastore,
                               const QString& document);
    // At a dialog's first showing: when templates of its kind (top: "COCs"
    // or "Sample Labels") are earlier shipped versions, offers the new ones
    // once (under title). Yes takes them, the old files kept as backups; No
    // keeps them, remembered in the settings so that they are not offered
    // again, and TemplatesBtn is shown to take them later. The templates are
    // shared by every user of the data store: a user who may not change
    // records (a Guest) is offered nothing, and nothing is stored for one.
    void offerShippedTemplates(AppContext* context, const QString& top, const QString& title);
    // TemplatesBtn: offers the kept ones again; Yes takes them and forgets
    // that they were kept.
    void takeKeptTemplates(AppContext* context, const QString& top, const QString& title);
    // Asks (under title) whether a run goes on that would print texts no
    // installed face holds (unshownTextsQuestion; document names what is
    // printed). True when there are none, or the user said Yes.
    static bool askUnshownTexts(const std::vector<documents::DocumentText>& texts, const QString& title,
                                const QString& document);
    // Tells the end of a run that stopped: what stopped it and what was kept
    // (a cancel as information).
    static void tellStopped(const documents::RunResult& r, const QString& title);
};

}  // namespace tavo
