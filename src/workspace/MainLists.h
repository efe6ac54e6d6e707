#pragma once
// What the list window shows: the columns and rows of the projects, stations
// and samples lists, the access rule on their rows, the entries of the
// column filters and what choosing one does, and the stored layout of each
// list. No widgets: the list window applies it.

#include "app/Settings.h"
#include "data/ClosedRecords.h"
#include "data/SampleData.h"
#include "data/StationTaskRecords.h"
#include "data/TAVO_Project.h"
#include "platform/db/Db.h"
#include "platform/grid/FilterCondition.h"
#include "platform/grid/GridModel.h"

#include <QHash>
#include <QRect>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace tavo {

class AppContext;
class SampleList;
class StationList;

// The kinds of list (the list window's CurrentList and its grid's Tag).
enum ListKind { kListNone = 0, kListProjects = 1, kListStations = 2, kListSamples = 3 };

// Each kind of list describes every column once (header, width, kind, the
// value a record shows in it, whether it names the record); the functions
// below and the rows all read that one description. Dates show in the
// user's short date form (the grid's Date cells).
//
// The columns of a kind of list, in order; empty for any other kind. The
// stations and samples lists end in a hidden key column (StationID, USID).
std::vector<grid::Column> listColumns(int kind);
// "Projects", "Stations" or "Samples".
QString listCaption(int kind);
// The column whose text names the record a double-click opens: the
// projects list's "Project ID", the stations' StationID, the samples' USID.
int listKeyColumn(int kind);
// Whether the column menu offers the column: every column but the first
// and the key.
bool listColumnHideable(int kind, int column);
// The settings field that keeps the kind's layout; null for another kind.
QString* listLayoutSetting(SPrefs& prefs, int kind);

// One row's values per kind, in column order.
std::vector<QVariant> projectListRow(const TAVO_Project& header);
std::vector<QVariant> stationListRow(const SAMPLESPACE::TStationData& station);
// depth: nullopt for an empty Depth cell.
std::vector<QVariant> sampleListRow(const SAMPLESPACE::TSampleRow& sample, const QString& stationName,
                                    std::optional<double> depth);

// What the list rows need beyond the records' main rows, read for the whole
// project at once: the stored access rights per key that restrict it (a key
// left out is open), and per USID the depth
// columns of the media that have one (soil and rock Depth, groundwater
// DepthCollected; the first row of a USID).
struct ListDetails {
    QHash<QString, SAMPLESPACE::SAccessRights> Access;
    // When set, the keys that the user may not open, decided already for the
    // user the rows are made for (ClosedRecords); Access is then not asked.
    std::optional<QSet<QString>> Closed;
    // For the samples list: the stations the user may not open, whose names
    // the Station column shows marked "(restricted)" as the stations list does.
    QSet<QString> ClosedStations;
    QHash<QString, std::optional<double>> SoilDepth, RockDepth, GroundWaterDepth;
    // The depth a sample's Depth cell shows: nullopt for a medium without
    // one, a missing depth row, a depth never entered, or the depth -1.
    std::optional<double> depthOf(const QString& mediaType, const QString& usid) const;
};
// Throw db::DbError when a table cannot be read.
ListDetails readStationListDetails(db::Connection& projectDatabase);
ListDetails readSampleListDetails(db::Connection& projectDatabase);
// The same for one sample (its rows alone).
ListDetails readSampleListDetails(db::Connection& projectDatabase, const QString& usid);
// The stored access rights of every sample they restrict, without the depths.
QHash<QString, SAMPLESPACE::SAccessRights> readSampleAccess(db::Connection& projectDatabase);

// The stations and samples of a project that the user may not open, judged
// on the stored rights of the whole project (readClosedRecords). Where those
// cannot be read (told in the error box), every record counts as closed. The
// map names such records only; the list window leaves them out.
ClosedRecords readClosedRecordsOrTell(db::Connection& projectDatabase, int personnelID, int accessLevel);
// The same for the context's user and open project, read once for the
// project open and shared by every window that asks (Project::closedRecords);
// none closed while no project is open.
ClosedRecords readClosedRecordsOrTell(AppContext& ctx);

