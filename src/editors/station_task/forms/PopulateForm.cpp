/*
 * Runs the "Populate Samples" dialog: it reuses the SampleNumberControls for naming, adds OK,
 * Cancel and Help buttons with matching keyboard actions, and on OK hands the caller's stations,
 * schedule and task date to populateSamples. The naming options pass in through setOptions and out
 * through options(), both via the shared controls. A run may come back asking the user to approve
 * moved sample names, and it repeats with the approved names until none are reported. After a
 * successful run the new USIDs are stored, optionally shown, and the dialog accepts.
 */
#include "editors/station_task/forms/PopulateForm.h"

#include "app/AppContext.h"
#include "data/Project.h"
#include "editors/station_task/Populate.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/WaitCursor.h"
#include "platform/text/DayNumber.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tavo {

// Names the most recently constructed dialog; the destructor clears it only while it still names
// that one, so closing an older dialog leaves a newer one's pointer in place.
TTAVOPopulateForm* TAVOPopulateForm = nullptr;

TTAVOPopulateForm::TTAVOPopulateForm(AppContext& ctx, QWidget* parent) : QDialog(parent), Context(ctx)
{
    TAVOPopulateForm = this;
    setWindowTitle("Populate Samples");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // build creates Group, the checkboxes and the edits, so every control line below depends on it
    // running first.
    SampleNumberControls::build(this);
    // options() passes on the old IncludeExistingSamples rather than reading this box, so it is
    // hidden here.
    IncludeSamplesCheckbox->setVisible(false);
    // setOptions and options() read and write the prefix through this alias.
    SampleEdit = SamplePrefixEdit;
    Group->setTitle({});
    StationCheckbox->setToolTip(
        "If this box is checked the name of the sample will start with the station name. When this box is checked "
        "the Prefix will contain \"[Stn]\" to represent where the station name will be placed.");
    IncrementCheckbox->setToolTip(
        "If checked the sample number will increase across stations, otherwise it will start again with each "
        "station.");
    SampleEdit->setToolTip(
        "This is the text to appear at the beginning of each sample name. The sample name is comprised of the "
        "prefix followed by the sample number. If the station name is being added to the sample number, the prefix "
        "can contain text before or after the station name.");
    SamplesPerStnEdit->setToolTip("This is the number of samples to generate for each station.");
    StartEdit->setToolTip("This is the starting sample number");
    for (QWidget* w : {static_cast<QWidget*>(SampleEdit), static_cast<QWidget*>(SamplesPerStnEdit),
                       static_cast<QWidget*>(StartEdit)})
        w->setMinimumWidth(200);

    OkBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    HelpBtn = new QPushButton("Help", this);
    setDefaultButton(this, OkBtn);
    OkBtn->setToolTip("Press to save changes and exit");
    CancelBtn->setToolTip("Press to exit without saving changes");
    HelpBtn->setToolTip("Press for help on using this form");

    OkAction = new QAction("OK", this);
    // Both keys are bound so that the main Return key and the keypad Enter each trigger OK.
    OkAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    CancelAction = new QAction("Cancel", this);
    CancelAction->setShortcut(QKeySequence(Qt::Key_Escape));
    HelpAction = new QAction("Help", this);
    HelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    addActions({OkAction, CancelAction, HelpAction});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(Group);
    layout->addLayout(buttons);

    connect(OkBtn, &QPushButton::clicked, this, [this] { guarded([this] { OkBtnClick(); }); });
    // Cancel closes directly; the other buttons and all three actions run inside guarded.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { guarded([this] { HelpBtnClick(); }); });
    connect(OkAction, &QAction::triggered, this, [this] { guarded([this] { OkActionExecute(); }); });
    connect(CancelAction, &QAction::triggered, this, [this] { guarded([this] { CancelActionExecute(); }); });
    connect(HelpAction, &QAction::triggered, this, [this] { guarded([this] { HelpActionExecute(); }); });
}

TTAVOPopulateForm::~TTAVOPopulateForm()
{
    if (TAVOPopulateForm == this) TAVOPopulateForm = nullptr;
}

