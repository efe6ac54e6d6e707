#pragma once
// What every record editor (sample, station, task, lab analysis) shares: the
// toolbar with its Save, Close and Help actions (and Email, FTP and XML where
// the editor sends its record), the keys, the Saved flag, the set-up that runs
// once on first show and the close rule. The editor owns one frame, hands it
// its pages, its help topic and its save function, and adds only what is its
// own.
//
// Keys, wherever the focus is in the editor:
//   Ctrl+Return  commits an open cell editor, then saves (one press)
//   F1           the editor's help topic
//   Esc          closes through the "not saved" prompt (the editor's reject())
//   Ctrl+PgDown / Ctrl+PgUp  the next / previous shown page
// The editor takes the keyboard back whenever a dialog or message over it
// closes.

#include "app/OpenEditors.h"
#include "data/AccessRule.h"
#include "editors/EditorClose.h"

#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QCloseEvent;
class QDialog;
class QStyle;
class QTabWidget;
class QToolBar;

namespace tavo {

class RecordEditorFrame : public QObject {
    Q_OBJECT
public:
    RecordEditorFrame(QDialog* editor, int helpTopic);

    // True while nothing is waiting to be saved; the editor's own flag
    // (Saved, DataSaved) refers to it.
    bool Saved = true;

    QToolBar* ToolBar = nullptr;
    QAction* EmailAction = nullptr;  // null until addSendActions
    QAction* FTPAction = nullptr;
    QAction* XMLAction = nullptr;
    QAction* SaveAction = nullptr;
    QAction* CloseAction = nullptr;
    QAction* HelpAction = nullptr;
    QAction* PrevTabAction = nullptr;
    QAction* NextTabAction = nullptr;

    // What the editor hands over. save stores the record and says whether it
    // did (a refusal has been shown); mayEdit says whether the user may store
    // anything (always, when not given); activate runs once, on first show.
    void setPages(QTabWidget* pages);
    void setSave(std::function<bool()> save) { m_save = std::move(save); }
    void setMayEdit(std::function<bool()> mayEdit) { m_mayEdit = std::move(mayEdit); }
    void setActivation(std::function<void()> activate) { m_activate = std::move(activate); }
    // What closing without saving takes along, asked at each close (see
    // mayCloseEditor); nothing when not given.
    void setDiscard(std::function<CloseDiscard()> discard) { m_discard = std::move(discard); }

    // A toolbar action of the editor's own; the editor's own come first, then
    // the send group, then Save, Close and Help.
    QAction* addTool(const QString& caption, const QString& hint, int standardPixmap);
    // Email, FTP and XML with the editor's hints, between the editor's own
    // tools and Save.
    void addSendActions(const QString& emailHint, const QString& ftpHint, const QString& xmlHint);

    // Save enabled exactly while something is unsaved and the user may edit.
    void updateSaveAction();
    // Saved := false (an edit), Save enabled.
    void markEdited();

    // Writes every open cell editor of the editor's grids into its cell.
    // False when a cell refused its text (the user has been told).
    bool commitOpenEdits();
    // Ctrl+Return: commit, then save when anything is unsaved.
    void saveFromKeys();
    void showHelp() const;
    // The close rule: true when the editor may close (nothing unsaved, the
    // user answered No, or Yes and the save stored the data); Cancel or a
    // failed save keeps it open with the edits.
    bool mayClose();
    // closeEvent of the editor: ignored when it may not close, otherwise
    // accepted and the editor closed with result, read once the prompt has
    // run (a save from the prompt changes it).
    void handleClose(QCloseEvent* event, const int& result);

    // The rights are asked at each write, not only when the editor opens:
    // access says whether the record, as it is stored at that moment, is
    // still open to its user (record names it in messages: "sample"). Not
    // given: always open.
    void setStoredAccess(std::function<RecordAccess()> access, const QString& record)
    {
        m_storedAccess = std::move(access);
        m_record = record;
    }
    // Asked by every write of the editor (save, link, unlink, create): the
    // user may edit and the stored record is open to them. A record closed
    // to them now is told ("You do not have access rights to this sample.")
    // and the editor turns read-only; one whose rights cannot be read is
    // refused this once (told).
    bool mayWrite();
    // Asked after each save that stored the record: a save that closed the
    // record to its own user is told, and the editor turns read-only, so that
    // nothing more is written through it.
    void followStoredRights();
    // True once the editor turned read-only for a record closed to its user.
    bool closedToUser() const { return m_closedToUser; }
    // An editor opened from this one found the record closed to its user at
    // a write (and told it): this one turns read-only too, telling nothing.
    void followClosedRecord()
    {
        if (!m_closedToUser) turnReadOnly();
    }

    bool mayEdit() const { return !m_closedToUser && (!m_mayEdit || m_mayEdit()); }
    bool save() { return m_save && m_save(); }

    // Registers the editor's record as open in it while the frame lives, so
    // that every other road brings this editor to the front (front; by
    // default the editor is raised). False, with nothing registered, when the
    // record is open in another editor: that one has been brought to the
    // front, and this editor is not to be shown.
    bool holdRecord(OpenEditors& editors, RecordKind kind, const QString& id, std::function<void()> front = {});
    // Hands the registration on to whoever keeps the record open beyond the
    // frame (a task editor waiting for a point on the map).
    OpenEditors::Hold takeRecordHold() { return std::move(m_recordHold); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog* m_editor;
    int m_helpContext;
    QTabWidget* m_pages = nullptr;
    void insertBeforeSave(QAction* a);
    // Read-only from now on: the pages and fields disabled, the editor's own
    // tools and Save too; Close, Help and the page keys stay.
    void turnReadOnly();
    std::function<RecordAccess()> m_storedAccess;
    QString m_record;
    bool m_closedToUser = false;
    std::vector<QAction*> m_tools;
    bool m_hasTools = false;
    QAction* m_saveSeparator = nullptr;
    QAction* m_saveKey = nullptr;
    std::function<bool()> m_save;
    std::function<bool()> m_mayEdit;
    std::function<void()> m_activate;
    std::function<CloseDiscard()> m_discard;
    bool m_activated = false;
    OpenEditors::Hold m_recordHold;
};

}  // namespace tavo
