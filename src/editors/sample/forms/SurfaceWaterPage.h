#pragma once
// The surface-water sheet, shared by "Surface water" and "Fluid" samples: the
// water body's grid, the flow grid in the layout of its calculation method
// with "Calculate", a flow-units column that converts the flow rate shown, and
// for fluids the fluid type.

#include "data/MediaRecords.h"
#include "editors/sample/forms/MediaSheetPage.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tavo {

class SurfaceWaterPage final : public MediaSheetPage<SAMPLESPACE::SSurfaceWaterData> {
    Q_OBJECT
public:
    explicit SurfaceWaterPage(QWidget* parent = nullptr);

    QLabel* FluidTypeLabel = nullptr;
    QComboBox* SWFluidTypeCombo = nullptr;
    MediaGrid* SWFlowGrid = nullptr;
    QPushButton* CalcFlowBtn = nullptr;

    void fillDropDowns(const TAVOLists& lists) override;
    void fill(const SAMPLESPACE::TSampleData& data) override;
    QString gather(SAMPLESPACE::TSampleData& data) override;
    void setMediaType(const QString& mediaType, const QString& subMediaType) override;

    // Writes the flow rate worked out from the flow rows; false (and a
    // message) when an input is missing or no number.
    bool CalcFlowBtnClick();
    // The units the flow-rate cell is expressed in.
    QString PreviousFlowUnits;

protected:
    void fillMore(const SAMPLESPACE::SSurfaceWaterData& r) override;
    QString gatherMore(SAMPLESPACE::SSurfaceWaterData& r) override;

private:
    int flowRow(const char* caption) const;
    void flowEdited(int row, int column);
    void showFluidType(bool fluid);

    // The media the sheet shows now, and the one a gather stores for.
    QString m_mediaType;
    QString m_gatherMedia;
    // Whether the page shows a stored record (not a new sample's).
    bool m_filled = false;
};

}  // namespace tavo
