#pragma once
// "Open Station" and "Open Task": pick one station of the open project, or
// one task of the schedule (of the open project only, while one is open).

#include <QDialog>

#include <memory>

class QPushButton;

namespace tavo {

class AppContext;
class Station;
class Task;
namespace grid {
class GridView;
}

// The frame both pickers share: a read-only grid whose hidden last column
// keys each row, and OK, Cancel and Help.
class TRecordPickerFrame : public QDialog {
    Q_OBJECT
public:
    TRecordPickerFrame(AppContext& ctx, const QString& caption, int helpContext, QWidget* owner);
    AppContext& Context;
    grid::GridView* Grid = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    virtual void FormActivate() = 0;
    // Takes the record of the current row; false when there is none.
    virtual bool OkBtnClick() = 0;
    void OkActionExecute();

protected:
    void showEvent(QShowEvent* event) override;
    QString currentKey() const;
    int m_helpContext;
};

class TTAVOOpenStationForm : public TRecordPickerFrame {
    Q_OBJECT
public:
    explicit TTAVOOpenStationForm(AppContext& ctx, QWidget* owner = nullptr);
    std::shared_ptr<Station> SelectedStation;
    void FormActivate() override;
    bool OkBtnClick() override;
};

class TTAVOOpenTaskForm : public TRecordPickerFrame {
    Q_OBJECT
public:
    explicit TTAVOOpenTaskForm(AppContext& ctx, QWidget* owner = nullptr);
    std::shared_ptr<Task> SelectedTask;
    void FormActivate() override;
    bool OkBtnClick() override;
};

}  // namespace tavo
