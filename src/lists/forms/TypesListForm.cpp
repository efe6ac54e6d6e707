/*
 * Builds the types-list dialog and runs its two modes. FormActivate fills the sorted list box from
 * the cache for ListKind, first reloading the stored list in edit mode, and keeps those items as
 * m_asRead. Add and Remove change only the list box. OK either hands m_asRead and the shown items
 * to saveTypesList (edit mode) or copies the selected text into SelectedItem (pick mode). Each
 * action first commits an open in-place editor so that text still being typed counts.
 */
#include "lists/forms/TypesListForm.h"

#include "lists/ListEditing.h"
#include "platform/ui/Prompt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

namespace {
// Items sort alphabetically, ignoring letter case.
class TypesItem : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override
    {
        // Letter case is ignored first; only on a tie does the case-sensitive compare decide, so
        // "Abc" and "abc" still get a fixed order ("Abc" first, since 'A' sorts before 'a').
        const int c = text().compare(other.text(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : text() < other.text();
    }
};
}  // namespace

void TypesListBox::commitEditor()
{
    QWidget* editor = QApplication::focusWidget();
    // Acts only while an editor is open inside this list's own viewport; a focus widget anywhere
    // else is left alone.
    if (state() != EditingState || !editor || !viewport()->isAncestorOf(editor)) return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

TTAVOTypesListForm::TTAVOTypesListForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("Types");
    Panel2 = new QWidget(this);
    makeAddRemoveRow(Panel2, AddBtn, RemoveBtn)->addStretch();

    ListBox = new TypesListBox(this);
    ListBox->setSortingEnabled(true);
    ListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ListBox, &QListWidget::itemDoubleClicked, this, [this] { guarded([this] { ListBoxDblClick(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel2);
    layout->addWidget(ListBox, 1);
    layout->addLayout(makeButtonRow(false));  // no help topic
    resize(320, 420);

    connect(AddBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddBtnClick(); }); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { guarded([this] { RemoveBtnClick(); }); });
}

QStringList TTAVOTypesListForm::Items() const
{
    QStringList out;
    for (int i = 0; i < ListBox->count(); ++i) out << ListBox->item(i)->text();
    return out;
}

void TTAVOTypesListForm::FormActivate()
{
    // A user whose access level may not save lists is dropped to pick mode, so every later branch
    // sees a read-only list.
    if (IsEditMode && !maySaveLists(Context.AccessLevel)) IsEditMode = false;
    ListBox->clear();
    setWindowTitle(typesListCaption(ListKind));
    // The editor starts from the list as stored now (the cache is read again
    // with it); a picker shows the cache.
    if (IsEditMode) loadTypesList(lists(), ListKind);
    // Taken after the reload, so the items OK hands saveTypesList as "read" are the ones the
    // editor started from.
    m_asRead = typesListItems(lists(), ListKind);
    for (const QString& s : m_asRead) {
        auto* item = new TypesItem(s);
        if (IsEditMode) item->setFlags(item->flags() | Qt::ItemIsEditable);
        ListBox->addItem(item);
    }
    ListBox->sortItems();
    Panel2->setVisible(IsEditMode);
    ListBox->setEditTriggers(IsEditMode ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                              QAbstractItemView::SelectedClicked
                                        : QAbstractItemView::NoEditTriggers);
}

void TTAVOTypesListForm::AddBtnClick()
{
    if (!IsEditMode) return;
    ListBox->commitEditor();
    auto* item = new TypesItem(QString());
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    ListBox->addItem(item);
    ListBox->setCurrentItem(item);
    ListBox->editItem(item);
}

void TTAVOTypesListForm::RemoveBtnClick()
{
    if (!IsEditMode) return;
    ListBox->commitEditor();
    const QList<QListWidgetItem*> chosen = ListBox->selectedItems();
    if (chosen.isEmpty()) return;
    // Selection is single, so at most one item is chosen; deleting it also takes it out of the
    // list widget.
    delete chosen.first();
}

void TTAVOTypesListForm::OkBtnClick()
{
    // Commits before Items() or the selection is read; otherwise an item still being edited would
    // be saved or picked with its old text.
    ListBox->commitEditor();
    if (IsEditMode) {
        // A code that names no list saves nothing; a failed or refused save
        // keeps the dialog open.
        if (typesListKind(ListKind) && !saveTypesList(lists(), ListKind, m_asRead, Items())) return;
    } else {
        const QList<QListWidgetItem*> chosen = ListBox->selectedItems();
        // In pick mode, OK with nothing selected does nothing and the dialog stays open.
        if (chosen.isEmpty()) return;
        SelectedItem = chosen.first()->text();
    }
    done(Accepted);
}

void TTAVOTypesListForm::ListBoxDblClick()
{
    // In edit mode a double-click is left to the edit triggers, which open the item for in-place
    // editing.
    if (!IsEditMode) OkBtnClick();
}

}  // namespace tavo
