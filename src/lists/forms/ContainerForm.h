#pragma once
// The container rules of the parameters: a picker in select mode (the opener
// reads the current row), an editor of the whole list in edit mode. The
// editor opens on the list as stored when it opens; OK writes the rows its
// user added, changed and removed, and nothing else.

#include "lists/LookupRecords.h"
#include "lists/forms/ListDialog.h"

class QWidget;

namespace tavo {

namespace grid {
class GridView;
}

class TTAVOContainerForm : public ListDialog {
    Q_OBJECT
public:
    explicit TTAVOContainerForm(AppContext& ctx, QWidget* owner = nullptr);

    // True: pick one row; false: edit the list.
    bool IsSelectMode = false;
    // Select mode: the parameter whose row is made current.
    QString ParameterName;

    enum Columns { ParameterCol, ContainerCol, SizeCol, UnitsCol, PreservativeCol, HoldingTimeCol };

    QWidget* BtnPanel = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    grid::GridView* ContainerGrid = nullptr;

    // The text of a cell of the current row (what the opener reads on OK).
    QString CurrentCell(int column) const;

    void FormActivate() override;
    void AddBtnClick();
    void RemoveBtnClick();
    void ContainerGridDblClick();
    void HelpBtnClick();
    void OkActionExecute() override;
    void HelpActionExecute() override { HelpBtnClick(); }

    static constexpr int HelpContext = 7559;

private:
    // False when the save failed (reported by the saver).
    bool StoreContainers();
    void setBlankRow(int row);
    // The list as the grid was filled from it.
    TContainers m_asRead;
};

}  // namespace tavo
