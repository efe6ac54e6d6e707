#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace tavo {

// The About dialog: picture, program name and version.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QString VersionText;
    QLabel* VersionLabel = nullptr;
    void FormActivate();
    void CloseActionExecute() { reject(); }

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace tavo
