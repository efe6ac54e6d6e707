#pragma once
// The project picker: project numbers and names, a find box, the chosen
// project's details and the cached preview of its map.

#include "lists/forms/ListDialog.h"
#include "data/TAVO_Project.h"

#include <QWidget>

#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;

namespace tavo {

namespace grid {
class GridView;
}

// The details pane: row titles in column 0, values in column 1; value rows on
// the tooltip colour, section rows bold on the button face, lines between. A
// value wider than its cell ends in "…" and shows whole as the cell's hint.
class TProjectDetailsGrid : public QWidget {
    Q_OBJECT
public:
    struct Row {
        QString Title;
        int IsValueRow = 1;
        QString Value;
    };
    explicit TProjectDetailsGrid(QWidget* parent = nullptr);
    std::vector<Row> Rows;
    int RowHeight() const;
    int TitleWidth() const;
    QSize sizeHint() const override;

    // The value as its cell shows it: whole, or cut with "…".
    QString ShownValue(const Row& row) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
};

class TSelectProjectForm : public ListDialog {
    Q_OBJECT
public:
    explicit TSelectProjectForm(AppContext& ctx, QWidget* owner = nullptr);

    struct Header {
        QString Title;
        int IsValueRow = 1;
    };
    std::vector<Header> Headers;
    // Set by the caller.
    std::vector<TAVO_Project> Projects;
    QString DataFolder;

    // The ProjectID of the selected row; empty when no row is selected.
    QString SelectedProjectID() const;

    void FormCreate();
    void FormShow();
    void FormActivate() override { FormShow(); }
    void OkActionExecute() override { OkBtnClick(); }
    void HelpActionExecute() override { HelpBtnClick(); }
    void OkBtnClick();
    void FindProjectTBItemClick();
    void ProjectGridSelectCell(int row);
    void HelpBtnClick();
    void ShowProjectDetails(const TAVO_Project& p);

    QToolBar* TBToolbar1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* ProjectNumberEdit = nullptr;
    QToolButton* FindProjectTBItem = nullptr;
    grid::GridView* ProjectGrid = nullptr;
    QFrame* DetailsPanel = nullptr;
    TProjectDetailsGrid* DetailsGrid = nullptr;
    QFrame* PreviewPanel = nullptr;
    QLabel* PreviewImage = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
    // Return in the number box: see the constructor.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePreview();
    QPixmap m_preview;
};

}  // namespace tavo
