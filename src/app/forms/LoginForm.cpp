/*
 * Builds the login dialog: a drawn banner with the title over it, an editable user-name list, a
 * masked password, a "Remember credentials" box and OK, Cancel and Help buttons. The caller fills
 * Personnel before exec and points LoginForm at the dialog. OkBtnClick checks the typed name and
 * password against that copy. On a match it stores PersonnelID and AccessLevel and accepts. On
 * anything else it tells the user and leaves the dialog open with the typed text intact. The
 * destructor clears the password edit and resets LoginForm if it still points here.
 */
#include "app/forms/LoginForm.h"

#include "app/Login.h"
#include "platform/gui/DialogKeys.h"
#include "platform/fs/Paths.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

// The caller sets this while its dialog runs; the destructor resets it.
TLoginForm* LoginForm = nullptr;

namespace {
// The banner: a band of field green with a faint contour pattern.
QPixmap loginBanner(int width, int height)
{
    QPixmap pm(width, height);
    QLinearGradient g(0, 0, width, 0);
    g.setColorAt(0, QColor(46, 94, 70));
    g.setColorAt(1, QColor(84, 140, 110));
    QPainter p(&pm);
    p.fillRect(pm.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.5));
    // Six faint rings are centred 40 px from the right edge at mid-height. For the 380×64 banner
    // that is (340, 32), with rings from 20×8 up to 100×43.
    for (int i = 0; i < 6; ++i) p.drawEllipse(QPointF(width - 40, height / 2.0), 20 + i * 16, 8 + i * 7);
    return pm;
}
}  // namespace

TLoginForm::TLoginForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Login");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    LoginHeaderImage = new QLabel(this);
    LoginHeaderImage->setPixmap(loginBanner(380, 64));
    LoginHeaderImage->setFixedSize(380, 64);
    // The title label is a child of the banner label, so it is drawn over the picture; its
    // transparent background lets the gradient show through.
    TitleLabel = new QLabel("TAVO Rurir Login", LoginHeaderImage);
    QFont tf = font();
    tf.setPixelSize(20);
    tf.setBold(true);
    TitleLabel->setFont(tf);
    TitleLabel->setStyleSheet("color: white; background: transparent;");
    TitleLabel->setGeometry(16, 0, 340, 64);

    UsernameLabel = new QLabel("User name:", this);
    UsernameComboBox = new QComboBox(this);
    UsernameComboBox->setEditable(true);
    // A typed name is never added to the list, which keeps only the system user.
    UsernameComboBox->setInsertPolicy(QComboBox::NoInsert);
    // User names differing in letter case are different people: the name
    // typed is the name tried, never turned into a listed one of another case.
    UsernameComboBox->completer()->setCaseSensitivity(Qt::CaseSensitive);
    PasswordLabel = new QLabel("Password:", this);
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    RememberPasswordCheckBox = new QCheckBox("Remember credentials", this);
    RememberPasswordCheckBox->setToolTip("Check to have these credentials used for future logins");
    RememberPasswordCheckBox->setChecked(false);
    UsernameLabel->setBuddy(UsernameComboBox);
    PasswordLabel->setBuddy(PasswordEdit);

    OkBtn = new QPushButton("OK", this);
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("&Cancel", this);
    HelpBtn = new QPushButton("Help", this);
    // Help is not an auto-default button, so Enter keeps pressing OK even when Help has focus.
    HelpBtn->setAutoDefault(false);
    HelpBtn->setToolTip("Press for more information on logging in");
    connect(HelpBtn, &QPushButton::clicked, this, [this] { guarded([this] { HelpBtnClick(); }); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { guarded([this] { OkBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelActionExecute(); });

    auto* form = new QFormLayout;
    form->addRow(UsernameLabel, UsernameComboBox);
    form->addRow(PasswordLabel, PasswordEdit);
    form->addRow(QString(), RememberPasswordCheckBox);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->addLayout(form);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LoginHeaderImage);
    layout->addLayout(body);
    // The dialog is fixed at the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Ctrl+Return confirms, as everywhere in the program; Esc cancels (QDialog).
    addDialogKeys(
        this, [this] { OkActionExecute(); }, [this] { HelpBtnClick(); });
    setDefaultButton(this, OkBtn);

    // The system user is offered in the list; the text starts empty.
    UserName = systemUserName();
    UsernameComboBox->addItem(UserName);
    // The system user is offered in the list but not preselected, so the name field starts empty
    // until the user types or picks.
    UsernameComboBox->setCurrentIndex(-1);
    UsernameComboBox->setEditText(QString());
    UsernameComboBox->setFocus();
}

TLoginForm::~TLoginForm()
{
    // The typed password is cleared from the edit before the widgets go.
    PasswordEdit->clear();
    // LoginForm is reset only if it still names this dialog, so a pointer to another dialog is
    // left alone.
    if (LoginForm == this) LoginForm = nullptr;
}

void TLoginForm::OkBtnClick()
{
    const QString user = UsernameComboBox->currentText();
    const QString password = PasswordEdit->text();
    // Length is checked only when the credentials are to be remembered; without the tick, any
    // length goes on to the match.
    if (RememberPasswordCheckBox->isChecked() && (!fitsLoginField(user) || !fitsLoginField(password))) {
        Prompt::current().message(QString("The user name or password is too long to be remembered (at most %1 "
                                          "bytes each).\n\nUntick \"Remember credentials\" to log in without "
                                          "remembering.")
                                      .arg(kLoginFieldSize - 1),
                                  windowTitle());
        return;
    }
    // The match runs against the caller's copy in Personnel. An empty result shows the failure
    // message and returns without closing.
    const auto match = matchLogin(Personnel, user, password);
    if (!match) {
        Prompt::current().message(kLoginFailedText, kLoginFailedCaption);
        return;
    }
    // These are set only on a match, so after Cancel or a failed attempt they keep -1.
    PersonnelID = match->PersonnelID;
    AccessLevel = match->AccessLevel;
    accept();
}

void TLoginForm::HelpBtnClick() { showHelpTopic(HelpContext); }

}  // namespace tavo
