#pragma once
// The list window: the projects, the stations or the samples of the open
// project in one grid, with a drop-down filter per column, a column menu on
// the header and filter row, and the layout of each list kept in the
// settings.

#include "app/AppContext.h"
#include "platform/gui/grid/ColumnMenu.h"
#include "workspace/MainLists.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>


class QTimer;

namespace tavo {

class MainShell;
namespace grid {
class GridView;
}

class TMainListForm : public QWidget {
    Q_OBJECT
public:
    enum Kind { kNone = kListNone, kProjects = kListProjects, kStations = kListStations, kSamples = kListSamples };
    explicit TMainListForm(AppContext& ctx, QWidget* parent = nullptr);

    // Saves the layout of the list shown so far, then shows the list of kind
    // (no rows for stations or samples while no project is open) with its
    // stored layout and no filter.
    void Load(int kind);
    // Loads the kind again when it is the list the window last loaded.
    void ReloadIfShowing(int kind);
    // After one sample was edited, when the samples list is the one shown:
    // its row shows what is kept now, in its place, the rest of the list,
    // its filters, order and selection as they were. A sample new to the
    // list is added at its end; one gone or closed to the user leaves it.
    void RefreshSampleIfShowing(const QString& usid);
    // The same after one station was stored, when the stations list is the
    // one shown; a station closed to the user leaves it.
    void RefreshStationIfShowing(const QString& stationID);
    // Stores the shown list's layout in its settings key and writes the
    // settings; a window that is not on screen stores nothing.
    void SaveViewState();
    int ShownKind() const { return CurrentList; }

    // Handlers of the grid and the column menu.
    void ProjectListGridDblClick(int row);
    void ProjectListGridFilterSelect(int column, int entry);
    void ProjectListGridRightClickCell(int column, const QPoint& global);
    void ColumnPopupMenuMenuHide();

    MainShell* MainForm = nullptr;
    int CurrentList = kNone;
    grid::GridView* ProjectListGrid = nullptr;
    grid::ColumnMenu* ColumnPopupMenu = nullptr;

    // Opening a station or a sample from its row, by its StationID or USID;
    // the editors fill them. Projects open through MainForm.
    std::function<void(const QString& stationID)> OpenStation;
    std::function<void(const QString& usid)> OpenSample;
    // The filter dialog: the two typed texts, or nullopt when cancelled.
    // Runs TFilterEntryForm; tests replace it.
    std::function<std::optional<std::pair<QString, QString>>(const FilterQuestion&)> AskFilter;

private:
    void fill(int kind);
    void restoreLayout(const QString& text);
    void selectFirstShownRow();
    // The grid row showing the record of key; -1 when none does.
    int rowOfKey(int kind, const QString& key) const;
    // Puts values (none: the row goes) in the record's row, appending a row
    // for a record new to the list.
    void showRecordRow(int kind, const QString& key, const std::optional<std::vector<QVariant>>& values);

    AppContext& m_ctx;
    std::vector<FilterEntry> m_entries;
    // The key of a filled row by the index its values are made from.
    std::function<QString(int)> m_rowKey;
    // Makes the rows not yet read in idle moments after a fill, a slice at
    // a time, so that the first filter or sort does not wait for them.
    QTimer* m_rowMaker = nullptr;
};

}  // namespace tavo
