/*
 * Puts a GridModel on screen as a table: the GridTable shows the model through GridRowFilter, a
 * proxy that hides non-matching rows, and GridDelegate makes and reads the cell editors. Indexes
 * from the table are proxy indexes, so cellOf and shown map between them and the model's rows. A
 * refused entry goes from the delegate's refused signal into m_refusal, which commitEdits hands
 * back or which is shown once the editor has closed. A filter row sits either in a bar of line
 * edits above the table or in a strip of tool buttons in the header, and one column can stretch to
 * fill the width.
 */
#include "platform/gui/grid/GridView.h"

#include "platform/grid/FilterCondition.h"
#include "platform/gui/PlainText.h"
#include "platform/text/DateText.h"
#include "platform/text/DayNumber.h"
#include "platform/text/ShownText.h"
#include "platform/ui/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCalendarWidget>
#include <QFontMetrics>
#include <QStyle>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace tavo::grid {

namespace {
// The kind is stored as an int under KindRole and cast back here.
CellKind kindOf(const QModelIndex& index) { return CellKind(index.data(GridModel::KindRole).toInt()); }
}  // namespace

// ------------------------------------------------------------ DateCellEdit

DateCellEdit::DateCellEdit(QWidget* parent) : QLineEdit(parent)
{
    // The placeholder shows the short date format that is expected.
    setPlaceholderText(shortDateFormat());
    QAction* pick = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    pick->setObjectName("PickDate");
    pick->setToolTip("Pick a date");
    connect(pick, &QAction::triggered, this, [this] { showCalendar(); });
}

void DateCellEdit::showCalendar()
{
    // A child of the editor, so that the grid does not take its focus as
    // leaving the cell.
    auto* calendar = new QCalendarWidget(this);
    // As a popup it closes on a click outside; closing also deletes it, so each call makes a new
    // calendar.
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    // The first day offered is the first a date may be (DayNumber.h).
    calendar->setMinimumDate(dateOfDayNumber(kFirstDateDay));
    // Text that is no date preselects today.
    calendar->setSelectedDate(dateFromText(text()).value_or(QDate::currentDate()));
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](const QDate& d) {
        // A click writes the date in the short format, closes and deletes the calendar, and
        // returns the focus to the editor.
        setText(shortDateText(d));
        calendar->close();
        setFocus();
    });
    // The calendar opens under the editor's bottom-left corner, in global coordinates.
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

