#pragma once
// The people of the personnel list. Edit mode (an administrator only; anyone
// else sees the list read-only) adds, changes and removes people and saves
// the list on OK. Pick mode chooses one person: on OK the opener reads
// SelectedPersonnelID and the texts of FirstNameEdit and LastNameEdit.
//
// Passwords are never shown: the password field is masked and always starts
// empty. A password typed there is stored as its salted hash; left empty, the
// stored hash is kept.
//
// Edit mode opens on the personnel as stored when it opens and works on a
// copy of its own; OK writes the people its user added, changed and removed,
// and nothing else (TAVOLists::SavePersonnel), so a person another program
// or an import added meanwhile stays. Cancel leaves everything as stored.

#include "lists/LookupRecords.h"
#include "lists/forms/ListDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace tavo {

class TTAVOPersonnelForm : public ListDialog {
    Q_OBJECT
public:
    explicit TTAVOPersonnelForm(AppContext& ctx, QWidget* owner = nullptr);

    bool IsEditMode = false;
    // The person shown or picked: the opener presets it (-1 anyone, or the
    // PersonnelID to show first); Add sets it to the new number.
    int SelectedPersonnelID = -1;

    QComboBox* PersonnelComboBox = nullptr;
    // Edit mode: names the user names that several people have, so that
    // they can be mended; hidden when there are none.
    QLabel* SharedUsernamesLabel = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    QWidget* PersonnelPanel = nullptr;
    QLineEdit* UsernameEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QComboBox* TypeCombo = nullptr;
    QLineEdit* FirstNameEdit = nullptr;
    QLineEdit* LastNameEdit = nullptr;
    QLineEdit* TitleEdit = nullptr;
    QLineEdit* DepartmentEdit = nullptr;
    QLineEdit* OfficeEdit = nullptr;
    QLineEdit* PhoneEdit = nullptr;
    QLineEdit* CellEdit = nullptr;
    QLineEdit* CountryCodeEdit = nullptr;
    QPushButton* SelectCodeBtn = nullptr;
    QLineEdit* EmailEdit = nullptr;
    QLineEdit* AccreditationEdit = nullptr;
    QPlainTextEdit* NotesMemo = nullptr;

    // True when the dialog changes the list: edit mode and an administrator.
    bool canEdit() const { return IsEditMode && m_mayEdit; }
    bool mayPickCountryCode() const { return canEdit() || !IsEditMode; }

    void FormActivate() override;
    void PersonnelComboBoxChange();
    void AddBtnClick();
    void RemoveBtnClick();
    void OkBtnClick();
    void CancelBtnClick();
    void SelectCodeBtnClick();
    void HelpBtnClick();
    void OkActionExecute() override { OkBtnClick(); }
    void CancelActionExecute() override { CancelBtnClick(); }
    void HelpActionExecute() override { HelpBtnClick(); }

    static constexpr int HelpContext = 83;

protected:
    // PhoneEditKeyPress and CellEditKeyPress: the phone fields take digits,
    // "-" and the space only.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // False, with the reason shown, when the person shown cannot be stored
    // as typed (a user name another person has); nothing is changed then.
    bool StorePersonnel();
    void ShowSharedUsernames();
    void FillCombo();
    void ShowPerson(int index);
    // Hides the person's panel; the dialog closes up around what is left.
    void HidePanel();
    QList<QWidget*> panelFields() const;
    bool m_hadAdministrator = false;
    bool m_mayEdit = false;
    // The people as read when the dialog opened, and as the user makes them.
    TPersonnel m_asRead;
    TPersonnel m_people;
};

}  // namespace tavo
