/*
 * Provides the shared base of the list dialogs: key bindings, the OK/Cancel/Help row wired to the
 * virtual actions, and a single FormActivate call on first show. Subclasses call makeButtonRow in
 * their constructors, and that call creates OkBtn. The default-button lookup is passed as a
 * lambda, so it reads OkBtn when it is needed rather than while OkBtn is still null. Cancel, Esc
 * and the close box all go through reject() to CancelActionExecute.
 */
#include "lists/forms/ListDialog.h"

#include "platform/gui/DialogKeys.h"
#include "platform/ui/Prompt.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tavo {

ListDialog::ListDialog(AppContext& ctx, QWidget* owner) : QDialog(owner), Context(ctx)
{
    addDialogKeys(
        this, [this] { OkActionExecute(); }, [this] { HelpActionExecute(); });
    // Return presses OK (made with the button row), no Add, Remove or lookup.
    setDefaultButton(this, [this] { return OkBtn; });
    // Esc reaches reject(), which runs the cancel action.
}

void ListDialog::reject()
{
    // CancelActionExecute decides how the dialog closes; the default calls done(Rejected), and a
    // subclass may override it.
    guarded([this] { CancelActionExecute(); });
}

QHBoxLayout* ListDialog::makeAddRemoveRow(QWidget* panel, QPushButton*& addBtn, QPushButton*& removeBtn)
{
    addBtn = new QPushButton("Add", panel);
    removeBtn = new QPushButton("Remove", panel);
    // With auto-default off, a focused Add or Remove button does not take Return away from OK.
    for (QPushButton* b : {addBtn, removeBtn}) b->setAutoDefault(false);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(addBtn);
    row->addWidget(removeBtn);
    return row;
}

QHBoxLayout* ListDialog::makeButtonRow(bool withHelp)
{
    // The layout is created without a parent; it becomes the dialog's when the caller adds it to
    // the dialog's layout.
    auto* row = new QHBoxLayout;
    row->addStretch();
    OkBtn = new QPushButton("OK", this);
    OkBtn->setToolTip("Press to save changes and exit");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setToolTip("Press to exit without saving changes");
    row->addWidget(OkBtn);
    row->addWidget(CancelBtn);
    connect(OkBtn, &QPushButton::clicked, this, [this] { guarded([this] { OkActionExecute(); }); });
    // Cancel calls reject(), so it runs the same cancel action as Esc.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    if (withHelp) {
        HelpBtn = new QPushButton("Help", this);
        HelpBtn->setToolTip("Press for more information on using this form");
        HelpBtn->setAutoDefault(false);
        row->addWidget(HelpBtn);
        connect(HelpBtn, &QPushButton::clicked, this, [this] { guarded([this] { HelpActionExecute(); }); });
    }
    return row;
}

void ListDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // QDialog::showEvent runs first. The flag limits FormActivate to the first show, so hiding and
    // showing again neither reloads nor refills.
    if (m_activated) return;
    m_activated = true;
    guarded([this] { FormActivate(); });
}

}  // namespace tavo