// ------------------------------------------------------------ GridDelegate

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    switch (kindOf(index)) {
    case CellKind::Combo: {
        auto* box = new QComboBox(parent);
        const QStringList items = index.data(GridModel::ItemsRole).toStringList();
        const QVariantList data = index.data(GridModel::ItemDataRole).toList();
        // data.value(i) gives an invalid QVariant past the data list's end, so such items carry no
        // data and are stored by their text.
        for (int i = 0; i < items.size(); ++i) box->addItem(items[i], data.value(i));
        editor = box;
        break;
    }
    case CellKind::Date: editor = new DateCellEdit(parent); break;
    // Numbers and times are typed freely; what does not convert is refused
    // with a message when the cell is left, never dropped key by key.
    case CellKind::Integer:
    case CellKind::Float: editor = new QLineEdit(parent); break;
    case CellKind::Time: {
        auto* edit = new QLineEdit(parent);
        edit->setPlaceholderText("hh:mm");
        editor = edit;
        break;
    }
    case CellKind::Memo: {
        // Several lines: Shift+Return starts a new line; Return, Tab or a
        // click elsewhere ends the edit.
        auto* memo = new QPlainTextEdit(parent);
        memo->setTabChangesFocus(true);
        editor = memo;
        break;
    }
    case CellKind::Check: return nullptr;  // ticked by a click or the space bar
    case CellKind::Text: editor = QStyledItemDelegate::createEditor(parent, option, index); break;
    }
    // openEditor() returns this editor; GridTable::edit and commitEditor reach the open editor
    // through it.
    m_open = editor;
    // The user's own typing or choice in the open editor, before the cell
    // holds it (the program's filling of the editor is not told).
    auto* self = const_cast<GridDelegate*>(this);
    // textEdited and activated come only from the user, not from setText or setCurrentIndex, so
    // filling the editor emits no typing.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        connect(line, &QLineEdit::textEdited, self, [self] { emit self->typing(); });
    else if (auto* box = qobject_cast<QComboBox*>(editor))
        connect(box, &QComboBox::activated, self, [self] { emit self->typing(); });
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        const QVariant chosen = index.data(GridModel::ChoiceRole);
        // A stored choice is found by its data and otherwise by the cell's text; no match gives
        // index -1, which setModelData leaves as it is.
        box->setCurrentIndex(chosen.isValid() ? box->findData(chosen) : box->findText(v.toString()));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // An empty date stays empty: the editor shows no date until one is typed or picked.
        edit->setText(index.data(Qt::DisplayRole).toString());
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(v.toString());
        // The cursor goes to the end so that typing adds to the text.
        memo->moveCursor(QTextCursor::End);
    } else {
        // Any other editor, such as the default text editor, is filled by the base class.
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

// The order of the branches matters: a DateCellEdit is also a QLineEdit, so the unchanged-text
// check comes first for both, and the date branch must come before the general line edit branch.
void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // Nothing picked (a text that is not among the choices): the cell keeps it.
        if (box->currentIndex() < 0) return;
        // Choices that carry data are told apart by it, not by their text.
        if (const QVariant data = box->currentData(); data.isValid()) model->setData(index, data, GridModel::ChoiceRole);
        else model->setData(index, box->currentText());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor);
               line && line->text() == index.data(Qt::DisplayRole).toString()) {
        // The text as shown, left alone: no edit, and the value keeps what its
        // text leaves out (a number's last digits, a date's time of day).
        return;
    } else if (auto* date = qobject_cast<DateCellEdit*>(editor)) {
        const QString text = date->text();
        if (text.trimmed().isEmpty()) {
            // A blank date clears the cell with an invalid QVariant.
            model->setData(index, QVariant());
            return;
        }
        // An impossible date (2026-02-31) is refused, never rolled over.
        const std::optional<QDate> d = dateFromText(text);
        // Refused both when the text is no date and when the model will not take the date.
        if (!d || !model->setData(index, *d)) emit const_cast<GridDelegate*>(this)->refused(index, text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // A text that the cell cannot hold ("12 kg" in a number) leaves the
        // cell as it was and is told.
        const QString text = edit->text();
        // A read-only cell that will not take the text is not reported as a refusal.
        if (!model->setData(index, text) && !index.data(GridModel::ReadOnlyRole).toBool())
            emit const_cast<GridDelegate*>(this)->refused(index, text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        // Memo text is stored as it stands, with no refusal.
        model->setData(index, memo->toPlainText());
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    // The base places the editor over the cell; only a memo is then moved and resized.
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // A memo drops down below its cell, as tall as a few lines, moved up
    // where the table ends below it.
    if (qobject_cast<QPlainTextEdit*>(editor)) {
        // Example: a cell 24 pixels high gives a memo 24 + 96 = 120 high; in an area 100 high it
        // is cut to 100 and its bottom moved to pixel 99.
        QRect r = option.rect.adjusted(0, 0, 0, 4 * option.rect.height());
        if (const QWidget* area = editor->parentWidget()) {
            r.setHeight(std::min(r.height(), area->height()));
            if (r.bottom() >= area->height()) r.moveBottom(area->height() - 1);
        }
        editor->setGeometry(r);
    }
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Painting and size hints lay the text out: a screenful of it at most.
    option->text = shownText(option->text);
    // Read-only cells take the info background only while MarkReadOnly is set.
    if (MarkReadOnly && index.data(GridModel::ReadOnlyRole).toBool()) option->backgroundBrush = infoBackground();
    // A colour from the model is applied after the read-only one, so it wins. Setting the top byte
    // makes it opaque: 0x00FF00 becomes opaque green.
    if (const QVariant rgb = index.data(GridModel::BackgroundRgbRole); rgb.isValid())
        option->backgroundBrush = QColor::fromRgb(QRgb(0xFF000000u | rgb.toUInt()));
}

bool GridDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                             const QModelIndex& index)
{
    // Only tool tips are handled here; other help events go to the base class.
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString hint = index.data(Qt::ToolTipRole).toString();
    // A cell with no hint hides any tool tip still showing from another cell.
    if (hint.isEmpty()) {
        QToolTip::hideText();
        return false;
    }
    // The hint is passed through plainToolTip before it is shown.
    QToolTip::showText(event->globalPos(), plainToolTip(hint), view);
    return true;
}

// The view installs the delegate as event filter on its editors, so a memo's keys arrive here
// first.
bool GridDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* memo = qobject_cast<QPlainTextEdit*>(object);
    if (memo && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The keypad flag is removed, so Enter on the keypad acts like Return.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::ShiftModifier) {
                memo->insertPlainText("\n");
                return true;
            }
            if (mods == Qt::NoModifier) {
                // Commit before close, so the text reaches the model before the editor goes.
                emit commitData(memo);
                emit closeEditor(memo, QAbstractItemDelegate::NoHint);
                return true;
            }
        }
    }
    // Return with other modifiers and all other keys go to the base filter.
    return QStyledItemDelegate::eventFilter(object, event);
}

