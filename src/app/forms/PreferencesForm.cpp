/*
 * Builds and runs the preferences dialog. The constructor builds five tabs of fields once. The
 * first showing fills them from the global Prefs, and OK writes them back only after every check
 * has passed, so a refusal leaves Prefs untouched and the dialog open. The lab, COC form and label
 * form combos are chained: a lab choice refills the COC list, and a paper choice refills the label
 * form list, each reselecting the saved name. Side buttons test the mail and FTP accounts, pick a
 * country code and a colour, browse for folders, and remove the remembered auto-login file.
 */
#include "app/forms/PreferencesForm.h"

#include "lists/forms/CountryCodeForm.h"

#include "app/Installation.h"
#include "app/Login.h"
#include "app/MailSender.h"
#include "app/SingleInstance.h"
#include "data/Notifications.h"
#include "app/forms/MainForm.h"
#include "lists/ListEditing.h"
#include "lists/TAVOLists.h"
#include "platform/fs/KeptFiles.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/ReadOnlyLook.h"
#include "platform/gui/grid/GridComboBox.h"
#include "platform/gui/TransferWindow.h"
#include "platform/net/Smtp.h"
#include "documents/DocumentFiles.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tavo {

// Points at the live dialog. The constructor sets it, and the destructor clears it only while it
// still points at that instance, so destroying an older dialog never wipes a newer one's pointer.
TPreferencesForm* PreferencesForm = nullptr;

namespace {

// Topic number handed to showHelpTopic by HelpBtnClick.
constexpr int kHelpContext = 80;
// Upper bound of the task timer interval field, which starts at 0.
constexpr int kMaxTaskInterval = kMaxTaskIntervalMinutes;

// The lowest and highest port.
constexpr int kFirstPort = 1;
// Bounds for all three port fields, so the 0 that portOf returns for an empty field lies outside
// every port range.
constexpr int kLastPort = 65535;

// The parent owns the new edit; only the display is masked, and text() still returns what was
// typed.
QLineEdit* passwordEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}


