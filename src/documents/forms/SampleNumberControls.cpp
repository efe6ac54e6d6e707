#include "documents/forms/SampleNumberControls.h"

#include "platform/office/OfficeRender.h"
#include "platform/ui/Prompt.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tavo {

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
    SamplesPerStnEdit = new QSpinBox(Group);
    SamplesPerStnEdit->setRange(1, 1000);
    SamplesPerStnEdit->setValue(1);
    StartEdit = new QLineEdit("1", Group);
    f->addRow("Prefix:", SamplePrefixEdit);
    f->addRow("Number of Samples/Station:", SamplesPerStnEdit);
    f->addRow("Starting Sample Number:", StartEdit);
    v->addLayout(f);
    QObject::connect(StationCheckbox, &QCheckBox::toggled, Group,
                     [this] { guarded([this] { StationCheckboxClick(); }); });
}

void SampleNumberControls::StationCheckboxClick()
{
    SamplePrefixEdit->setText(documents::toggleStationMarker(SamplePrefixEdit->text(), StationCheckbox->isChecked()));
}

documents::SampleNameRule SampleNumberControls::rule() const
{
    documents::SampleNameRule r;
    r.prefix = SamplePrefixEdit->text();
    r.addStation = StationCheckbox->isChecked();
    r.increment = IncrementCheckbox->isChecked();
    r.start = documents::parseWholeNumber(StartEdit->text()).value_or(1);
    r.perStation = SamplesPerStnEdit->value();
    return r;
}

QGroupBox* DocumentPrintControls::buildPrintGroup(QWidget* parent)
{
    auto* print = new QGroupBox("Print Options", parent);
    auto* pf = new QFormLayout(print);
    SaveCheckbox = new QCheckBox("Save to file", print);
    CopiesEdit = new QSpinBox(print);
    CopiesEdit->setRange(1, 100);
    pf->addRow(SaveCheckbox);
    pf->addRow("Number of Copies:", CopiesEdit);
    return print;
}

QHBoxLayout* DocumentPrintControls::buildButtons(QWidget* parent)
{
    auto* buttons = new QHBoxLayout;
    PrintBtn = new QPushButton("Print", parent);
    SaveBtn = new QPushButton("Save", parent);
    CancelBtn = new QPushButton("Cancel", parent);
    HelpBtn = new QPushButton("Help", parent);
    PrintBtn->setDefault(true);
    SaveBtn->setVisible(false);
    buttons->addStretch();
    for (auto* b : {PrintBtn, SaveBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
    return buttons;
}

std::unique_ptr<QProgressDialog> DocumentPrintControls::showRun(QWidget* parent, const QString& title,
                                                               documents::PageOutput& out)
{
    auto dialog = std::make_unique<QProgressDialog>(parent);
    QProgressDialog* d = dialog.get();
    d->setWindowTitle(title);
    d->setWindowModality(Qt::WindowModal);
    d->setMinimumDuration(300);
    d->setAutoClose(false);
    d->setAutoReset(false);
    const auto step = [d](const QString& text, int done, int total) {
        d->setLabelText(text);
        d->setMaximum(std::max(total, 1));
        d->setValue(std::min(done, std::max(total, 1)));
        QCoreApplication::processEvents();
        return !d->wasCanceled();
    };
    out.progress = [step](int done, int total) {
        return step(QString("Filling page %1 of %2").arg(std::min(done + 1, total)).arg(total), done, total);
    };
    out.print = [step](const QStringList& files, int copies, QString* error) {
        const office::RenderResult r = office::printDocuments(files, copies, [step](int done, int total) {
            return step(QString("Preparing page %1 of %2 for the printer").arg(std::min(done + 1, total)).arg(total),
                        done, total);
        });
        if (!r.ok && !r.cancelled && error) *error = r.error;
        return r.ok;
    };
    return dialog;
}

void DocumentPrintControls::showSaveOrPrint()
{
    const bool save = SaveCheckbox->isChecked();
    // The group keeps the height it has with the copies shown, so that the
    // option groups stay where they are under the pointer.
    if (QWidget* group = CopiesEdit->parentWidget(); save && !CopiesEdit->isHidden())
        group->setMinimumHeight(std::max(group->minimumHeight(), group->sizeHint().height()));
    SaveBtn->setVisible(save);
    SaveBtn->setDefault(save);
    PrintBtn->setVisible(!save);
    PrintBtn->setDefault(!save);
    CopiesEdit->setVisible(!save);
    if (auto* f = qobject_cast<QFormLayout*>(CopiesEdit->parentWidget()->layout()))
        if (QWidget* label = f->labelForField(CopiesEdit)) label->setVisible(!save);
}

}  // namespace tavo
