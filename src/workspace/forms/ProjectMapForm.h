#pragma once
// The project map window: the open project's stations, samples and
// boreholes on the map canvas, with its tools, compass, legend, object tree
// and status bar; the placing and picking modes that a click serves; and
// the shape services that keep the layers in step with the records.

#include "app/AppContext.h"
#include "app/MainCommands.h"
#include "workspace/MainLists.h"
#include "workspace/MapLayers.h"
#include "workspace/MapPick.h"
#include "workspace/ProjectMap.h"

#include <QSet>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QDial;
class QLabel;
class QSlider;
class QShortcut;
class QStatusBar;
class QToolBar;
class QTreeView;

namespace tavo {

namespace map {
class MapCanvas;
class MapLegend;
}  // namespace map

class TfrmInfo;

class TProjectMapForm : public QWidget {
    Q_OBJECT
public:
    explicit TProjectMapForm(AppContext& ctx, QWidget* parent = nullptr);
    ~TProjectMapForm() override;

    // Copy of the main window's current header: its ProjectID, Status,
    // extent and LocalUnits drive the layers and the fit.
    TAVO_Project ProjectHeader;
    std::vector<SBorehole_Symbols> BoreholeSymbols;
    bool SymbolsLoaded = false;
    // The map point under the mouse at its last move.
    QPointF LastMapPoint;
    bool PlaceStationMode = false, PlaceSampleMode = false;
    bool PickStationMode = false, PickSampleMode = false;

    // What the window calls out for (the main window or a test sets them).
    // A click in a placing mode: a new station or sample at the point.
    std::function<void(double x, double y)> NewStation, NewSample;
    // A double-click on a point or a tree entry.
    std::function<void(const QString& stationID)> OpenStation;
    std::function<void(const QString& usid)> OpenSample;
    // The pick protocol: the point for the waiting editor, or its cancel.
    // By default they go to TaskPick.
    std::function<void(double x, double y)> ResumeTaskStationLocation, ResumeTaskSampleLocation;
    std::function<void()> PickCancelled;
    // The task editor waiting for a point: it starts here when it closes
    // with a create request (TaskPick.start).
    MapPickProtocol TaskPick;
    // A pick began or ended (the main window holds commands off meanwhile).
    std::function<void()> PickStateChanged;

    // Shows ProjectHeader's project; the caller has opened it and shown the
    // window.
    void ShowProject();
    void OpenStationsLayer();
    void OpenSamplesLayer();
    void OpenBoreholesLayer();
    void LoadBoreholeSymbols();
    void FillObjectTree();
    // One record's entry after its record was added, changed or deleted:
    // its text and place follow the record, the rest of the tree stays as
    // it is (opened entries stay open).
    void RefreshObjectTreeEntry(MapTreeNode::Kind kind, const QString& key);
    // Project closed: the layers leave the canvas, the tree empties.
    void CloseLayers();

    // The shape services: write through the layer store, then show the
    // change at once. A failure is shown; the result says whether the map
    // now agrees with the record. The saves of the editors write their
    // record's point themselves (storeSamplePoint, storeStationPoint) and
    // show it through ShowStoredPoint; nothing calls Add or Update after
    // them. A service called for a point in step writes nothing.
    bool AddStationShape(const QString& stationID, bool withUWID = true);
    bool AddSampleShape(const QString& usid);
    bool UpdateStationShape(const QString& stationID);
    bool UpdateSampleShape(const QString& usid);
    // A deleted record's point leaves the layer store and the map; not
    // shown here: the deletion, which happened, tells both. Why the point
    // could not be removed, or nothing.
    QString DeleteStationShape(const QString& stationID);
    QString DeleteSampleShape(const QString& usid);
    // A save wrote the point of a record of the project shown: its layer
    // and its entry in the tree show it at once.
    void ShowStoredPoint(MapLayerKind kind, const QString& key);
    // After an import: replaces the project's shapes with its records'.
    bool AddProjectShapes(const TAVO_Project& header);

