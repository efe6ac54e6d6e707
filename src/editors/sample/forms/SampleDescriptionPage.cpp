/*
 * Builds the Description tab of the sample editor and a reusable personnel grid, and moves their
 * contents to and from TSampleData. TPersonnelList keeps a grid of people in which a value in the
 * ID column marks a filled row. An empty list shows as one blank row, and every add, remove or
 * replacement emits changed. The page's fill and reset set m_filling, so loading rows raises no
 * changed signal, while user edits to personnel, descriptor values or the photo list do. gather
 * commits any open descriptor edit first and stops the save with the grid's message when a value
 * is refused. Photos are kept as paths, and selecting one previews it through a size-limited image
 * read.
 */
#include "editors/sample/forms/SampleDescriptionPage.h"

#include "editors/sample/SampleEditing.h"
#include "lists/TAVOLists.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Prompt.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

using grid::CellKind;

namespace {

// Column indexes of the personnel grid; they must match the order of the setColumns call in the
// TPersonnelList constructor.
enum PersonColumn { FirstNameCol, LastNameCol, IDCol };
// Column indexes of the descriptor grid, in the order its columns are set up in the page
// constructor; DescriptorIDCol is the key column.
enum DescriptorColumn { LevelCol, DescriptorCol, DescriptionCol, DescriptorIDCol };

// The preview reads no file above this size and no picture above these
// dimensions (a photo is shown scaled down anyway).
constexpr qint64 kMaxPreviewBytes = 64 * 1024 * 1024;
constexpr int kMaxPreviewSide = 20000;

// The editor of a descriptor's value by the descriptor's type.
grid::CellEditor descriptionEditor(const SSampleDescriptors* entry)
{
    // With no lookup entry, the value is edited as free text.
    if (!entry) return {CellKind::Text, {}};
    // Type codes 1 to 6 choose the editor: code 1 offers the descriptor's own lookup values and
    // code 2 a No/Yes choice. Any other code falls back to text.
    switch (entry->Type) {
    case 1: return {CellKind::Combo, QStringList(entry->LookupValues.begin(), entry->LookupValues.end())};
    case 2: return {CellKind::Combo, {"No", "Yes"}};
    case 3: return {CellKind::Float, {}};
    case 4: return {CellKind::Integer, {}};
    case 5: return {CellKind::Date, {}};
    case 6: return {CellKind::Time, {}};
    default: return {CellKind::Text, {}};
    }
}

}  // namespace

// ------------------------------------------------------------ TPersonnelList

TPersonnelList::TPersonnelList(QWidget* parent) : QWidget(parent)
{
    // A row counts as a person only when its integer ID cell holds a value; the name cells alone
    // do not make a person.
    Grid = new grid::GridView(this);
    Grid->setColumns({{.Header = "First Name", .Width = 150},
                      {.Header = "Last Name", .Width = 150},
                      {.Header = "ID", .Kind = CellKind::Integer, .Key = true}});
    // Read-only, so names change only by picking a person through Add or a double click, never by
    // typing.
    Grid->setReadOnly(true);
    Grid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->table()->horizontalHeader()->setSectionsClickable(false);
    // The last name takes the spare width (the ID column is hidden).
    Grid->table()->horizontalHeader()->setStretchLastSection(true);
    AddBtn = new QPushButton("Add", this);
    RemoveBtn = new QPushButton("Remove", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddBtn);
    buttons->addWidget(RemoveBtn);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(Grid, 1);
    // Starts with the single blank row that stands for an empty list.
    clear();
    connect(AddBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddBtnClick(); }); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { guarded([this] { RemoveBtnClick(); }); });
    connect(Grid, &grid::GridView::rowDoubleClicked, this, [this] { guarded([this] { GridDblClick(); }); });
}

// Drops every row, then adds one blank row, so an empty list still has a row that Add fills in
// place.
void TPersonnelList::clear() { Grid->model()->setRowCount(0), Grid->model()->setRowCount(1); }