// ------------------------------------------------------------ GridTable

void GridTable::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Return outside an edit, on a valid cell, is reported; the key still goes to the table
    // afterwards.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier &&
        state() != EditingState && currentIndex().isValid())
        emit returnPressed(currentIndex());
    QTableView::keyPressEvent(event);
}

bool GridTable::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!QTableView::edit(index, trigger, event)) return false;
    // An edit started by typing (AnyKeyPressed) is not among these triggers and keeps the base
    // view's handling of that key.
    if (trigger == EditKeyPressed || trigger == DoubleClicked || trigger == SelectedClicked) {
        auto* d = qobject_cast<GridDelegate*>(itemDelegate());
        if (auto* line = d ? qobject_cast<QLineEdit*>(d->openEditor()) : nullptr) {
            // The text is unselected and the cursor set at its end, so typing adds to the value
            // instead of replacing it.
            line->deselect();
            line->end(false);
        }
    }
    return true;
}

void GridTable::commitEditor()
{
    auto* d = qobject_cast<GridDelegate*>(itemDelegate());
    // Nothing is done unless a cell is being edited through a GridDelegate with an open editor.
    if (state() != EditingState || !d || !d->openEditor()) return;
    QWidget* editor = d->openEditor();
    // commitData runs setModelData right away, so a refusal is reported before this returns;
    // GridView::commitEdits depends on that.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

GridRowFilter::GridRowFilter(GridModel* model, QObject* parent) : QSortFilterProxyModel(parent), m_model(model)
{
    // Rows are filtered when the filters change, not on each edit, so a row
    // being edited never vanishes under the editor.
    setDynamicSortFilter(false);
    // Set after the dynamic sort filter is turned off, so filtering never runs automatically on
    // model changes.
    setSourceModel(model);
}

// The filter asks the model by source row only; the parent is not used.
bool GridRowFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const { return m_model->rowMatches(sourceRow); }

// ------------------------------------------------------------ GridHeader

void GridHeader::setStrip(int height)
{
    // A negative height counts as no strip; updateGeometry makes the layout ask for the new size
    // hint.
    m_strip = std::max(0, height);
    updateGeometry();
    viewport()->update();
}

QSize GridHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // The strip is added below the header's own height.
    s.rheight() += m_strip;
    return s;
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Titles are painted above the strip, leaving the strip for the filter buttons.
    QHeaderView::paintSection(painter, rect.adjusted(0, 0, 0, -m_strip), logicalIndex);
}

// ------------------------------------------------------------ GridView

