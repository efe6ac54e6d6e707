#include "lists/forms/PersonnelForm.h"

#include "data/PersonnelIDs.h"

#include "app/AccessLevels.h"
#include "app/AppContext.h"
#include "app/VeskMessage.h"
#include "data/ClosedRecords.h"
#include "lists/ListEditing.h"
#include "lists/forms/CountryCodeForm.h"
#include "platform/gui/ReadOnlyLook.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavo {

TTAVOPersonnelForm::TTAVOPersonnelForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("Personnel");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* topPanel = new QWidget(this);
    PersonnelComboBox = new QComboBox(topPanel);
    PersonnelComboBox->setEditable(false);
    PersonnelComboBox->setPlaceholderText("Select");
    PersonnelComboBox->setMinimumWidth(260);
    auto* top = makeAddRemoveRow(topPanel, AddBtn, RemoveBtn);
    top->insertWidget(0, new QLabel("Personnel:", topPanel));
    top->insertWidget(1, PersonnelComboBox, 1);

    SharedUsernamesLabel = new QLabel(this);
    SharedUsernamesLabel->setWordWrap(true);
    SharedUsernamesLabel->setTextFormat(Qt::PlainText);  // names as they are stored
    SharedUsernamesLabel->hide();

    PersonnelPanel = new QGroupBox("Additional Information ", this);
    auto edit = [this] { return new QLineEdit(PersonnelPanel); };
    UsernameEdit = edit();
    PasswordEdit = edit();
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setToolTip("Type a new password to change it; left empty, the password stays as it is");
    TypeCombo = new QComboBox(PersonnelPanel);
    // The stored Type is the level of the one enumeration, named as the
    // access rights name it.
    TypeCombo->addItems(accessLevelNames());
    FirstNameEdit = edit();
    LastNameEdit = edit();
    TitleEdit = edit();
    DepartmentEdit = edit();
    OfficeEdit = edit();
    PhoneEdit = edit();
    CellEdit = edit();
    CountryCodeEdit = edit();
    CountryCodeEdit->setText("1");
    CountryCodeEdit->setReadOnly(true);
    showAsReadOnly(CountryCodeEdit);
    SelectCodeBtn = new QPushButton("Select", PersonnelPanel);
    SelectCodeBtn->setAutoDefault(false);
    EmailEdit = edit();
    AccreditationEdit = edit();
    NotesMemo = new QPlainTextEdit(PersonnelPanel);
    NotesMemo->setTabChangesFocus(true);
    PhoneEdit->installEventFilter(this);
    CellEdit->installEventFilter(this);
    // Pasted text goes through the same filter as typed keys (a stored
    // number is shown as it is).
    for (QLineEdit* e : {PhoneEdit, CellEdit})
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            const QString kept = phoneCharactersOnly(t);
            if (kept != t) {
                const int cursor = e->cursorPosition() - int(t.size() - kept.size());
                e->setText(kept);
                e->setCursorPosition(std::max(0, cursor));
            }
        });

    auto* left = new QFormLayout;
    left->addRow("Username:", UsernameEdit);
    left->addRow("Password:", PasswordEdit);
    left->addRow("User Type:", TypeCombo);
    left->addRow("First Name:", FirstNameEdit);
    left->addRow("Last Name:", LastNameEdit);
    left->addRow("Title:", TitleEdit);
    left->addRow("Department:", DepartmentEdit);
    auto* right = new QFormLayout;
    right->addRow("Office:", OfficeEdit);
    right->addRow("Phone Number:", PhoneEdit);
    right->addRow("Cell Number:", CellEdit);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(CountryCodeEdit);
    codeRow->addWidget(SelectCodeBtn);
    right->addRow("Country Code:", codeRow);
    right->addRow("Email:", EmailEdit);
    right->addRow("Accreditation:", AccreditationEdit);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addSpacing(12);
    columns->addLayout(right, 1);
    auto* panel = new QVBoxLayout(PersonnelPanel);
    panel->addLayout(columns);
    panel->addWidget(NotesMemo, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(topPanel);
    layout->addWidget(SharedUsernamesLabel);
    layout->addWidget(PersonnelPanel, 1);
    layout->addLayout(makeButtonRow(true));
    PersonnelPanel->hide();
    resize(sizeHint());  // the choice alone; the panel makes room when it shows

    connect(PersonnelComboBox, &QComboBox::activated, this,
            [this] { guarded([this] { PersonnelComboBoxChange(); }); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddBtnClick(); }); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { guarded([this] { RemoveBtnClick(); }); });
    connect(SelectCodeBtn, &QPushButton::clicked, this, [this] { guarded([this] { SelectCodeBtnClick(); }); });
}