void TPersonnelList::setRow(int row, const SAMPLESPACE::SPersonnel& p)
{
    auto* m = Grid->model();
    m->setText(row, FirstNameCol, p.FirstName);
    m->setText(row, LastNameCol, p.LastName);
    m->setValue(row, IDCol, p.ID);
}

// An empty vector leaves the one blank row from clear; otherwise there is one row per person, in
// the given order.
void TPersonnelList::setPeople(const std::vector<SAMPLESPACE::SPersonnel>& people)
{
    clear();
    if (people.empty()) return;
    Grid->model()->setRowCount(int(people.size()));
    for (size_t i = 0; i < people.size(); ++i) setRow(int(i), people[i]);
}

// Collects only rows whose ID cell holds a value, so the blank row left by clear or Remove is
// skipped.
std::vector<SAMPLESPACE::SPersonnel> TPersonnelList::people() const
{
    std::vector<SAMPLESPACE::SPersonnel> out;
    const auto* m = Grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QVariant id = m->value(r, IDCol);
        if (id.isNull()) continue;  // a row without a person
        out.push_back({id.toInt(), m->text(r, FirstNameCol), m->text(r, LastNameCol)});
    }
    return out;
}

// Unlike people, keeps blank rows and gives them ID 0, so a caller sees the grid row for row;
// gather hands this to samplingPersonnelOf.
std::vector<SAMPLESPACE::SPersonnel> TPersonnelList::rows() const
{
    std::vector<SAMPLESPACE::SPersonnel> out;
    const auto* m = Grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QVariant id = m->value(r, IDCol);
        out.push_back({id.isNull() ? 0 : id.toInt(), m->text(r, FirstNameCol), m->text(r, LastNameCol)});
    }
    return out;
}

// Asks the picker with -1 for no preselection; a missing picker or a cancelled pick changes
// nothing.
void TPersonnelList::AddBtnClick()
{
    if (!m_pick) return;
    const auto chosen = m_pick(-1);
    if (!chosen) return;
    auto* m = Grid->model();
    bool present = false;
    // Every row is searched for the chosen ID, so a person is listed at most once.
    for (int r = 0; r < m->rowCount(); ++r)
        if (!m->value(r, IDCol).isNull() && m->value(r, IDCol).toInt() == chosen->ID) present = true;
    if (!present) {
        // A blank first row is filled in place instead of being left empty above the new person;
        // otherwise a row is appended. After clear, for example, row 0 has a null ID, so the first
        // person picked goes into row 0.
        const int row = m->rowCount() > 0 && m->value(0, IDCol).isNull() ? 0 : m->appendRow();
        setRow(row, *chosen);
    }
    // changed is emitted even when the person was already listed and nothing was added.
    emit changed();
}

void TPersonnelList::RemoveBtnClick()
{
    const int row = Grid->currentRow();
    if (row < 0) return;
    // With two or more rows the selected row is deleted; a last remaining row is blanked instead,
    // so the grid keeps one row.
    if (Grid->model()->rowCount() >= 2) Grid->model()->removeRowAt(row);
    else Grid->model()->blankRow(row);
    emit changed();
}

// Replaces the double-clicked person with the picker's choice, preselecting that row's current ID;
// the choice is written over the row as the picker returns it.
void TPersonnelList::GridDblClick()
{
    const int row = Grid->currentRow();
    if (row < 0 || !m_pick) return;
    const QVariant id = Grid->model()->value(row, IDCol);
    if (id.isNull()) return;  // the empty row: nothing to replace
    const auto chosen = m_pick(id.toInt());
    if (!chosen) return;
    setRow(row, *chosen);
    emit changed();
}

// ------------------------------------------------------------ TSampleDescriptionPage