GridView::GridView(QWidget* parent) : QWidget(parent)
{
    m_model = new GridModel(this);
    m_table = new GridTable(this);
    // The custom header is made before the model is set, so it is the header that takes the filter
    // model.
    m_header = new GridHeader(m_table);
    m_header->setSectionsClickable(true);
    m_table->setHorizontalHeader(m_header);
    m_rows = new GridRowFilter(m_model, this);
    m_table->setModel(m_rows);
    // The delegate is a child of the table and lives as long as it does.
    auto* delegate = new GridDelegate(m_table);
    m_table->setItemDelegate(delegate);
    connect(delegate, &GridDelegate::typing, this, &GridView::cellTyping);
    connect(delegate, &GridDelegate::refused, this, [this](const QModelIndex& at, const QString& text) {
        // The delegate sees the table's proxy indexes; those are mapped back to the model, and one
        // already in the model is taken as it is.
        const QModelIndex cell = at.model() == m_model ? at : cellOf(at);
        if (!cell.isValid()) return;
        // Only the message and the cell are kept here; showing is left to tellRefusal or
        // commitEdits.
        m_refusal = refusedTextMessage(m_model->kindAt(cell.row(), cell.column()), cellName(cell.row(), cell.column()), text);
        m_refusedRow = cell.row();
        m_refusedColumn = cell.column();
        // Told once the editor has closed: a message box opened while the
        // grid is taking the editor's value would pull its focus away again.
        QTimer::singleShot(0, this, [this] { guarded([this] { tellRefusal(); }); });
    });
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_table->verticalHeader()->hide();
    // Each row is the font's height plus 8 pixels.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->setAlternatingRowColors(false);
    m_table->setTabKeyNavigation(true);

    QHeaderView* header = m_table->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click on a header sorts; guarded runs the sort.
    connect(header, &QHeaderView::sectionClicked, this, [this](int c) { guarded([this, c] { sortByHeader(c); }); });
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& p) {
        guarded([this, p] {
            // A point off the sections gives -1, which columnMenuAt ignores.
            columnMenuAt(m_table->horizontalHeader()->logicalIndexAt(p), false);
        });
    });
    // The model stays for the view's life, and so does its selection model.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) {
                const QModelIndex cell = cellOf(now);
                // Listeners get the model row, or -1 when no row is current.
                emit currentRowChanged(cell.isValid() ? cell.row() : -1);
            });
    connect(m_table, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (const QModelIndex cell = cellOf(i); cell.isValid()) emit rowDoubleClicked(cell.row());
    });
    connect(m_table, &GridTable::returnPressed, this, [this](const QModelIndex& i) {
        if (const QModelIndex cell = cellOf(i); cell.isValid()) emit rowReturnPressed(cell.row());
    });

    m_filterBar = new QWidget(this);
    // This height also serves as the header strip's height in drop-down mode.
    m_filterBar->setFixedHeight(m_table->fontMetrics().height() + 10);
    m_filterBar->hide();
    connect(header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // A width given to the stretching column (not by the stretch) is its own.
        if (logical == m_stretchColumn && !m_stretching && size > 0) m_stretchBase = size;
        stretch();
        placeFilterEdits();
    });
    connect(m_header, &GridHeader::resized, this, [this] {
        stretch();
        placeFilterEdits();
    });
    connect(header, &QHeaderView::sectionMoved, this, [this] { placeFilterEdits(); });
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFilterEdits(); });
    // The filter model does not refilter by itself, so each filter change refilters here.
    connect(m_model, &GridModel::filtersChanged, this, [this] { applyFilters(); });
    // New, reset and reordered rows pass the filter on their way through m_rows.

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The filter bar sits above the table.
    layout->addWidget(m_filterBar);
    layout->addWidget(m_table);

    // The edit actions, on the table while it has the focus.
    struct EditKey {
        QKeySequence key;
        // A pointer to a GridView member function, called on this view.
        void (GridView::*run)();
    };
    const EditKey keys[] = {{QKeySequence::Copy, &GridView::copyCell},
                            {QKeySequence::Cut, &GridView::cutCell},
                            {QKeySequence::Paste, &GridView::pasteCell},
                            {QKeySequence(Qt::Key_Delete), &GridView::deleteCell}};
    for (const EditKey& k : keys) {
        auto* a = new QAction(m_table);
        a->setShortcut(k.key);
        // With WidgetShortcut the keys act only while the table itself has the focus.
        a->setShortcutContext(Qt::WidgetShortcut);
        // The member pointer is copied so the lambda does not depend on the loop variable.
        auto run = k.run;
        connect(a, &QAction::triggered, this, [this, run] { guarded([this, run] { (this->*run)(); }); });
        m_table->addAction(a);
    }
}

bool GridView::commitEdits(QString* refusal)
{
    // Cleared first, so only a refusal made during this commit counts.
    m_refusal.clear();
    // A refusal emitted during the commit fills m_refusal before this call returns.
    m_table->commitEditor();
    if (m_refusal.isEmpty()) return true;
    if (refusal) {
        *refusal = std::exchange(m_refusal, QString());
        setCurrentRow(m_refusedRow, m_refusedColumn);
    } else {
        // Shown now; this also clears m_refusal for the queued call.
        tellRefusal();
    }
    return false;
}

void GridView::tellRefusal()
{
    // Empty when the refusal was already shown or handed to a caller.
    if (m_refusal.isEmpty()) return;
    // The message is taken before the box opens, so a second call during it shows nothing.
    const QString message = std::exchange(m_refusal, QString());
    setCurrentRow(m_refusedRow, m_refusedColumn);
    Prompt::current().message(message, "Not Entered", Prompt::Icon::Warning);
}

