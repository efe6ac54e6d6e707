#pragma once
// The login dialog: user name (typed or picked), masked password and
// "Remember credentials". OK closes it only for a person of the list.

#include "lists/SPersonnel.h"

#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavo {

class TLoginForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* owner = nullptr);
    ~TLoginForm() override;

    // The OK check: closes with OK for a matching person, else says so and
    // stays open.
    void OkBtnClick();
    void OkActionExecute() { OkBtnClick(); }
    void CancelActionExecute() { reject(); }

    // The system user's name, offered in the user-name list.
    QString UserName;
    // The caller's copy of the personnel list.
    std::vector<SPersonnel> Personnel;
    // The person who matched; meaningful after OK only.
    int PersonnelID = -1;
    int AccessLevel = -1;

    QLabel* LoginHeaderImage = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* UsernameLabel = nullptr;
    QComboBox* UsernameComboBox = nullptr;
    QLabel* PasswordLabel = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QCheckBox* RememberPasswordCheckBox = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    // The login page of the help (also F1).
    static constexpr int HelpContext = 87;
    void HelpBtnClick();
};

// The dialog while it is open, else null.
extern TLoginForm* LoginForm;

}  // namespace tavo
