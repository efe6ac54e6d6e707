/*
 * Builds the parts that the sample-label and chain-of-custody dialogs share: the sample-number
 * group, the print-options group, a date field and the button row. It also checks the numbers
 * before a run, names the new samples, and feeds progress and printing into a PageOutput. The
 * dialog calls build, buildPrintGroup and buildButtons while it is constructed, before any handler
 * runs, because the handlers use the widgets these create. A run then calls numbersRefusal and
 * copiesRefusal, then newNamesOrAsk, chooseSaveFile and showRun, in that order. The template
 * offers read and write the comma-joined hashes in Prefs.KeptTemplates and set whether
 * TemplatesBtn is shown.
 */
#include "documents/forms/SampleNumberControls.h"

#include "app/AccessLevels.h"
#include "app/AppContext.h"
#include "documents/DocumentFiles.h"
#include "documents/ShippedTemplates.h"
#include "documents/PageSet.h"
#include "platform/fs/Paths.h"
#include "platform/office/OfficeRender.h"
#include "platform/text/DateText.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/SaveFileChoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavo {

// Creates the group and its controls, all owned by parent through Qt parenting; the dialog adds
// Group to its own layout. Both number fields start at 1, but the starting number also accepts 0.
// The station box is wired here, so build must run before that box can be ticked.
void SampleNumberControls::build(QWidget* parent)
{
    Group = new QGroupBox("Sample Numbers", parent);
    auto* v = new QVBoxLayout(Group);
    IncludeSamplesCheckbox = new QCheckBox("Include existing samples", Group);
    StationCheckbox = new QCheckBox("Add station name", Group);
    IncrementCheckbox = new QCheckBox("Increment sample number across stations", Group);
    v->addWidget(IncludeSamplesCheckbox);
    v->addWidget(StationCheckbox);
    v->addWidget(IncrementCheckbox);
    auto* f = new QFormLayout;
    SamplePrefixEdit = new QLineEdit(Group);
    SamplesPerStnEdit =
        new WholeNumberEdit(documents::kSamplesPerStationField, 1, documents::kMaxSamplesPerStation, Group);
    SamplesPerStnEdit->setValue(1);
    StartEdit =
        new WholeNumberEdit(documents::kStartingSampleNumberField, 0, documents::kMaxStartingSampleNumber, Group);
    StartEdit->setValue(1);
    f->addRow("Prefix:", SamplePrefixEdit);
    f->addRow("Number of Samples/Station:", SamplesPerStnEdit);
    f->addRow("Starting Sample Number:", StartEdit);
    v->addLayout(f);
    QObject::connect(StationCheckbox, &QCheckBox::toggled, Group,
                     [this] { guarded([this] { StationCheckboxClick(); }); });
}

void SampleNumberControls::StationCheckboxClick()
{
    // The prefix edit starts from the text the user typed, and the current tick decides what
    // toggleStationMarker does with it.
    SamplePrefixEdit->setText(documents::toggleStationMarker(SamplePrefixEdit->text(), StationCheckbox->isChecked()));
}

QString SampleNumberControls::numbersRefusal() const
{
    const QString refusal = documents::checkSampleNumbers(StartEdit->text(), SamplesPerStnEdit->text());
    // Focus goes to the field to correct. An unreadable start number (value() empty) takes it; a
    // readable one sends it to the samples-per-station field. Example: start "0" is in range and
    // reads, so SamplesPerStnEdit gets focus.
    if (!refusal.isEmpty()) (StartEdit->value() ? SamplesPerStnEdit : StartEdit)->setFocus();
    return refusal;
}

documents::SampleNameRule SampleNumberControls::rule() const
{
    documents::SampleNameRule r;
    r.prefix = SamplePrefixEdit->text();
    r.addStation = StationCheckbox->isChecked();
    r.increment = IncrementCheckbox->isChecked();
    // The fallback of 1 applies only to an unreadable field; the dialogs refuse such a field
    // through numbersRefusal before they ask for names.
    r.start = StartEdit->value().value_or(1);
    r.perStation = SamplesPerStnEdit->value().value_or(1);
    return r;
}

