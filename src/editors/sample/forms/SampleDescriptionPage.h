#pragma once
// The Description tab of the sample editor: the people who took the sample,
// the descriptors of its medium with their values, and its photos (paths to
// files that stay where they are, previewed when selected).

#include "editors/sample/forms/SamplePage.h"
#include "lists/LookupRecords.h"

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace tavo {

namespace grid {
class GridView;
}

// A person chosen in the personnel picker, or nothing when it was cancelled;
// the argument is the PersonnelID to preselect (-1 for none).
using PersonPicker = std::function<std::optional<SAMPLESPACE::SPersonnel>(int preselect)>;

// A grid of people (first name, last name, hidden ID) with Add and Remove
// buttons and replacement on a double click; the sampling personnel and the
// access personnel both use one.
class TPersonnelList : public QWidget {
    Q_OBJECT
public:
    explicit TPersonnelList(QWidget* parent = nullptr);

    void setPicker(PersonPicker picker) { m_pick = std::move(picker); }
    // The grid's first empty row, or the people.
    void clear();
    void setPeople(const std::vector<SAMPLESPACE::SPersonnel>& people);
    // The rows with an ID, in order.
    std::vector<SAMPLESPACE::SPersonnel> people() const;
    // Every row as it stands, in order (ID 0 where the row has none).
    std::vector<SAMPLESPACE::SPersonnel> rows() const;

    void AddBtnClick();
    void RemoveBtnClick();
    void GridDblClick();

    grid::GridView* Grid = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;

signals:
    void changed();

private:
    void setRow(int row, const SAMPLESPACE::SPersonnel& p);
    PersonPicker m_pick;
};

class TSampleDescriptionPage : public SamplePage {
    Q_OBJECT
public:
    explicit TSampleDescriptionPage(QWidget* parent = nullptr);

    void fillDropDowns(const TAVOLists& lists) override;
    void fill(const SAMPLESPACE::TSampleData& data) override;
    QString gather(SAMPLESPACE::TSampleData& data) override;

    // The first-activation state: one empty person row, no descriptors.
    void reset();
    void setPicker(PersonPicker picker) { PersonnelGrid->setPicker(std::move(picker)); }
    void setPeople(const std::vector<SAMPLESPACE::SPersonnel>& people) { PersonnelGrid->setPeople(people); }
    // Rebuilds the descriptor rows for a medium; rows of the same descriptor
    // keep their values.
    void setMediaDescriptors(const QString& mediaType);
    std::vector<SAMPLESPACE::SDescriptors> descriptors() const;

    // Photos. The choice of a file goes through the Prompt.
    void AddPhtoBtnClick();
    void RemovePhotoBtnClick();
    // Shows the selected photo; a file that cannot be read is told and not shown.
    void previewSelected();
    QStringList photos() const;

    TPersonnelList* PersonnelGrid = nullptr;
    grid::GridView* DescriptorGrid = nullptr;
    QListWidget* PhotosListBox = nullptr;
    QPushButton* AddPhtoBtn = nullptr;
    QPushButton* RemovePhotoBtn = nullptr;
    QWidget* PhotoPreviewPanel = nullptr;
    QLabel* PhotoPreviewImage = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDescriptors(const std::vector<SAMPLESPACE::SDescriptors>& rows);
    void edited();

    std::vector<SSampleDescriptors> m_lookup;
    bool m_filling = false;
};

}  // namespace tavo
