#pragma once
// The Information tab of the sample editor: the general record of the sample
// (a label + value grid), the station and task it belongs to, whether and when
// it was collected (a grid of four layouts), its upload state and the linked
// boring or well.

#include "editors/sample/SampleEditing.h"
#include "editors/sample/forms/SamplePage.h"

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavo {

class AppContext;
namespace grid {
class GridView;
}

class TSampleInfoPage : public SamplePage {
    Q_OBJECT
public:
    // Rows of InfoGrid.
    enum InfoRow {
        SampleTypeRow, ContinuousRow, PermitRow, PurposeRow, LocationRow, XCoordRow, YCoordRow, ElevationRow,
        CollectionMethodRow, MethodologyRow, VariancesRow, SamplingResultRow, SamplingCompanyRow, RiskSourceRow,
        WeatherRow, FieldCommentsRow, AdditionalRow, CompositesRow, InfoRowCount
    };

    explicit TSampleInfoPage(QWidget* parent = nullptr);

    void fillDropDowns(const TAVOLists& lists) override;
    void fill(const SAMPLESPACE::TSampleData& data) override;
    QString gather(SAMPLESPACE::TSampleData& data) override;

    // The first-activation state: station and task disabled, not collected.
    void reset();
    // Shows the station's name and tasks, or one task alone.
    void showStation(AppContext& ctx, const QString& stationID);
    void showTask(AppContext& ctx, std::int64_t scheduleID);
    // Values a new sample starts with ("Continuous:" No, the single layout).
    void prepareNew(const QString& methodology, const QString& variances, const QString& captureMethod,
                    bool fromStation, std::optional<double> x, std::optional<double> y);
    // What a new sample of a station or task starts with: its planned date
    // (0: none) and time (empty: none), whether it needs a permit, how it is
    // taken. Without a time "Specify Time:" is "No", so no time row shows.
    void presetFromTask(double startDate, const QString& startTime, std::optional<bool> permitRequired,
                        const QString& captureMethod);
    // A new sample's elevation (none: the cell stays empty) and its units
    // (empty: none chosen).
    void presetElevation(std::optional<double> elevation, const QString& units);
    // The linked boring or well.
    void setBorehole(const QString& name);
    // The upload state (the send commands mark it).
    void showUploaded(bool uploaded, std::optional<double> dateUploaded);

    bool collectedTicked() const;
    void setCollectedTicked(bool ticked);
    // The collected grid's present layout and rows.
    CollectedLayout layout() const { return m_layout; }
    CollectedRows rows() const { return m_rows; }
    // Re-lays the collected grid out, keeping the values the target has.
    void relayout(CollectedLayout target);
    // The collected values as the grid holds them; a time that is no time is
    // left out and named in problem.
    CollectedValues collectedValues(QString* problem = nullptr) const;
    bool compositeRowShown() const;

    QLineEdit* StationEdit = nullptr;
    QComboBox* TaskCombo = nullptr;
    grid::GridView* InfoGrid = nullptr;
    QComboBox* ElevUnitsCombo = nullptr;
    QCheckBox* CollectedCheckBox = nullptr;
    grid::GridView* CollectedGrid = nullptr;
    QCheckBox* UploadedCheckBox = nullptr;
    grid::GridView* UploadedGrid = nullptr;
    QLineEdit* UWIDEdit = nullptr;
    QPushButton* UWIDBtn = nullptr;

private:
    void infoCellChanged(int row);
    void collectedCellChanged(int row);
    void CollectedCheckBoxClick();
    void setCompositeShown(bool shown);
    void writeCollected(const CollectedValues& v);
    void setTaskItems(const QStringList& names, bool readOnlyLook);
    void edited();

    QWidget* m_taskLabel = nullptr;
    CollectedLayout m_layout = CollectedLayout::ContinuousWithTime;
    CollectedRows m_rows;
    bool m_filling = false;
};

}  // namespace tavo
