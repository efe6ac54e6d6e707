/*
 * Edits or shows one company list (laboratories, shipping companies or contractors, chosen by
 * CompanyMode) in a combo of companies above a panel of text fields. FormActivate runs
 * InitializeForm once; it copies the cached list into m_list and keeps an unchanged copy in
 * m_asRead. StoreCompany writes the panel back into m_list by CurrentCompanyID whenever the user
 * leaves a company: by choosing another, adding one, or pressing OK. OK sorts m_list and hands
 * both copies to saveCompanyList, and the dialog closes only if the save succeeds. View mode hides
 * the selector and shows one company read-only.
 */
#include "lists/forms/CompanyForm.h"

#include "lists/ListEditing.h"
#include "lists/forms/CountryCodeForm.h"
#include "platform/gui/grid/GridComboBox.h"
#include "platform/gui/ReadOnlyLook.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

namespace {
// Blocks typing and also gives the field the read-only look, so the field looks the way it
// behaves.
void makeInfoReadOnly(QLineEdit* e)
{
    e->setReadOnly(true);
    showAsReadOnly(e);
}
}  // namespace

TTAVOCompanyForm::TTAVOCompanyForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("Company Information");

    TopPanel = new QWidget(this);
    CompanyComboBox = new grid::GridComboBox(TopPanel);
    CompanyComboBox->setColumns({{"Name", 200, Qt::AlignLeft | Qt::AlignVCenter},
                                 {"City", 120, Qt::AlignCenter},
                                 {"ID", 0},
                                 {"", 0}},
                                3);
    CompanyComboBox->setDropDownHeight(200);
    CompanyComboBox->setMinimumWidth(300);
    auto* top = makeAddRemoveRow(TopPanel, AddBtn, RemoveBtn);
    top->insertWidget(0, new QLabel("Company:", TopPanel));
    top->insertWidget(1, CompanyComboBox, 1);

    CompanyPanel = new QWidget(this);
    auto edit = [this] { return new QLineEdit(CompanyPanel); };
    IDEdit = edit();
    makeInfoReadOnly(IDEdit);
    CompanyEdit = edit();
    AccountEdit = edit();
    ContactEdit = edit();
    Phone1Edit = edit();
    Phone2Edit = edit();
    EmailEdit = edit();
    CountryCodeEdit = edit();
    // Filled only by the Select picker, which is why the field is read-only; StoreCompany reads it
    // back as a number.
    CountryCodeEdit->setText("1");
    makeInfoReadOnly(CountryCodeEdit);
    SelectCodeBtn = new QPushButton("Select", CompanyPanel);
    // Keeps Enter inside the dialog from pressing Select when this button has focus.
    SelectCodeBtn->setAutoDefault(false);
    Street1Edit = edit();
    Street2Edit = edit();
    CityEdit = edit();
    StateEdit = edit();
    CountryEdit = edit();
    PostalEdit = edit();

    auto* contactBox = new QGroupBox("Contact Information ", CompanyPanel);
    auto* contact = new QFormLayout(contactBox);
    contact->addRow("Company ID:", IDEdit);
    contact->addRow("Company:", CompanyEdit);
    contact->addRow("Account Number:", AccountEdit);
    contact->addRow("Contact Name:", ContactEdit);
    contact->addRow("Phone Number:", Phone1Edit);
    contact->addRow("Fax Number:", Phone2Edit);
    contact->addRow("Email:", EmailEdit);
    auto* codeRow = new QHBoxLayout;
    codeRow->addWidget(CountryCodeEdit);
    codeRow->addWidget(SelectCodeBtn);
    contact->addRow("Country Code:", codeRow);
    auto* addressBox = new QGroupBox("Address Information ", CompanyPanel);
    auto* address = new QFormLayout(addressBox);
    address->addRow("Street 1:", Street1Edit);
    address->addRow("Street 2:", Street2Edit);
    address->addRow("City:", CityEdit);
    address->addRow("State:", StateEdit);
    address->addRow("Country:", CountryEdit);
    address->addRow("Postal Code:", PostalEdit);
    auto* panel = new QHBoxLayout(CompanyPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(contactBox, 1);
    panel->addWidget(addressBox, 1, Qt::AlignTop);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TopPanel);
    layout->addWidget(CompanyPanel);
    layout->addStretch();
    layout->addLayout(makeButtonRow(true));
    // A hidden panel means there is nothing to store: each caller checks this before calling
    // StoreCompany.
    CompanyPanel->hide();
    resize(700, 400);

    connect(CompanyComboBox, &QComboBox::activated, this, [this] { guarded([this] { CompanyComboBoxSelect(); }); });
    connect(AddBtn, &QPushButton::clicked, this, [this] { guarded([this] { AddBtnClick(); }); });
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { guarded([this] { RemoveBtnClick(); }); });
    connect(SelectCodeBtn, &QPushButton::clicked, this, [this] { guarded([this] { SelectCodeBtnClick(); }); });
}

