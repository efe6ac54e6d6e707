#include "documents/forms/LabelForm.h"

#include "app/AppContext.h"
#include "documents/DocumentDates.h"
#include "documents/DocumentFiles.h"
#include "documents/SampleNames.h"
#include "documents/LabelDocument.h"
#include "platform/fs/Paths.h"
#include "platform/gui/DialogKeys.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavo {

TTAVOLabelForm* TAVOLabelForm = nullptr;

namespace {
constexpr int kLabelHelpTopic = 7403;
}  // namespace

TTAVOLabelForm::TTAVOLabelForm(QWidget* parent) : QDialog(parent)
{
    TAVOLabelForm = this;
    setWindowTitle("Sample Labels");
    auto* top = new QVBoxLayout(this);
    auto* size = new QGroupBox("Paper Size", this);
    auto* sh = new QHBoxLayout(size);
    SizeGroup = new QButtonGroup(this);
    for (int i = 0; i < documents::kPaperSizes.size(); ++i) {
        auto* b = new QRadioButton(documents::kPaperSizes[i], size);
        SizeGroup->addButton(b, i);
        sh->addWidget(b);
    }
    SizeGroup->button(0)->setChecked(true);
    top->addWidget(size);
    auto* form = new QFormLayout;
    FormCombo = new QComboBox(this);
    form->addRow("Label Form:", FormCombo);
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
    BarcodeCheckbox = box("Barcodes", false);
    DateCheckbox = box("Sample Date", true);
    DateEdit = addDateField(fill, fv);
    MediaCheckbox = box("Sample Media", true);
    SequenceCheckbox = box("Sequence Number", true);
    AnalysesCheckbox = box("Analyses Required", true);
    PreservativeCheckbox = box("Preservative", true);
    PersonnelCheckbox = box("Personnel", true);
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

    connect(SizeGroup, &QButtonGroup::idClicked, this, [this] { guarded([this] { SizeGroupClick(); }); });
    connect(SaveCheckbox, &QCheckBox::toggled, this, [this] { guarded([this] { SaveCheckboxClick(); }); });
    connect(DateCheckbox, &QCheckBox::toggled, this, [this] { guarded([this] { DateCheckboxClick(); }); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { guarded([this] { CreateLabels(); }); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { guarded([this] { CreateLabels(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { guarded([this] { HelpBtnClick(); }); });
    connect(TemplatesBtn, &QPushButton::clicked, this,
            [this] { guarded([this] { takeKeptTemplates(MainForm, "Sample Labels", "Sample Labels"); }); });
    // Ctrl+Return runs the one of Print and Save that is shown.
    addDialogKeys(
        this, [this] { (SaveBtn->isHidden() ? PrintBtn : SaveBtn)->click(); }, [this] { HelpBtnClick(); });
    setDefaultButton(this, [this] { return SaveBtn->isHidden() ? PrintBtn : SaveBtn; });
}

TTAVOLabelForm::~TTAVOLabelForm()
{
    if (TAVOLabelForm == this) TAVOLabelForm = nullptr;
}

void TTAVOLabelForm::SetParameters(const std::vector<SAMPLESPACE::STaskParameter>& parameters)
{
    documents::splitParameters(parameters, Sequences, Analyses, Preservatives);
}

void TTAVOLabelForm::setVisible(bool visible)
{
    // A question asked while the dialog is being shown runs its own event
    // loop over a window laid out before its lists were filled: asked
    // first, the dialog takes its size from its layout as it shows.
    if (visible && !Initialized) guarded([this] { FormActivate(); });
    QDialog::setVisible(visible);
}

void TTAVOLabelForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    guarded([this] { FormActivate(); });
}

void TTAVOLabelForm::FormActivate()
{
    if (!Initialized) InitializeForm();
}

void TTAVOLabelForm::InitializeForm()
{
    Initialized = true;
    QString defaultSize;
    if (MainForm) {
        Datastore = MainForm->Prefs.Datastore;
        LabelsFolder = documents::labelsFolder(Datastore);
        DocumentsFolder = documents::savedDocumentsFolder(MainForm->Prefs.Datastore);
        DefaultLabelForm = MainForm->Prefs.DefaultLabelForm;
        defaultSize = MainForm->Prefs.DefaultLabelSize;
    }
    // Templates of an earlier release are offered their new versions once.
    offerShippedTemplates(MainForm, "Sample Labels", "Sample Labels");
    // The paper the user chose in Preferences, else the one of the user's
    // locale (A4 under de_DE).
    // A paper without forms gives way to the first that has some, so that
    // the list shows the forms the folder holds.
    QString paper = documents::labelPaperSize(defaultSize);
    if (!documents::kPaperSizes.contains(paper)) paper = documents::userPaperSize();
    const documents::LabelForms forms = documents::labelForms(LabelsFolder);
    const qsizetype size = documents::kPaperSizes.indexOf(documents::paperWithForms(forms, paper));
    SizeGroup->button(static_cast<int>(std::max<qsizetype>(size, 0)))->setChecked(true);
    LetterForms = forms.letter;
    A4Forms = forms.a4;
    ContinuousForms = forms.continuous;
    SizeGroupClick();
    IncrementCheckbox->setVisible(Stations.size() > 1);
    // The field shows the date the labels will carry; a caller's date that
    // cannot be read leaves today.
    DateEdit->setDate(documents::readDocumentDate(SampleDate).value_or(QDate::currentDate()));
}

QString TTAVOLabelForm::Paper() const
{
    const int id = SizeGroup->checkedId();
    return documents::kPaperSizes.value(id < 0 ? 0 : id);
}

void TTAVOLabelForm::SizeGroupClick()
{
    // The form chosen stays when the new paper has one of its name.
    const QString chosen = FormCombo->currentText();
    const int id = SizeGroup->checkedId();
    const QStringList& forms = id == 1 ? A4Forms : id == 2 ? ContinuousForms : LetterForms;
    FormCombo->clear();
    FormCombo->addItems(forms);
    FormCombo->setCurrentIndex(documents::formAfterPaperChange(forms, chosen, DefaultLabelForm));
}

void TTAVOLabelForm::SaveCheckboxClick() { showSaveOrPrint(); }

void TTAVOLabelForm::DateCheckboxClick() { DateEdit->setVisible(DateCheckbox->isChecked()); }

void TTAVOLabelForm::HelpBtnClick() { showHelpTopic(kLabelHelpTopic); }

void TTAVOLabelForm::CreateLabels()
{
    Prompt& prompt = Prompt::current();
    // An empty list names the folder looked in and what to put there.
    if (FormCombo->count() == 0) {
        prompt.message(documents::noLabelFormText(LabelsFolder, Paper(), {LetterForms, A4Forms, ContinuousForms}),
                       "No Form Selected", Prompt::Icon::Warning);
        return;
    }
    if (FormCombo->currentIndex() < 0) {
        prompt.message("A label form has not been selected.", "No Form Selected", Prompt::Icon::Warning);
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
    bool withBarcodes = false;
    const QString templ = documents::labelTemplate(LabelsFolder, Paper(), FormCombo->currentText(),
                                                   BarcodeCheckbox->isChecked(), &withBarcodes);
    // Codes asked for that the form has no places for are told before
    // anything is written, with what would be printed instead.
    if (BarcodeCheckbox->isChecked()) {
        if (const QString question = documents::labelCodesQuestion(LabelsFolder, Paper(), FormCombo->currentText());
            !question.isEmpty() && !prompt.yesNo(question, "Sample Labels", Prompt::Icon::Warning))
            return;
    }
    documents::LabelValues v;
    if (MainForm) {
        v.companyName = MainForm->Prefs.CompanyName;
        v.projectID = MainForm->CurrentHeader.ProjectID;
    }
    v.media = MediaType;
    v.sampleDate = documents::documentDateText(DateEdit->date());
    v.personnel = Personnel;
    v.sequences = Sequences;
    v.analyses = Analyses;
    v.preservatives = Preservatives;
    documents::LabelOptions o;
    o.media = MediaCheckbox->isChecked();
    o.date = DateCheckbox->isChecked();
    o.personnel = PersonnelCheckbox->isChecked();
    o.sequence = SequenceCheckbox->isChecked();
    o.analyses = AnalysesCheckbox->isChecked();
    o.preservative = PreservativeCheckbox->isChecked();
    o.barcodes = withBarcodes;
    // The existing samples, when included, are labelled as their records
    // say.
    const std::vector<documents::ExistingLabelSample> existing =
        IncludeSamplesCheckbox->isChecked()
            ? documents::existingLabelSamples(ExistingSamples, {ExistingMedia, ExistingRequests, ExistingDates, {},
                                                                ExistingPersonnel, ExistingPreservatives})
            : std::vector<documents::ExistingLabelSample>{};
    // A run that would make no label says so, before anything is asked or
    // written; the dialog stays open with its choices.
    const int newSamples = static_cast<int>(Stations.size()) * SamplesPerStnEdit->value().value_or(1);
    if (documents::runLabelCount(v, newSamples, existing) == 0) {
        prompt.message(documents::noLabelsText(newSamples > 0 || !existing.empty()), "Sample Labels",
                       Prompt::Icon::Warning);
        return;
    }
    // New samples are named apart from every sample of the project and from
    // one another; a numbering that had to move is told first.
    const std::optional<QStringList> newNames = newNamesOrAsk(Stations, ExistingSamples, "Sample Labels");
    if (!newNames) return;
    const std::vector<documents::Label> labels = documents::runLabels(v, *newNames, existing);
    // Names and texts that no installed font can show are told before
    // anything is written, naming each and its script.
    if (!askUnshownTexts(documents::labelTexts(v, o, labels), "Sample Labels", "labels")) return;
    // What a label cannot hold even in a smaller size is told before
    // anything is written; the user chooses whether to go on.
    if (const std::vector<documents::LabelShortfall> shortfalls = documents::labelShortfalls(templ, v, o, labels);
        !shortfalls.empty() &&
        !prompt.yesNo(documents::labelShortfallText(shortfalls) + "\n\nMake the labels as told above?",
                      "Sample Labels", Prompt::Icon::Warning))
        return;
    documents::PageOutput out;
    out.saveToFile = SaveCheckbox->isChecked();
    out.copies = CopiesEdit->value().value_or(1);
    if (out.saveToFile && !chooseSaveFile(out, "Sample Labels", "Specify file to save labels", "Label files (*.docx)",
                                          documents::kLabelExtension, Datastore, "labels"))
        return;
    const auto progress = showRun(this, "Sample Labels", out);
    const documents::RunResult r = documents::createLabelPagesOf(templ, v, o, labels, out);
    progress->close();
    tellStopped(r, "Sample Labels");
    // A run that made nothing (a print that failed) keeps the dialog and its
    // choices for another try.
    if (documents::runKeepsDialogOpen(r)) return;
    for (const QString& w : r.warnings) prompt.message(w, "Sample Labels", Prompt::Icon::Warning);
    accept();
}

}  // namespace tavo