TSampleDescriptionPage::TSampleDescriptionPage(QWidget* parent) : SamplePage(parent)
{
    PersonnelGrid = new TPersonnelList(this);
    PersonnelGrid->AddBtn->setToolTip("Click to select personnel to add to the list.");
    PersonnelGrid->RemoveBtn->setToolTip("Click to remove the selected personnel from the list");

    DescriptorGrid = new grid::GridView(this);
    // Level and descriptor name are fixed; only the Description column takes typing, and
    // showDescriptors sets its editor row by row.
    DescriptorGrid->setColumns({{.Header = "Level", .Width = 60, .Kind = CellKind::Integer, .ReadOnly = true},
                                {.Header = "Descriptor", .Width = 200, .ReadOnly = true},
                                {.Header = "Description", .Width = 300},
                                {.Header = "ID", .Kind = CellKind::Integer, .Key = true}});
    DescriptorGrid->table()->horizontalHeader()->setSectionsClickable(false);
    DescriptorGrid->table()->horizontalHeader()->setStretchLastSection(true);

    PhotosListBox = new QListWidget(this);
    // The page filters the list's focus events to show and hide the preview (see eventFilter).
    PhotosListBox->installEventFilter(this);
    AddPhtoBtn = new QPushButton("Add", this);
    AddPhtoBtn->setToolTip("Click to select a photo file to add to the sample");
    RemovePhotoBtn = new QPushButton("Remove", this);
    RemovePhotoBtn->setToolTip("Click to remove the selected photo from the list");
    PhotoPreviewPanel = new QWidget(this);
    PhotoPreviewImage = new QLabel(PhotoPreviewPanel);
    PhotoPreviewImage->setAlignment(Qt::AlignCenter);
    PhotoPreviewImage->setMinimumSize(200, 150);
    auto* previewLayout = new QVBoxLayout(PhotoPreviewPanel);
    previewLayout->addWidget(PhotoPreviewImage);
    // The preview starts hidden and is shown only after a photo has been read.
    PhotoPreviewPanel->hide();

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Sampling Personnel", this));
    left->addWidget(PersonnelGrid, 1);
    left->addWidget(new QLabel("Descriptors", this));
    left->addWidget(DescriptorGrid, 2);
    auto* photoButtons = new QHBoxLayout;
    photoButtons->addWidget(AddPhtoBtn);
    photoButtons->addWidget(RemovePhotoBtn);
    photoButtons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel("Photos", this));
    right->addLayout(photoButtons);
    right->addWidget(PhotosListBox, 1);
    right->addWidget(PhotoPreviewPanel, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // reset runs before any signal is connected, so setting up the initial rows raises no changed.
    reset();
    connect(PersonnelGrid, &TPersonnelList::changed, this, [this] { edited(); });
    // grid::valueRolesTouched decides which roles count, so dataChanged for other roles does not
    // mark the page edited.
    connect(DescriptorGrid->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (grid::valueRolesTouched(roles)) edited();
            });
    connect(AddPhtoBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddPhtoBtnClick(); }); });
    connect(RemovePhotoBtn, &QPushButton::clicked, this, [this] { guarded([this] { RemovePhotoBtnClick(); }); });
    // Both a selection change and a click run the preview, so clicking the photo already selected
    // shows it again after its preview was hidden.
    connect(PhotosListBox, &QListWidget::currentRowChanged, this, [this] { guarded([this] { previewSelected(); }); });
    connect(PhotosListBox, &QListWidget::itemClicked, this, [this] { guarded([this] { previewSelected(); }); });
}

// Turns user changes into the page's changed signal, except while fill, reset or showDescriptors
// are loading rows.
void TSampleDescriptionPage::edited()
{
    if (!m_filling) emit changed();
}

// Keeps a copy of the descriptor lookup, from which showDescriptors picks each row's editor and
// setMediaDescriptors builds a medium's rows.
void TSampleDescriptionPage::fillDropDowns(const TAVOLists& lists) { m_lookup = lists.SampleDescriptors; }

