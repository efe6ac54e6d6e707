/*
 * Builds and runs the toolbar, keys, save state and close rule that a record editor delegates to
 * its frame. The constructor makes the actions and installs an event filter on the editor. The
 * editor then hands over its pages, save, edit-rights, access and discard callbacks through
 * setters. Each save, whether by toolbar or keys, and each close first commits any open cell
 * editor (grids through their GridView, other item views directly), so the save and the prompt see
 * every edit. The access check turns the editor read-only once the stored record is closed to its
 * user, and m_closedToUser keeps it that way.
 */
#include "editors/forms/RecordEditorFrame.h"

#include <QPointer>

#include "editors/EditorClose.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/TabSteps.h"
#include "platform/gui/grid/GridView.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>

namespace tavo {

namespace {

// The cell editor open in a view other than the program's grid: the widget
// on the view's viewport that holds the focus.
bool commitFocusedCellEditor()
{
    // Walks up from the focused widget, looking for one whose parent is the viewport of an item
    // view; that widget is the open cell editor.
    for (QWidget* w = QApplication::focusWidget(); w && w->parentWidget(); w = w->parentWidget()) {
        auto* view = qobject_cast<QAbstractItemView*>(w->parentWidget()->parentWidget());
        if (!view || w->parentWidget() != view->viewport()) continue;
        // A GridTable's editor is committed by its GridView in commitOpenEdits, so it is left
        // alone here.
        if (qobject_cast<grid::GridTable*>(view)) return true;  // done by its GridView
        // commitData and closeEditor are protected slots of QAbstractItemView, reached here by
        // name; the direct connection writes the cell before the caller saves.
        QMetaObject::invokeMethod(view, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, w));
        QMetaObject::invokeMethod(view, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, w),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        return true;
    }
    // No cell editor is open outside the grids, so there is nothing to commit.
    return true;
}

}  // namespace

