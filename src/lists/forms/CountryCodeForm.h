#pragma once
// Picks a telephone country code from the country-code list.

#include "lists/forms/ListDialog.h"

namespace tavo {

namespace grid {
class GridView;
}

class TTAVOCountryCodeForm : public ListDialog {
    Q_OBJECT
public:
    explicit TTAVOCountryCodeForm(AppContext& ctx, QWidget* owner = nullptr);

    // The code picked; 0 until one is.
    int SelectedCode = 0;

    grid::GridView* CountryGrid = nullptr;

    void FormActivate() override;
    // Takes the code of the current row and closes with OK; with no row to
    // take it from (an empty list) the dialog stays open.
    void OkBtnClick();
    void CountryGridDblClick() { OkBtnClick(); }
    void HelpBtnClick();
    void OkActionExecute() override { OkBtnClick(); }
    void HelpActionExecute() override { HelpBtnClick(); }

    static constexpr int HelpContext = 7560;
};

}  // namespace tavo
