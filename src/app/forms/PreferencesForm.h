#pragma once
// The Preferences dialog: edits a copy of the settings on its tabs, tests the
// mail and FTP accounts, and clears the remembered login. The caller copies
// Prefs back on OK.

#include "app/PreferenceLists.h"
#include "app/Settings.h"
#include "platform/gui/WholeNumberEdit.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tavo {

class TMainForm;
namespace grid {
class GridComboBox;
}

class TPreferencesForm : public QDialog {
    Q_OBJECT
public:
    explicit TPreferencesForm(QWidget* owner = nullptr);
    ~TPreferencesForm() override;

    // The working copy; the caller sets it before showing the dialog.
    SPrefs Prefs;
    // The main window: its laboratories list and database.
    TMainForm* MainForm = nullptr;
    // Why the dialog only shows the settings (a guest's): shown above the
    // tabs, every control read-only, OK closes as Cancel. Empty: editable.
    QString ReadOnlyReason;

    // First activation: fills the controls from Prefs (once).
    void FormActivate();
    // Gathers the controls into Prefs and closes with OK. A port, precision
    // or number that does not read keeps the dialog open and changes nothing.
    void OkBtnClick();
    void OkActionExecute() { OkBtnClick(); }
    void CancelActionExecute() { reject(); }
    void HelpBtnClick();
    // Says under the sender where notification e-mails come from.
    void UpdateSenderNote();
    void HelpActionExecute() { HelpBtnClick(); }
    void LabComboSelect(int index);
    void DefaultLabelComboChange();
    void ClearAutoLoginBtnClick();
    void EmailTestBtnClick();
    void InEmailTestBtnClick();
    void FTPTestBtnClick();
    void SelectCodeBtnClick();
    void NonCompliantBtnClick();

    QTabWidget* PageControl = nullptr;
    // Basic
    QLineEdit* DatabaseDirectoryEdit = nullptr;
    QPushButton* DatabaseBrowseBtn = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* DatastoreDirectoryEdit = nullptr;
    QPushButton* DatastoreBrowseBtn = nullptr;
    grid::GridComboBox* LabCombo = nullptr;  // Name, City and a hidden ID
    QComboBox* FormCombo = nullptr;
    QComboBox* DefaultLabelCombo = nullptr;
    QComboBox* DefaultLabelFormCombo = nullptr;
    QComboBox* DefaultLocalUnitsCombo = nullptr;
    WholeNumberEdit* LocPrecEdit = nullptr;
    QCheckBox* OpenLastProjectCheckbox = nullptr;
    QCheckBox* DisplayPromptCheckbox = nullptr;
    QPushButton* ClearAutoLoginBtn = nullptr;
    // Internet
    QLineEdit* ServiceEmailEdit = nullptr;
    QLineEdit* InEmailHostEdit = nullptr;
    WholeNumberEdit* InEmailPortEdit = nullptr;
    QLineEdit* InEmailUsernameEdit = nullptr;
    QLineEdit* InEmailPasswordEdit = nullptr;
    QCheckBox* InEmailUseTLSCheckbox = nullptr;
    QPushButton* InEmailTestBtn = nullptr;
    QLineEdit* EmailHostEdit = nullptr;
    WholeNumberEdit* EmailPortEdit = nullptr;
    QLineEdit* EmailUsernameEdit = nullptr;
    QLineEdit* EmailPasswordEdit = nullptr;
    QCheckBox* EmailUseTLSCheckbox = nullptr;
    QPushButton* EmailTestBtn = nullptr;
    QLineEdit* ServerEdit = nullptr;
    WholeNumberEdit* PortEdit = nullptr;
    QLineEdit* UsernameEdit = nullptr;
    QLineEdit* FTPPasswordEdit = nullptr;
    QPushButton* FTPTestBtn = nullptr;
    // Tasks
    WholeNumberEdit* TaskIntervalEdit = nullptr;
    QCheckBox* ShowTasksCheckBox = nullptr;
    QCheckBox* ShowTaskScheduleCheckbox = nullptr;
    WholeNumberEdit* ScheduleStartEdit = nullptr;
    WholeNumberEdit* ScheduleEndEdit = nullptr;
    WholeNumberEdit* ActiveStartEdit = nullptr;
    WholeNumberEdit* ActiveEndEdit = nullptr;
    QPushButton* NonCompliantBtn = nullptr;
    QLabel* NonCompliantColor = nullptr;
    // Company Info
    QLineEdit* CompanyEdit = nullptr;
    QLineEdit* ContactEdit = nullptr;
    QLineEdit* Phone1Edit = nullptr;
    QLineEdit* Phone2Edit = nullptr;
    QLineEdit* EmailEdit = nullptr;
    QLineEdit* Street1Edit = nullptr;
    QLineEdit* Street2Edit = nullptr;
    QLineEdit* CityEdit = nullptr;
    QLineEdit* StateEdit = nullptr;
    QLineEdit* CountryEdit = nullptr;
    QLineEdit* PostalEdit = nullptr;
    QLineEdit* CountryCodeEdit = nullptr;
    QPushButton* SelectCodeBtn = nullptr;
    // Services: task notifications, support and updates
    QLineEdit* NotificationSenderEdit = nullptr;
    QLabel* NotificationSenderNote = nullptr;
    QLineEdit* SmsGatewayEdit = nullptr;
    QLineEdit* SmsApiKeyEdit = nullptr;
    QLineEdit* SmsApiSecretEdit = nullptr;
    QLineEdit* SmsSenderEdit = nullptr;
    QLineEdit* SupportEmailEdit = nullptr;
    QLineEdit* UpdateAddressEdit = nullptr;
    QLineEdit* UpdateUsernameEdit = nullptr;
    QLineEdit* UpdatePasswordEdit = nullptr;

    QLabel* ReadOnlyNote = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildBasicPage();
    void buildInternetPage();
    void buildTasksPage();
    void buildCompanyPage();
    void buildServicesPage();
    void browseFolder(QLineEdit* edit);
    void setSwatch(int colorRef);
    // The country-code picker: the one place that opens it.
    void pickCountryCode();
    QString autoLoginFilePath() const;

    LabelFormLists m_labelForms;
    QString m_savedLabelForm;
    QString m_savedCoc;
    // The paper shown at the first activation: the stored one, or the
    // user's locale's while none was chosen.
    QString m_shownPaper;
    QString m_autoLoginPath;
    int m_swatchColor = 0;
    bool m_activated = false;
};

// The dialog while it is open, else null.
extern TPreferencesForm* PreferencesForm;

}  // namespace tavo
