#pragma once
// Picks a parameter-group name.

#include "lists/forms/ListDialog.h"

class QListWidget;

namespace tavo {

class TTAVOGroupForm : public ListDialog {
    Q_OBJECT
public:
    explicit TTAVOGroupForm(AppContext& ctx, QWidget* owner = nullptr);

    // The group picked; empty until one is.
    QString SelectedGroup;

    QListWidget* GroupListBox = nullptr;

    void FormActivate() override;
    // With a group selected, takes it and closes with OK; else stays open.
    void OkBtnClick();
    void GroupListBoxDblClick() { OkBtnClick(); }
    void OkActionExecute() override { OkBtnClick(); }
    // The dialog has no help topic.
    void HelpActionExecute() override {}
};

}  // namespace tavo