QList<QWidget*> TTAVOPersonnelForm::panelFields() const
{
    return {UsernameEdit, PasswordEdit, FirstNameEdit, LastNameEdit, TitleEdit,         DepartmentEdit,
            OfficeEdit,   PhoneEdit,    CellEdit,      EmailEdit,    AccreditationEdit, NotesMemo};
}

void TTAVOPersonnelForm::FillCombo()
{
    const int current = PersonnelComboBox->currentIndex();
    const QSignalBlocker block(PersonnelComboBox);
    PersonnelComboBox->clear();
    for (const SPersonnel& p : m_people) PersonnelComboBox->addItem(personnelItemText(p));
    PersonnelComboBox->setCurrentIndex(current < PersonnelComboBox->count() ? current : -1);
    ShowSharedUsernames();
}

void TTAVOPersonnelForm::ShowSharedUsernames()
{
    const QStringList shared = canEdit() ? sharedUsernames(m_people) : QStringList();
    SharedUsernamesLabel->setText(
        shared.isEmpty() ? QString()
                         : "Several people have the same user name: " + shared.join("; ") +
                               ". Give each of them a user name of their own.");
    SharedUsernamesLabel->setVisible(!shared.isEmpty());
    // The wrapped lines get the height they need.
    if (!shared.isEmpty() && layout()) {
        layout()->activate();
        const int need =
            layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->totalSizeHint().height();
        if (height() < need) resize(width(), need);
    }
}

void TTAVOPersonnelForm::FormActivate()
{
    m_mayEdit = mayEditPersonnel(Context.AccessLevel);
    // The editor starts from the people as stored now (the cache is read
    // again with them); a picker shows the cache.
    if (canEdit()) lists().LoadPersonnel();
    m_people = lists().Personnel;
    m_asRead = m_people;
    m_hadAdministrator = hasAdministrator(m_people);
    HidePanel();
    FillCombo();
    const bool editable = canEdit();
    AddBtn->setVisible(editable);
    RemoveBtn->setVisible(editable);
    for (QWidget* w : panelFields()) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(!editable);
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->setReadOnly(!editable);
    }
    TypeCombo->setEnabled(editable);
    // The country-code picker serves both modes (in pick mode it changes
    // only what is shown).
    SelectCodeBtn->setEnabled(mayPickCountryCode());
    if (editable) return;
    for (QWidget* w : panelFields()) showAsReadOnly(w);
    showAsReadOnly(TypeCombo);
    if (!IsEditMode) {
        OkBtn->setText("Select");
        if (SelectedPersonnelID > 0) {
            const int i = lastIndexWhere(m_people,
                                         [this](const SPersonnel& p) { return p.PersonnelID == SelectedPersonnelID; });
            if (i >= 0) ShowPerson(i);
        }
    }
}

void TTAVOPersonnelForm::ShowPerson(int index)
{
    const SPersonnel& p = m_people[size_t(index)];
    const PersonnelFields f = personnelFields(p);
    UsernameEdit->setText(f.Username);
    PasswordEdit->clear();  // never shown
    TypeCombo->setCurrentIndex(f.Type >= 0 && f.Type < TypeCombo->count() ? f.Type : -1);
    FirstNameEdit->setText(f.FirstName);
    LastNameEdit->setText(f.LastName);
    TitleEdit->setText(f.Title);
    DepartmentEdit->setText(f.Department);
    OfficeEdit->setText(f.Office);
    PhoneEdit->setText(f.PhoneNumber);
    CellEdit->setText(f.CellNumber);
    CountryCodeEdit->setText(f.CountryCode);
    EmailEdit->setText(f.Email);
    AccreditationEdit->setText(f.Accreditation);
    NotesMemo->setPlainText(f.NotesText);
    SelectedPersonnelID = p.PersonnelID;
    PersonnelPanel->show();
}

