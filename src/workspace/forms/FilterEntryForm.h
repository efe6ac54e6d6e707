#pragma once
// The list window's filter dialog: one or two fields for the text, number or
// date of a column filter's comparison.

#include "workspace/MainLists.h"

#include <QDialog>

namespace tavo::grid {
class DateCellEdit;
}

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavo {

class TFilterEntryForm : public QDialog {
    Q_OBJECT
public:
    explicit TFilterEntryForm(QWidget* parent = nullptr);

    // Shows the text panel (text and number columns; OK refuses a number
    // column's comparison with a text that is no number) or the date panel,
    // with the question's labels; the second field only when the question
    // has a second label. Fields start empty (dates at today, as the list
    // shows dates).
    void Prepare(const FilterQuestion& question);
    // The typed texts. A date field gives a date it can read (typed as the
    // list shows dates, as yyyy-MM-dd, or picked) in the form the list shows
    // it, so that the condition compares with the cells' texts; what is no
    // date ("5/", the start of one) as typed.
    QString FirstText() const;
    QString SecondText() const;

    void OkActionExecute();
    void CancelActionExecute();
    void HelpBtnClick();

    QWidget* TextPanel = nullptr;
    QLabel* TextLabel1 = nullptr;
    QLabel* TextLabel2 = nullptr;
    QLineEdit* TextEdit1 = nullptr;
    QLineEdit* TextEdit2 = nullptr;
    QWidget* DatePanel = nullptr;
    QLabel* DateLabel1 = nullptr;
    QLabel* DateLabel2 = nullptr;
    grid::DateCellEdit* DatePicker1 = nullptr;
    grid::DateCellEdit* DatePicker2 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    bool m_date = false;
    bool m_numbers = false;  // the fields compare with a number column's values
};

}  // namespace tavo