QString GridView::cellName(int row, int column) const
{
    // A CellName callback, when set, names every cell.
    if (CellName) return CellName(row, column);
    const QString header = m_model->headerData(column, Qt::Horizontal).toString();
    if (!m_table->horizontalHeader()->isHidden() && !header.isEmpty())
        return QString("%1, row %2").arg(header).arg(row + 1);
    // Otherwise column 0's text is the caption: "Name:" gives "Name". Column 0 itself, or an empty
    // caption, gives "row N".
    QString caption = column != 0 ? m_model->text(row, 0).trimmed() : QString();
    if (caption.endsWith(':')) caption.chop(1);
    return caption.isEmpty() ? QString("row %1").arg(row + 1) : caption;
}

void GridView::setColumns(std::vector<Column> columns)
{
    m_model->setColumns(std::move(columns));
    // New columns drop the previous sort.
    m_sortColumn = -1;
    m_table->horizontalHeader()->setSortIndicatorShown(false);
    // The filter cells of the previous columns are deleted and rebuilt.
    for (QWidget* e : m_filterCells) delete e;
    m_filterCells.clear();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // Drop-down mode is read here, so setFilterDropDowns has to be called before setColumns.
        if (m_dropDowns) {
            auto* b = new QToolButton(m_header->viewport());
            b->setAutoRaise(false);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setPopupMode(QToolButton::InstantPopup);
            b->setContextMenuPolicy(Qt::CustomContextMenu);
            b->setPalette(m_filterPalette);
            b->setAutoFillBackground(true);
            auto* menu = new QMenu(b);
            // The clear entry comes first and is reported as entry -1; the other entries are
            // reported from 0.
            const QStringList names = QStringList{m_clearEntry} + m_dropDownEntries;
            for (int i = 0; i < names.size(); ++i)
                connect(menu->addAction(names[i]), &QAction::triggered, this,
                        [this, c, i] { guarded([this, c, i] { chooseFilterEntry(c, i - 1); }); });
            b->setMenu(menu);
            connect(b, &QWidget::customContextMenuRequested, this,
                    [this, c](const QPoint&) { guarded([this, c] { columnMenuAt(c, true); }); });
            m_filterCells.push_back(b);
            setFilterCaption(c, "Filter");
            continue;
        }
        auto* e = new QLineEdit(m_filterBar);
        e->setPlaceholderText(m_model->columns()[size_t(c)].Header);
        // Each change to the text, including clear(), sets that column's filter in the model.
        connect(e, &QLineEdit::textChanged, this, [this, c](const QString& t) { m_model->setFilter(c, t); });
        m_filterCells.push_back(e);
    }
    // The default layout gives the first widths, order and visibility.
    applyLayout(defaultLayout(m_model->columns()));
    // No header is clipped at its column's first width.
    const QFontMetrics fm(m_table->horizontalHeader()->font());
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString& header = m_model->columns()[size_t(c)].Header;
        // Example: a header 60 pixels wide with a 4-pixel header margin needs 60 + 8 + 4 = 72.
        const int need =
            fm.horizontalAdvance(header) + 2 * m_table->style()->pixelMetric(QStyle::PM_HeaderMargin) + 4;
        // Hidden columns and empty headers keep their width.
        if (!header.isEmpty() && !m_table->isColumnHidden(c) && m_table->columnWidth(c) < need)
            m_table->setColumnWidth(c, need);
    }
}

void GridView::setReadOnly(bool readOnly, bool marked)
{
    m_model->setReadOnly(readOnly);
    // An editable grid always marks its read-only cells; a grid that is read-only as a whole marks
    // them only when marked is set.
    if (auto* d = qobject_cast<GridDelegate*>(m_table->itemDelegate())) d->MarkReadOnly = marked || !readOnly;
}

int GridView::currentRow() const
{
    const QModelIndex i = cellOf(m_table->currentIndex());
    return i.isValid() ? i.row() : -1;
}

int GridView::currentColumn() const
{
    const QModelIndex i = cellOf(m_table->currentIndex());
    return i.isValid() ? i.column() : -1;
}

void GridView::setCurrentRow(int row, int column)
{
    // A row outside the model is ignored.
    if (row < 0 || row >= m_model->rowCount()) return;
    // A column that is out of range or hidden is replaced by the leftmost shown column in screen
    // order, or by column 0 when none is shown.
    if (column < 0 || column >= m_model->columnCount() || m_table->isColumnHidden(column)) {
        column = 0;
        const QHeaderView* h = m_table->horizontalHeader();
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (!h->isSectionHidden(logical)) {
                column = logical;
                break;
            }
        }
    }
    const QModelIndex i = shown(row, column);
    // A row hidden by the filter has no table index, so nothing changes.
    if (!i.isValid()) return;
    m_table->setCurrentIndex(i);
    m_table->scrollTo(i);
}