QList<QLineEdit*> TTAVOCompanyForm::textEdits() const
{
    return {CompanyEdit, AccountEdit, ContactEdit, Phone1Edit, Phone2Edit, EmailEdit,
            Street1Edit, Street2Edit, CityEdit,    StateEdit,  CountryEdit, PostalEdit};
}

void TTAVOCompanyForm::FormActivate()
{
    // InitializeForm reloads the list and resets both copies, so running it again would throw away
    // the user's edits.
    if (Initialized) return;
    InitializeForm();
    Initialized = true;
}

TLaboratories* TTAVOCompanyForm::list() { return companyList(lists(), CompanyMode) ? &m_list : nullptr; }

void TTAVOCompanyForm::InitializeForm()
{
    // Guests change no list: edit mode opens as a view.
    if (IsEditMode && !maySaveLists(Context.AccessLevel)) IsEditMode = false;
    // The editor starts from the list as stored now (the cache is read again
    // with it); a view shows the cache.
    if (IsEditMode) loadCompanyList(lists(), CompanyMode);
    // When the mode names no list, m_list keeps what it held before. m_asRead is taken after any
    // reload, so both copies start out equal and the saver sees only later edits as changes.
    if (const TLaboratories* cached = companyList(lists(), CompanyMode)) m_list = *cached;
    m_asRead = m_list;
    // FillCompanyCombo sets SelectedIndex to the row named PresetName; -1 means no row has that
    // name.
    SelectedIndex = -1;
    CompanyPanel->hide();
    FillCompanyCombo();
    if (!IsEditMode) {
        for (QWidget* w : std::initializer_list<QWidget*>{CompanyComboBox, SelectCodeBtn, TopPanel, AddBtn, RemoveBtn})
            w->hide();
        for (QLineEdit* e : textEdits()) makeInfoReadOnly(e);
        // SelectedIndex was set by the FillCompanyCombo call above.
        if (SelectedIndex != -1) {
            CompanyComboBox->setCurrentIndex(SelectedIndex);
            CompanyComboBoxSelect();
        } else {
            // A name the list does not hold: show the name alone.
            CompanyEdit->setText(PresetName);
        }
        CompanyPanel->show();
    }
    // AddBtnClick clears every text edit, so the preset name must be set after it.
    if (AddNewCompany && IsEditMode) {
        AddBtnClick();
        CompanyEdit->setText(PresetName);
    }
}

void TTAVOCompanyForm::FillCompanyCombo()
{
    const QString caption = companyListCaption(CompanyMode);
    TLaboratories* list = this->list();
    if (!list) return;
    setWindowTitle(caption);
    // The current row is kept across the refill when it still exists. If a removal shrinks the
    // list to 2 rows and row 2 was current, 2 < 2 fails and no row is selected.
    const int current = CompanyComboBox->currentIndex();
    const QSignalBlocker block(CompanyComboBox);
    CompanyComboBox->clearRows();
    for (int i = 0; i < int(list->size()); ++i) {
        const SCompanies& c = (*list)[size_t(i)];
        CompanyComboBox->addRow(companyComboCells(c));
        // No break: with "Acme" at rows 2 and 5, SelectedIndex ends at 5.
        if (c.CompanyName == PresetName) SelectedIndex = i;
    }
    CompanyComboBox->setCurrentIndex(current < CompanyComboBox->count() ? current : -1);
}

void TTAVOCompanyForm::CompanyComboBoxSelect()
{
    TLaboratories* list = this->list();
    if (!list) return;
    // Entries are stored in place or appended, so the index chosen still
    // names the same company after the one shown is stored.
    const int chosen = CompanyComboBox->currentIndex();
    // chosen was read before this call because StoreCompany refills the combo.
    if (!CompanyPanel->isHidden() && IsEditMode) StoreCompany();
    if (chosen < 0 || chosen >= int(list->size())) {
        CompanyPanel->hide();
        return;
    }
    {
        const QSignalBlocker block(CompanyComboBox);
        // Chooses the row again after any refill, with the combo's signals blocked.
        CompanyComboBox->setCurrentIndex(chosen);
    }
    SelectedIndex = chosen;
    const SCompanies& c = (*list)[size_t(chosen)];
    CurrentCompanyID = c.CompanyID;
    IDEdit->setText(QString::number(c.CompanyID));
    CompanyEdit->setText(c.CompanyName);
    AccountEdit->setText(c.AccountNumber);
    ContactEdit->setText(c.ContactName);
    Phone1Edit->setText(c.PhoneNumber1);
    Phone2Edit->setText(c.PhoneNumber2);
    EmailEdit->setText(c.Email);
    CountryCodeEdit->setText(QString::number(c.CountryCode));
    Street1Edit->setText(c.Street1);
    Street2Edit->setText(c.Street2);
    CityEdit->setText(c.City);
    StateEdit->setText(c.State);
    CountryEdit->setText(c.Country);
    PostalEdit->setText(c.PostalCode);
    // Built from the edits just filled, so it matches the fields the panel shows.
    CompanyComboBox->setCurrentDisplayText(companyNameAndCity(CompanyEdit->text(), CityEdit->text()));
    CompanyPanel->show();
}

