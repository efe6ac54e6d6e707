#pragma once
// What every lookup-list editor and picker shares: the application context,
// the Ok/Cancel/Help buttons, the keys (Esc cancel, F1 help, Ctrl+Return OK)
// and the set-up that runs once, on first show. The window's close box runs
// the cancel action like the Cancel button.

#include "app/AppContext.h"

#include <QDialog>

class QHBoxLayout;
class QPushButton;

namespace tavo {

class TAVOLists;

class ListDialog : public QDialog {
    Q_OBJECT
public:
    AppContext& Context;

    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;  // null where the dialog has none

    virtual void FormActivate() {}
    virtual void OkActionExecute() = 0;
    virtual void CancelActionExecute() { done(Rejected); }
    virtual void HelpActionExecute() {}

    void reject() override;

protected:
    ListDialog(AppContext& ctx, QWidget* owner);
    TAVOLists& lists() const { return *Context.Lists; }
    // The bottom row: Ok, Cancel and (withHelp) Help, with their hints.
    QHBoxLayout* makeButtonRow(bool withHelp);
    // The row of panel that holds its Add and Remove buttons (neither a default
    // button); the caller puts what comes before them in front.
    QHBoxLayout* makeAddRemoveRow(QWidget* panel, QPushButton*& addBtn, QPushButton*& removeBtn);
    void showEvent(QShowEvent* event) override;

private:
    bool m_activated = false;
};

}  // namespace tavo