void GridView::sortByHeader(int column)
{
    // Fewer than two rows, or a disabled grid, is not sorted.
    if (column < 0 || column >= m_model->columnCount() || m_model->rowCount() < 2 || !isEnabled()) return;
    // An open editor's value reaches the model before the rows move; a refusal is shown right
    // away.
    commitEdits();
    // A second click on the column sorted ascending sorts it descending; any other click sorts
    // ascending.
    const Qt::SortOrder order = (m_sortColumn == column && m_sortOrder == Qt::AscendingOrder)
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_model->sortByColumn(column, order);
    m_sortColumn = column;
    m_sortOrder = order;
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setSortIndicator(column, order);
}

void GridView::sortAgain()
{
    // Repeats the last header sort, if there was one, on the rows as they are now.
    if (m_sortColumn < 0 || m_sortColumn >= m_model->columnCount() || m_model->rowCount() < 2) return;
    m_model->sortByColumn(m_sortColumn, m_sortOrder);
}

QMenu* GridView::createColumnMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const auto& cols = m_model->columns();
    for (int c = 0; c < int(cols.size()); ++c) {
        // Key columns are never offered.
        if (cols[size_t(c)].Key) continue;
        QAction* a = menu->addAction(cols[size_t(c)].Header);
        a->setCheckable(true);
        a->setChecked(isColumnShown(c));
        a->setData(c);
        // Each toggle goes straight to setColumnShown.
        connect(a, &QAction::toggled, this, [this, c](bool on) { setColumnShown(c, on); });
    }
    return menu;
}

void GridView::setColumnShown(int column, bool shown)
{
    const auto& cols = m_model->columns();
    // Key columns and out-of-range columns are never shown or hidden here.
    if (column < 0 || column >= int(cols.size()) || cols[size_t(column)].Key) return;
    if (!shown) {
        // The last shown column stays.
        int visible = 0;
        for (int c = 0; c < int(cols.size()); ++c) visible += isColumnShown(c) ? 1 : 0;
        // Example: with only column 3 shown, hiding column 3 is ignored.
        if (visible <= 1 && isColumnShown(column)) return;
    }
    m_table->setColumnHidden(column, !shown);
    // A column shown again with no width gets its defined width.
    if (m_table->columnWidth(column) == 0 && shown) m_table->setColumnWidth(column, cols[size_t(column)].Width);
    placeFilterEdits();
}

bool GridView::isColumnShown(int column) const { return !m_table->isColumnHidden(column); }

void GridView::setFilterRowVisible(bool visible)
{
    m_filterVisible = visible;
    // In drop-down mode the bar stays hidden and the header grows a strip as tall as the bar
    // instead.
    m_filterBar->setVisible(visible && !m_dropDowns);
    m_header->setStrip(visible && m_dropDowns ? m_filterBar->height() : 0);
    // Hiding the row clears the typed filters and every filter in the model; button captions are
    // not reset here.
    if (!visible) {
        for (QWidget* e : m_filterCells)
            if (auto* edit = qobject_cast<QLineEdit*>(e)) edit->clear();
        m_model->clearFilters();
    }
    placeFilterEdits();
}

QLineEdit* GridView::filterEdit(int column) const
{
    // Each filter cell is either a line edit or a tool button; the cast gives nullptr for the
    // other kind.
    return column >= 0 && column < int(m_filterCells.size()) ? qobject_cast<QLineEdit*>(m_filterCells[size_t(column)])
                                                              : nullptr;
}

void GridView::setFilterDropDowns(const QStringList& entries, const QString& clearEntry)
{
    m_dropDowns = true;
    m_dropDownEntries = entries;
    m_clearEntry = clearEntry;
    // The row takes the hint colour, as the tool tips do.
    // The cells take the hint colour, as the tool tips do.
    QPalette pal = m_header->viewport()->palette();
    // The button colours are taken from the tool tip colours of this view's palette.
    pal.setColor(QPalette::Button, palette().color(QPalette::ToolTipBase));
    pal.setColor(QPalette::ButtonText, palette().color(QPalette::ToolTipText));
    m_filterPalette = pal;
}

