/*
 * Extends the shared media sheet with a fluid-type row, shown only for "Fluid", and a flow grid
 * with a Calculate button below the sheet. setMediaType clears the flow measurements when the
 * media changes to a flow media, while fill records the media shown and marks the record as
 * stored. gather sets the media to store for before the base gather runs, and gatherMore then
 * writes the flow rows, fluid type and flow method into the record. PreviousFlowUnits holds the
 * units the flow-rate cell is in, so a change of units can convert the number already shown.
 */
#include "editors/sample/forms/SurfaceWaterPage.h"

#include "editors/sample/FlowCalc.h"
#include "editors/sample/MediaSheetRows.h"
#include "lists/TAVOLists.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tavo {

using namespace SAMPLESPACE;

namespace {
// Title of both flow warnings: a failed calculation and a failed unit conversion.
const char* const kFlowCaption = "Flow Rate";
}

SurfaceWaterPage::SurfaceWaterPage(QWidget* parent)
    : MediaSheetPage(&TSampleData::SurfaceWater, media::surfaceWaterRows(), "SWGrid", parent)
{
    SWFluidTypeCombo = new QComboBox(this);
    SWFluidTypeCombo->setObjectName("SWFluidTypeCombo");
    FluidTypeLabel = new QLabel("Fluid Type:", this);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(FluidTypeLabel);
    typeRow->addWidget(SWFluidTypeCombo, 1);
    typeRow->addStretch(2);
    // Index 0 puts the fluid-type row above the sheet's grid.
    m_body.Main->insertLayout(0, typeRow);
    showFluidType(false);

    auto* flowLabel = new QLabel("Flow:", this);
    SWFlowGrid = new MediaGrid(this);
    SWFlowGrid->setObjectName("SWFlowGrid");
    SWFlowGrid->setRows(media::flowRows());
    // Tab leaves the flow grid instead of moving across its cells.
    SWFlowGrid->table()->setTabKeyNavigation(false);
    CalcFlowBtn = new QPushButton("Calculate", this);
    CalcFlowBtn->setObjectName("CalcFlowBtn");
    CalcFlowBtn->setToolTip("Click to calculate the flow rate from the rows above");
    CalcFlowBtn->setAutoDefault(false);
    auto* calcRow = new QHBoxLayout;
    calcRow->addStretch();
    calcRow->addWidget(CalcFlowBtn);
    m_body.Main->addWidget(flowLabel);
    m_body.Main->addWidget(SWFlowGrid);
    m_body.Main->addLayout(calcRow);
    m_body.Main->addStretch();

    // A new sample: no method chosen (the stream's rows shown, calculated and
    // stored as a pipe until one is), the default units, nothing measured yet.
    PreviousFlowUnits = SWFlowGrid->units(flowRow(media::kFlowRate));

    connect(SWFluidTypeCombo, &QComboBox::activated, this, [this] { emit changed(); });
    connect(SWFlowGrid, &MediaGrid::edited, this, [this](int row, int column) {
        guarded([&] { flowEdited(row, column); });
    });
    connect(CalcFlowBtn, &QPushButton::clicked, this, [this] { guarded([this] { CalcFlowBtnClick(); }); });
}

// Rows are found by caption in flowRows, so they follow that list's order rather than fixed
// numbers.
int SurfaceWaterPage::flowRow(const char* caption) const { return grid::sheetRowOf(media::flowRows(), caption); }

void SurfaceWaterPage::showFluidType(bool fluid)
{
    FluidTypeLabel->setVisible(fluid);
    SWFluidTypeCombo->setVisible(fluid);
}