RecordEditorFrame::RecordEditorFrame(QDialog* editor, int helpTopic) : m_editor(editor), m_helpContext(helpTopic)
{
    ToolBar = new QToolBar(editor);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setMovable(false);
    // Save, Close and Help are parented to the editor and get the same text as tooltip and status
    // tip.
    auto make = [editor](const QString& caption, const QString& hint, QStyle::StandardPixmap icon) {
        auto* a = new QAction(editor->style()->standardIcon(icon), caption, editor);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    SaveAction = make("Save", "Click to save the data", QStyle::SP_DialogSaveButton);
    CloseAction = make("Close", "Click to close the form", QStyle::SP_DialogCloseButton);
    HelpAction = make("Help", "Click for help on using this form", QStyle::SP_DialogHelpButton);
    // These three stay last: every action added later goes in before a separator placed ahead of
    // Save.
    ToolBar->addActions({SaveAction, CloseAction, HelpAction});
    // The page-step actions never go on the toolbar; they only carry keys, added to the editor
    // below.
    NextTabAction = new QAction("NextTab", editor);
    PrevTabAction = new QAction("PrevTab", editor);

    // The keys live on hidden actions of their own so that Ctrl+Return works
    // while Save is disabled: an open cell editor may hold the only change.
    m_saveKey = new QAction(editor);
    m_saveKey->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    HelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    NextTabAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    PrevTabAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    // Window context makes the keys work wherever the focus is inside the editor, including inside
    // a cell editor.
    for (QAction* a : {m_saveKey, HelpAction, NextTabAction, PrevTabAction}) a->setShortcutContext(Qt::WindowShortcut);
    editor->addActions({m_saveKey, HelpAction, NextTabAction, PrevTabAction});

    // Both routes go through saveFromKeys, so an open cell's text is committed before anything is
    // judged unsaved.
    connect(m_saveKey, &QAction::triggered, this, [this] { guarded([this] { saveFromKeys(); }); });
    // Save takes what an open cell editor holds too, as Ctrl+Return does.
    connect(SaveAction, &QAction::triggered, this, [this] { guarded([this] { saveFromKeys(); }); });
    // close() raises the editor's close event, so closing from the toolbar still meets the
    // not-saved prompt.
    connect(CloseAction, &QAction::triggered, this, [this] { m_editor->close(); });
    connect(HelpAction, &QAction::triggered, this, [this] { guarded([this] { showHelp(); }); });
    connect(NextTabAction, &QAction::triggered, this, [this] { stepVisibleTab(m_pages, 1); });
    connect(PrevTabAction, &QAction::triggered, this, [this] { stepVisibleTab(m_pages, -1); });

    // Return belongs to the cell editors and Ctrl+Return to Save, never to
    // whichever button had the focus last; a dialog over the editor gives the
    // keyboard back when it closes.
    setNoDefaultButton(editor);
    // The filter waits for the first Show to run the activation and to wire the grids.
    editor->installEventFilter(this);
}

void RecordEditorFrame::setPages(QTabWidget* pages)
{
    m_pages = pages;
    // m_pages is also what the page keys step through and what turnReadOnly disables page by page.
    new TabSwipe(m_editor, pages);
}

// standardPixmap is cast to QStyle::StandardPixmap. m_hasTools tells addSendActions to separate
// the tools from the send group.
QAction* RecordEditorFrame::addTool(const QString& caption, const QString& hint, int standardPixmap)
{
    auto* a = new QAction(m_editor->style()->standardIcon(QStyle::StandardPixmap(standardPixmap)), caption, m_editor);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    m_hasTools = true;
    m_tools.push_back(a);
    insertBeforeSave(a);
    return a;
}

void RecordEditorFrame::addSendActions(const QString& emailHint, const QString& ftpHint, const QString& xmlHint)
{
    auto make = [this](const QString& caption, const QString& hint, QStyle::StandardPixmap icon) {
        auto* a = new QAction(m_editor->style()->standardIcon(icon), caption, m_editor);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        insertBeforeSave(a);
        return a;
    };
    // The separator goes before the Save separator. Tools A then the send group give: A | Email
    // FTP XML | Save Close Help. Tools added after addSendActions land after XML.
    if (m_hasTools) ToolBar->insertSeparator(m_saveSeparator);
    EmailAction = make("Email", emailHint, QStyle::SP_DirLinkIcon);
    FTPAction = make("FTP", ftpHint, QStyle::SP_DriveNetIcon);
    XMLAction = make("XML", xmlHint, QStyle::SP_FileIcon);
}

void RecordEditorFrame::insertBeforeSave(QAction* a)
{
    // The first call creates the separator ahead of Save. Later calls insert just before it, so
    // actions keep the order they were added in.
    if (!m_saveSeparator) m_saveSeparator = ToolBar->insertSeparator(SaveAction);
    ToolBar->insertAction(m_saveSeparator, a);
}

void RecordEditorFrame::updateSaveAction() { SaveAction->setEnabled(!Saved && mayEdit()); }

void RecordEditorFrame::markEdited()
{
    Saved = false;
    updateSaveAction();
}

bool RecordEditorFrame::mayWrite()
{
    if (!mayEdit()) return false;
    if (!m_storedAccess) return true;
    const RecordAccess access = m_storedAccess();
    // Only Closed turns the editor read-only. Any other answer that is not Open refuses this write
    // alone and leaves the editor as it is.
    if (access == RecordAccess::Closed) {
        toldAccess(access, m_record);
        turnReadOnly();
    }
    return access == RecordAccess::Open;
}

void RecordEditorFrame::followStoredRights()
{
    // Once the editor is read-only, nothing is asked or told again.
    if (!m_storedAccess || m_closedToUser) return;
    if (m_storedAccess() != RecordAccess::Closed) return;
    Prompt::current().message("The " + m_record + " is saved. Its access rights no longer let you open it: nothing more "
                              "can be changed in this editor.",
                              "No Access Rights");
    turnReadOnly();
}

void RecordEditorFrame::turnReadOnly()
{
    // This is set first, so mayEdit is false by the time updateSaveAction runs at the end and Save
    // goes dark.
    m_closedToUser = true;
    // Only direct children are disabled; the toolbar, the tab widget and child windows such as
    // dialogs are skipped.
    for (QWidget* w : m_editor->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != ToolBar && w != m_pages && !w->isWindow()) w->setEnabled(false);
    // Each page is disabled instead of the tab widget, so the tab bar still switches pages for
    // reading.
    if (m_pages)
        for (int i = 0; i < m_pages->count(); ++i) m_pages->widget(i)->setEnabled(false);
    for (QAction* a : m_tools) a->setEnabled(false);
    // A record closed to its user leaves by no road either.
    for (QAction* a : {EmailAction, FTPAction, XMLAction})
        if (a) a->setEnabled(false);
    updateSaveAction();
}

bool RecordEditorFrame::commitOpenEdits()
{
    // The grids go first, and the first refusal stops the whole commit.
    for (grid::GridView* g : m_editor->findChildren<grid::GridView*>())
        if (!g->commitEdits()) return false;
    return commitFocusedCellEditor();
}

void RecordEditorFrame::saveFromKeys()
{
    // A refused cell stops the save. The committed cell may be the only change, so the flag is
    // read only after the commit.
    if (!commitOpenEdits()) return;
    if (!Saved && mayEdit()) save();
    else updateSaveAction();  // a cell put back as it was is no edit
}

void RecordEditorFrame::showHelp() const { showHelpTopic(m_helpContext); }

bool RecordEditorFrame::mayClose()
{
    // A cell that refuses its text keeps the editor open before any prompt. m_discard is asked
    // anew at each close.
    if (!commitOpenEdits()) return false;
    return mayCloseEditor(Saved, mayEdit(), [this] { return save(); }, m_discard ? m_discard() : CloseDiscard{});
}

void RecordEditorFrame::handleClose(QCloseEvent* event, const int& result)
{
    if (!mayClose()) {
        // The reason has been shown; the edits stay in the open editor.
        event->ignore();
        return;
    }
    event->accept();
    // done ends the dialog with the result, read now, after the prompt and any save it ran.
    m_editor->done(result);
}

bool RecordEditorFrame::eventFilter(QObject* watched, QEvent* event)
{
    // This runs only at the first Show, when the editor's grids exist, so later shows wire nothing
    // twice.
    if (watched == m_editor && event->type() == QEvent::Show && !m_activated) {
        m_activated = true;
        if (m_activate) guarded(m_activate);
        // Typing in a cell is an edit to save as soon as it starts: Save
        // lights while the cell editor is still open.
        for (grid::GridView* g : m_editor->findChildren<grid::GridView*>())
            connect(g, &grid::GridView::cellTyping, this, [this] {
                // Only Save is lit; Saved stays unchanged until the cell is committed.
                if (mayEdit()) SaveAction->setEnabled(true);
            });
    }
    // The filter never consumes an event.
    return QObject::eventFilter(watched, event);
}

bool RecordEditorFrame::holdRecord(OpenEditors& editors, RecordKind kind, const QString& id,
                                   std::function<void()> front)
{
    // The record is already open elsewhere: that editor is in front and nothing is registered.
    if (editors.bringToFront(kind, id)) return false;
    if (!front)
        front = [editor = QPointer<QDialog>(m_editor)] {
            if (!editor) return;
            editor->raise();
            editor->activateWindow();
        };
    // The hold lasts as long as the frame, unless takeRecordHold moves it out.
    m_recordHold = editors.hold(kind, id, std::move(front));
    return true;
}

}  // namespace tavo
