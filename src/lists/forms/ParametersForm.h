#pragma once
// The analysis parameters, one group at a time: a picker in select mode (the
// opener reads the current row's Parameter), an editor in edit mode. The
// editor opens on the parameters as stored when it opens and works on a copy
// of its own: OK writes the parameters its user added, changed, moved and
// removed, and nothing else; Cancel writes nothing.

#include "lists/LookupRecords.h"
#include "lists/forms/ListDialog.h"

#include <vector>

class QComboBox;

namespace tavo {

namespace grid {
class GridView;
}
struct ParameterRow;

class TTAVOParametersForm : public ListDialog {
    Q_OBJECT
public:
    explicit TTAVOParametersForm(AppContext& ctx, QWidget* owner = nullptr);

    bool IsSelectMode = false;
    // The group whose parameters the grid shows.
    QString CurrentGroup;

    enum Columns { ParameterCol, CASCol, IDCol };

    QComboBox* GroupComboBox = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QPushButton* ChangeBtn = nullptr;
    grid::GridView* ParameterGrid = nullptr;

    QString CurrentCell(int column) const;

    void FormActivate() override;
    void GroupComboBoxChange();
    void AddBtnClick();
    void RemoveBtnClick();
    void OkBtnClick();
    void CancelBtnClick();
    void ChangeBtnClick();
    void ParameterGridDblClick();
    void HelpBtnClick() {}  // the dialog has no help topic
    void OkActionExecute() override { OkBtnClick(); }
    void CancelActionExecute() override { CancelBtnClick(); }
    void HelpActionExecute() override { HelpBtnClick(); }

private:
    void StoreGroupParameters();
    // The grid's rows (none while it is disabled), edits committed.
    std::vector<ParameterRow> gridRows();
    void FillGrid();
    // The parameters as read when the dialog opened, and as edited.
    TParameters m_asRead;
    TParameters m_params;
};

}  // namespace tavo
