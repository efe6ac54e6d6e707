/*
 * Lets the user choose a project from Projects, which the caller sets along with DataFolder. A
 * grid lists project IDs and names, and a toolbar box finds a project by number. A side pane shows
 * the selected project's details and a cached preview image. FormCreate builds the pane's rows
 * from Headers, so it runs before any details are shown. Every change of the current row goes
 * through ProjectGridSelectCell, which matches the row's ID back to a project and fills the pane
 * through ShowProjectDetails. Projects are matched by ProjectID, not by position, because grid
 * rows and Projects need not share an order.
 */
#include "workspace/forms/SelectProjectForm.h"

#include "platform/gui/PlainText.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DayNumber.h"
#include "platform/text/ShownText.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"
#include "workspace/NewProject.h"
#include "workspace/ProjectPicker.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <QToolTip>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavo {

// ------------------------------------------------------------------ details pane

TProjectDetailsGrid::TProjectDetailsGrid(QWidget* parent) : QWidget(parent)
{
    // The height is fixed because FormCreate sets it exactly from the row count.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Four pixels over the font height leave room for the cell lines and padding.
int TProjectDetailsGrid::RowHeight() const { return fontMetrics().height() + 4; }

int TProjectDetailsGrid::TitleWidth() const
{
    int widest = 0;
    for (const Row& r : Rows) widest = std::max(widest, fontMetrics().horizontalAdvance(r.Title));
    // The width of "MM" is added as a margin after the widest title. With no rows the width is
    // that margin alone.
    return fontMetrics().horizontalAdvance("MM") + widest;
}

// The height matches the one FormCreate fixes: 8 rows of height h give 8h + 4.
QSize TProjectDetailsGrid::sizeHint() const { return {264, int(Rows.size()) * RowHeight() + 4}; }

// Each row is painted as two cells, title and value. Value rows use the tooltip colour and plain
// text. Section rows are bold on the button colour with dimmer text. A line is drawn under every
// row but the last, and at each cell's right edge.
void TProjectDetailsGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int h = RowHeight();
    const int col0 = TitleWidth();
    const QPalette& pal = palette();
    for (size_t i = 0; i < Rows.size(); ++i) {
        const Row& r = Rows[i];
        QFont f = font();
        f.setBold(!r.IsValueRow);
        p.setFont(f);
        for (int c = 0; c < 2; ++c) {
            // The title cell spans 0 to TitleWidth, and the value cell takes the rest of the
            // widget's width.
            const QRect cell(c == 0 ? 0 : col0, int(i) * h, c == 0 ? col0 : width() - col0, h);
            p.fillRect(cell, r.IsValueRow ? pal.color(QPalette::ToolTipBase) : pal.color(QPalette::Button));
            p.setPen(pal.color(QPalette::Button));
            if (i + 1 < Rows.size()) p.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
            p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            p.setPen(r.IsValueRow ? pal.color(QPalette::WindowText) : pal.color(QPalette::Dark));
            const QString text = c == 0 ? shownText(r.Title) : ShownValue(r);
            // The text is inset 3 pixels on the left and 2 on the right.
            p.drawText(cell.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    }
}

QString TProjectDetailsGrid::ShownValue(const Row& row) const
{
    // The 5 subtracted matches the text insets used in paintEvent (3 + 2). A widget narrower than
    // its titles clamps the room to 0, so the text elides to nothing.
    const int room = width() - TitleWidth() - 5;
    return fontMetrics().elidedText(shownText(row.Value), Qt::ElideRight, std::max(room, 0));
}

// Tooltip events are handled here and all others go to QWidget.
bool TProjectDetailsGrid::event(QEvent* e)
{
    if (e->type() != QEvent::ToolTip) return QWidget::event(e);
    const auto* help = static_cast<QHelpEvent*>(e);
    // The row comes from the pointer's height: with a row height of 18, y = 40 gives row 2.
    const int i = help->pos().y() / RowHeight();
    // A tooltip appears only over the value column of a value row whose shown text differs from
    // the stored value, which is what eliding causes. Anywhere else any tooltip is hidden.
    if (help->pos().x() >= TitleWidth() && i >= 0 && i < int(Rows.size()) && Rows[size_t(i)].IsValueRow &&
        ShownValue(Rows[size_t(i)]) != Rows[size_t(i)].Value)
        QToolTip::showText(help->globalPos(), plainToolTip(Rows[size_t(i)].Value), this);
    else QToolTip::hideText();
    // Returning true marks the tooltip event as handled in both branches.
    return true;
}

// ------------------------------------------------------------------ the picker

TSelectProjectForm::TSelectProjectForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("Select Project");

    TBToolbar1 = new QToolBar(this);
    Label1 = new QLabel("Project Number: ", TBToolbar1);
    ProjectNumberEdit = new QLineEdit(TBToolbar1);
    ProjectNumberEdit->setToolTip("Enter name of project to find");
    ProjectNumberEdit->setMaximumWidth(200);
    FindProjectTBItem = new QToolButton(TBToolbar1);
    FindProjectTBItem->setText("Find");
    TBToolbar1->addWidget(Label1);
    TBToolbar1->addWidget(ProjectNumberEdit);
    TBToolbar1->addWidget(FindProjectTBItem);

    ProjectGrid = new grid::GridView(this);
    ProjectGrid->setColumns({{.Header = "Project ID", .Width = 200, .Items = {}, .ReadOnly = true},
                             {.Header = "Name", .Width = 205, .Items = {}, .ReadOnly = true}});
    ProjectGrid->setReadOnly(true);
    ProjectGrid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProjectGrid->table()->setSelectionMode(QAbstractItemView::SingleSelection);
    ProjectGrid->table()->horizontalHeader()->setStretchLastSection(true);

    DetailsPanel = new QFrame(this);
    DetailsPanel->setFixedWidth(268);
    DetailsPanel->setFrameShape(QFrame::Panel);
    DetailsPanel->setLineWidth(2);
    DetailsGrid = new TProjectDetailsGrid(DetailsPanel);
    PreviewPanel = new QFrame(DetailsPanel);
    PreviewPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PreviewPanel->setLineWidth(3);
    PreviewImage = new QLabel(PreviewPanel);
    PreviewImage->setScaledContents(true);
    PreviewImage->hide();
    auto* details = new QVBoxLayout(DetailsPanel);
    details->setContentsMargins(2, 2, 2, 2);
    details->setSpacing(2);
    details->addWidget(DetailsGrid);
    details->addWidget(PreviewPanel, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(ProjectGrid, 1);
    middle->addWidget(DetailsPanel);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(7, 7, 7, 7);
    root->addWidget(TBToolbar1);
    root->addLayout(middle, 1);
    root->addLayout(makeButtonRow(true));
    OkBtn->setText("Select");
    OkBtn->setToolTip("Click to select the project");
    CancelBtn->setToolTip("Click to exit form without selecting a project");
    HelpBtn->setToolTip("Click for help on using this form");

    // Each handler is run inside guarded, as are the other signal handlers of this form.
    connect(FindProjectTBItem, &QToolButton::clicked, this, [this] { guarded([this] { FindProjectTBItemClick(); }); });
    // Return in the number box chooses the project typed there (a number not
    // found is said and nothing is chosen) or, with the box empty, the
    // highlighted one, as Return does in the list.
    ProjectNumberEdit->installEventFilter(this);
    // Every change of the current row, by user or code, refreshes the details pane.
    connect(ProjectGrid, &grid::GridView::currentRowChanged, this,
            [this](int row) { guarded([this, row] { ProjectGridSelectCell(row); }); });
    connect(ProjectGrid, &grid::GridView::rowDoubleClicked, this, [this] { guarded([this] { OkBtnClick(); }); });
    resize(760, 420);
    // FormCreate must run before the width below is worked out, because TitleWidth measures the
    // rows' titles.
    FormCreate();
    // The pane is wide enough for the longest status the program writes.
    DetailsPanel->setFixedWidth(std::max(268, DetailsGrid->TitleWidth() +
                                                  DetailsGrid->fontMetrics().horizontalAdvance(kLocalProjectStatus) + 16));
}

void TSelectProjectForm::FormCreate()
{
    // A value of 1 marks a value row. "Details" has 0 and is painted as a bold section row with no
    // value.
    Headers = {{"Project ID", 1}, {"Name:", 1},          {"Details", 0},       {"Status:", 1},
               {"Client ID:", 1}, {"Client:", 1},        {"Date Created:", 1}, {"Date Modified:", 1}};
    DetailsGrid->Rows.clear();
    for (const Header& h : Headers) DetailsGrid->Rows.push_back({h.Title, h.IsValueRow, {}});
    // The pane gets exactly one row height per header plus 4, as sizeHint gives.
    DetailsGrid->setFixedHeight(int(Headers.size()) * DetailsGrid->RowHeight() + 4);
}

// Rows are filled in Projects order. When there are projects, the first is selected and its
// details are shown.
void TSelectProjectForm::FormShow()
{
    grid::GridModel* m = ProjectGrid->model();
    m->setRowCount(int(Projects.size()));
    for (size_t i = 0; i < Projects.size(); ++i) m->setRowTexts(int(i), {Projects[i].ProjectID, Projects[i].ProjectName});
    if (!Projects.empty()) {
        ProjectGrid->setCurrentRow(0);
        // The details are filled directly here, so the first project's details show as soon as the
        // list appears.
        ProjectGridSelectCell(0);
    }
}

QString TSelectProjectForm::SelectedProjectID() const
{
    const int row = ProjectGrid->currentRow();
    // Column 0 holds the ProjectID.
    return row < 0 ? QString() : ProjectGrid->model()->text(row, 0);
}

void TSelectProjectForm::OkBtnClick()
{
    // Without a selected project there is nothing to choose.
    if (ProjectGrid->currentRow() < 0) return;
    // The caller reads the choice through SelectedProjectID after the dialog is accepted.
    accept();
}

void TSelectProjectForm::FindProjectTBItemClick()
{
    // findProjectByNumber gives an index into Projects, or a negative value when nothing matches.
    const int index = findProjectByNumber(Projects, ProjectNumberEdit->text());
    if (index < 0) {
        Prompt::current().message("Can not find the specified Project Number.", "Project Number Not Found");
        return;
    }
    // The row that shows that project, wherever sorting put it.
    grid::GridModel* m = ProjectGrid->model();
    // The grid is searched by ID because a grid row's number need not equal the project's index in
    // Projects. If the ID is in no row, nothing changes.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->text(r, 0) == Projects[size_t(index)].ProjectID) {
            ProjectGrid->setCurrentRow(r);
            ProjectGridSelectCell(r);
            return;
        }
}

void TSelectProjectForm::ProjectGridSelectCell(int row)
{
    // Out-of-range rows, including the -1 used for no selection, are ignored.
    if (row < 0 || row >= ProjectGrid->rowCount()) return;
    const QString id = ProjectGrid->model()->text(row, 0);
    // The first project whose ID matches is shown. An ID matching none leaves the pane as it was.
    for (const TAVO_Project& p : Projects)
        if (p.ProjectID == id) {
            ShowProjectDetails(p);
            return;
        }
}

void TSelectProjectForm::ShowProjectDetails(const TAVO_Project& p)
{
    // One "now" is read so both dates are formatted against the same moment.
    const double now = nowDayNumber();
    // The values line up by position with Headers. The empty third entry fills the "Details"
    // section row.
    const QString values[] = {p.ProjectID, p.ProjectName, {}, p.Status, p.ClientID, p.Client,
                              projectDateText(p.DateCreated, now), projectDateText(p.DateModified, now)};
    // The loop stops at the shorter of the rows and the values, so a different header count never
    // overruns.
    for (size_t i = 0; i < DetailsGrid->Rows.size() && i < std::size(values); ++i) DetailsGrid->Rows[i].Value = values[i];
    DetailsGrid->update();

    // The old preview is cleared first, so a project without a readable preview file shows none.
    m_preview = QPixmap();
    if (const auto file = projectPreviewFile(DataFolder, p.ProjectID); file && QFileInfo(*file).isFile())
        m_preview.load(*file);
    // A preview that cannot be read is not shown.
    placePreview();
}

void TSelectProjectForm::placePreview()
{
    // A null pixmap, or a placement that previewPlacement rejects for these sizes, hides the
    // image.
    const auto place = m_preview.isNull() ? std::nullopt : previewPlacement(m_preview.size(), PreviewPanel->size());
    if (!place) {
        PreviewImage->hide();
        return;
    }
    PreviewImage->setPixmap(m_preview);
    PreviewImage->setGeometry(*place);
    PreviewImage->show();
}

void TSelectProjectForm::resizeEvent(QResizeEvent* e)
{
    ListDialog::resizeEvent(e);
    // The preview is placed again because the panel it fits into may have changed size.
    placePreview();
}

bool TSelectProjectForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ProjectNumberEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Return or Enter with no modifier is taken. Shifted or other keys go on to the base
        // filter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            guarded([this] {
                // With the box empty, Return acts like OK on the highlighted row.
                if (ProjectNumberEdit->text().trimmed().isEmpty()) return OkBtnClick();
                if (findProjectByNumber(Projects, ProjectNumberEdit->text()) < 0)
                    return FindProjectTBItemClick();  // says so; the selection stays
                // A number that is found is made current first, then OK accepts that project.
                FindProjectTBItemClick();
                OkBtnClick();
            });
            // The key press is consumed so it does not also reach the line edit or the dialog.
            return true;
        }
    }
    return ListDialog::eventFilter(watched, event);
}

void TSelectProjectForm::HelpBtnClick() { showHelpTopic(3015); }

}  // namespace tavo