QToolButton* GridView::filterButton(int column) const
{
    return column >= 0 && column < int(m_filterCells.size())
               ? qobject_cast<QToolButton*>(m_filterCells[size_t(column)])
               : nullptr;
}

void GridView::setFilterCaption(int column, const QString& caption)
{
    if (QToolButton* b = filterButton(column)) {
        b->setText(caption);
        // The tool tip repeats the caption, passed through plainToolTip.
        b->setToolTip(plainToolTip(caption));
    }
}

QString GridView::filterCaption(int column) const
{
    const QToolButton* b = filterButton(column);
    return b ? b->text() : QString();
}

void GridView::chooseFilterEntry(int column, int entry)
{
    // -1 is the clear entry; anything outside -1 to the entry count, or a column with no button,
    // is ignored.
    if (!filterButton(column) || entry < -1 || entry >= m_dropDownEntries.size()) return;
    emit filterEntryChosen(column, entry);
}

void GridView::setColumnMenuHandler(std::function<void(int, const QPoint&)> handler)
{
    m_columnMenuHandler = std::move(handler);
}

void GridView::setStretchColumn(int column)
{
    m_stretchColumn = column;
    // The column's current width becomes its base; -1 turns stretching off.
    m_stretchBase = column >= 0 ? m_table->columnWidth(column) : 0;
    stretch();
}

int GridView::layoutWidth(int column) const
{
    if (m_table->isColumnHidden(column)) return 0;
    // The stretch column reports its base, not its stretched width; hidden columns report 0.
    return column == m_stretchColumn && m_stretchBase > 0 ? m_stretchBase : m_table->columnWidth(column);
}

void GridView::stretch()
{
    const int c = m_stretchColumn;
    if (m_stretching || c < 0 || c >= m_model->columnCount() || m_table->isColumnHidden(c)) return;
    int others = 0;
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (i != c && !m_table->isColumnHidden(i)) others += m_table->columnWidth(i);
    // Example: viewport 800, other shown columns 500 and base 150 gives 300; with the others at
    // 700 it stays at 150.
    const int width = std::max(m_stretchBase, m_table->viewport()->width() - others);
    if (width == m_table->columnWidth(c)) return;
    // The flag keeps the sectionResized handler from taking this width as the new base and from
    // stretching again inside this call.
    m_stretching = true;
    m_table->setColumnWidth(c, width);
    m_stretching = false;
}

QPoint GridView::columnMenuPoint(int column, bool filterRow) const
{
    const QHeaderView* h = m_table->horizontalHeader();
    // The menu's x is 16 pixels left of the section's right edge, in viewport coordinates.
    const int right = h->sectionViewportPosition(column) + h->sectionSize(column) - 16;
    // The titles stand above the strip of drop-downs, when there is one.
    const int bottom = filterRow || !m_dropDowns ? h->height() : h->height() - m_header->strip();
    // For a typed filter row the menu opens under the bar instead of under the header.
    if (filterRow && !m_dropDowns) return m_filterBar->mapToGlobal(QPoint(right, m_filterBar->height()));
    return h->viewport()->mapToGlobal(QPoint(right, bottom));
}

void GridView::columnMenuAt(int column, bool filterRow)
{
    if (column < 0 || column >= m_model->columnCount()) return;
    const QPoint global = columnMenuPoint(column, filterRow);
    // A handler set by the owner replaces the default menu entirely.
    if (m_columnMenuHandler) {
        m_columnMenuHandler(column, global);
        return;
    }
    QMenu* menu = createColumnMenu(this);
    // The default menu deletes itself once closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(global);
}

// A row counts as shown when its first cell passes the filter.
bool GridView::isRowShown(int row) const { return shown(row, 0).isValid(); }

QModelIndex GridView::shown(int row, int column) const { return m_rows->mapFromSource(m_model->index(row, column)); }

QModelIndex GridView::cellOf(const QModelIndex& tableIndex) const { return m_rows->mapToSource(tableIndex); }

// Filtering is not dynamic, so it runs again only here.
void GridView::applyFilters() { m_rows->refilter(); }