void TSampleDescriptionPage::reset()
{
    // Everything below is loading, not editing.
    m_filling = true;
    PersonnelGrid->clear();
    showDescriptors({});
    PhotosListBox->clear();
    PhotoPreviewPanel->hide();
    m_filling = false;
}

void TSampleDescriptionPage::showDescriptors(const std::vector<SAMPLESPACE::SDescriptors>& rows)
{
    // m_filling is saved and restored rather than cleared, because fill calls this with it already
    // set and must still be loading after the call returns.
    const bool wasFilling = m_filling;
    m_filling = true;
    auto* m = DescriptorGrid->model();
    m->setRowCount(0);
    if (rows.empty()) {
        // One empty row whose ID is 0; the gather skips it.
        m->setRowCount(1);
        m->setValue(0, DescriptorIDCol, 0);
        // With no descriptors the grid is disabled, so the placeholder row cannot be typed into.
        DescriptorGrid->setEnabled(false);
        m_filling = wasFilling;
        return;
    }
    DescriptorGrid->setEnabled(true);
    m->setRowCount(int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = int(i);
        const auto& row = rows[i];
        m->setValue(r, LevelCol, row.Level);
        m->setText(r, DescriptorCol, row.Descriptor);
        m->setValue(r, DescriptorIDCol, row.DescriptorID);
        // A value the descriptor's editor cannot hold (the list changed since
        // it was typed) keeps a plain text editor.
        grid::CellEditor editor = descriptionEditor(lookupDescriptorOf(row, m_lookup));
        if (!row.Description.isEmpty() && !grid::valueFromText(editor.Kind, row.Description)) editor = {};
        m->setCellEditor(r, DescriptionCol, editor);
        // If the model still refuses the text under the chosen editor, the cell falls back to a
        // plain editor and the text is set again, so the stored value stays shown.
        if (!m->setText(r, DescriptionCol, row.Description)) {
            m->setCellEditor(r, DescriptionCol, {});
            m->setText(r, DescriptionCol, row.Description);
        }
    }
    m_filling = wasFilling;
}

// Passes the current rows so that descriptorRowsFor can carry over the values of descriptors the
// new medium shares. The rebuild itself emits no changed, because showDescriptors loads under
// m_filling.
void TSampleDescriptionPage::setMediaDescriptors(const QString& mediaType)
{
    showDescriptors(descriptorRowsFor(mediaType, m_lookup, descriptors()));
}

// Commits a cell still being edited, so the value typed into it is included. Rows without a level,
// such as the placeholder row, are left out.
std::vector<SAMPLESPACE::SDescriptors> TSampleDescriptionPage::descriptors() const
{
    DescriptorGrid->commitEdits();
    std::vector<SAMPLESPACE::SDescriptors> out;
    const auto* m = DescriptorGrid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        const QVariant level = m->value(r, LevelCol);
        if (level.isNull()) continue;
        const QVariant id = m->value(r, DescriptorIDCol);
        out.push_back({level.toInt(), m->text(r, DescriptorCol), m->text(r, DescriptionCol), id.isNull() ? 0 : id.toInt()});
    }
    return out;
}

QStringList TSampleDescriptionPage::photos() const
{
    QStringList out;
    for (int i = 0; i < PhotosListBox->count(); ++i) out << PhotosListBox->item(i)->text();
    return out;
}

// Loads descriptors, photos and people under m_filling, so none of them emits changed, and
// previewSelected ignores the selection changes the list fill causes.
void TSampleDescriptionPage::fill(const SAMPLESPACE::TSampleData& data)
{
    m_filling = true;
    showDescriptors(data.Description.Descriptors);
    PhotosListBox->clear();
    for (const QString& p : data.Description.Photos) PhotosListBox->addItem(p);
    PersonnelGrid->setPeople(data.Description.Personnel);
    m_filling = false;
}