void TTAVOPersonnelForm::HidePanel()
{
    if (PersonnelPanel->isHidden()) return;
    PersonnelPanel->hide();
    // Without the panel the dialog keeps no empty area where it was.
    if (!layout()) return;
    layout()->activate();
    const int need =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->totalSizeHint().height();
    resize(width(), std::max(need, minimumSizeHint().height()));
}

void TTAVOPersonnelForm::PersonnelComboBoxChange()
{
    // Entries are stored in place or appended, so the index chosen still
    // names the same person after the one shown is stored.
    const int chosen = PersonnelComboBox->currentIndex();
    if (!PersonnelPanel->isHidden() && canEdit() && !StorePersonnel()) {
        // The person shown stays, and the drop-down names them again.
        const QSignalBlocker block(PersonnelComboBox);
        PersonnelComboBox->setCurrentIndex(lastIndexWhere(
            m_people, [this](const SPersonnel& p) { return p.PersonnelID == SelectedPersonnelID; }));
        return;
    }
    if (chosen < 0 || chosen >= int(m_people.size())) {
        HidePanel();
        return;
    }
    {
        const QSignalBlocker block(PersonnelComboBox);
        PersonnelComboBox->setCurrentIndex(chosen);
    }
    ShowPerson(chosen);
}

void TTAVOPersonnelForm::AddBtnClick()
{
    if (!canEdit()) return;
    // The person shown is stored first, so nothing typed is lost.
    if (!PersonnelPanel->isHidden() && !StorePersonnel()) return;
    {
        const QSignalBlocker block(PersonnelComboBox);
        PersonnelComboBox->setCurrentIndex(-1);
    }
    PersonnelPanel->show();
    for (QWidget* w : panelFields()) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
        if (auto* m = qobject_cast<QPlainTextEdit*>(w)) m->clear();
    }
    CountryCodeEdit->clear();
    TypeCombo->setCurrentIndex(int(AccessLevel::LimitedUser));
    // Past every ID given so far, and every ID a record names: those of
    // people not on file here included (a project file from the office).
    QSet<int> given = lists().GivenPersonnelIDs;
    try {
        given += personnelIDsInUse(Context.Database, Context.Prefs.Database);
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("AddPersonnel()", e);
    }
    SelectedPersonnelID = nextPersonnelID(m_people, given);
    FirstNameEdit->setFocus();
}

void TTAVOPersonnelForm::RemoveBtnClick()
{
    if (!canEdit() || PersonnelComboBox->currentIndex() < 0) return;
    TPersonnel& list = m_people;
    const int i = lastIndexWhere(list, [this](const SPersonnel& p) { return p.PersonnelID == SelectedPersonnelID; });
    if (i < 0) return;
    TPersonnel without = list;
    without.erase(without.begin() + i);
    if (hasAdministrator(list) && !hasAdministrator(without)) {
        Prompt::current().message(kLastAdministratorText, kApplicationTitle, Prompt::Icon::Warning);
        return;
    }
    // Records restricted to this person alone stay, open to administrators
    // only: the user is told so and may keep the person.
    QSet<int> onFileAfter;
    for (const SPersonnel& p : without) onFileAfter.insert(p.PersonnelID);
    const SPersonnel& person = list[size_t(i)];
    const QString name = (person.FirstName + " " + person.LastName).trimmed();
    try {
        const QString left = recordsLeftToNobodyText(
            recordsLeftToNobody(Context.ProjectDatabase.isOpen() ? &Context.ProjectDatabase : nullptr,
                                Context.Database, SelectedPersonnelID, onFileAfter),
            name);
        if (!left.isEmpty() && !Prompt::current().yesNo(left + "\n\nRemove " + name + "?", "Personnel"))
            return;
    } catch (const db::DbError& e) {
        ShowClassErrorMessage("RemovePersonnel()", e);
        return;
    }
    removeBySwappingLast(list, i);
    FillCombo();
    const QSignalBlocker block(PersonnelComboBox);
    PersonnelComboBox->setCurrentIndex(-1);
    HidePanel();
}