void TTAVOCompanyForm::AddBtnClick()
{
    TLaboratories* list = this->list();
    if (!list || !IsEditMode) return;
    if (!CompanyPanel->isHidden()) StoreCompany();
    {
        const QSignalBlocker block(CompanyComboBox);
        // The combo shows no company while a new one is typed; StoreCompany adds it to the list
        // later.
        CompanyComboBox->setCurrentIndex(-1);
    }
    CompanyPanel->show();
    for (QLineEdit* e : textEdits()) e->clear();
    // Taken from the edited copy. If another row holds this ID by the time of the save, the saver
    // gives the company the next free one.
    CurrentCompanyID = nextCompanyID(*list);
    IDEdit->setText(QString::number(CurrentCompanyID));
    CompanyEdit->setFocus();
}

void TTAVOCompanyForm::RemoveBtnClick()
{
    TLaboratories* list = this->list();
    if (!list || !IsEditMode) return;
    // A new company that has not been stored yet is not in the list, so the click does nothing.
    const int i = lastIndexWhere(*list, [this](const SCompanies& c) { return c.CompanyID == CurrentCompanyID; });
    if (i < 0) return;
    // The last entry moves into the gap, so the order changes. This is harmless because the saver
    // matches companies by ID and ignores order.
    removeBySwappingLast(*list, i);
    FillCompanyCombo();
    const QSignalBlocker block(CompanyComboBox);
    CompanyComboBox->setCurrentIndex(-1);
    CompanyPanel->hide();
}

void TTAVOCompanyForm::StoreCompany()
{
    TLaboratories* list = this->list();
    // With an empty name, the panel's contents are dropped: a new company is not added, and an
    // existing one keeps its stored values.
    if (!list || CompanyEdit->text().isEmpty()) return;
    // A company not found is appended. For example, a new company joins a 3-entry list at index 3,
    // so the indices of the other rows stay the same.
    int i = lastIndexWhere(*list, [this](const SCompanies& c) { return c.CompanyID == CurrentCompanyID; });
    if (i < 0) {
        list->push_back(SCompanies{});
        i = int(list->size()) - 1;
    }
    SCompanies& c = (*list)[size_t(i)];
    c.CompanyID = CurrentCompanyID;
    c.CompanyName = CompanyEdit->text();
    c.AccountNumber = AccountEdit->text();
    c.ContactName = ContactEdit->text();
    c.PhoneNumber1 = Phone1Edit->text();
    c.PhoneNumber2 = Phone2Edit->text();
    c.Email = EmailEdit->text();
    // Text that is not a number is stored as 0.
    c.CountryCode = StrToIntDef(CountryCodeEdit->text(), 0);
    c.Street1 = Street1Edit->text();
    c.Street2 = Street2Edit->text();
    c.City = CityEdit->text();
    c.State = StateEdit->text();
    c.Country = CountryEdit->text();
    c.PostalCode = PostalEdit->text();
    FillCompanyCombo();
}

void TTAVOCompanyForm::OkBtnClick()
{
    if (IsEditMode) {
        TLaboratories* list = this->list();
        if (!CompanyPanel->isHidden()) StoreCompany();
        if (list) {
            // By name; the order of the list is no change of its rows.
            sortCompaniesByName(*list);
            // A failed or refused save has been told; the dialog stays open, unsaved.
            if (!saveCompanyList(lists(), CompanyMode, m_asRead, *list)) {
                // The sort above reordered the list, so the combo is rebuilt and left with no row,
                // since the old index may now name another company.
                FillCompanyCombo();
                const QSignalBlocker block(CompanyComboBox);
                CompanyComboBox->setCurrentIndex(-1);
                return;
            }
        }
    }
    done(Accepted);
}

void TTAVOCompanyForm::CancelBtnClick()
{
    // Nothing was written: the changes were the dialog's own copy.
    done(Rejected);
}

void TTAVOCompanyForm::SelectCodeBtnClick()
{
    // Modal: the code changes only when the picker is accepted.
    TTAVOCountryCodeForm picker(Context, this);
    if (picker.exec() == Accepted) CountryCodeEdit->setText(QString::number(picker.SelectedCode));
}

void TTAVOCompanyForm::HelpBtnClick() { showHelpTopic(HelpContext); }

}  // namespace tavo
