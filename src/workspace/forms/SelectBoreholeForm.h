#pragma once
// The borehole picker: the open project's borings and wells; OK gives the
// chosen one's index in the list.

#include "lists/forms/ListDialog.h"

namespace tavo {

class BoreholeList;

namespace grid {
class GridView;
}

class TSelectBoreholeForm : public ListDialog {
    Q_OBJECT
public:
    explicit TSelectBoreholeForm(AppContext& ctx, QWidget* owner = nullptr);

    // Set by the caller; not owned.
    const BoreholeList* ProjectBoreholes = nullptr;
    // After OK: the index in ProjectBoreholes of the chosen borehole.
    int SelectedIndex = -1;

    void FormActivate() override;
    void OkActionExecute() override { OkBtnClick(); }
    void HelpActionExecute() override { HelpBtnClick(); }
    void OkBtnClick();
    void HelpBtnClick();

    grid::GridView* BoreholeGrid = nullptr;
};

}  // namespace tavo
