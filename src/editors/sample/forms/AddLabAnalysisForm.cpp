/*
 * Collects one lab analysis request in a dialog. The parameter box and its "Individual Parameter"
 * marker drive a round trip through a picker. The container button fills container, size, units
 * and preservative from a picked rule, and OK checks only the size before accepting. Every handler
 * runs through guarded, and ChosenParameters reads the widgets back only when the dialog was
 * accepted.
 */
#include "editors/sample/forms/AddLabAnalysisForm.h"

#include "app/AppContext.h"
#include "editors/sample/LabAnalysis.h"
#include "editors/sample/forms/LabPickers.h"
#include "platform/gui/DialogKeys.h"
#include "platform/grid/GridModel.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tavo {

TTAVOAddLabAnalysisForm::TTAVOAddLabAnalysisForm(AppContext& ctx, QWidget* parent) : QDialog(parent), Context(ctx)
{
    setWindowTitle("Add Lab Analysis");
    // Both pickers are set here as replaceable members, so a caller or test can swap them before
    // the dialog runs; each opens with this dialog as parent.
    PickParameter = [this] { return pickParameter(Context, this); };
    PickContainer = [this](const QString& parameter) { return pickContainer(Context, this, "Select Container", parameter); };

    ParameterCombo = new QComboBox(this);
    ParameterCombo->setEditable(true);
    ParameterCombo->setToolTip("This is used to select either an individual parameter or a parameter group for lab "
                               "analysis. If an individual parameter is selected the Parameters form is displayed "
                               "and the parameter can be selected .");
    SequenceEdit = new QLineEdit(this);
    SequenceEdit->setToolTip("This is used to specify the sequence number");
    ContainerEdit = new QLineEdit(this);
    ContainerEdit->setToolTip("This is used to specify the type of container used to collect the sample. If the "
                              "Lookup Container button is pressed, the Select Container form is displayed.");
    // The size starts as "0", which passes the OK check.
    VolumeEdit = new QLineEdit("0", this);
    VolumeEdit->setToolTip("This is used to specify the size of the container");
    UnitsCombo = new QComboBox(this);
    UnitsCombo->setEditable(true);
    UnitsCombo->addItems({"mL", "L", "cc", "oz", "pint"});
    // No units are selected at first; the list only offers suggestions in the editable box.
    UnitsCombo->setCurrentIndex(-1);
    UnitsCombo->setToolTip("This is used to specify the size units of the container");
    PreservativeEdit = new QLineEdit(this);
    PreservativeEdit->setToolTip("This is used to specify the preservative for the container");
    LookuoContainerBtn = new QPushButton("Lookup Container", this);
    LookuoContainerBtn->setToolTip("Press to lookup the container from a list of containers.");

    auto* form = new QFormLayout;
    form->addRow("Parameter:", ParameterCombo);
    form->addRow("Sequence Number:", SequenceEdit);
    auto* container = new QHBoxLayout;
    container->addWidget(ContainerEdit, 1);
    container->addWidget(LookuoContainerBtn);
    form->addRow("Container:", container);
    form->addRow("Size:", VolumeEdit);
    form->addRow("Units:", UnitsCombo);
    form->addRow("Preservative:", PreservativeEdit);

    OkBtn = new QPushButton("OK", this);
    OkBtn->setToolTip("Press to save changes and exit");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setToolTip("Press to exit without saving changes");
    HelpBtn = new QPushButton("Help", this);
    HelpBtn->setToolTip("Press for help on using this form");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setFixedWidth(460);

    // Both signals are needed: choosing an item emits the text change and then the activation, and
    // only the activation is emitted when the chosen text is the one already shown.
    connect(ParameterCombo, &QComboBox::currentTextChanged, this, [this] { guarded([this] { ParameterComboChange(); }); });
    connect(ParameterCombo, &QComboBox::textActivated, this,
            [this](const QString& text) { guarded([this, text] { ParameterComboActivated(text); }); });
    connect(LookuoContainerBtn, &QPushButton::clicked, this, [this] { guarded([this] { LookuoContainerBtnClick(); }); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { guarded([this] { OkActionExecute(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { guarded([this] { CancelActionExecute(); }); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { guarded([this] { HelpActionExecute(); }); });
    addDialogKeys(this, OkBtn, HelpBtn);
}

void TTAVOAddLabAnalysisForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The parameter list is refilled on every show, after QDialog has handled the event.
    guarded([this] { FormActivate(); });
}

void TTAVOAddLabAnalysisForm::FormActivate() { fillParameterChoices(ParameterCombo, {}, Context); }

void TTAVOAddLabAnalysisForm::ParameterComboChange()
{
    // Any text other than the marker is remembered as what a cancelled picker gives back; in the
    // editable box this follows typing too.
    if (ParameterCombo->currentText() != kIndividualParameter) {
        m_parameterBefore = ParameterCombo->currentText();
        return;
    }
    pickIndividualParameter();
    // A choice from the list is told as activated right after this change;
    // that one must not open the picker a second time. A change of any other
    // kind is told no activation: the mark ends with this event.
    m_pickedForChoice = true;
    // A zero-delay timer clears the mark once control returns to the event loop, so an activation
    // emitted with this change sees it and a later one does not.
    QTimer::singleShot(0, this, [this] { m_pickedForChoice = false; });
}

void TTAVOAddLabAnalysisForm::ParameterComboActivated(const QString& text)
{
    // std::exchange reads and clears the mark in one step, so exactly one activation is skipped.
    if (std::exchange(m_pickedForChoice, false)) return;
    // Example: the box already reads the marker and the user chooses the marker again; no text
    // change fires, so this path is what opens the picker.
    if (text == kIndividualParameter && ParameterCombo->currentText() == kIndividualParameter)
        pickIndividualParameter();
}

void TTAVOAddLabAnalysisForm::pickIndividualParameter()
{
    // Example: with "Metals" remembered, a cancelled picker puts "Metals" back; with nothing
    // remembered the marker stays.
    takeIndividualParameter(ParameterCombo, PickParameter,
                            m_parameterBefore.isEmpty() ? kIndividualParameter : m_parameterBefore);
    // Only a real pick updates the remembered text; the marker never becomes it.
    if (ParameterCombo->currentText() != kIndividualParameter) m_parameterBefore = ParameterCombo->currentText();
    // Back from the picker the dialog is active again: the list is refilled,
    // the picked name staying as the text only.
    FormActivate();
}

void TTAVOAddLabAnalysisForm::LookuoContainerBtnClick()
{
    if (!PickContainer) return;
    // A cancelled picker changes none of the four fields; a short row blanks the missing ones,
    // since QStringList::value gives an empty string past its end.
    const std::optional<QStringList> row = PickContainer(ParameterCombo->currentText());
    if (!row) return;
    ContainerEdit->setText(row->value(0));
    VolumeEdit->setText(row->value(1));
    UnitsCombo->setEditText(row->value(2));
    PreservativeEdit->setText(row->value(3));
}

void TTAVOAddLabAnalysisForm::HelpActionExecute() { showHelpTopic(HelpContext); }

void TTAVOAddLabAnalysisForm::setParameter(const SAMPLESPACE::STaskParameter& p)
{
    {
        // Signals are blocked so that a preset reading the marker does not open the picker.
        const QSignalBlocker quiet(ParameterCombo);
        ParameterCombo->setEditText(p.Parameter);
    }
    if (p.Parameter != kIndividualParameter) m_parameterBefore = p.Parameter;
    SequenceEdit->setText(p.Sequence);
    ContainerEdit->setText(p.Container);
    // No stored volume leaves the size empty, which parameter() reads back as none.
    VolumeEdit->setText(p.ContainerVolume ? shownNumberText(*p.ContainerVolume) : QString());
    UnitsCombo->setEditText(p.ContainerVolumeUnits);
    PreservativeEdit->setText(p.Preservative);
}

SAMPLESPACE::STaskParameter TTAVOAddLabAnalysisForm::parameter() const
{
    SAMPLESPACE::STaskParameter p;
    p.Parameter = ParameterCombo->currentText();
    p.Sequence = SequenceEdit->text();
    p.Container = ContainerEdit->text();
    // An empty size is none; OkActionExecute lets no other text through.
    p.ContainerVolume = readNumber(VolumeEdit->text());
    p.ContainerVolumeUnits = UnitsCombo->currentText();
    p.Preservative = PreservativeEdit->text();
    return p;
}

void TTAVOAddLabAnalysisForm::OkActionExecute()
{
    const QString size = VolumeEdit->text();
    // A blank or whitespace-only size is accepted; other text must be read by readNumber,
    // otherwise the refusal is shown, the size is selected for retyping and the dialog stays open.
    if (!size.trimmed().isEmpty() && !readNumber(size)) {
        Prompt::current().message(grid::refusedTextMessage(grid::CellKind::Float, "Size", size), "Not Entered",
                                  Prompt::Icon::Warning);
        VolumeEdit->setFocus();
        VolumeEdit->selectAll();
        return;
    }
    done(Accepted);
}

std::vector<SAMPLESPACE::STaskParameter> TTAVOAddLabAnalysisForm::ChosenParameters() const
{
    // Cancel, or any close other than OK, gives no request.
    if (result() != Accepted) return {};
    return {parameter()};
}

}  // namespace tavo