void SurfaceWaterPage::fillDropDowns(const TAVOLists& lists)
{
    MediaSheetPage::fillDropDowns(lists);
    // The current choice is kept across a refill; if the list no longer has it, findText gives -1
    // and nothing is selected.
    const QString current = SWFluidTypeCombo->currentText();
    QStringList names;
    for (const auto& t : lists.SampleFluidTypes) names << t.TypeName;
    names.sort(Qt::CaseInsensitive);
    SWFluidTypeCombo->clear();
    SWFluidTypeCombo->addItems(names);
    SWFluidTypeCombo->setCurrentIndex(SWFluidTypeCombo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void SurfaceWaterPage::setMediaType(const QString& mediaType, const QString& subMediaType)
{
    const bool fluid = mediaType == "Fluid";
    showFluidType(fluid);
    // An empty sub-media leaves the combo as it was.
    if (fluid && !subMediaType.isEmpty())
        SWFluidTypeCombo->setCurrentIndex(
            SWFluidTypeCombo->findText(subMediaType, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Another media chosen: the flow is measured anew. Showing a sample of
    // this media (or choosing it again) keeps what is there.
    const bool flowMedia = fluid || mediaType == "Surface water";
    // Switching from "Surface water" to "Fluid" resets width, depth, roughness and pipe diameter.
    // Switching to "Solid" leaves the grid alone but still records the media, so a later return to
    // "Fluid" resets them.
    if (flowMedia && mediaType != m_mediaType) {
        SSurfaceWaterData reset;
        // The reset record carries a roughness of 1.0, not the default-constructed value.
        reset.Roughness = 1.0;
        MediaGrid::Filling f(*SWFlowGrid);
        for (const char* caption : {media::kAverageWidth, media::kAverageDepth, media::kRoughness, media::kPipeDiameter}) {
            const int row = flowRow(caption);
            // The first media of a new sample keeps the units the sheet presets.
            const QString units = SWFlowGrid->units(row);
            grid::fillSheetRow(*SWFlowGrid->model(), media::flowRows()[size_t(row)], row, reset);
            // The units are read before the row is refilled and put back only when no media was
            // shown before. Later switches take the reset record's units.
            if (m_mediaType.isEmpty()) SWFlowGrid->setUnitsText(row, units);
        }
    }
    m_mediaType = mediaType;
}

void SurfaceWaterPage::fill(const TSampleData& data)
{
    m_mediaType = data.MediaType;
    // From here on, gatherMore leaves an unset flow method as stored.
    m_filled = true;
    showFluidType(data.MediaType == "Fluid");
    MediaSheetPage::fill(data);
}

QString SurfaceWaterPage::gather(TSampleData& data)
{
    // A copy with no media falls back to the media the sheet shows.
    m_gatherMedia = data.MediaType.isEmpty() ? m_mediaType : data.MediaType;
    return MediaSheetPage::gather(data);
}

void SurfaceWaterPage::fillMore(const SSurfaceWaterData& r)
{
    SWFluidTypeCombo->setCurrentIndex(SWFluidTypeCombo->findText(r.FluidType, Qt::MatchExactly | Qt::MatchCaseSensitive));
    fillGrid(*SWFlowGrid, media::flowRows(), r);
    // A later unit change converts from the units that were stored.
    PreviousFlowUnits = SWFlowGrid->units(flowRow(media::kFlowRate));
}

QString SurfaceWaterPage::gatherMore(SSurfaceWaterData& r)
{
    const QString error = gatherGrid(*SWFlowGrid, media::flowRows(), r);
    // On a grid error the fluid type and flow method are not set.
    if (!error.isEmpty()) return error;
    // A fluid's type as chosen (none chosen keeps the record's); a surface
    // water sample's is its media.
    if (m_gatherMedia != "Fluid") r.FluidType = QStringLiteral("Surface water");
    else if (SWFluidTypeCombo->currentIndex() >= 0) r.FluidType = SWFluidTypeCombo->currentText();
    // A new sample's flow with no method chosen is stored as a pipe; a
    // stored sample's stays as it is stored.
    if (!m_filled && !r.FlowRateMethod) r.FlowRateMethod = 1;
    return {};
}

bool SurfaceWaterPage::CalcFlowBtnClick()
{
    // A cell still being edited takes part in the calculation.
    SWFlowGrid->commitEdits();
    const MediaGrid& g = *SWFlowGrid;
    media::FlowInputs in;
    const QString method = g.value(flowRow(media::kCalculationMethod));
    in.Stream = method == media::kStreamOrDitch;
    in.MethodChosen = !method.isEmpty();
    const int width = flowRow(media::kAverageWidth), depth = flowRow(media::kAverageDepth);
    const int pipe = flowRow(media::kPipeDiameter), velocity = flowRow(media::kVelocity);
    in.Width = g.value(width), in.WidthUnits = g.units(width);
    in.Depth = g.value(depth), in.DepthUnits = g.units(depth);
    in.Roughness = g.value(flowRow(media::kRoughness));
    in.PipeDiameter = g.value(pipe), in.PipeDiameterUnits = g.units(pipe);
    in.Velocity = g.value(velocity), in.VelocityUnits = g.units(velocity);
    const int flow = flowRow(media::kFlowRate);
    in.FlowUnits = g.units(flow);
    const media::FlowResult q = media::calculateFlow(in);
    // With no result, the calculator's message is shown, the flow cell keeps its text and false is
    // returned.
    if (!q.Value) {
        Prompt::current().message(q.Message, kFlowCaption, Prompt::Icon::Warning);
        return false;
    }
    SWFlowGrid->setValueText(flow, shownNumberText(*q.Value));
    // The result is in the units of the flow-rate cell, so those become the previous units.
    PreviousFlowUnits = in.FlowUnits;
    emit changed();
    return true;
}

void SurfaceWaterPage::flowEdited(int row, int column)
{
    emit changed();
    const int method = flowRow(media::kCalculationMethod);
    // Any method text other than the two known ones becomes the pipe-diameter method, for example
    // a blank cell. The method row is not the flow row, so the function returns here.
    if (row == method && column == grid::kSheetValueColumn) {
        // Anything but a stream is measured in a pipe, and says so.
        const QString text = SWFlowGrid->value(method);
        if (text != media::kStreamOrDitch && text != media::kPipeDiameterMethod)
            SWFlowGrid->setValueText(method, media::kPipeDiameterMethod);
        return;
    }
    const int flow = flowRow(media::kFlowRate);
    if (row != flow || column != grid::kSheetUnitsColumn) return;
    // Another flow unit: the flow rate shown follows it.
    const QString units = SWFlowGrid->units(flow);
    // Choosing the same units again changes nothing.
    if (units == PreviousFlowUnits) return;
    const QString text = SWFlowGrid->value(flow);
    // An empty rate has nothing to convert, so the new units are simply taken.
    if (text.trimmed().isEmpty()) {
        PreviousFlowUnits = units;
        return;
    }
    const media::FlowResult q = media::convertFlow(text, PreviousFlowUnits, units);
    if (!q.Value) {
        // The rate stays in the units it was given in.
        SWFlowGrid->setUnitsText(flow, PreviousFlowUnits);
        Prompt::current().message(q.Message, kFlowCaption, Prompt::Icon::Warning);
        return;
    }
    SWFlowGrid->setValueText(flow, shownNumberText(*q.Value));
    // After a conversion, for example from one flow unit to another, the new units become the
    // reference for the next change.
    PreviousFlowUnits = units;
}

}  // namespace tavo