QString TSampleDescriptionPage::gather(SAMPLESPACE::TSampleData& data)
{
    // A value the grid refuses to commit stops the gather with the grid's message before anything
    // in data is changed; an empty return means success.
    if (QString refused; !DescriptorGrid->commitEdits(&refused)) return refused;
    const QStringList list = photos();
    data.Description.Photos.assign(list.begin(), list.end());
    // Personnel are passed through rows, blank rows included, and samplingPersonnelOf decides what
    // is stored from them.
    data.Description.Personnel = samplingPersonnelOf(PersonnelGrid->rows());
    data.Description.Descriptors = descriptors();
    return {};
}

void TSampleDescriptionPage::AddPhtoBtnClick()
{
    const QString file = Prompt::current().openFileName(
        "Add Photo", {}, "Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff);;All files (*)");
    if (file.isEmpty()) return;
    PhotosListBox->addItem(file);
    // Making the new item current previews it through currentRowChanged.
    PhotosListBox->setCurrentRow(PhotosListBox->count() - 1);
    edited();
}

void TSampleDescriptionPage::RemovePhotoBtnClick()
{
    const int row = PhotosListBox->currentRow();
    if (row < 0) return;
    // takeItem hands the item over, so it is deleted here; the current-row change that follows
    // updates the preview, or hides it when no row is left.
    delete PhotosListBox->takeItem(row);
    edited();
}

void TSampleDescriptionPage::previewSelected()
{
    // Loading the list moves the selection; no preview or message happens then.
    if (m_filling) return;
    const int row = PhotosListBox->currentRow();
    if (row < 0) {
        PhotoPreviewPanel->hide();
        return;
    }
    const QString path = PhotosListBox->item(row)->text();
    const QFileInfo info(path);
    QString problem;
    QImage image;
    // Checks run cheapest first: whether the file exists, then its byte size, then the dimensions
    // from the image header, all before any pixels are decoded.
    if (!info.isFile()) {
        problem = "The photo " + path + " cannot be found.";
    } else if (info.size() > kMaxPreviewBytes) {
        problem = "The photo " + path + " is too large to preview.";
    } else {
        QImageReader reader(path);
        const QSize size = reader.size();
        // An image whose header gives no size passes this check and is read at full size.
        if (size.isValid() && (size.width() > kMaxPreviewSide || size.height() > kMaxPreviewSide)) {
            problem = "The photo " + path + " is too large to preview.";
        } else {
            // Scales to fit the label, but to at least 200x150, keeping the aspect ratio. For
            // example, a 4000x3000 photo shown in a 200x150 label is decoded at 200x150.
            QSize target = PhotoPreviewImage->size().expandedTo(QSize(200, 150));
            if (size.isValid()) reader.setScaledSize(size.scaled(target, Qt::KeepAspectRatio));
            image = reader.read();
            if (image.isNull()) problem = "The photo " + path + " cannot be read: " + reader.errorString();
        }
    }
    // Any problem hides the preview and is shown as an error; the path stays in the list.
    if (!problem.isEmpty()) {
        PhotoPreviewPanel->hide();
        Prompt::current().message(problem, "Photo", Prompt::Icon::Error);
        return;
    }
    PhotoPreviewImage->setPixmap(QPixmap::fromImage(image));
    PhotoPreviewPanel->show();
}

// Reacts only to focus changes of the photo list and always passes the event on to SamplePage.
bool TSampleDescriptionPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PhotosListBox && event->type() == QEvent::FocusIn) {
        // Coming into the list shows the selected photo; coming back to the
        // window (after a message about the photo) does not ask again.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            guarded([this] { previewSelected(); });
    }
    if (watched == PhotosListBox && event->type() == QEvent::FocusOut) {
        // The preview stays while a message about it is up (the editor, run
        // modally, is itself the modal window otherwise).
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == window()) PhotoPreviewPanel->hide();
    }
    return SamplePage::eventFilter(watched, event);
}

}  // namespace tavo
