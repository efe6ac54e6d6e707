#pragma once
// The map's information window.

#include <QDialog>

namespace tavo {

class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget* parent = nullptr) : QDialog(parent) { setWindowTitle("Information"); }
};

}  // namespace tavo
