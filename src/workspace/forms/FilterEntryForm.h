#pragma once
// The list window's filter dialog: one or two fields for the text, number or
// date of a column filter's comparison.

#include "workspace/MainLists.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavo {

class TFilterEntryForm : public QDialog {
    Q_OBJECT
public:
    explicit TFilterEntryForm(QWidget* parent = nullptr);

    // Shows the text panel (text and number columns, numbers only for the
    // latter) or the date panel, with the question's labels; the second
    // field only when the question has a second label. Fields start empty
    // (dates at today).
    void Prepare(const FilterQuestion& question);
    // The typed texts; a date field gives its date as the grid shows dates.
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
    QDateEdit* DatePicker1 = nullptr;
    QDateEdit* DatePicker2 = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

private:
    bool m_date = false;
};

}  // namespace tavo