bool SampleNumberControls::askMovedNames(const documents::NewSampleNames& names, const QStringList& stations,
                                         const QString& title)
{
    return Prompt::current().yesNo(documents::numberingMovedText(names, stations) + "\n\nMake them with these names?",
                                   title, Prompt::Icon::Question);
}

std::optional<QStringList> SampleNumberControls::newNamesOrAsk(const QStringList& stations,
                                                               const QStringList& existing,
                                                               const QString& title) const
{
    // New names stay apart from ProjectSamples and from the caller's existing samples, joined into
    // one list. names.moved is set when the numbering had to shift to keep them apart.
    const documents::NewSampleNames names = documents::newSampleNames(rule(), stations, ProjectSamples + existing);
    // A declined question returns nullopt, and the caller stops before anything is written. Names
    // that did not move come back without a question.
    if (names.moved && !askMovedNames(names, stations, title)) return std::nullopt;
    return names.names;
}

QGroupBox* DocumentPrintControls::buildPrintGroup(QWidget* parent)
{
    auto* print = new QGroupBox("Print Options", parent);
    auto* pf = new QFormLayout(print);
    SaveCheckbox = new QCheckBox("Save to file", print);
    // The copy count ranges from 1 to 100 and starts at 1.
    CopiesEdit = new WholeNumberEdit("Number of Copies", 1, 100, print);
    CopiesEdit->setValue(1);
    pf->addRow(SaveCheckbox);
    pf->addRow("Number of Copies:", CopiesEdit);
    return print;
}

QString DocumentPrintControls::copiesRefusal() const
{
    // A save ignores the copies field, so an unreadable count refuses only a print run.
    if (SaveCheckbox->isChecked() || CopiesEdit->value()) return {};
    CopiesEdit->setFocus();
    return CopiesEdit->refusal();
}

QDateEdit* DocumentPrintControls::addDateField(QWidget* parent, QBoxLayout* layout)
{
    auto* edit = new QDateEdit(parent);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(shortDateFormat());
    auto* form = new QFormLayout;
    form->addRow("Date:", edit);
    layout->addLayout(form);
    return edit;
}

