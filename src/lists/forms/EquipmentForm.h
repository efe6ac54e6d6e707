#pragma once
// The field-equipment list: a picker in select mode (the opener reads the
// current row's Name and Description), an editor of the list in edit mode.
// The editor opens on the list as stored when it opens; OK writes the rows
// its user added, changed and removed, and nothing else.

#include "lists/LookupRecords.h"
#include "lists/forms/ListDialog.h"

class QWidget;

namespace tavo {

namespace grid {
class GridView;
}

class TTAVOEquipmentForm : public ListDialog {
    Q_OBJECT
public:
    explicit TTAVOEquipmentForm(AppContext& ctx, QWidget* owner = nullptr);

    bool IsSelectMode = false;

    enum Columns { CategoryCol, NameCol, DescriptionCol, SupplierCol };

    QWidget* Panel2 = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    grid::GridView* EquipmentGrid = nullptr;

    QString CurrentCell(int column) const;

    void FormActivate() override;
    void AddBtnClick();
    void RemoveBtnClick();
    void OkBtnClick();
    void EquipmentGridDblClick();
    void HelpBtnClick();
    void OkActionExecute() override { OkBtnClick(); }
    void HelpActionExecute() override { HelpBtnClick(); }

    static constexpr int HelpContext = 125;

private:
    // The list as the grid was filled from it.
    TEquipment m_asRead;
};

}  // namespace tavo
