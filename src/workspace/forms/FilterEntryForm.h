#pragma once
// The list window's filter dialog.

#include <QDialog>

namespace tavo {

class TFilterEntryForm : public QDialog {
    Q_OBJECT
public:
    explicit TFilterEntryForm(QWidget* parent = nullptr) : QDialog(parent) { setWindowTitle("Filter"); }
};

}  // namespace tavo
