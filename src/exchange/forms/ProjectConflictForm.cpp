/*
 * Asks for a replacement project ID and name when an imported project's ID is already in use,
 * listing the installation's existing project IDs beside the two fields. On first show the list is
 * filled and focus moves to the ID field. Leaving the ID field copies the ID into an empty name
 * field. OK checks the pair with checkConflictAnswer and then NewProjectNameProblem, and only when
 * both pass are the new ID and name stored and the dialog accepted; Cancel rejects and leaves them
 * empty.
 */
#include "exchange/forms/ProjectConflictForm.h"

#include "data/Project.h"

#include "exchange/ProjectExchange.h"
#include "platform/gui/DialogKeys.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

// Only a reference to headers is kept, so the vector must outlive the dialog; FormActivate and
// OkBtnClick read it.
TProjectConflictForm::TProjectConflictForm(const std::vector<TAVO_Project>& headers, QWidget* parent)
    : QDialog(parent), m_headers(headers)
{
    setWindowTitle("Enter New Project ID and Name");
    setToolTip("The project name already exists. Please enter a unquique ID fro the project you wish to import.");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    ExplanationLabel = new QLabel(this);
    ExplanationLabel->setObjectName("ExplanationLabel");
    ExplanationLabel->setTextFormat(Qt::PlainText);
    ExplanationLabel->setWordWrap(true);
    ExplanationLabel->hide();
    ProjectList = new QListWidget(this);
    ProjectList->setObjectName("ProjectList");
    // The list sorts its items, so the IDs show in sorted order whatever the order of the headers.
    ProjectList->setSortingEnabled(true);
    ProjectIDEdit = new QLineEdit(this);
    ProjectIDEdit->setObjectName("ProjectIDEdit");
    ProjectIDEdit->setToolTip(
        "Please specify a unique name for the Import Project, or select Cancel to quit the operation.");
    // The filter watches this field for FocusOut so that ProjectIDEditExit can run when the user
    // leaves it.
    ProjectIDEdit->installEventFilter(this);
    ProjectNameEdit = new QLineEdit(this);
    ProjectNameEdit->setObjectName("ProjectNameEdit");
    ProjectNameEdit->setToolTip("Specify the name for the project");

    OkBtn = new QPushButton("OK", this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setToolTip("Press to save changes and exit");
    setDefaultButton(this, OkBtn);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    CancelBtn->setToolTip("Press to exit without saving changes");
    HelpBtn = new QPushButton("Help", this);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setToolTip("Press for more information on using this form");

    OkAction = new QAction("OK", this);
    // Ctrl+Return and Ctrl+Enter trigger OK through OkAction, which runs the same OkBtnClick as
    // the button.
    OkAction->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    CancelAction = new QAction("Cancel", this);
    HelpAction = new QAction("Help", this);
    HelpAction->setShortcut(QKeySequence::HelpContents);
    addActions({OkAction, CancelAction, HelpAction});

    connect(OkBtn, &QPushButton::clicked, this, [this] { guarded([this] { OkBtnClick(); }); });
    connect(OkAction, &QAction::triggered, this, [this] { guarded([this] { OkBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(CancelAction, &QAction::triggered, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { guarded([this] { HelpBtnClick(); }); });
    connect(HelpAction, &QAction::triggered, this, [this] { guarded([this] { HelpBtnClick(); }); });

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Project ID:", this), 0, 0);
    fields->addWidget(ProjectIDEdit, 0, 1);
    fields->addWidget(new QLabel("Project Name:", this), 1, 0);
    fields->addWidget(ProjectNameEdit, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ExplanationLabel);
    layout->addWidget(new QLabel("Existing Projects", this));
    layout->addWidget(ProjectList);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(420, 360);
}

void TProjectConflictForm::setExplanation(const QString& text)
{
    ExplanationLabel->setText(text);
    // An empty text hides the label, so a dialog opened from the menu shows no blank space above
    // the list.
    ExplanationLabel->setVisible(!text.isEmpty());
}

void TProjectConflictForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormActivate runs on the first show only, so showing the dialog again neither refills the
    // list nor moves focus back to the ID field.
    if (!m_activated) {
        m_activated = true;
        FormActivate();
    }
}

bool TProjectConflictForm::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on to QDialog::eventFilter, so the field loses focus as usual.
    if (watched == ProjectIDEdit && event->type() == QEvent::FocusOut) guarded([this] { ProjectIDEditExit(); });
    return QDialog::eventFilter(watched, event);
}

void TProjectConflictForm::FormActivate()
{
    ProjectList->clear();
    for (const TAVO_Project& h : m_headers) ProjectList->addItem(h.ProjectID);
    ProjectIDEdit->setFocus();
}

void TProjectConflictForm::ProjectIDEditExit()
{
    // A name the user has already typed is never overwritten; for example, ID "P-12" with an empty
    // name field sets the name to "P-12".
    if (ProjectNameEdit->text().isEmpty()) ProjectNameEdit->setText(ProjectIDEdit->text());
}

void TProjectConflictForm::OkBtnClick()
{
    const QString id = ProjectIDEdit->text();
    const QString name = ProjectNameEdit->text();
    switch (checkConflictAnswer(id, name, m_headers)) {
    // Incomplete returns without a message, and the dialog stays open for the user to finish the
    // fields.
    case ConflictAnswer::Incomplete: return;
    case ConflictAnswer::Taken:
        Prompt::current().message("The project ID must be unique.", "Project ID Already Exists",
                                  Prompt::Icon::Warning);
        return;
    case ConflictAnswer::Accepted: break;
    }
    // The new ID and name make the project's file name, as a new project's do.
    if (const QString problem = NewProjectNameProblem(id, name); !problem.isEmpty()) {
        Prompt::current().message(problem, "Project Number or Name Not Allowed", Prompt::Icon::Warning);
        return;
    }
    // The ID and name are stored only on this path, just before accept, so a rejected dialog
    // leaves both getters returning empty strings.
    NewProjectID = id;
    NewProjectName = name;
    accept();
}

void TProjectConflictForm::HelpBtnClick() { showHelpTopic(100); }

}  // namespace tavo
