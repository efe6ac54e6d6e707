/*
 * Builds a labelled name list with Add and Remove buttons beneath it. setNames and names move the
 * whole list in and out without signals, while the buttons change one name at a time and emit
 * edited.
 */
#include "editors/sample/forms/PickedNameList.h"

#include "platform/ui/Prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

PickedNameList::PickedNameList(const QString& label, const QString& addHint, const QString& removeHint,
                               QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Label = new QLabel(label, this);
    List = new QListWidget(this);
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    AddBtn = new QPushButton("Add", this);
    AddBtn->setToolTip(addHint);
    // Not auto-default, so Enter inside an enclosing dialog does not press Add or Remove.
    AddBtn->setAutoDefault(false);
    RemoveBtn = new QPushButton("Remove", this);
    RemoveBtn->setToolTip(removeHint);
    RemoveBtn->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddBtn);
    buttons->addWidget(RemoveBtn);
    buttons->addStretch();
    layout->addWidget(Label);
    layout->addWidget(List);
    layout->addLayout(buttons);

    connect(AddBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddBtnClick(); }); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { guarded([this] { RemoveBtnClick(); }); });
}

void PickedNameList::setNames(const std::vector<QString>& names)
{
    List->clear();
    for (const QString& n : names) List->addItem(n);
}

std::vector<QString> PickedNameList::names() const
{
    std::vector<QString> out;
    for (int i = 0; i < List->count(); ++i) out.push_back(List->item(i)->text());
    return out;
}

void PickedNameList::AddBtnClick()
{
    // Without a picker Add does nothing, and an empty pick adds nothing and emits nothing.
    if (!Picker) return;
    const QString name = Picker(window());
    if (name.isEmpty()) return;
    List->addItem(name);
    emit edited();
}

void PickedNameList::RemoveBtnClick()
{
    const int row = List->currentRow();
    // The list can keep a current row with nothing selected; then nothing is removed.
    if (row < 0 || List->selectedItems().isEmpty()) return;
    // takeItem hands the item over, so it is deleted here.
    delete List->takeItem(row);
    emit edited();
}

}  // namespace tavo
