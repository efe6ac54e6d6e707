#pragma once
// The laboratories, shipping companies and contractors: in edit mode add,
// change and remove companies and save them on OK; in view mode show one
// company, read-only. Edit mode opens on the list as stored when it opens and
// works on a copy of its own: OK writes the companies its user added, changed
// and removed, and nothing else; Cancel writes nothing.

#include "lists/LookupRecords.h"
#include "lists/forms/ListDialog.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace tavo {

namespace grid {
class GridComboBox;
}

class TTAVOCompanyForm : public ListDialog {
    Q_OBJECT
public:
    explicit TTAVOCompanyForm(AppContext& ctx, QWidget* owner = nullptr);

    // 0 laboratories, 1 shipping companies, 2 contractors.
    int CompanyMode = 0;
    // True: the list can be changed and is saved on OK; false: view one company.
    bool IsEditMode = false;
    // True: the dialog opens on a new company named PresetName.
    bool AddNewCompany = false;
    // The company to preselect (or the new one's name).
    QString PresetName;

    QWidget* TopPanel = nullptr;
    grid::GridComboBox* CompanyComboBox = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QWidget* CompanyPanel = nullptr;
    QLineEdit* IDEdit = nullptr;
    QLineEdit* CompanyEdit = nullptr;
    QLineEdit* AccountEdit = nullptr;
    QLineEdit* ContactEdit = nullptr;
    QLineEdit* Phone1Edit = nullptr;
    QLineEdit* Phone2Edit = nullptr;
    QLineEdit* EmailEdit = nullptr;
    QLineEdit* CountryCodeEdit = nullptr;
    QPushButton* SelectCodeBtn = nullptr;
    QLineEdit* Street1Edit = nullptr;
    QLineEdit* Street2Edit = nullptr;
    QLineEdit* CityEdit = nullptr;
    QLineEdit* StateEdit = nullptr;
    QLineEdit* CountryEdit = nullptr;
    QLineEdit* PostalEdit = nullptr;

    void FormActivate() override;
    void CompanyComboBoxSelect();
    void AddBtnClick();
    void RemoveBtnClick();
    void OkBtnClick();
    void CancelBtnClick();
    void SelectCodeBtnClick();
    void HelpBtnClick();
    void OkActionExecute() override { OkBtnClick(); }
    void CancelActionExecute() override { CancelBtnClick(); }
    void HelpActionExecute() override { HelpBtnClick(); }

    int currentCompanyID() const { return CurrentCompanyID; }

    static constexpr int HelpContext = 124;

private:
    void InitializeForm();
    void FillCompanyCombo();
    void StoreCompany();
    // The twelve text edits from CompanyEdit to PostalEdit.
    QList<QLineEdit*> textEdits() const;

    // The mode's list as the dialog shows and edits it; nullptr for a mode
    // that names no list.
    TLaboratories* list();

    int CurrentCompanyID = 0;
    int SelectedIndex = -1;
    bool Initialized = false;
    // The mode's list as read when the dialog opened, and as edited.
    TLaboratories m_asRead;
    TLaboratories m_list;
};

}  // namespace tavo