void TTAVOPopulateForm::setOptions(const StationSampleNaming& n)
{
    // The blocker holds only until this function returns, so no handler on the station box runs
    // while it is set, and the prefix on the last line stays exactly as given.
    const QSignalBlocker block(StationCheckbox);
    StationCheckbox->setChecked(n.AddStationName);
    IncrementCheckbox->setChecked(n.IncrementAcrossStations);
    SamplesPerStnEdit->setValue(n.SamplesPerStation);
    StartEdit->setValue(n.StartingSampleNumber);
    SampleEdit->setText(n.SamplePrefix);
}

StationSampleNaming TTAVOPopulateForm::options(const StationSampleNaming& old) const
{
    // The two number edits are handed over as text, so readBackSampleNaming decides how they
    // parse; IncludeExistingSamples is always taken from old.
    return readBackSampleNaming(old, old.IncludeExistingSamples, StationCheckbox->isChecked(),
                                IncrementCheckbox->isChecked(), SamplesPerStnEdit->text(), StartEdit->text(),
                                SampleEdit->text());
}

void TTAVOPopulateForm::OkBtnClick()
{
    // A refusal shows the message and leaves the dialog open with nothing made.
    if (const QString check = numbersRefusal(); !check.isEmpty()) {
        Prompt::current().message(check, "Populate Samples", Prompt::Icon::Error);
        return;
    }
    if (!Context.ActiveProject || !Context.ProjectOpen) {
        Prompt::current().message("No project is open: no samples were made.", "Populate Samples",
                                  Prompt::Icon::Error);
        return;
    }
    PopulateRequest rq;
    rq.StationIDs = StationIDs;
    rq.ScheduleID = ScheduleID;
    rq.TaskDate = TaskDate;
    rq.Naming = options();
    rq.PersonnelID = Context.PersonnelID;
    rq.AccessLevel = Context.AccessLevel;
    rq.MainDatabase = &Context.Database;
    PopulateResult r;
    // Each pass reruns the whole batch. For example, a first pass that reports moved names the
    // user accepts sets AcceptedNames, and a second pass that reports none ends the loop; a
    // declined question returns with the dialog still open.
    for (;;) {
        {
            // The wait cursor is scoped to the call alone, so it is restored before any question
            // is asked.
            WaitCursor wait;
            r = populateSamples(*Context.ActiveProject, Context.ProjectDatabase, Context.Prefs.Database, rq,
                                nowDayNumber());
        }
        // The names moved from the ones the rule gives, or from those agreed
        // to since: the user is asked, as the document dialogs ask, and No
        // makes nothing and keeps the dialog open.
        if (!r.MovedNames) break;
        // When MovedNames is present but not moved, the loop reruns with its names without asking
        // the user.
        if (r.MovedNames->moved && !askMovedNames(*r.MovedNames, r.ServedStations, "Populate Samples")) return;
        rq.AcceptedNames = r.MovedNames->names;
    }
    // A failed run leaves NewUSIDs as it was and keeps the dialog open.
    if (!r.Ok) {
        Prompt::current().message(r.Problem, r.ProblemCaption, Prompt::Icon::Error);
        return;
    }
    NewUSIDs = r.USIDs;
    // These warnings follow a stored batch and do not stop the dialog from accepting.
    if (!r.SkippedStations.empty())
        Prompt::current().message(skippedStationsMessage(r.SkippedStations), "Station Not Found",
                                  Prompt::Icon::Warning);
    if (!r.MapProblem.isEmpty())
        Prompt::current().message("The samples were made, but the map could not show them: " + r.MapProblem,
                                  "Map Not Updated", Prompt::Icon::Warning);
    // The callback is optional and is skipped when the run made no samples.
    if (ShowNewSamples && !NewUSIDs.empty()) ShowNewSamples(NewUSIDs);
    accept();
}

void TTAVOPopulateForm::HelpBtnClick() { showHelpTopic(HelpContext); }

// Each action forwards to its button handler, so the shortcut and the click behave the same.
void TTAVOPopulateForm::OkActionExecute() { OkBtnClick(); }

void TTAVOPopulateForm::CancelActionExecute() { reject(); }

void TTAVOPopulateForm::HelpActionExecute() { HelpBtnClick(); }

}  // namespace tavo
