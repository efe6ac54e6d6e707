#pragma once
// The project-ID conflict dialog: an imported project's ID is in use, so the
// user gives a new ID and name, or cancels the import.

#include "data/TAVO_Project.h"

#include <QDialog>

#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tavo {

class TProjectConflictForm : public QDialog {
    Q_OBJECT
public:
    // headers: the installation's projects, whose IDs are listed and taken.
    explicit TProjectConflictForm(const std::vector<TAVO_Project>& headers, QWidget* parent = nullptr);

    const QString& GetNewProjectID() const { return NewProjectID; }
    const QString& GetNewProjectName() const { return NewProjectName; }
    // Shown above the list (as plain text) when the question comes unasked,
    // from a poll: which file, from where, and that its ID is in use.
    void setExplanation(const QString& text);

    void FormActivate();
    void ProjectIDEditExit();
    void OkBtnClick();
    void HelpBtnClick();

    QLabel* ExplanationLabel = nullptr;
    QListWidget* ProjectList = nullptr;
    QLineEdit* ProjectIDEdit = nullptr;
    QLineEdit* ProjectNameEdit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;
    QAction* OkAction = nullptr;
    QAction* CancelAction = nullptr;
    QAction* HelpAction = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const std::vector<TAVO_Project>& m_headers;
    QString NewProjectID;
    QString NewProjectName;
    bool m_activated = false;
};

}  // namespace tavo
