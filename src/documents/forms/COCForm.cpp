#include "documents/forms/COCForm.h"

#include "app/AppContext.h"
#include "documents/DocumentDates.h"
#include "documents/DocumentFiles.h"
#include "documents/LabelDocument.h"
#include "documents/Legibility.h"
#include "documents/SampleNames.h"
#include "lists/TAVOLists.h"
#include "platform/gui/DialogKeys.h"
#include "platform/text/DateText.h"
#include "platform/fs/Paths.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <cmath>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace tavo {

namespace {
constexpr int kCocHelpTopic = 7402;

// Selects the last entry equal to text, or none.
void selectLast(QComboBox* combo, const QString& text)
{
    int found = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == text) found = i;
    combo->setCurrentIndex(found);
}
}  // namespace

TTAVOCOCForm::TTAVOCOCForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Chain of Custody");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    LabCombo = new QComboBox(this);
    FormCombo = new QComboBox(this);
    form->addRow("Lab:", LabCombo);
    form->addRow("COC:", FormCombo);
    top->addLayout(form);

    auto* row = new QHBoxLayout;
    auto* fill = new QGroupBox("Fill Options", this);
    auto* fv = new QVBoxLayout(fill);
    const auto box = [&](const char* text, bool ticked) {
        auto* c = new QCheckBox(text, fill);
        c->setChecked(ticked);
        fv->addWidget(c);
        return c;
    };
    AnalysesCheckbox = box("Analyses", true);
    RequiredCheckbox = box("Analysis Required", true);
    MediaCheckbox = box("Media", true);
    MediaAbbrCheckbox = box("Abbreviations", false);
    PersonnelCheckbox = box("Personnel", true);
    DateCheckbox = box("Sample Date", true);
    DateEdit = addDateField(fill, fv);
    TimeCheckbox = box("Sample Time", false);
    TimeEdit = new QTimeEdit(fill);
    TimeEdit->setDisplayFormat(shortTimeFormat());
    auto* tf = new QFormLayout;
    tf->addRow("Time:", TimeEdit);
    fv->addLayout(tf);
    fv->addStretch();
    row->addWidget(fill);

    auto* right = new QVBoxLayout;
    right->addWidget(buildPrintGroup(this));
    SampleNumberControls::build(this);
    right->addWidget(Group);
    row->addLayout(right);
    // The groups take the height the dialog has beyond the rows above:
    // no empty band opens under the form's drop-down.
    top->addLayout(row, 1);

    top->addLayout(buildButtons(this));

    connect(LabCombo, &QComboBox::activated, this, [this] { guarded([this] { LabComboChange(); }); });
    connect(SaveCheckbox, &QCheckBox::toggled, this, [this] { guarded([this] { SaveCheckboxClick(); }); });
    connect(DateCheckbox, &QCheckBox::toggled, this, [this] { guarded([this] { DateCheckboxClick(); }); });
    connect(TimeCheckbox, &QCheckBox::toggled, this, [this] { guarded([this] { TimeCheckboxClick(); }); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { guarded([this] { CreateCOC(); }); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { guarded([this] { CreateCOC(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { guarded([this] { HelpBtnClick(); }); });
    connect(TemplatesBtn, &QPushButton::clicked, this,
            [this] { guarded([this] { takeKeptTemplates(MainForm, "COCs", "Chain of Custody"); }); });
    // Ctrl+Return runs the one of Print and Save that is shown.
    addDialogKeys(
        this, [this] { (SaveBtn->isHidden() ? PrintBtn : SaveBtn)->click(); }, [this] { HelpBtnClick(); });
    setDefaultButton(this, [this] { return SaveBtn->isHidden() ? PrintBtn : SaveBtn; });
}

void TTAVOCOCForm::SetParameters(const std::vector<SAMPLESPACE::STaskParameter>& parameters)
{
    documents::splitParameters(parameters, Sequences, Analyses, Preservatives);
}

void TTAVOCOCForm::setVisible(bool visible)
{
    // A question asked while the dialog is being shown runs its own event
    // loop over a window laid out before its lists were filled: asked
    // first, the dialog takes its size from its layout as it shows.
    if (visible && !Initialized) guarded([this] { FormActivate(); });
    QDialog::setVisible(visible);
}

void TTAVOCOCForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    guarded([this] { FormActivate(); });
}

void TTAVOCOCForm::FormActivate()
{
    if (!Initialized) InitializeForm();
}

void TTAVOCOCForm::InitializeForm()
{
    Initialized = true;
    if (MainForm) {
        Datastore = MainForm->Prefs.Datastore;
        DefaultCOC = MainForm->Prefs.DefaultCOC;
        if (LabID == -1) {
            LabID = MainForm->Prefs.DefaultLabID;
            LabName = MainForm->Prefs.DefaultLabName;
        }
    }
    // Templates of an earlier release are offered their new versions once.
    offerShippedTemplates(MainForm, "COCs", "Chain of Custody");
    COCFolder = documents::cocFolder(Datastore);
    LabCombo->clear();
    const QStringList labs = documents::laboratoryFolders(COCFolder);
    LabCombo->addItems(labs);
    // A laboratory without a folder, or whose folder holds no form, gives
    // way to the first that holds some (Generic first), so that the list
    // shows the forms the folders hold.
    selectLast(LabCombo, documents::laboratoryWithForms(COCFolder, labs, LabName));
    LabComboChange();
    // The field shows the date the rows will carry; a caller's date that
    // cannot be read leaves today.
    DateEdit->setDate(documents::readDocumentDate(SampleDate).value_or(QDate::currentDate()));
    TimeEdit->setTime(QTime(0, 0).addSecs(static_cast<int>(std::lround((SampleTime - std::floor(SampleTime)) * 86400)) % 86400));
    TimeCheckbox->setVisible(ShowTime);
    TimeCheckbox->setChecked(ShowTime);
    TimeEdit->setVisible(ShowTime);
    // A caller without a time for the new samples (a station): the field
    // shows none, and their rows get none, until the user sets one; from
    // then on the rows carry the time the field shows, midnight included.
    if (!HasSampleTime) {
        TimeEdit->setSpecialValueText(kNoTimeText);
        TimeEdit->setTime(TimeEdit->minimumTime());
    }
    connect(TimeEdit, &QTimeEdit::timeChanged, this, [this] {
        HasSampleTime = true;
        TimeEdit->setSpecialValueText(QString());
    });
    IncrementCheckbox->setVisible(Stations.size() > 1);
}

void TTAVOCOCForm::LabComboChange()
{
    FormCombo->clear();
    if (LabCombo->currentIndex() < 0) return;
    FormCombo->addItems(documents::cocForms(joinPath(COCFolder, LabCombo->currentText())));
    // The default form, or none: the user chooses.
    selectLast(FormCombo, DefaultCOC);
}

void TTAVOCOCForm::SaveCheckboxClick() { showSaveOrPrint(); }

void TTAVOCOCForm::DateCheckboxClick() { DateEdit->setVisible(DateCheckbox->isChecked()); }
void TTAVOCOCForm::TimeCheckboxClick() { TimeEdit->setVisible(TimeCheckbox->isChecked()); }
void TTAVOCOCForm::HelpBtnClick() { showHelpTopic(kCocHelpTopic); }

QString TTAVOCOCForm::GetMediaAbbreviation(const QString& medium) const
{
    return documents::mediaAbbreviation(medium, SubMediaType, MainForm ? MainForm->Lists.get() : nullptr);
}

void TTAVOCOCForm::CreateCOC()
{
    Prompt& prompt = Prompt::current();
    // An empty list names the folder looked in and what to put there.
    const bool noLab = LabCombo->count() == 0;
    if (noLab || (LabCombo->currentIndex() >= 0 && FormCombo->count() == 0)) {
        prompt.message(documents::noCocFormText(COCFolder, noLab ? QString() : LabCombo->currentText()),
                       "No Form Selected", Prompt::Icon::Warning);
        return;
    }
    if (LabCombo->currentIndex() < 0 || FormCombo->currentIndex() < 0) {
        prompt.message("A form has not been selected.", "No Form Selected", Prompt::Icon::Warning);
        return;
    }
    if (const QString bad = numbersRefusal(); !bad.isEmpty()) {
        prompt.message(bad, "Sample Numbers", Prompt::Icon::Warning);
        return;
    }
    if (const QString bad = copiesRefusal(); !bad.isEmpty()) {
        prompt.message(bad, "Print Options", Prompt::Icon::Warning);
        return;
    }

    documents::CocValues v;
    if (MainForm) {
        documents::setCompany(v, MainForm->Prefs);
        v.projectID = MainForm->CurrentHeader.ProjectID;
        v.projectName = MainForm->CurrentHeader.ProjectName;
    }
    v.location = Location;
    v.personnel = Personnel;
    v.analyses = Analyses;
    v.media = MediaType;
    v.mediaAbbr = GetMediaAbbreviation(MediaType);
    v.sampleDate = documents::documentDateText(DateEdit->date());
    v.timeText = HasSampleTime ? shownTimeText(TimeEdit->time()) : QString();
    v.labName = LabName;
    v.genericLab = LabCombo->currentText() == documents::kGenericLab;
    if (MainForm && MainForm->Lists)
        for (const auto& lab : MainForm->Lists->Laboratories)
            if (lab.CompanyID == LabID) v.lab = lab;

    documents::CocOptions o;
    o.analyses = AnalysesCheckbox->isChecked();
    o.required = RequiredCheckbox->isChecked();
    o.media = MediaCheckbox->isChecked();
    o.mediaAbbr = MediaAbbrCheckbox->isChecked();
    o.personnel = PersonnelCheckbox->isChecked();
    o.date = DateCheckbox->isChecked();
    o.time = ShowTime && TimeCheckbox->isChecked();

    const QStringList existing = IncludeSamplesCheckbox->isChecked() ? ExistingSamples : QStringList();
    // New samples are named apart from every sample of the project and from
    // one another; a numbering that had to move is told first.
    const std::optional<QStringList> newNames = newNamesOrAsk(Stations, ExistingSamples, "Chain of Custody");
    if (!newNames) return;
    const QStringList names = *newNames + existing;
    // The existing samples' rows, after the new ones, carry their own media,
    // requested analyses and collection dates, as their labels do.
    const qsizetype firstExisting = names.size() - existing.size();
    v.rowMedia.resize(size_t(names.size()));
    v.rowAnalyses.resize(size_t(names.size()));
    v.rowDates.resize(size_t(names.size()));
    v.rowTimes.resize(size_t(names.size()));
    v.rowPersonnel.resize(size_t(names.size()));
    for (qsizetype i = 0; i < existing.size() && i < ExistingMedia.size(); ++i) {
        const QString medium = ExistingMedia[i];
        v.rowMedia[size_t(firstExisting + i)] = documents::CocMedium{
            medium, documents::mediaAbbreviation(medium, ExistingSubMedia.value(i),
                                                 MainForm ? MainForm->Lists.get() : nullptr)};
    }
    const std::vector<documents::ExistingLabelSample> own = documents::existingLabelSamples(
        existing, {ExistingMedia, ExistingRequests, ExistingDates, ExistingTimes, ExistingPersonnel, {}});
    for (size_t i = 0; i < own.size(); ++i) {
        const size_t row = size_t(firstExisting) + i;
        if (const QStringList requested = documents::requestedAnalyses(own[i].requests); !requested.isEmpty())
            v.rowAnalyses[row] = requested;
        v.rowDates[row] = own[i].date;
        v.rowTimes[row] = own[i].time;
        v.rowPersonnel[row] = own[i].personnel;
    }
    // Names and texts that no installed font can show are told before
    // anything is written, as the labels tell them.
    if (!askUnshownTexts(documents::cocTexts(v, o, names), "Chain of Custody", "chain of custody")) return;
    const QString templ = joinPath(joinPath(COCFolder, LabCombo->currentText()),
                                   FormCombo->currentText() + documents::kCocExtension);
    // Analyses that the form has no column for are told before anything is
    // made; the user may stop and choose another form.
    QString columnsWarning;
    if (o.analyses) {
        if (const QStringList missing = documents::cocColumnsMissing(templ, documents::cocColumns(v));
            !missing.isEmpty()) {
            columnsWarning = documents::cocMissingColumnsWarning(missing);
            if (!prompt.yesNo(columnsWarning + "\n\nMake the chain of custody without them?", "Chain of Custody",
                              Prompt::Icon::Warning))
                return;
        }
    }

    documents::PageOutput out;
    out.saveToFile = SaveCheckbox->isChecked();
    out.copies = CopiesEdit->value().value_or(1);
    if (out.saveToFile && !chooseSaveFile(out, "Chain of Custody", "Specify file to save COC", "COC files (*.xlsx)",
                                          documents::kCocExtension, Datastore, "chain of custody"))
        return;

    const auto progress = showRun(this, "Chain of Custody", out);
    documents::RunResult r = documents::createCocPages(templ, v, o, names, out);
    progress->close();
    tellStopped(r, "Chain of Custody");
    // A run that made nothing (a print that failed) keeps the dialog and its
    // choices for another try.
    if (documents::runKeepsDialogOpen(r)) return;
    r.warnings.removeAll(columnsWarning);  // told already
    for (const QString& w : r.warnings) prompt.message(w, "Chain of Custody", Prompt::Icon::Warning);
    accept();
}

}  // namespace tavo