QHBoxLayout* DocumentPrintControls::buildButtons(QWidget* parent)
{
    auto* buttons = new QHBoxLayout;
    PrintBtn = new QPushButton("Print", parent);
    SaveBtn = new QPushButton("Save", parent);
    CancelBtn = new QPushButton("Cancel", parent);
    HelpBtn = new QPushButton("Help", parent);
    TemplatesBtn = new QPushButton(QString::fromLatin1(documents::kShippedTemplatesButton) + "...", parent);
    // TemplatesBtn stays hidden until offerShippedTemplates finds outdated templates. Save starts
    // hidden with Print as the default, which matches the unticked "Save to file" box.
    TemplatesBtn->setVisible(false);
    TemplatesBtn->setAutoDefault(false);
    PrintBtn->setDefault(true);
    SaveBtn->setVisible(false);
    buttons->addWidget(TemplatesBtn);
    buttons->addStretch();
    for (auto* b : {PrintBtn, SaveBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
    return buttons;
}

std::unique_ptr<QProgressDialog> DocumentPrintControls::showRun(QWidget* parent, const QString& title,
                                                               documents::PageOutput& out)
{
    // The caller owns the returned dialog and closes it after the run. The callbacks stored in out
    // hold its raw pointer, so out must not report progress after the dialog is destroyed.
    auto dialog = std::make_unique<QProgressDialog>(parent);
    QProgressDialog* d = dialog.get();
    d->setWindowTitle(title);
    d->setWindowModality(Qt::WindowModal);
    // The dialog appears only after 300 ms. With auto close and reset off, reaching the maximum
    // neither hides nor resets it between the filling and printing phases.
    d->setMinimumDuration(300);
    d->setAutoClose(false);
    d->setAutoReset(false);
    const auto step = [d](const QString& text, int done, int total) {
        d->setLabelText(text);
        // The maximum is at least 1, so a total of 0 never gives an empty range; done is clamped
        // to it. Example: done 3, total 0 gives a maximum of 1 and a value of 1.
        d->setMaximum(std::max(total, 1));
        d->setValue(std::min(done, std::max(total, 1)));
        // Processing events lets a click on Cancel register; the callback then returns false to
        // ask the run to stop.
        QCoreApplication::processEvents();
        return !d->wasCanceled();
    };
    out.progress = [step](int done, int total) {
        // Pages count from 1 and are capped at the total. Done 0 of 4 reads "page 1 of 4", and
        // done 4 of 4 still reads "page 4 of 4".
        return step(QString("Filling page %1 of %2").arg(std::min(done + 1, total)).arg(total), done, total);
    };
    out.print = [step](const QStringList& files, int copies, QString* error) {
        const office::RenderResult r = office::printDocuments(files, copies, [step](int done, int total) {
            return step(QString("Preparing page %1 of %2 for the printer").arg(std::min(done + 1, total)).arg(total),
                        done, total);
        });
        // The error text is filled only for a failure that was not cancelled, so a cancelled print
        // leaves the error empty.
        if (!r.ok && !r.cancelled && error) *error = r.error;
        return r.ok;
    };
    return dialog;
}

bool DocumentPrintControls::chooseSaveFile(documents::PageOutput& out, const QString& title, const QString& caption,
                                           const QString& filter, const QString& ext, const QString& datastore,
                                           const QString& document)
{
    Prompt& prompt = Prompt::current();
    // The save starts apart from the templates; a folder that cannot be
    // made leaves the dialog to start where it can.
    const QString folder = documents::savedDocumentsFolder(datastore);
    ensurePrivateFolder(folder);
    // The name is final (its extension added) before the user is asked
    // whether a file of that name is replaced.
    // A name among the templates is refused before anything is asked; a
    // file under the final name, and the further pages of a set saved under
    // it, are replaced only when the user says so, in one question.
    QStringList earlier;  // the pages of an earlier set the question named
    const QString chosen = askFileToSave(
        prompt, caption, folder, filter, [&ext](const QString& c) { return documents::withExtension(c, ext); },
        [&](const QString& name) {
            const QString problem = documents::templateFoldersSaveProblem(name, datastore, document);
            if (!problem.isEmpty()) prompt.message(problem, title, Prompt::Icon::Warning);
            // Returning true refuses the name after the warning is shown.
            return !problem.isEmpty();
        },
        [&](const QString& name) {
            // earlier is captured by reference, so the set named by the last question asked is
            // what ends up in out.replacing.
            earlier = documents::earlierSetPages(name, ext);
            if (!earlier.isEmpty()) return documents::replaceSetQuestion(name, earlier);
            const QFileInfo at(name);
            // A symbolic link counts even when its target is missing, because exists() alone would
            // miss such a link.
            return at.exists() || at.isSymLink() ? replaceFileQuestion(name) : QString();
        });
    // An empty choice means the user gave up; the caller returns without running.
    if (chosen.isEmpty()) return false;
    out.saveFile = chosen;
    out.replacing = earlier;
    return true;
}

namespace {
// Puts the shipped versions in place; what failed is told under title.
// The hashes of those taken.
QStringList takeTemplates(const QString& datastore, int accessLevel,
                          const std::vector<documents::OutdatedTemplate>& outdated, const QString& title)
{
    QStringList done, failed, taken;
    for (const auto& t : outdated) {
        QString backup, error;
        if (documents::takeShippedTemplate(datastore, t, accessLevel, &backup, &error)) {
            done << QDir::toNativeSeparators(t.installed) + " (the old one is " + QDir::toNativeSeparators(backup) + ")";
            taken << t.hash;
        } else {
            failed << error;
        }
    }
    // A message appears only when something failed, and it then also lists what was replaced.
    // Successes alone pass silently.
    if (!failed.isEmpty())
        Prompt::current().message("Not every template could be replaced:\n" + failed.join("\n") +
                                      (done.isEmpty() ? QString() : "\n\nReplaced:\n" + done.join("\n")),
                                  title, Prompt::Icon::Error);
    return taken;
}

// SkipEmptyParts makes an empty preference give an empty list rather than one empty hash.
QStringList keptTemplates(const SPrefs& prefs) { return prefs.KeptTemplates.split(',', Qt::SkipEmptyParts); }
}  // namespace

void DocumentPrintControls::offerShippedTemplates(AppContext* context, const QString& top, const QString& title)
{
    // Users whose access level may not change records are never asked, and the button's visibility
    // is left as it was.
    if (!context || !mayChangeRecords(context->AccessLevel)) return;
    SPrefs& prefs = context->Prefs;
    const QStringList kept = keptTemplates(prefs);
    const std::vector<documents::OutdatedTemplate> outdated =
        documents::outdatedTemplates(prefs.Datastore, top, kept);
    if (!outdated.empty()) {
        if (Prompt::current().yesNo(documents::outdatedTemplatesQuestion(outdated), title, Prompt::Icon::Question)) {
            takeTemplates(prefs.Datastore, context->AccessLevel, outdated, title);
        } else {
            // Declining adds each offered hash to the kept list and saves the settings at once.
            QStringList keep = kept;
            for (const auto& t : outdated) keep << t.hash;
            prefs.KeptTemplates = keep.join(',');
            context->SaveSettings();
        }
    }
    // This second query ignores the kept list, so the button shows while any outdated template
    // remains, including declined ones.
    TemplatesBtn->setVisible(!documents::outdatedTemplates(prefs.Datastore, top).empty());
}

void DocumentPrintControls::takeKeptTemplates(AppContext* context, const QString& top, const QString& title)
{
    if (!context || !mayChangeRecords(context->AccessLevel)) return;
    SPrefs& prefs = context->Prefs;
    // This query includes kept templates, so the button can take the versions declined earlier.
    const std::vector<documents::OutdatedTemplate> outdated = documents::outdatedTemplates(prefs.Datastore, top);
    if (!outdated.empty() &&
        Prompt::current().yesNo(documents::outdatedTemplatesQuestion(outdated, true), title, Prompt::Icon::Question)) {
        const QStringList taken = takeTemplates(prefs.Datastore, context->AccessLevel, outdated, title);
        QStringList kept = keptTemplates(prefs);
        for (const QString& hash : taken) kept.removeAll(hash);
        // Only the hashes of templates actually taken leave the kept list, so failed ones stay
        // kept. The settings are saved only when the list changed.
        if (kept != keptTemplates(prefs)) {
            prefs.KeptTemplates = kept.join(',');
            context->SaveSettings();
        }
    }
    TemplatesBtn->setVisible(!documents::outdatedTemplates(prefs.Datastore, top).empty());
}

bool DocumentPrintControls::askUnshownTexts(const std::vector<documents::DocumentText>& texts, const QString& title,
                                            const QString& document)
{
    const std::vector<documents::UnshownText> unshown = documents::unshownTexts(texts);
    // With nothing unshowable there is no question, and the run goes on.
    if (unshown.empty()) return true;
    const QString question = documents::unshownTextsQuestion(unshown, document) + "\n\nMake the " + document +
                             " anyway?";
    return Prompt::current().yesNo(question, title, Prompt::Icon::Warning);
}

void DocumentPrintControls::tellStopped(const documents::RunResult& r, const QString& title)
{
    // A success, or a stop without a message, tells nothing. A cancel is shown as information and
    // any other failure as an error.
    if (r.ok || r.error.isEmpty()) return;
    Prompt::current().message(r.error, title, r.cancelled ? Prompt::Icon::Information : Prompt::Icon::Error);
}

void DocumentPrintControls::showSaveOrPrint()
{
    const bool save = SaveCheckbox->isChecked();
    // The group keeps the height it has with the copies shown, so that the
    // option groups stay where they are under the pointer.
    if (QWidget* group = CopiesEdit->parentWidget(); save && !CopiesEdit->isHidden())
        group->setMinimumHeight(std::max(group->minimumHeight(), group->sizeHint().height()));
    // Save and Print swap so that one is shown and default at a time. The dialog's Ctrl+Return
    // picks whichever of them is shown.
    SaveBtn->setVisible(save);
    SaveBtn->setDefault(save);
    PrintBtn->setVisible(!save);
    PrintBtn->setDefault(!save);
    CopiesEdit->setVisible(!save);
    // The "Number of Copies:" label is hidden together with its field. It is found through the
    // form layout of the print group that holds CopiesEdit.
    if (auto* f = qobject_cast<QFormLayout*>(CopiesEdit->parentWidget()->layout()))
        if (QWidget* label = f->labelForField(CopiesEdit)) label->setVisible(!save);
}

}  // namespace tavo
