#pragma once
// "Open Sample": picks one sample of the open project from a list.

#include <QDialog>

#include <memory>
#include <vector>

class QPushButton;

namespace tavo {

class AppContext;
class Sample;
namespace grid {
class GridView;
}

class TTAVOOpenSampleForm : public QDialog {
    Q_OBJECT
public:
    explicit TTAVOOpenSampleForm(AppContext& ctx, QWidget* owner = nullptr);

    AppContext& Context;
    // The chosen sample, valid after mrOk.
    std::shared_ptr<Sample> SelectedSample;

    grid::GridView* SampleGrid = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    static constexpr int HelpContext = 7418;

    // The samples of the open project that the user may open (the access
    // rule on their stored rights); a database that cannot be read is told
    // and gives none.
    static std::vector<std::shared_ptr<Sample>> PickableSamples(AppContext& ctx);
    // Fills the grid, one row per sample the user may open, in list order.
    void FormActivate();
    // Takes the sample of the selected row; false when no row is selected.
    bool OkBtnClick();
    void SampleGridDblClick() { OkActionExecute(); }
    void OkActionExecute();
    void CancelActionExecute();
    void HelpActionExecute();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace tavo
