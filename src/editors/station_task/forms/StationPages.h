#pragma once
// The tab pages of the station editor: Information, Sampling Defaults,
// Samples and Tasks. Each shows its part of the editor's copy of the station
// and reads it back; the Access Rights tab is the sample editor's page.

#include "data/StationTaskRecords.h"
#include "editors/sample/forms/SampleDescriptionPage.h"
#include "editors/station_task/StationEditing.h"
#include "platform/gui/grid/GridComboBox.h"
#include "platform/gui/grid/GridView.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavo {

class MediaGrid;
class SampleList;
class TAVOLists;
class TaskList;

class TStationInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit TStationInfoPage(QWidget* parent = nullptr);
    void fillDropDowns(const TAVOLists* lists);
    void fill(const SAMPLESPACE::TStationData& data, const QString& boreholeName);
    // Reads the tab into data, all or nothing; on a value that cannot be
    // stored its cell is selected.
    StationGatherResult gather(SAMPLESPACE::TStationData& data) const;
    // The upload marks: ticked, with its date, once the station was sent.
    void showUploaded(std::optional<bool> uploaded, std::optional<double> when);
    void setBorehole(const QString& name);
    QString infoText(int row) const;
    // A value typed into a row, as the row's editor takes it: false (and the
    // cell unchanged) for a text its editor refuses.
    bool setInfoText(int row, const QString& text);

    MediaGrid* InfoGrid = nullptr;
    QComboBox* ElevUnitsCombo = nullptr;
    QComboBox* AltUnitsCombo = nullptr;
    QComboBox* AccuracyUnitsCombo = nullptr;
    QLineEdit* UWIDEdit = nullptr;
    QPushButton* UWIDBtn = nullptr;
    QCheckBox* UploadedCheckBox = nullptr;
    QLabel* UploadedLabel = nullptr;

signals:
    void changed();

private:
    TLaboratories m_contractors;
    bool m_filling = false;
};

class TStationDefaultsPage : public QWidget {
    Q_OBJECT
public:
    explicit TStationDefaultsPage(QWidget* parent = nullptr);
    void fillDropDowns(const TAVOLists* lists);
    void fill(const SAMPLESPACE::TStationData& data);
    // Reads the tab into data; a quantity that is no whole number gives the
    // message and leaves data as it was.
    QString gather(SAMPLESPACE::TStationData& data) const;
    void setParameters(const std::vector<SAMPLESPACE::STaskParameter>& rows);
    void setEquipment(const std::vector<SAMPLESPACE::SEquipment>& rows);
    // The Sampling Defaults rows, read and typed as for the Information tab.
    QString defaultText(int row) const;
    bool setDefaultText(int row, const QString& text);

    void RemoveParameterBtnClick();
    // Adds equipment under a name with the quantity 1 (in the empty row
    // when there is one); the same equipment may be listed twice.
    void addEquipment(const QString& name);
    void RemoveEquipmentBtnClick();

    const TLaboratories& laboratories() const { return m_labs; }
    const std::vector<SAMPLESPACE::STaskParameter>& parameters() const { return m_parameters; }

    // Methodology: name, description and accreditation, the name typed or
    // chosen. Laboratory: name and city with the hidden ID, pick only.
    grid::GridComboBox* MethodComboBox = nullptr;
    grid::GridComboBox* LabCombo = nullptr;
    MediaGrid* DefaultGrid = nullptr;
    // Parameters, Seq #, Container, Size, Units, Preservative; read-only.
    grid::GridView* ParametersGrid = nullptr;
    QPushButton* AddParameterBtn = nullptr;
    QPushButton* RemoveParameterBtn = nullptr;
    TPersonnelList* Personnel = nullptr;
    // Name (read-only) and Quantity (a whole number).
    grid::GridView* EquipmentGrid = nullptr;
    QPushButton* AddEquipmentBtn = nullptr;
    QPushButton* RemoveEquipmentBtn = nullptr;

signals:
    void changed();

private:
    // The sub-media row offers the types of the media shown; for a media
    // without sub-media it is empty and cannot be edited.
    void offerSubMedia();

    TLaboratories m_labs;
    const TAVOLists* m_lists = nullptr;
    std::vector<SAMPLESPACE::STaskParameter> m_parameters;
    bool m_filling = false;
};

class TStationSamplesPage : public QWidget {
    Q_OBJECT
public:
    explicit TStationSamplesPage(QWidget* parent = nullptr);
    // One row per listed sample; one empty, disabled row when there is none.
    // A sample of closed (one its user may not open) shows its number only,
    // marked as restricted.
    void fill(const std::vector<QString>& usids, const SampleList* samples, const std::vector<QString>& closed = {});
    QString selectedUSID() const;
    // Column "Sample Number" of every row.
    QStringList sampleNumbers() const;
    // The USIDs of the rows, in the same order.
    QStringList sampleUSIDs() const;

    // USID (a key column), Sample Number, X Coordinate, Y Coordinate, Media
    // Type, Date Collected; read-only.
    grid::GridView* SampleGrid = nullptr;
    QPushButton* AddSampleBtn = nullptr;
    QPushButton* OpenSampleBtn = nullptr;
    QPushButton* LinkSampleBtn = nullptr;
    QPushButton* UnlinkSampleBtn = nullptr;

private:
    QStringList m_numbers;  // the rows' sample numbers, unmarked
};

class TStationTasksPage : public QWidget {
    Q_OBJECT
public:
    explicit TStationTasksPage(QWidget* parent = nullptr);
    // One row per task found; the number found.
    int fill(const std::vector<std::int64_t>& scheduleIDs, const TaskList* tasks, const std::vector<std::int64_t>& closed = {});
    // Name, Status, Priority, Start Date, Reoccurring, ID; read-only.
    grid::GridView* TaskGrid = nullptr;
};

}  // namespace tavo