void GridView::placeFilterEdits()
{
    // Nothing is placed while the filter row is hidden.
    if (!m_filterVisible) return;
    const QHeaderView* h = m_table->horizontalHeader();
    // Typed filters sit in the bar above the table, drop-downs in the
    // header's strip under the titles.
    const int x0 = m_dropDowns ? 0
                               : m_table->frameWidth() +
                                     (m_table->verticalHeader()->isVisible() ? m_table->verticalHeader()->width() : 0);
    // Drop-downs fill the header strip; line edits keep a 1-pixel gap above and below them in the
    // bar.
    const int top = m_dropDowns ? h->height() - m_header->strip() : 1;
    const int height = m_dropDowns ? m_header->strip() : m_filterBar->height() - 2;
    for (int c = 0; c < int(m_filterCells.size()); ++c) {
        QWidget* e = m_filterCells[size_t(c)];
        // Cells of hidden or zero-width columns are hidden as well.
        if (h->isSectionHidden(c) || h->sectionSize(c) == 0) {
            e->hide();
            continue;
        }
        // sectionViewportPosition follows the horizontal scroll and moved sections, so each cell
        // stays over its column.
        e->setGeometry(x0 + h->sectionViewportPosition(c), top, h->sectionSize(c), height);
        e->show();
    }
}

void GridView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFilterEdits();
}

void GridView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeFilterEdits();
}

ViewLayout GridView::columnLayout() const
{
    ViewLayout l;
    const QHeaderView* h = m_table->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // Widths and visibility are listed by column definition number, not by screen position.
        l.widths << h->sectionSize(c);
        l.visible << !h->isSectionHidden(c);
    }
    // The order lists the columns' definition numbers from left to right.
    for (int v = 0; v < m_model->columnCount(); ++v) l.order << h->logicalIndex(v);
    return l;
}

QString GridView::layoutText(int width, int height, int top, int left) const
{
    // The view's column layout with the given window geometry added, turned into text by
    // buildLayoutText.
    ViewLayout l = columnLayout();
    l.width = width;
    l.height = height;
    l.top = top;
    l.left = left;
    return buildLayoutText(l);
}

bool GridView::applyLayoutText(const QString& text)
{
    auto l = layoutForColumns(text, m_model->columns());
    // Text that does not fit these columns leaves the grid unchanged.
    if (!l) return false;
    applyLayout(*l);
    return true;
}

void GridView::applyLayout(const ViewLayout& l)
{
    QHeaderView* h = m_table->horizontalHeader();
    const int n = m_model->columnCount();
    // A layout for a different number of columns is ignored entirely.
    if (l.widths.size() != n || l.order.size() != n || l.visible.size() != n) return;
    for (int c = 0; c < n; ++c) {
        const bool key = m_model->columns()[size_t(c)].Key;
        // Key columns always stay hidden, and a zero width hides a column.
        m_table->setColumnHidden(c, key || !l.visible[c] || l.widths[c] == 0);
        // Only positive widths are set, so a hidden column keeps its last width.
        if (l.widths[c] > 0) m_table->setColumnWidth(c, l.widths[c]);
        if (c == m_stretchColumn && l.widths[c] > 0) m_stretchBase = l.widths[c];
    }
    // Each screen slot is filled in turn; moving a section into slot v never disturbs slots 0 to
    // v-1. Example: order {2,0,1} moves column 2 from slot 2 to slot 0, after which 0 and 1 are
    // already in place.
    for (int v = 0; v < n; ++v) {
        const int logical = l.order[v];
        const int from = h->visualIndex(logical);
        if (from != v) h->moveSection(from, v);
    }
    stretch();
    placeFilterEdits();
}

void GridView::copyCell()
{
    const QModelIndex i = cellOf(m_table->currentIndex());
    if (!i.isValid()) return;
    // The text is copied as the model shows it.
    QApplication::clipboard()->setText(m_model->displayText(i.row(), i.column()));
}

void GridView::cutCell()
{
    const QModelIndex i = cellOf(m_table->currentIndex());
    if (!i.isValid() || m_model->isReadOnly(i.row(), i.column())) return;
    // Cutting copies the shown text, then clears the cell the way Delete does.
    copyCell();
    deleteCell();
}

void GridView::pasteCell()
{
    const QModelIndex i = cellOf(m_table->currentIndex());
    if (!i.isValid() || m_model->isReadOnly(i.row(), i.column())) return;
    // The clipboard text goes through setData, like a typed entry.
    m_model->setData(i, QApplication::clipboard()->text());
}

void GridView::deleteCell()
{
    const QModelIndex i = cellOf(m_table->currentIndex());
    if (!i.isValid() || m_model->isReadOnly(i.row(), i.column())) return;
    // An invalid QVariant empties the cell.
    m_model->setValue(i.row(), i.column(), QVariant());
}

}  // namespace tavo::grid
