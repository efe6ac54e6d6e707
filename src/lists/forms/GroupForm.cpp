/*
 * Lists the parameter-group names in a single-selection list and returns the picked name in
 * SelectedGroup. The list is filled from the cached groups on first show. OK and a double-click
 * both take the selected item; with nothing selected, the dialog stays open.
 */
#include "lists/forms/GroupForm.h"

#include "lists/TAVOLists.h"
#include "platform/ui/Prompt.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace tavo {

TTAVOGroupForm::TTAVOGroupForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("Select Group");
    GroupListBox = new QListWidget(this);
    GroupListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(GroupListBox, &QListWidget::itemDoubleClicked, this,
            [this] { guarded([this] { GroupListBoxDblClick(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupListBox);
    layout->addLayout(makeButtonRow(true));
    resize(300, 360);
}

void TTAVOGroupForm::FormActivate()
{
    // The list is cleared first, so it holds only the groups as they stand now, once each.
    GroupListBox->clear();
    for (const SParameterGroup& g : lists().ParameterGroups) GroupListBox->addItem(g.Group);
}

void TTAVOGroupForm::OkBtnClick()
{
    const QList<QListWidgetItem*> chosen = GroupListBox->selectedItems();
    if (chosen.isEmpty()) return;
    SelectedGroup = chosen.first()->text();
    done(Accepted);
}

}  // namespace tavo