// The rows of each list, in list order: projects all, stations and samples
// those the access rule opens to the user (judged on the stored rights).
std::vector<std::vector<QVariant>> projectListRows(const std::vector<TAVO_Project>& headers);
std::vector<std::vector<QVariant>> stationListRows(const StationList& stations, const ListDetails& details,
                                                   int personnelID, int accessLevel);
std::vector<std::vector<QVariant>> sampleListRows(const SampleList& samples, const StationList& stations,
                                                  const ListDetails& details, int personnelID, int accessLevel);
// A list's rows as the grid takes them on demand (GridModel::setRows with a
// count and a maker): Count rows in list order, Make(i) giving row i's
// values when the grid first reads it, Key(i) its key column's text without
// making it. The rows share the project's records and read them as they are
// when a row is made; the access rule and the station names are settled
// when the source is made.
struct ListRowSource {
    int Count = 0;
    std::function<std::vector<QVariant>(int row)> Make;
    std::function<QString(int row)> Key;
};
ListRowSource stationListSource(const StationList& stations, const ListDetails& details, int personnelID,
                                int accessLevel);
ListRowSource sampleListSource(const SampleList& samples, const StationList& stations, ListDetails details,
                               int personnelID, int accessLevel);
// The source of a kind of list for the context's user, as listRowsOrTell
// gives its rows (the projects list's rows are made at once).
ListRowSource listSourceOrTell(int kind, AppContext& ctx);

// One sample's row as sampleListRows makes it; nullopt when the list has no
// such sample or the access rule closes it to the user.
std::optional<std::vector<QVariant>> sampleListRowOf(const SampleList& samples, const StationList& stations,
                                                     const ListDetails& details, const QString& usid,
                                                     int personnelID, int accessLevel);

// The rows of a kind of list for the context's user: the projects, or the
// open project's stations or samples (none while no project is open). A
// database that cannot be read is told in the error box and gives no row
// at all, rather than rows the access rule was not asked about.
std::vector<std::vector<QVariant>> listRowsOrTell(int kind, AppContext& ctx);

// ------------------------------------------------------------ filters

// One entry of a column's filter drop-down: the name it shows and the
// condition it stands for.
struct FilterEntry {
    QString Name;
    QString Condition;
    bool operator==(const FilterEntry&) const = default;
};
// An entry text "name=condition" split at its first "=".
FilterEntry splitFilterEntry(const QString& text);
// The entries of a kind of list, in order (the projects list starts with
// "All ", the others with "None ", and swap "Starting with" and "Equals").
std::vector<FilterEntry> listFilterEntries(int kind);

// How the filter dialog asks for an entry: not at all ("All ", "None ",
// "Is Null", "Not Null"), or with one or two fields of the column's type.
struct FilterQuestion {
    bool Ask = false;
    grid::FilterType Type = grid::FilterType::Text;
    QString FirstLabel;
    QString SecondLabel;  // empty: the second field is hidden
    bool operator==(const FilterQuestion&) const = default;
};
FilterQuestion filterQuestion(const QString& entryName, grid::FilterType type);

// What a choice puts into the column's condition and its filter cell.
struct FilterChoice {
    QString Condition;
    QString Caption;
    bool operator==(const FilterChoice&) const = default;
};
// An entry taken without a question: its own condition, its name as caption.
FilterChoice filterChoice(const FilterEntry& entry);
// An entry answered in the dialog with first and second (the second for
// "Between" only).
FilterChoice filterChoice(const FilterEntry& entry, grid::FilterType type, const QString& first,
                          const QString& second);

// ------------------------------------------------------------ layout

// A window placed at wanted inside a frame of the given size: moved (and,
// when larger than the frame, shrunk) so that it lies wholly inside; a width
// or height below minimum becomes minimum.
QRect placeInsideFrame(const QRect& wanted, const QSize& frame, const QSize& minimum);

}  // namespace tavo