bool TTAVOPersonnelForm::StorePersonnel()
{
    if (!canEdit() || (FirstNameEdit->text().isEmpty() && LastNameEdit->text().isEmpty())) return true;
    TPersonnel& list = m_people;
    if (const QString refusal = usernameRefusal(list, SelectedPersonnelID, UsernameEdit->text());
        !refusal.isEmpty()) {
        Prompt::current().message(refusal, "Personnel", Prompt::Icon::Error);
        UsernameEdit->setFocus();
        UsernameEdit->selectAll();
        return false;
    }
    int i = lastIndexWhere(list, [this](const SPersonnel& p) { return p.PersonnelID == SelectedPersonnelID; });
    const bool added = i < 0;
    if (added) {
        list.push_back(SPersonnel{});
        i = int(list.size()) - 1;
    }
    PersonnelFields f;
    f.Username = enteredUsername(list, SelectedPersonnelID, UsernameEdit->text());
    // A stored level the list does not offer is kept while nobody picks one.
    f.Type = TypeCombo->currentIndex() >= 0 || added ? TypeCombo->currentIndex() : list[size_t(i)].Type;
    f.FirstName = FirstNameEdit->text();
    f.LastName = LastNameEdit->text();
    f.Title = TitleEdit->text();
    f.Department = DepartmentEdit->text();
    f.Office = OfficeEdit->text();
    f.PhoneNumber = PhoneEdit->text();
    f.CellNumber = CellEdit->text();
    f.CountryCode = CountryCodeEdit->text();
    f.Email = EmailEdit->text();
    f.Accreditation = AccreditationEdit->text();
    f.NotesText = NotesMemo->toPlainText();
    SPersonnel& p = list[size_t(i)];
    p.PersonnelID = SelectedPersonnelID;
    storePersonnelFields(p, f, PasswordEdit->text());
    // The password typed is now held as its hash only.
    PasswordEdit->clear();
    // The user name shows as it is stored (without blanks around it).
    if (UsernameEdit->text() != f.Username) UsernameEdit->setText(f.Username);
    // A person stored for the first time is offered in the drop-down at once.
    if (added) FillCombo();
    else ShowSharedUsernames();
    return true;
}

void TTAVOPersonnelForm::OkBtnClick()
{
    if (canEdit()) {
        if (!PersonnelPanel->isHidden() && !StorePersonnel()) return;  // the dialog stays open
        if (m_hadAdministrator && !hasAdministrator(m_people)) {
            Prompt::current().message(kLastAdministratorText, kApplicationTitle, Prompt::Icon::Warning);
            return;  // the dialog stays open
        }
        // The IDs that records name are asked again inside the save, beside
        // those stored and retired: a new person's ID is nobody else's.
        const auto named = [this] { return personnelIDsInUse(Context.Database, Context.Prefs.Database); };
        if (!lists().SavePersonnel(m_asRead, m_people, named)) return;  // told by the saver; the dialog stays open
    }
    done(Accepted);
}

void TTAVOPersonnelForm::CancelBtnClick()
{
    // Nothing was written: the changes were the dialog's own copy.
    PasswordEdit->clear();
    done(Rejected);
}

void TTAVOPersonnelForm::SelectCodeBtnClick()
{
    if (!mayPickCountryCode()) return;
    TTAVOCountryCodeForm picker(Context, this);
    if (picker.exec() == Accepted) CountryCodeEdit->setText(QString::number(picker.SelectedCode));
}

void TTAVOPersonnelForm::HelpBtnClick() { showHelpTopic(HelpContext); }

bool TTAVOPersonnelForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == PhoneEdit || watched == CellEdit) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace) return true;
        const QString text = key->text();
        if (!text.isEmpty() && text[0].isPrint() && !isPhoneCharacter(text[0])) return true;
    }
    return ListDialog::eventFilter(watched, event);
}

}  // namespace tavo
