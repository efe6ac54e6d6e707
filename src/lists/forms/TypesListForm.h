#pragma once
// One dialog for the one-column lookup lists and the parameter-group names,
// chosen by ListKind: pick one item (the opener reads SelectedItem), or add,
// edit and remove items and save the list on OK. The editor opens on the list
// as stored when it opens; OK writes the items its user added, changed and
// removed (an item is its text), and nothing else.

#include "lists/forms/ListDialog.h"

#include <QListWidget>

class QWidget;

namespace tavo {

// The list box: items kept sorted, edited in place.
class TypesListBox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    // Writes an item being edited into the list.
    void commitEditor();
};

class TTAVOTypesListForm : public ListDialog {
    Q_OBJECT
public:
    explicit TTAVOTypesListForm(AppContext& ctx, QWidget* owner = nullptr);

    int ListKind = 0;
    // True: add, edit, remove and save; false: pick one item.
    bool IsEditMode = true;
    // Pick mode: the text of the item picked.
    QString SelectedItem;

    TypesListBox* ListBox = nullptr;
    QWidget* Panel2 = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;

    // The items in the order shown.
    QStringList Items() const;

    void FormActivate() override;
    void AddBtnClick();
    void RemoveBtnClick();
    void OkBtnClick();
    void ListBoxDblClick();
    void OkActionExecute() override { OkBtnClick(); }

private:
    // The items as read when the dialog opened.
    QStringList m_asRead;
};

}  // namespace tavo