// Windows colour values are 0x00BBGGRR.
QColor fromColorRef(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Inverse of fromColorRef, dropping alpha: red 0x12, green 0x34, blue 0x56 gives 0x563412.
int toColorRef(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

}  // namespace

// The pages are built before the default button is set, because ClearAutoLoginBtn only exists once
// buildBasicPage has run. The Services page comes after the Internet page, because it connects to
// the two username edits built there.
TPreferencesForm::TPreferencesForm(QWidget* owner) : QDialog(owner)
{
    PreferencesForm = this;
    setWindowTitle("Preferences");
    // CustomizeWindowHint with only the title hint leaves a bare title bar, so the dialog is left
    // through its buttons or keys.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    PageControl = new QTabWidget(this);
    buildBasicPage();
    buildInternetPage();
    buildTasksPage();
    buildCompanyPage();
    buildServicesPage();

    OkBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    HelpBtn = new QPushButton("Help", this);
    // OK and Help run their handlers through guarded; Cancel calls CancelActionExecute directly.
    connect(OkBtn, &QPushButton::clicked, this, [this] { guarded([this] { OkBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelActionExecute(); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { guarded([this] { HelpBtnClick(); }); });

    // The key actions go to OkActionExecute and HelpActionExecute, not to the click handlers
    // above.
    addDialogKeys(
        this, [this] { OkActionExecute(); }, [this] { HelpActionExecute(); });
    // The dialog's default is "Clear auto-login" (Return in a field presses
    // it, and nothing while there is no remembered login); the browse and test
    // buttons take only a click or Space.
    setDefaultButton(this, ClearAutoLoginBtn);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    // Stays hidden unless FormActivate finds a non-empty ReadOnlyReason; plain text makes the
    // reason show literally.
    ReadOnlyNote = new QLabel(this);
    ReadOnlyNote->setWordWrap(true);
    ReadOnlyNote->setTextFormat(Qt::PlainText);
    ReadOnlyNote->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ReadOnlyNote);
    layout->addWidget(PageControl);
    layout->addLayout(buttons);
}

TPreferencesForm::~TPreferencesForm()
{
    // Only clears the global when it still names this instance.
    if (PreferencesForm == this) PreferencesForm = nullptr;
}

void TPreferencesForm::buildBasicPage()
{
    auto* page = new QWidget;
    auto* dirs = new QGroupBox("Directories", page);
    DatabaseDirectoryEdit = new QLineEdit(dirs);
    DatabaseBrowseBtn = new QPushButton("...", dirs);
    PasswordEdit = passwordEdit(dirs);
    DatastoreDirectoryEdit = new QLineEdit(dirs);
    DatastoreBrowseBtn = new QPushButton("...", dirs);
    // Both browse buttons get the same narrow width.
    for (QPushButton* b : {DatabaseBrowseBtn, DatastoreBrowseBtn}) b->setFixedWidth(32);
    // Browsing only changes the edit's text; nothing reaches Prefs until OK.
    connect(DatabaseBrowseBtn, &QPushButton::clicked, this, [this] { browseFolder(DatabaseDirectoryEdit); });
    connect(DatastoreBrowseBtn, &QPushButton::clicked, this, [this] { browseFolder(DatastoreDirectoryEdit); });
    auto* dl = new QGridLayout(dirs);
    dl->addWidget(new QLabel("Database:"), 0, 0);
    dl->addWidget(DatabaseDirectoryEdit, 0, 1);
    dl->addWidget(DatabaseBrowseBtn, 0, 2);
    dl->addWidget(new QLabel("Password:"), 1, 0);
    dl->addWidget(PasswordEdit, 1, 1);
    dl->addWidget(new QLabel("Datastore:"), 2, 0);
    dl->addWidget(DatastoreDirectoryEdit, 2, 1);
    dl->addWidget(DatastoreBrowseBtn, 2, 2);

    auto* defs = new QGroupBox("Defaults", page);
    LabCombo = new grid::GridComboBox(defs);
    // Four columns, of which ID and Shown have zero width and so are not seen.
    LabCombo->setColumns({{"Name", 200}, {"City", 120}, {"ID", 0}, {"Shown", 0}}, 3);
    // The key is column 2, the lab's ID.
    LabCombo->setKeyColumn(2);
    LabCombo->setMinimumWidth(280);
    FormCombo = new QComboBox(defs);
    DefaultLabelCombo = new QComboBox(defs);
    // FormActivate selects by the paper's position in documents::kPaperSizes, so these items must
    // stand in that same order.
    DefaultLabelCombo->addItems({"Letter", "A4", "Continuous"});
    DefaultLabelFormCombo = new QComboBox(defs);
    DefaultLocalUnitsCombo = new QComboBox(defs);
    // Index 0 is Feet and index 1 is Meters; FormActivate maps any non-zero DefaultLocalUnits to
    // 1, and OkBtnClick stores 1 only for index 1.
    DefaultLocalUnitsCombo->addItems({"Feet", "Meters"});
    // Takes 0 to kMaxDecimals.
    LocPrecEdit = new WholeNumberEdit("Location Precision", 0, kMaxDecimals, defs);
    // activated fires only on a user choice, not on setCurrentIndex, which is why FormActivate
    // calls LabComboSelect itself.
    connect(LabCombo, &QComboBox::activated, this, [this](int i) { guarded([this, i] { LabComboSelect(i); }); });
    connect(DefaultLabelCombo, &QComboBox::activated, this,
            [this] { guarded([this] { DefaultLabelComboChange(); }); });
    auto* fl = new QFormLayout(defs);
    fl->addRow("Lab:", LabCombo);
    fl->addRow("COC:", FormCombo);
    fl->addRow("Label:", DefaultLabelCombo);
    fl->addRow("Form:", DefaultLabelFormCombo);
    fl->addRow("Local Units:", DefaultLocalUnitsCombo);
    fl->addRow("Location Precision:", LocPrecEdit);

    auto* options = new QGroupBox("Options", page);
    OpenLastProjectCheckbox = new QCheckBox("Open last project", options);
    DisplayPromptCheckbox = new QCheckBox("Display new object prompts", options);
    auto* ol = new QVBoxLayout(options);
    ol->addWidget(OpenLastProjectCheckbox);
    ol->addWidget(DisplayPromptCheckbox);

    auto* autoLogin = new QGroupBox("Auto Login", page);
    // The ampersand gives the button an Alt+C mnemonic.
    ClearAutoLoginBtn = new QPushButton("&Clear auto-login", autoLogin);
    connect(ClearAutoLoginBtn, &QPushButton::clicked, this, [this] { guarded([this] { ClearAutoLoginBtnClick(); }); });
    auto* al = new QHBoxLayout(autoLogin);
    al->addWidget(ClearAutoLoginBtn);
    al->addStretch();

    // Directories span both columns, Defaults fills rows 1 and 2 on the left, and the stretch on
    // row 3 keeps the groups at the top.
    auto* l = new QGridLayout(page);
    l->addWidget(dirs, 0, 0, 1, 2);
    l->addWidget(defs, 1, 0, 2, 1);
    l->addWidget(options, 1, 1);
    l->addWidget(autoLogin, 2, 1);
    l->setRowStretch(3, 1);
    PageControl->addTab(page, "Basic");
}

void TPreferencesForm::buildInternetPage()
{
    auto* page = new QWidget;
    auto* service = new QGroupBox("TAVO Service", page);
    ServiceEmailEdit = new QLineEdit(service);
    auto* sl = new QFormLayout(service);
    sl->addRow("Email:", ServiceEmailEdit);

    auto* in = new QGroupBox("Incoming Email Settings", page);
    InEmailHostEdit = new QLineEdit(in);
    // The incoming port takes 1 to 65535, like the other two port fields.
    InEmailPortEdit = new WholeNumberEdit("Port (Incoming Email Settings)", kFirstPort, kLastPort, in);
    InEmailUsernameEdit = new QLineEdit(in);
    InEmailPasswordEdit = passwordEdit(in);
    InEmailUseTLSCheckbox = new QCheckBox("Use TLS / SSL", in);
    InEmailTestBtn = new QPushButton("Test Settings", in);
    connect(InEmailTestBtn, &QPushButton::clicked, this, [this] { guarded([this] { InEmailTestBtnClick(); }); });
    auto* il = new QFormLayout(in);
    il->addRow("Host:", InEmailHostEdit);
    il->addRow("Port:", InEmailPortEdit);
    il->addRow("Username:", InEmailUsernameEdit);
    il->addRow("Password:", InEmailPasswordEdit);
    // The TLS checkbox sits in the label column and the test button in the field column of the
    // same row.
    il->addRow(InEmailUseTLSCheckbox, InEmailTestBtn);

    auto* out = new QGroupBox("Outgoing Email Settings", page);
    EmailHostEdit = new QLineEdit(out);
    EmailPortEdit = new WholeNumberEdit("Port (Outgoing Email Settings)", kFirstPort, kLastPort, out);
    EmailUsernameEdit = new QLineEdit(out);
    EmailPasswordEdit = passwordEdit(out);
    EmailUseTLSCheckbox = new QCheckBox("Use TLS / SSL", out);
    EmailTestBtn = new QPushButton("Test Settings", out);
    connect(EmailTestBtn, &QPushButton::clicked, this, [this] { guarded([this] { EmailTestBtnClick(); }); });
    auto* ul = new QFormLayout(out);
    ul->addRow("Host:", EmailHostEdit);
    ul->addRow("Port:", EmailPortEdit);
    ul->addRow("Username:", EmailUsernameEdit);
    ul->addRow("Password:", EmailPasswordEdit);
    ul->addRow(EmailUseTLSCheckbox, EmailTestBtn);

    auto* ftp = new QGroupBox("FTP Settings", page);
    ServerEdit = new QLineEdit(ftp);
    PortEdit = new WholeNumberEdit("Port (FTP Settings)", kFirstPort, kLastPort, ftp);
    UsernameEdit = new QLineEdit(ftp);
    FTPPasswordEdit = passwordEdit(ftp);
    FTPTestBtn = new QPushButton("Test Settings", ftp);
    connect(FTPTestBtn, &QPushButton::clicked, this, [this] { guarded([this] { FTPTestBtnClick(); }); });
    auto* fl = new QFormLayout(ftp);
    fl->addRow("Server:", ServerEdit);
    fl->addRow("Port:", PortEdit);
    fl->addRow("User Name:", UsernameEdit);
    fl->addRow("Password:", FTPPasswordEdit);
    // The button row has no label text.
    fl->addRow(QString(), FTPTestBtn);

    auto* l = new QGridLayout(page);
    l->addWidget(service, 0, 0, 1, 2);
    l->addWidget(in, 1, 0);
    l->addWidget(out, 1, 1);
    l->addWidget(ftp, 2, 0);
    l->setRowStretch(3, 1);
    PageControl->addTab(page, "Internet");
}

void TPreferencesForm::buildTasksPage()
{
    auto* page = new QWidget;
    auto* box = new QGroupBox("Tasks", page);
    // The interval takes 0 to kMaxTaskInterval minutes.
    TaskIntervalEdit = new WholeNumberEdit("Task Timer Interval (mins)", 0, kMaxTaskInterval, box);
    ShowTasksCheckBox = new QCheckBox("Show Tasks on Startup", box);
    ShowTaskScheduleCheckbox = new QCheckBox("Show Task Schedule", box);
    // The four hour fields each take 0 to 24 inclusive; OkBtnClick also checks each start against
    // its end.
    ScheduleStartEdit = new WholeNumberEdit("Schedule Start Time", 0, 24, box);
    ScheduleEndEdit = new WholeNumberEdit("Schedule End Time", 0, 24, box);
    ActiveStartEdit = new WholeNumberEdit("Active Start Time", 0, 24, box);
    ActiveEndEdit = new WholeNumberEdit("Active End Time", 0, 24, box);
    NonCompliantBtn = new QPushButton("Non-compliant", box);
    // Used as a colour swatch: autoFillBackground makes it paint its palette's Window colour,
    // which setSwatch sets.
    NonCompliantColor = new QLabel(box);
    NonCompliantColor->setFixedSize(48, 22);
    NonCompliantColor->setAutoFillBackground(true);
    NonCompliantColor->setFrameShape(QFrame::Box);
    connect(NonCompliantBtn, &QPushButton::clicked, this, [this] { guarded([this] { NonCompliantBtnClick(); }); });
    auto* swatch = new QHBoxLayout;
    swatch->addWidget(NonCompliantBtn);
    swatch->addWidget(NonCompliantColor);
    swatch->addStretch();
    auto* fl = new QFormLayout(box);
    fl->addRow("Task Timer Interval (mins):", TaskIntervalEdit);
    fl->addRow(QString(), ShowTasksCheckBox);
    fl->addRow(QString(), ShowTaskScheduleCheckbox);
    fl->addRow("Schedule Start Time:", ScheduleStartEdit);
    fl->addRow("Schedule End Time:", ScheduleEndEdit);
    fl->addRow("Active Start Time:", ActiveStartEdit);
    fl->addRow("Active End Time:", ActiveEndEdit);
    // A layout added alone spans both form columns.
    fl->addRow(swatch);
    auto* l = new QVBoxLayout(page);
    l->addWidget(box);
    l->addStretch();
    PageControl->addTab(page, "Tasks");
}

void TPreferencesForm::buildCompanyPage()
{
    auto* page = new QWidget;
    CompanyEdit = new QLineEdit(page);
    ContactEdit = new QLineEdit(page);
    Phone1Edit = new QLineEdit(page);
    Phone2Edit = new QLineEdit(page);
    EmailEdit = new QLineEdit(page);
    Street1Edit = new QLineEdit(page);
    Street2Edit = new QLineEdit(page);
    CityEdit = new QLineEdit(page);
    StateEdit = new QLineEdit(page);
    CountryEdit = new QLineEdit(page);
    PostalEdit = new QLineEdit(page);
    CountryCodeEdit = new QLineEdit(page);
    // The code can only change through the Select button, which goes through pickCountryCode.
    CountryCodeEdit->setReadOnly(true);
    showAsReadOnly(CountryCodeEdit);
    SelectCodeBtn = new QPushButton("Select", page);
    connect(SelectCodeBtn, &QPushButton::clicked, this, [this] { guarded([this] { SelectCodeBtnClick(); }); });
    auto* code = new QHBoxLayout;
    code->addWidget(CountryCodeEdit);
    code->addWidget(SelectCodeBtn);
    auto* fl = new QFormLayout(page);
    fl->addRow("Company:", CompanyEdit);
    fl->addRow("Contact Name:", ContactEdit);
    fl->addRow("Phone Number:", Phone1Edit);
    fl->addRow("Fax Number:", Phone2Edit);
    fl->addRow("Email:", EmailEdit);
    fl->addRow("Street 1:", Street1Edit);
    fl->addRow("Street 2:", Street2Edit);
    fl->addRow("City:", CityEdit);
    fl->addRow("State:", StateEdit);
    fl->addRow("Country:", CountryEdit);
    fl->addRow("Postal Code:", PostalEdit);
    fl->addRow("Country Code:", code);
    PageControl->addTab(page, "Company Info");
}

void TPreferencesForm::buildServicesPage()
{
    auto* page = new QWidget;
    auto* notify = new QGroupBox("Task Notifications", page);
    NotificationSenderEdit = new QLineEdit(notify);
    SmsGatewayEdit = new QLineEdit(notify);
    SmsApiKeyEdit = passwordEdit(notify);
    NotificationSenderNote = new QLabel(notify);
    NotificationSenderNote->setWordWrap(true);
    NotificationSenderNote->setTextFormat(Qt::PlainText);  // the addresses as typed
    SmsApiSecretEdit = passwordEdit(notify);
    SmsSenderEdit = new QLineEdit(notify);
    auto* nl = new QFormLayout(notify);
    nl->addRow("Email sender:", NotificationSenderEdit);
    // The note row has no label and hides itself while UpdateSenderNote finds no note to show.
    nl->addRow("", NotificationSenderNote);
    // The note depends on the sender edit and both username edits, so a change in any of the three
    // rebuilds it; the null check skips any edit not yet built.
    for (QLineEdit* e : {NotificationSenderEdit, InEmailUsernameEdit, EmailUsernameEdit})
        if (e) connect(e, &QLineEdit::textChanged, this, [this] { UpdateSenderNote(); });
    nl->addRow("SMS gateway:", SmsGatewayEdit);
    nl->addRow("SMS account key:", SmsApiKeyEdit);
    nl->addRow("SMS account secret:", SmsApiSecretEdit);
    nl->addRow("SMS sender number:", SmsSenderEdit);

    auto* support = new QGroupBox("Support and Updates", page);
    SupportEmailEdit = new QLineEdit(support);
    UpdateAddressEdit = new QLineEdit(support);
    UpdateUsernameEdit = new QLineEdit(support);
    UpdatePasswordEdit = passwordEdit(support);
    auto* sl = new QFormLayout(support);
    sl->addRow("Technical support email:", SupportEmailEdit);
    sl->addRow("Update address:", UpdateAddressEdit);
    sl->addRow("Update user name:", UpdateUsernameEdit);
    sl->addRow("Update password:", UpdatePasswordEdit);

    // The two groups' fields begin at one line: their labels take the width
    // of the widest of them.
    std::vector<QWidget*> labels;
    // Collects the label widgets of both forms; rows without a label widget are skipped.
    for (QFormLayout* f : {nl, sl})
        for (int r = 0; r < f->rowCount(); ++r)
            if (QLayoutItem* item = f->itemAt(r, QFormLayout::LabelRole); item && item->widget())
                labels.push_back(item->widget());
    // Every label gets the widest label's hint as its minimum width: hints of 120 and 160 pixels
    // both become 160.
    int widest = 0;
    for (QWidget* w : labels) widest = std::max(widest, w->sizeHint().width());
    for (QWidget* w : labels) w->setMinimumWidth(widest);

    auto* l = new QVBoxLayout(page);
    l->addWidget(notify);
    l->addWidget(support);
    l->addStretch();
    PageControl->addTab(page, "Services");
}

// Builds a throwaway SPrefs holding only the typed sender and the two typed usernames, so the note
// reflects unsaved edits; every other field keeps its default.
void TPreferencesForm::UpdateSenderNote()
{
    SPrefs p;
    p.NotificationSender = NotificationSenderEdit->text();
    if (InEmailUsernameEdit) p.IncomingUsername = InEmailUsernameEdit->text();
    if (EmailUsernameEdit) p.SmtpUsername = EmailUsernameEdit->text();
    const QString note = tavo::NotificationSenderNote(p);
    NotificationSenderNote->setText(note);
    // An empty note hides the label row's text entirely.
    NotificationSenderNote->setVisible(!note.isEmpty());
}

void TPreferencesForm::showEvent(QShowEvent* e)
{
    // The base event runs first, then FormActivate, which loads the fields only on the first
    // showing.
    QDialog::showEvent(e);
    guarded([this] { FormActivate(); });
}

// Empty until FormActivate has run.
QString TPreferencesForm::autoLoginFilePath() const { return m_autoLoginPath; }

void TPreferencesForm::FormActivate()
{
    // Later showings keep whatever is in the fields, edits included.
    if (m_activated) return;
    if (!ReadOnlyReason.isEmpty()) {
        // Looked at, never changed: the pages (tests, browsing and the
        // remembered login's removal included) are off; the tabs still turn.
        ReadOnlyNote->setText(ReadOnlyReason);
        ReadOnlyNote->show();
        // Each page widget is disabled but the tab bar is not; OK is turned off and Cancel is
        // renamed Close.
        for (int i = 0; i < PageControl->count(); ++i) PageControl->widget(i)->setEnabled(false);
        OkBtn->setEnabled(false);
        CancelBtn->setText("Close");
    }
    const SPrefs& p = Prefs;
    DatabaseDirectoryEdit->setText(p.Database);
    DatastoreDirectoryEdit->setText(p.Datastore);
    PasswordEdit->setText(p.Password);
    // The saved names are kept so that LabComboSelect and DefaultLabelComboChange can reselect
    // them each time they refill their combos.
    m_savedCoc = p.DefaultCOC;
    m_savedLabelForm = p.DefaultLabelForm;
    // No paper chosen yet: the one of the user's locale is shown, and kept
    // unchosen unless the user picks another.
    m_shownPaper = documents::labelPaperSize(p.DefaultLabelSize);
    // The combo index is the paper's position in kPaperSizes, which matches because the combo's
    // items stand in that order.
    DefaultLabelCombo->setCurrentIndex(int(documents::kPaperSizes.indexOf(m_shownPaper)));

    LabCombo->clearRows();
    // Stays -1 when no lists exist or no lab has DefaultLabID, which leaves the lab unselected and
    // the COC combo as it was, empty on the first filling.
    int selected = -1;
    if (MainForm && MainForm->Context().Lists) {
        const auto& labs = MainForm->Context().Lists->Laboratories;
        for (size_t i = 0; i < labs.size(); ++i) {
            LabCombo->addRow(companyComboCells(labs[i]));
            // With duplicate IDs the last matching lab is the one selected.
            if (labs[i].CompanyID == p.DefaultLabID) selected = int(i);
        }
    }
    LabCombo->setCurrentIndex(selected);
    if (selected >= 0) LabComboSelect(selected);

    OpenLastProjectCheckbox->setChecked(p.OpenLastProject);
    DisplayPromptCheckbox->setChecked(p.DisplayPrompts);
    LocPrecEdit->setValue(p.LocationPrecision);
    // Any non-zero value shows Meters.
    DefaultLocalUnitsCombo->setCurrentIndex(p.DefaultLocalUnits != 0 ? 1 : 0);

    // Lists the forms from the saved Datastore. This must come before DefaultLabelComboChange,
    // which reads m_labelForms.
    m_labelForms = listLabelForms(p.Datastore);
    DefaultLabelComboChange();

    ServiceEmailEdit->setText(p.ServiceEmail);
    EmailHostEdit->setText(p.SmtpHost);
    EmailPortEdit->setValue(p.SmtpPort);
    EmailUsernameEdit->setText(p.SmtpUsername);
    EmailPasswordEdit->setText(p.SmtpPassword);
    EmailUseTLSCheckbox->setChecked(p.SmtpUseTLS);
    InEmailHostEdit->setText(p.IncomingHost);
    InEmailPortEdit->setValue(p.IncomingPort);
    InEmailUsernameEdit->setText(p.IncomingUsername);
    InEmailPasswordEdit->setText(p.IncomingPassword);
    InEmailUseTLSCheckbox->setChecked(p.IncomingUseTLS);
    ServerEdit->setText(p.FTPServer);
    PortEdit->setValue(p.FTPPort);
    UsernameEdit->setText(p.FTPUsername);
    FTPPasswordEdit->setText(p.FTPPassword);
    CompanyEdit->setText(p.CompanyName);
    ContactEdit->setText(p.ContactName);
    Phone1Edit->setText(p.Phone);
    Phone2Edit->setText(p.Fax);
    EmailEdit->setText(p.Email);
    Street1Edit->setText(p.Street1);
    Street2Edit->setText(p.Street2);
    CityEdit->setText(p.City);
    StateEdit->setText(p.State);
    CountryEdit->setText(p.Country);
    PostalEdit->setText(p.PostalCode);
    CountryCodeEdit->setText(p.CountryCode);
    NotificationSenderEdit->setText(p.NotificationSender);
    SmsGatewayEdit->setText(p.SmsGateway);
    SmsApiKeyEdit->setText(p.SmsApiKey);
    SmsApiSecretEdit->setText(p.SmsApiSecret);
    SmsSenderEdit->setText(p.SmsSender);
    SupportEmailEdit->setText(p.SupportEmail);
    UpdateAddressEdit->setText(p.UpdateAddress);
    UpdateUsernameEdit->setText(p.UpdateUsername);
    UpdatePasswordEdit->setText(p.UpdatePassword);

    // The path comes from the saved preferences, not from the edited fields.
    m_autoLoginPath = autoLoginPath(p);
    // Whatever stands there: what cannot be removed is told with its cause.
    const QFileInfo autoLogin(m_autoLoginPath);
    // exists() follows links, so a dangling link reports false; isSymLink still enables the button
    // for it.
    ClearAutoLoginBtn->setEnabled(autoLogin.exists() || autoLogin.isSymLink());

    // A stored value beyond what the field takes shows the value OK stores
    // instead, and the note below says so.
    const auto show = [](WholeNumberEdit* e, int v) { e->setValue(std::clamp(v, e->minimum(), e->maximum())); };
    show(TaskIntervalEdit, p.TaskInterval);
    ShowTasksCheckBox->setChecked(p.ShowTasks);
    ShowTaskScheduleCheckbox->setChecked(p.ShowTaskSchedule);
    show(ScheduleStartEdit, p.ScheduleStart);
    show(ScheduleEndEdit, p.ScheduleEnd);
    show(ActiveStartEdit, p.ActiveStart);
    show(ActiveEndEdit, p.ActiveEnd);
    // Also sets m_swatchColor, which OK stores.
    setSwatch(p.NonCompliantColor);
    // A stored value the controls cannot hold is not changed silently.
    if (const QStringList notes = prefsBeyondControls(p); !notes.isEmpty())
        Prompt::current().message(notes.join("\n\n"), "Preferences", Prompt::Icon::Warning);

    // Set last, so every field is loaded before later showings skip this; the first tab is brought
    // to the front.
    m_activated = true;
    PageControl->setCurrentIndex(0);
}

void TPreferencesForm::LabComboSelect(int index)
{
    // Cleared first, so missing lists or a bad index leave the COC list empty.
    FormCombo->clear();
    if (!MainForm || !MainForm->Context().Lists) return;
    const auto& labs = MainForm->Context().Lists->Laboratories;
    if (index < 0 || size_t(index) >= labs.size()) return;
    const SCompanies& lab = labs[size_t(index)];
    // Forms are listed from the Datastore edit as it stands, which may not be saved yet, for the
    // lab's name.
    const QStringList forms = listCocForms(DatastoreDirectoryEdit->text(), lab.CompanyName);
    FormCombo->addItems(forms);
    // lastIndexOf gives -1 when the saved name is absent, leaving nothing selected; OK then stores
    // the empty current text.
    FormCombo->setCurrentIndex(int(forms.lastIndexOf(m_savedCoc)));
}

void TPreferencesForm::DefaultLabelComboChange()
{
    DefaultLabelFormCombo->clear();
    // The forms on offer are those m_labelForms holds for the chosen paper.
    const QStringList forms = m_labelForms.forPaper(DefaultLabelCombo->currentText());
    DefaultLabelFormCombo->addItems(forms);
    // Reselects the saved form if this paper offers it, else nothing; as with the COC list, the
    // empty text is what OK would store.
    DefaultLabelFormCombo->setCurrentIndex(int(forms.lastIndexOf(m_savedLabelForm)));
}

void TPreferencesForm::OkBtnClick()
{
    if (!ReadOnlyReason.isEmpty()) {
        reject();  // nothing is taken back
        return;
    }
    // Every number first, so a bad one changes nothing and keeps the dialog
    // open on the field, which the refusal names.
    if (WholeNumberEdit* refused = WholeNumberEdit::firstRefused(
            {LocPrecEdit, EmailPortEdit, InEmailPortEdit, PortEdit, TaskIntervalEdit, ScheduleStartEdit,
             ScheduleEndEdit, ActiveStartEdit, ActiveEndEdit})) {
        // Brings forward the tab that holds the refused field before focusing it.
        for (int i = 0; i < PageControl->count(); ++i)
            if (PageControl->widget(i)->isAncestorOf(refused)) PageControl->setCurrentIndex(i);
        refused->setFocus();
        Prompt::current().message(refused->refusal(), "Preferences", Prompt::Icon::Warning);
        return;
    }
    // Each pair of hours is a range: an end before its start is refused.
    for (const auto& [start, end] :
         {std::pair(ScheduleStartEdit, ScheduleEndEdit), std::pair(ActiveStartEdit, ActiveEndEdit)}) {
        // value() is dereferenced only after firstRefused has passed every number field, and an
        // empty text from refusedHoursText means the pair is accepted.
        const QString why =
            refusedHoursText(start->fieldName(), *start->value(), end->fieldName(), *end->value());
        if (why.isEmpty()) continue;
        // As with the number fields, the tab holding the end field is brought forward before the
        // field is focused.
        for (int i = 0; i < PageControl->count(); ++i)
            if (PageControl->widget(i)->isAncestorOf(end)) PageControl->setCurrentIndex(i);
        end->setFocus();
        Prompt::current().message(why, "Preferences", Prompt::Icon::Warning);
        return;
    }
    // A folder that cannot serve is not taken over: the next start would
    // find no data there.
    if (const QString why = dataFolderProblem(Prefs, DatabaseDirectoryEdit->text(), DatastoreDirectoryEdit->text());
        !why.isEmpty()) {
        Prompt::current().message(why, "Preferences", Prompt::Icon::Warning);
        return;
    }
    // A Database folder or Datastore that another program works on is not
    // taken over; one that is free stays this program's until it ends, as
    // does the one it replaces (a poll under way may still write there).
    bool databaseClaimed = false;
    // A claim is attempted only for a changed folder. holdDataFolder fills busy with the reason
    // for a refusal and reports through databaseClaimed whether it claimed the folder just now.
    if (QString busy; DatabaseDirectoryEdit->text() != Prefs.Database &&
                      !holdDataFolder(DataFolder::Database, DatabaseDirectoryEdit->text(), &busy, &databaseClaimed)) {
        Prompt::current().message(busy, "Preferences", Prompt::Icon::Warning);
        DatabaseDirectoryEdit->setFocus();
        return;
    }
    if (QString busy; DatastoreDirectoryEdit->text() != Prefs.Datastore &&
                      !holdDataFolder(DataFolder::Datastore, DatastoreDirectoryEdit->text(), &busy)) {
        // The change is refused whole: the Database folder claimed for it
        // just now is let go.
        if (databaseClaimed) releaseDataFolder(DataFolder::Database, DatabaseDirectoryEdit->text());
        Prompt::current().message(busy, "Preferences", Prompt::Icon::Warning);
        DatastoreDirectoryEdit->setFocus();
        return;
    }

    // From here on there is no return before accept, so each field is assigned without a partial
    // save.
    SPrefs& p = Prefs;
    p.Database = DatabaseDirectoryEdit->text();
    p.Datastore = DatastoreDirectoryEdit->text();
    // The databases have no password of their own: the setting is kept as data.
    p.Password = PasswordEdit->text();
    if (MainForm && MainForm->Context().Lists) {
        const auto& labs = MainForm->Context().Lists->Laboratories;
        const int i = LabCombo->currentIndex();
        // An out-of-range or -1 selection leaves the saved lab name and ID as they were.
        if (i >= 0 && size_t(i) < labs.size()) {
            p.DefaultLabName = labs[size_t(i)].CompanyName;
            p.DefaultLabID = labs[size_t(i)].CompanyID;
        }
    }
    p.DefaultCOC = FormCombo->currentText();
    // An empty paper setting stays empty while the locale's paper is still shown. Left at empty
    // with the locale's A4 shown, it stays empty; a pick of Letter stores "Letter".
    if (!(p.DefaultLabelSize.isEmpty() && DefaultLabelCombo->currentText() == m_shownPaper))
        p.DefaultLabelSize = DefaultLabelCombo->currentText();
    p.DefaultLabelForm = DefaultLabelFormCombo->currentText();
    p.OpenLastProject = OpenLastProjectCheckbox->isChecked();
    p.DisplayPrompts = DisplayPromptCheckbox->isChecked();
    // The dereference is covered by the firstRefused check above.
    p.LocationPrecision = *LocPrecEdit->value();
    // Index 1, Meters, stores 1; anything else stores 0.
    p.DefaultLocalUnits = DefaultLocalUnitsCombo->currentIndex() == 1 ? 1 : 0;
    p.ServiceEmail = ServiceEmailEdit->text();
    // A server name of blanks is no name: it is stored empty, which is what
    // switches the polls off, rather than kept to fail at every tick.
    p.SmtpHost = EmailHostEdit->text().trimmed();
    p.SmtpPort = *EmailPortEdit->value();
    p.SmtpUsername = EmailUsernameEdit->text();
    p.SmtpPassword = EmailPasswordEdit->text();
    p.SmtpUseTLS = EmailUseTLSCheckbox->isChecked();
    // The incoming host and, below, the FTP server are trimmed like the outgoing host.
    p.IncomingHost = InEmailHostEdit->text().trimmed();
    p.IncomingPort = *InEmailPortEdit->value();
    p.IncomingUsername = InEmailUsernameEdit->text();
    p.IncomingPassword = InEmailPasswordEdit->text();
    p.IncomingUseTLS = InEmailUseTLSCheckbox->isChecked();
    p.FTPServer = ServerEdit->text().trimmed();
    p.FTPPort = *PortEdit->value();
    p.FTPUsername = UsernameEdit->text();
    p.FTPPassword = FTPPasswordEdit->text();
    p.CompanyName = CompanyEdit->text();
    p.ContactName = ContactEdit->text();
    p.Phone = Phone1Edit->text();
    p.Fax = Phone2Edit->text();
    // Holds the number chosen through pickCountryCode, as text.
    p.CountryCode = CountryCodeEdit->text();
    p.Email = EmailEdit->text();
    p.Street1 = Street1Edit->text();
    p.Street2 = Street2Edit->text();
    p.City = CityEdit->text();
    p.State = StateEdit->text();
    p.Country = CountryEdit->text();
    p.PostalCode = PostalEdit->text();
    p.TaskInterval = *TaskIntervalEdit->value();
    p.ShowTasks = ShowTasksCheckBox->isChecked();
    p.ShowTaskSchedule = ShowTaskScheduleCheckbox->isChecked();
    p.ScheduleStart = *ScheduleStartEdit->value();
    p.ScheduleEnd = *ScheduleEndEdit->value();
    p.ActiveStart = *ActiveStartEdit->value();
    p.ActiveEnd = *ActiveEndEdit->value();
    // The colour set by setSwatch, whether it came from the stored value or from
    // NonCompliantBtnClick.
    p.NonCompliantColor = m_swatchColor;
    p.NotificationSender = NotificationSenderEdit->text();
    p.SmsGateway = SmsGatewayEdit->text();
    p.SmsApiKey = SmsApiKeyEdit->text();
    p.SmsApiSecret = SmsApiSecretEdit->text();
    p.SmsSender = SmsSenderEdit->text();
    // The support and update addresses are trimmed; the user name and password are stored as
    // typed.
    p.SupportEmail = SupportEmailEdit->text().trimmed();
    p.UpdateAddress = UpdateAddressEdit->text().trimmed();
    p.UpdateUsername = UpdateUsernameEdit->text();
    p.UpdatePassword = UpdatePasswordEdit->text();
    // Every setting is now in Prefs.
    accept();
}

void TPreferencesForm::HelpBtnClick() { showHelpTopic(kHelpContext); }

void TPreferencesForm::ClearAutoLoginBtnClick()
{
    const QFileInfo info(m_autoLoginPath);
    // Nothing to remove before FormActivate has set a path.
    if (m_autoLoginPath.isEmpty()) return;
    // The plain file only, never through a link; what keeps it is told.
    const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
    // why holds the folder's refusal for this name when the folder opened, else the folder's own
    // problem.
    QString why = folder ? folder.refusal(info.fileName()) : folder.problem();
    const auto file = folder.entry(info.fileName());
    if (why.isEmpty() && file) {
        // On success the button is disabled, since there is nothing left to clear.
        if (folder.remove(*file)) {
            ClearAutoLoginBtn->setEnabled(false);
            return;
        }
        // A failed removal is reported with the path in native separators and the text of errno.
        why = QString("%1 cannot be removed: %2.")
                  .arg(QDir::toNativeSeparators(m_autoLoginPath), QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (why.isEmpty()) return;  // gone meanwhile
    Prompt::current().message("Could not delete auto-login data.\n\n" + why, "Error", Prompt::Icon::Error);
}

namespace {
// An empty or invalid field gives 0, which is below every port's allowed range.
int portOf(const WholeNumberEdit* edit) { return edit->value().value_or(0); }
}  // namespace

void TPreferencesForm::EmailTestBtnClick()
{
    net::SmtpAccount account;
    account.host = EmailHostEdit->text().trimmed();
    account.port = portOf(EmailPortEdit);
    account.username = EmailUsernameEdit->text();
    account.password = EmailPasswordEdit->text();
    account.useTLS = EmailUseTLSCheckbox->isChecked();
    // Connecting and transferring get 10 seconds each.
    account.connectTimeoutMs = 10000;
    account.transferTimeoutMs = 10000;
    // A blank host, or a port of 0 from an empty field, stops the test before any connection.
    if (account.host.isEmpty() || account.port == 0) {
        Prompt::current().message("Enter the outgoing mail host and a port from 1 to 65535.", "Test Settings",
                                  Prompt::Icon::Error);
        return;
    }
    // The test message goes from the address every mail of the program goes
    // from, as the dialog now has it, to that address's own mailbox.
    SPrefs typed;
    typed.IncomingUsername = InEmailUsernameEdit->text();
    typed.SmtpUsername = account.username;
    const MailSender sender = mailSenderOf(typed);
    if (!sender.ok()) {
        Prompt::current().message(sender.problem, "Test Settings", Prompt::Icon::Error);
        return;
    }
    net::MailMessage message;
    message.from = sender.address;
    message.to = {sender.address};
    message.subject = "Test";
    message.body = "Test message";
    // The lambda scopes the TransferWindow, so it closes before any result message appears.
    const net::SendResult r = [&] {
        TransferWindow wait(this, "Test Settings", "A test message is being sent through the outgoing mail server.");
        return net::sendMail(account, message, wait.progress());
    }();
    // Cancellation is checked before success or failure.
    if (r.cancelled) Prompt::current().message("The test was cancelled: nothing was sent.", "Test Settings");
    else if (r.ok) Prompt::current().message("Email settings are correct.", "Test Settings");
    else Prompt::current().message("The test message could not be sent:\n" + r.error, "Test Settings", Prompt::Icon::Error);
}

void TPreferencesForm::InEmailTestBtnClick()
{
    // The host is passed as typed, untrimmed, with a 10-second limit; the wait window closes when
    // the lambda returns.
    const AccountTestResult r = [&] {
        TransferWindow wait(this, "Test Settings", "The incoming mail server is being tried.");
        return testIncomingMail(InEmailHostEdit->text(), portOf(InEmailPortEdit), InEmailUsernameEdit->text(),
                                InEmailPasswordEdit->text(), InEmailUseTLSCheckbox->isChecked(), 10000,
                                wait.progress());
    }();
    if (r.cancelled) Prompt::current().message("The test was cancelled.", "Test Settings");
    else if (r.ok) Prompt::current().message("Test completed successfully", "Test Settings");
    else Prompt::current().message("The incoming mail test failed:\n" + r.error, "Test Settings", Prompt::Icon::Error);
}

void TPreferencesForm::FTPTestBtnClick()
{
    // Like the incoming test: the server as typed, the port from portOf and a 10-second limit.
    const AccountTestResult r = [&] {
        TransferWindow wait(this, "Test Settings", "The FTP server is being tried.");
        return testFtpAccount(ServerEdit->text(), portOf(PortEdit), UsernameEdit->text(), FTPPasswordEdit->text(),
                              10000, wait.progress());
    }();
    if (r.cancelled) Prompt::current().message("The test was cancelled.", "Test Settings");
    else if (r.ok) Prompt::current().message("Test completed successfully", "Test Settings");
    else Prompt::current().message("The FTP test failed:\n" + r.error, "Test Settings", Prompt::Icon::Error);
}

void TPreferencesForm::SelectCodeBtnClick() { pickCountryCode(); }

void TPreferencesForm::pickCountryCode()
{
    // Without MainForm there is no context for the picker, so nothing happens.
    if (!MainForm) return;
    TTAVOCountryCodeForm picker(MainForm->Context(), this);
    // Only an accepted pick changes the edit; a cancel leaves the code as it was.
    if (picker.exec() == QDialog::Accepted) CountryCodeEdit->setText(QString::number(picker.SelectedCode));
}

void TPreferencesForm::NonCompliantBtnClick()
{
    // Opens on the current swatch colour; a cancelled dialog returns an invalid colour, which
    // leaves the swatch unchanged.
    const QColor chosen = QColorDialog::getColor(fromColorRef(m_swatchColor), this, "Non-compliant");
    if (chosen.isValid()) setSwatch(toColorRef(chosen));
}

void TPreferencesForm::setSwatch(int colorRef)
{
    // Keeps the value in the Windows layout that OkBtnClick stores; only the palette needs a
    // QColor.
    m_swatchColor = colorRef;
    QPalette pal = NonCompliantColor->palette();
    pal.setColor(QPalette::Window, fromColorRef(colorRef));
    NonCompliantColor->setPalette(pal);
}

void TPreferencesForm::browseFolder(QLineEdit* edit)
{
    // Starts from the folder in the edit; a cancel returns an empty string and leaves the edit
    // unchanged.
    const QString folder = QFileDialog::getExistingDirectory(this, "Select Directory", edit->text());
    if (!folder.isEmpty()) edit->setText(folder);
}

}  // namespace tavo