    // The pick protocol for the task editor.
    void BeginPickStationLocation();
    void BeginPickSampleLocation();
    void EndPickStationLocation(double x, double y);
    void EndPickSampleLocation(double x, double y);
    // Esc while a pick waits: the pick ends without a point.
    void CancelPick();
    // The waiting editor is closed as an open editor is closed (asked about
    // what is unsaved), and the pick ends with it. False when it waits on
    // (Cancel); true when nothing waits any more.
    bool CloseWaitingEditor();
    bool PickPending() const { return PickStationMode || PickSampleMode || TaskPick.waiting(); }
    // The placing modes of the New Station / New Sample "Locate on Map"
    // commands, switched on and off: while on, a left click calls
    // NewStation / NewSample.
    void TogglePlaceStationMode();
    void TogglePlaceSampleMode();
    // Ends a placing mode (arrow cursor, prompt emptied).
    void EndPlacing();

    // Mouse and tools.
    void MapControlMouseDown(QPointF mapPoint, Qt::MouseButton button);
    void MapControlMouseMove(QPointF mapPoint);
    void MapControlDblClick();
    void ObjectTreeDblClick();
    void FullExtentBtnClick();
    void ZoomInBtnClick();
    void ZoomOutBtnClick();
    void ZoomBtnClick();
    void DragBtnClick();
    void SelectBtnClick();
    void MeasureBtnClick();
    void NorthArrowBtnClick();
    void CompassSliderValueChanged(int value);
    void CompassSliderDblClick();

    // The main window's New Station / New Sample map commands as buttons.
    void AddPlaceActions(QAction* newStation, QAction* newSample);

    map::MapCanvas* MapControl = nullptr;
    map::MapLegend* TOCControl = nullptr;
    QWidget* MapPanel = nullptr;
    QDial* Compass = nullptr;
    QSlider* CompassSlider = nullptr;
    // The project's stations and samples: two roots, whose records are
    // read when a root is first opened, and the detail lines of a record
    // when it is opened.
    QTreeView* ObjectTree = nullptr;
    QToolBar* GISToolbar = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[4] = {};
    TfrmInfo* frmInfo = nullptr;  // the main window's information window
    QAction *FullExtentBtn = nullptr, *ZoomInBtn = nullptr, *ZoomOutBtn = nullptr, *ZoomBtn = nullptr,
            *DragBtn = nullptr, *SelectBtn = nullptr, *MeasureBtn = nullptr, *NorthArrowBtn = nullptr;

    // Where the viewer sits in MapPanel after the last fit.
    std::optional<ViewerPlacement> ViewerPlace;
    // The refit of a resize while a project is open: the panel less two
    // status-bar heights in height and three in width, centred and raised
    // by half a status bar; the north arrow follows. Returns the placement
    // (nullopt leaves the viewer where it is).
    std::optional<MapViewerFit> RefitViewer();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void openLayer(MapLayerKind kind);
    void reloadLayer(MapLayerKind kind);
    // The station's or sample's symbol from the layer's configuration.
    map::Symbol recordSymbol(MapLayerKind kind) const;
    void keepDrawingOrder(MapLayerKind added);
    bool layerOpen(MapLayerKind kind) const;
    void placeViewer();
    void report(const MapResult& r);
    bool shapeWritten(MapLayerKind kind, const QString& key, const MapResult& r);
    QString removeShape(MapLayerKind kind, const QString& key);
    void setPrompt(const QString& text);
    void setCrossCursor(bool cross);
    // The records of the open project that the user may not open, as the
    // project open shares them (read again once the database changed).
    ClosedRecords closedRecords() const;
    class TreeModel;

    AppContext& m_ctx;
    QSet<QString> m_reported;
    TreeModel* m_treeModel = nullptr;  // what the object tree shows
    // Per layer kind, the feature id of each feature the canvas holds.
    std::array<std::vector<std::int64_t>, 3> m_fids;
    QShortcut* m_escape = nullptr;
    // The project that ShowProject showed last (empty after a close).
    QString m_shownProjectID;
};

}  // namespace tavo
