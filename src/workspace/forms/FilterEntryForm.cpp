/*
 * A dialog that asks for one or two filter values for a grid column. Prepare picks the text panel
 * or the date panel from the question's type, sets the labels and start values, and decides which
 * checks apply. OkActionExecute checks what was typed before accepting, and FirstText and
 * SecondText give the caller the values afterwards. Prepare must run before the dialog is shown,
 * because it sets m_date and m_numbers, which the check and both readers consult. Only one panel
 * is visible at a time, and its second row shows only when the question has a SecondLabel.
 */
#include "workspace/forms/FilterEntryForm.h"

#include "platform/grid/GridModel.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DateText.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

namespace {
constexpr int kFilterHelp = 126;
}  // namespace

TFilterEntryForm::TFilterEntryForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Filter Entry");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Builds a two-row form for a pair of fields and hands its labels back through l1 and l2. The
    // fields are made without a parent, and the panel takes them over when they are added. The
    // label text is a placeholder that Prepare replaces.
    const auto panel = [this](QLabel*& l1, QWidget* f1, QLabel*& l2, QWidget* f2) {
        auto* p = new QWidget(this);
        auto* form = new QFormLayout(p);
        form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l1 = new QLabel("Filter Text:", p);
        l2 = new QLabel("Filter Text:", p);
        form->addRow(l1, f1);
        form->addRow(l2, f2);
        f1->setMinimumWidth(209);
        f2->setMinimumWidth(209);
        return p;
    };
    TextEdit1 = new QLineEdit;
    TextEdit2 = new QLineEdit;
    for (QLineEdit* e : {TextEdit1, TextEdit2}) e->setToolTip("Enter filter text");
    TextPanel = panel(TextLabel1, TextEdit1, TextLabel2, TextEdit2);
    // Typed or picked from a calendar, as the list shows dates.
    DatePicker1 = new grid::DateCellEdit;
    DatePicker2 = new grid::DateCellEdit;
    for (grid::DateCellEdit* d : {DatePicker1, DatePicker2}) d->setToolTip("Select filter date");
    DatePanel = panel(DateLabel1, DatePicker1, DateLabel2, DatePicker2);
    // The text panel shows until Prepare chooses between the two.
    DatePanel->hide();

    OkBtn = new QPushButton("OK", this);
    CancelBtn = new QPushButton("Cancel", this);
    HelpBtn = new QPushButton("Help", this);
    HelpBtn->setToolTip("Click for help on using this form");
    for (QPushButton* b : {OkBtn, CancelBtn, HelpBtn}) b->setMinimumSize(90, 40);
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, [this] { guarded([this] { OkActionExecute(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { guarded([this] { CancelActionExecute(); }); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { guarded([this] { HelpBtnClick(); }); });
    addDialogKeys(this, OkBtn, HelpBtn);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 7, 7, 7);
    layout->addWidget(TextPanel);
    layout->addWidget(DatePanel);
    layout->addStretch();
    layout->addLayout(buttons);
}

void TFilterEntryForm::Prepare(const FilterQuestion& q)
{
    m_date = q.Type == grid::FilterType::Date;
    TextPanel->setVisible(!m_date);
    DatePanel->setVisible(m_date);
    // An empty SecondLabel hides the second row, for a comparison that takes a single value.
    const bool second = !q.SecondLabel.isEmpty();
    if (m_date) {
        DateLabel1->setText(q.FirstLabel);
        DateLabel2->setText(q.SecondLabel);
        DateLabel2->setVisible(second);
        DatePicker2->setVisible(second);
        // Dates start at today's date each time the dialog is prepared; text fields start empty.
        DatePicker1->setText(shortDateText(QDate::currentDate()));
        DatePicker2->setText(shortDateText(QDate::currentDate()));
    } else {
        TextLabel1->setText(q.FirstLabel);
        TextLabel2->setText(q.SecondLabel);
        TextLabel2->setVisible(second);
        TextEdit2->setVisible(second);
        TextEdit1->clear();
        TextEdit2->clear();
    }
    // A number column's comparison takes what is typed as typed; OK reads it
    // as the user's locale writes numbers.
    m_numbers = q.Type == grid::FilterType::Number && !q.FirstLabel.startsWith("Starting with");
    // Rows and panels were shown or hidden above, so the dialog is resized to fit what is now
    // visible.
    adjustSize();
}

namespace {
// Text that reads as a date comes back in short form; anything else comes back trimmed, so a
// partial date such as "5/" stays as typed.
QString dateFieldText(const QString& typed)
{
    const std::optional<QDate> d = dateFromText(typed);
    return d ? shortDateText(*d) : typed.trimmed();
}
}  // namespace

QString TFilterEntryForm::FirstText() const
{
    // Reads from whichever panel Prepare chose.
    return m_date ? dateFieldText(DatePicker1->text()) : TextEdit1->text();
}

QString TFilterEntryForm::SecondText() const
{
    return m_date ? dateFieldText(DatePicker2->text()) : TextEdit2->text();
}

void TFilterEntryForm::OkActionExecute()
{
    // A whole date that no record can hold (before the first day a date may
    // be) is refused as a date cell refuses it; the start of a date ("5/")
    // stays a text to compare with.
    if (m_date) {
        for (const auto& [label, field] : {std::pair{DateLabel1, DatePicker1}, std::pair{DateLabel2, DatePicker2}}) {
            const QString typed = field->text();
            // Only a visible field holding a whole calendar date that dateFromText still refuses
            // is flagged. Partial dates and readable dates pass.
            if (field->isHidden() || !calendarDateFromText(typed) || dateFromText(typed)) continue;
            QString name = label->text();
            // The label, without its trailing colon, names the field in the warning.
            if (name.endsWith(':')) name.chop(1);
            Prompt::current().message(grid::refusedTextMessage(grid::CellKind::Date, name, typed), kApplicationTitle,
                                      Prompt::Icon::Warning);
            field->setFocus();
            field->selectAll();
            // The dialog stays open with the first faulty field selected; later fields are not
            // checked until the next OK.
            return;
        }
    }
    // A number that the list would not read as one is refused by name, never
    // compared as a text; an empty field compares as before.
    if (m_numbers) {
        for (const auto& [label, field] : {std::pair{TextLabel1, TextEdit1}, std::pair{TextLabel2, TextEdit2}}) {
            const QString typed = field->text();
            // Hidden or blank fields pass; only non-empty text that readNumber cannot read stops
            // OK.
            if (field->isHidden() || typed.trimmed().isEmpty() || readNumber(typed)) continue;
            QString name = label->text();
            if (name.endsWith(':')) name.chop(1);
            Prompt::current().message(refusedNumberText(name, typed, false), kApplicationTitle, Prompt::Icon::Warning);
            field->setFocus();
            field->selectAll();
            return;
        }
    }
    // Reached only when no check above returned early.
    accept();
}

void TFilterEntryForm::CancelActionExecute() { reject(); }

void TFilterEntryForm::HelpBtnClick() { showHelpTopic(kFilterHelp); }

}  // namespace tavo
