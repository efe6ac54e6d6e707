#include "workspace/forms/ProjectMapForm.h"

#include "data/Project.h"
#include "platform/gui/map/MapCanvas.h"
#include "platform/gui/map/MapLegend.h"
#include "platform/text/DayNumber.h"
#include "platform/ui/Prompt.h"
#include "workspace/forms/InfoForm.h"

#include <QAction>
#include <QActionGroup>
#include <QDial>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace tavo {

namespace {
constexpr int kKeyRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// A record's entry of the object tree. Its text, key, kind and icon are
// answered from the entry itself instead of being stored as item data one
// by one: the tree of a large project holds one entry per record.
class RecordTreeItem : public QTreeWidgetItem {
public:
    RecordTreeItem(const MapTreeNode& node, const QIcon& icon)
        : m_text(node.Text), m_key(node.Key), m_kind(node.Type), m_icon(icon)
    {
        // The detail lines are made when the entry is first opened.
        setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole: return m_text;  // plain text, never markup
            case Qt::DecorationRole: return m_icon;
            case kKeyRole: return m_key;
            case kKindRole: return int(m_kind);
            default: break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

private:
    QString m_text, m_key;
    MapTreeNode::Kind m_kind;
    QIcon m_icon;
};

// Runs f once the present event handler has returned (a modal editor
// started from a click must not run inside the mouse handler).
void later(QObject* context, std::function<void()> f)
{
    QTimer::singleShot(0, context, [f = std::move(f)] { guarded(f); });
}
}  // namespace

TProjectMapForm::TProjectMapForm(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle("Project Map");
    TaskPick.BeginPick = [this](PickRequest r) {
        if (r == PickRequest::Station) BeginPickStationLocation();
        else if (r == PickRequest::Sample) BeginPickSampleLocation();
    };
    ResumeTaskStationLocation = [this](double x, double y) { TaskPick.pointPicked(x, y); };
    ResumeTaskSampleLocation = [this](double x, double y) { TaskPick.pointPicked(x, y); };
    PickCancelled = [this] { TaskPick.cancelled(); };

    GISToolbar = new QToolBar(this);
    GISToolbar->setOrientation(Qt::Vertical);
    GISToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const auto tool = [this](const QString& name, const QString& caption, QStyle::StandardPixmap icon,
                             void (TProjectMapForm::*handler)()) {
        QAction* a = GISToolbar->addAction(style()->standardIcon(icon), caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    FullExtentBtn = tool("FullExtentBtn", "Full", QStyle::SP_DesktopIcon, &TProjectMapForm::FullExtentBtnClick);
    ZoomInBtn = tool("ZoomInBtn", "Zoom-in", QStyle::SP_ArrowUp, &TProjectMapForm::ZoomInBtnClick);
    ZoomOutBtn = tool("ZoomOutBtn", "Zoom-out", QStyle::SP_ArrowDown, &TProjectMapForm::ZoomOutBtnClick);
    ZoomBtn = tool("ZoomBtn", "Zoom", QStyle::SP_FileDialogContentsView, &TProjectMapForm::ZoomBtnClick);
    DragBtn = tool("DragBtn", "Pan", QStyle::SP_TitleBarNormalButton, &TProjectMapForm::DragBtnClick);
    SelectBtn = tool("SelectBtn", "Select", QStyle::SP_MessageBoxInformation, &TProjectMapForm::SelectBtnClick);
    MeasureBtn = tool("MeasureBtn", "Measure", QStyle::SP_LineEditClearButton, &TProjectMapForm::MeasureBtnClick);
    NorthArrowBtn = tool("NorthArrowBtn", "North", QStyle::SP_ArrowUp, &TProjectMapForm::NorthArrowBtnClick);
    NorthArrowBtn->setToolTip("Click to toggle the North arrow on or off");
    auto* tools = new QActionGroup(this);
    for (QAction* a : {ZoomBtn, DragBtn, SelectBtn, MeasureBtn}) {
        a->setCheckable(true);
        tools->addAction(a);
    }
    SelectBtn->setChecked(true);
    GISToolbar->addSeparator();

    MapPanel = new QWidget(this);
    MapPanel->setObjectName("MapPanel");
    MapPanel->setAutoFillBackground(true);
    QPalette pal = MapPanel->palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    MapPanel->setPalette(pal);
    MapPanel->installEventFilter(this);
    MapControl = new map::MapCanvas(MapPanel);
    MapControl->setObjectName("MapControl");
    MapControl->setGeometry(5, 5, 400, 300);

    Compass = new QDial(this);
    Compass->setObjectName("Compass");
    Compass->setRange(-180, 180);
    Compass->setWrapping(true);
    Compass->setNotchesVisible(true);
    Compass->setFixedSize(90, 90);
    Compass->setToolTip("Current map direction");
    Compass->setAttribute(Qt::WA_TransparentForMouseEvents);
    CompassSlider = new QSlider(Qt::Horizontal, this);
    CompassSlider->setObjectName("CompassSlider");
    CompassSlider->setRange(-180, 180);
    CompassSlider->setToolTip("Slide to adjust map direction");
    CompassSlider->installEventFilter(this);
    TOCControl = new map::MapLegend(MapControl, this);
    TOCControl->setObjectName("TOCControl");
    ObjectTree = new QTreeWidget(this);
    ObjectTree->setObjectName("ObjectTree");
    ObjectTree->setHeaderHidden(true);
    ObjectTree->setUniformRowHeights(true);

    auto* side = new QWidget(this);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(4, 4, 4, 4);
    sideLayout->addWidget(Compass, 0, Qt::AlignHCenter);
    sideLayout->addWidget(CompassSlider);
    auto* split = new QSplitter(Qt::Vertical, side);
    split->addWidget(TOCControl);
    split->addWidget(ObjectTree);
    sideLayout->addWidget(split, 1);
    side->setFixedWidth(230);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    const int widths[] = {120, 220, 380, 50};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        StatusPanels[i]->setMinimumWidth(widths[i]);
        StatusBar1->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
    }

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(GISToolbar);
    middle->addWidget(MapPanel, 1);
    middle->addWidget(side);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(middle, 1);
    outer->addWidget(StatusBar1);

    connect(MapControl, &map::MapCanvas::mousePressed, this,
            [this](QPointF p, Qt::MouseButton b) { guarded([&] { MapControlMouseDown(p, b); }); });
    connect(MapControl, &map::MapCanvas::mouseMoved, this, [this](QPointF p) { guarded([&] { MapControlMouseMove(p); }); });
    connect(MapControl, &map::MapCanvas::doubleClicked, this, [this](QPointF p) {
        guarded([&] {
            LastMapPoint = p;
            MapControlDblClick();
        });
    });
    connect(MapControl, &map::MapCanvas::measureChanged, this, [this](double length) {
        if (MapControl->tool() != map::MapCanvas::Tool::Measure) return;
        const bool local = isLocalProject(ProjectHeader);
        const QString unit = local ? (ProjectHeader.LocalUnits != 0 ? "m" : "ft") : "m";
        double shown = length;
        QString u = unit;
        if (!local && length >= 10000) {
            shown = length / 1000;
            u = "km";
        }
        setPrompt(MapControl->measurePath().empty() ? QString()
                                                    : " Distance: " + QString::number(shown, 'f', 2) + " " + u);
    });
    connect(ObjectTree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { guarded([&] { fillDetails(item); }); });
    connect(ObjectTree, &QTreeWidget::itemDoubleClicked, this, [this] { guarded([this] { ObjectTreeDblClick(); }); });
    connect(CompassSlider, &QSlider::valueChanged, this,
            [this](int v) { guarded([&] { CompassSliderValueChanged(v); }); });
    // Esc ends a pick, a placing mode or a measurement wherever the focus is
    // in the main window; it is taken only while one of them is on.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, [this] {
        guarded([this] {
            MapControl->clearMeasure();
            if (PickPending()) CancelPick();
            else if (PlaceStationMode || PlaceSampleMode) EndPlacing();
        });
    });
}

TProjectMapForm::~TProjectMapForm() = default;

void TProjectMapForm::AddPlaceActions(QAction* newStation, QAction* newSample)
{
    for (QAction* a : {newStation, newSample}) {
        if (!a) continue;
        auto* b = new QAction(a == newStation ? "Station" : "Sample", this);
        b->setObjectName(a == newStation ? "NewStationMapAction" : "NewSampleMapAction");
        b->setIcon(style()->standardIcon(a == newStation ? QStyle::SP_FileDialogNewFolder : QStyle::SP_FileIcon));
        b->setEnabled(a->isEnabled());
        connect(a, &QAction::changed, b, [a, b] {
            b->setEnabled(a->isEnabled());
            b->setVisible(a->isVisible());
        });
        connect(b, &QAction::triggered, a, &QAction::trigger);
        GISToolbar->addAction(b);
    }
}

// ------------------------------------------------------------------ showing

void TProjectMapForm::ShowProject()
{
    if (!SymbolsLoaded) LoadBoreholeSymbols();
    OpenStationsLayer();
    OpenSamplesLayer();
    OpenBoreholesLayer();
    FillObjectTree();
    placeViewer();
    MapControl->setNorthArrowPosition(QPoint(40, 40));
    CompassSlider->setValue(0);
    Compass->setValue(0);
    // An extent without width or height is padded, never divided by.
    MapControl->setFullExtent(
        map::usableExtent(projectExtent(ProjectHeader), extentPad(ProjectHeader)).value_or(map::Extent{0, 0, 1, 1}));
    MapControl->zoomFull();
    setCrossCursor(false);
    const bool local = isLocalProject(ProjectHeader);
    map::MapCanvas::Units units;
    units.Degrees = !local;
    units.UnitMetres = ProjectHeader.LocalUnits != 0 ? 1.0 : 0.3048;
    units.Name = ProjectHeader.LocalUnits != 0 ? "m" : "ft";
    MapControl->setUnits(units);
    MapControl->setScaleBarVisible(!local);
    StatusPanels[0]->setText(mapUnitsText(ProjectHeader));
    TOCControl->refresh();
    setWindowTitle("Project: " + ProjectHeader.ProjectID);
}

bool TProjectMapForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == MapPanel && e->type() == QEvent::Resize && m_ctx.ProjectOpen) RefitViewer();
    if (watched == MapPanel && e->type() == QEvent::Wheel && !MapControl->isEmpty()) {
        // The wheel over the panel around the viewer zooms the viewer as well.
        auto* w = static_cast<QWheelEvent*>(e);
        if (w->angleDelta().y() != 0)
            MapControl->zoomBy(w->angleDelta().y() < 0 ? 1.25 : 0.8,
                               MapControl->mapFrom(MapPanel, w->position().toPoint()));
        return true;
    }
    if (watched == CompassSlider && e->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { CompassSliderDblClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TProjectMapForm::placeViewer()
{
    ViewerPlace = fitViewerToPanel(MapPanel->width(), MapPanel->height(), projectExtent(ProjectHeader),
                                   extentPad(ProjectHeader));
    if (ViewerPlace)
        MapControl->setGeometry(ViewerPlace->Left, ViewerPlace->Top, std::max(1, ViewerPlace->Width),
                                std::max(1, ViewerPlace->Height));
    else
        MapControl->setGeometry(MapPanel->rect());
    MapControl->zoomFull();
}

std::optional<MapViewerFit> TProjectMapForm::RefitViewer()
{
    const auto e = map::usableExtent(projectExtent(ProjectHeader), extentPad(ProjectHeader));
    if (!e) return std::nullopt;
    const auto fit = fitMapViewer(MapPanel->width(), MapPanel->height(), StatusBar1->height(), e->MinX, e->MaxX,
                                  e->MinY, e->MaxY);
    if (!fit || fit->Width < 1 || fit->Height < 1) return fit;
    MapControl->setGeometry(fit->Left, fit->Top, fit->Width, fit->Height);
    ViewerPlace = ViewerPlacement{fit->Left, fit->Top, fit->Width, fit->Height};
    MapControl->zoomFull();
    return fit;
}

void TProjectMapForm::LoadBoreholeSymbols()
{
    SymbolsLoaded = true;
    BoreholeSymbols = loadBoreholeSymbols(
        layerConfigPath(mapLayerFilePath(m_ctx.Prefs.Database, MapLayerKind::Boreholes, false)));
}

void TProjectMapForm::OpenStationsLayer() { openLayer(MapLayerKind::Stations); }
void TProjectMapForm::OpenSamplesLayer() { openLayer(MapLayerKind::Samples); }
void TProjectMapForm::OpenBoreholesLayer() { openLayer(MapLayerKind::Boreholes); }

bool TProjectMapForm::layerOpen(MapLayerKind kind) const { return MapControl->layer(mapLayerName(kind)) != nullptr; }

void TProjectMapForm::report(const MapResult& r)
{
    // A layer that stays broken is told once, not at every show.
    if (r.Ok || m_reported.contains(r.Text)) return;
    m_reported.insert(r.Text);
    Prompt::current().message(r.Text, r.Caption, Prompt::Icon::Error);
}

void TProjectMapForm::openLayer(MapLayerKind kind)
{
    const QString folder = m_ctx.Prefs.Database;
    const bool local = isLocalProject(ProjectHeader);
    const QString file = mapLayerFilePath(folder, kind, local);
    // The points alone: a shape's attributes are read when it is identified.
    std::vector<ShapePoint> shapes;
    const MapResult r = readProjectPoints(folder, ProjectHeader, kind, shapes);
    std::vector<std::int64_t>& fids = m_fids[size_t(kind)];
    fids.clear();
    if (!r.Ok) {
        MapControl->removeLayer(mapLayerName(kind));
        report(r);
        return;
    }
    // The configuration keeps the project's filter text beside the layer.
    QString why;
    const QString config = layerConfigPath(file);
    const bool written = kind == MapLayerKind::Boreholes
                             ? writeBoreholeQueries(config, ProjectHeader.ProjectID, BoreholeSymbols, &why)
                             : writeLayerQuery(config, ProjectHeader.ProjectID, &why);
    if (!written) report(MapResult::failure(config + ": " + why, "Map Layers"));

    map::PointLayer layer;
    layer.Name = mapLayerName(kind);
    layer.Caption = layer.Name;
    using G = map::Glyph;
    switch (kind) {
    case MapLayerKind::Stations:
        layer.Symbols.push_back(layerSymbol(config, "Stations", 0x008000, {G::Outline::Triangle, G::Fill::Full, G::Mark::None}));
        break;
    case MapLayerKind::Samples:
        layer.Symbols.push_back(layerSymbol(config, "Samples", 0x0000FF, {G::Outline::Circle, G::Fill::Full, G::Mark::None}));
        break;
    case MapLayerKind::Boreholes:
        for (const SBorehole_Symbols& s : BoreholeSymbols)
            layer.Symbols.push_back({s.Legend, rgbOfColourValue(s.MarkerColor), s.Visible, s.Look, 13});
        // Codes the table does not hold still show, with a symbol of their own.
        layer.Symbols.push_back({"Other symbol code", 0x606060, true, {G::Outline::Square, G::Fill::None, G::Mark::Dot}, 13});
        break;
    }
    layer.Features.reserve(shapes.size());
    fids.reserve(shapes.size());
    for (ShapePoint& s : shapes) {
        fids.push_back(s.Fid);
        map::Feature f;
        f.Key = std::move(s.Key);
        f.X = s.X;
        f.Y = s.Y;
        if (kind == MapLayerKind::Boreholes) {
            f.SymbolIndex = int(BoreholeSymbols.size());
            for (size_t i = 0; i < BoreholeSymbols.size(); ++i)
                if (BoreholeSymbols[i].Code == s.Symbol) f.SymbolIndex = int(i);
        }
        layer.Features.push_back(std::move(f));
    }
    MapControl->setLayer(std::move(layer));
}

void TProjectMapForm::reloadLayer(MapLayerKind kind)
{
    openLayer(kind);
    TOCControl->refresh();
}

void TProjectMapForm::FillObjectTree()
{
    ObjectTree->clear();
    m_tree.clear();
    const Project* p = m_ctx.ActiveProject.get();
    if (!p) return;
    m_tree = objectTreeRecords(*p);
    const QIcon stationIcon(map::MapCanvas::symbolPixmap(
        {"", 0x008000, true, {map::Glyph::Outline::Triangle, map::Glyph::Fill::Full, map::Glyph::Mark::None}, 11}));
    const QIcon sampleIcon(map::MapCanvas::symbolPixmap(
        {"", 0x0000FF, true, {map::Glyph::Outline::Circle, map::Glyph::Fill::Full, map::Glyph::Mark::None}, 11}));
    ObjectTree->setUpdatesEnabled(false);
    for (const MapTreeNode& root : m_tree) {
        auto* top = new QTreeWidgetItem(ObjectTree, QStringList(root.Text));
        top->setData(0, kKindRole, int(root.Type));
        QFont f = top->font(0);
        f.setBold(true);
        top->setFont(0, f);
        top->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        QList<QTreeWidgetItem*> records;
        records.reserve(qsizetype(root.Children.size()));
        for (const MapTreeNode& n : root.Children)
            records << new RecordTreeItem(n, n.Type == MapTreeNode::Station ? stationIcon : sampleIcon);
        top->addChildren(records);
    }
    ObjectTree->setUpdatesEnabled(true);
}

void TProjectMapForm::fillDetails(QTreeWidgetItem* item)
{
    QTreeWidgetItem* root = item->parent();
    if (!root || root->parent() || item->childCount() > 0) return;
    const int r = ObjectTree->indexOfTopLevelItem(root), i = root->indexOfChild(item);
    if (r < 0 || r >= int(m_tree.size()) || i < 0 || i >= int(m_tree[size_t(r)].Children.size())) return;
    MapTreeNode& record = m_tree[size_t(r)].Children[size_t(i)];
    const Project* p = m_ctx.ActiveProject.get();
    if (record.Children.empty() && p) record.Children = objectTreeDetails(*p, record.Type, record.Key);
    for (const MapTreeNode& d : record.Children) {
        auto* line = new QTreeWidgetItem(item, QStringList(d.Text));
        line->setData(0, kKindRole, int(d.Type));
    }
}

void TProjectMapForm::CloseLayers()
{
    for (MapLayerKind kind : kAllMapLayers) MapControl->removeLayer(mapLayerName(kind));
    TOCControl->refresh();
    if (frmInfo) frmInfo->ShowShape(nullptr);
    setWindowTitle("Project Map");  // no project's name stays behind
}

// ------------------------------------------------------------------ shapes

bool TProjectMapForm::shapeWritten(MapLayerKind kind, const MapResult& r)
{
    if (!r.Ok) {
        Prompt::current().message(r.Text, r.Caption, Prompt::Icon::Error);
        return false;
    }
    if (m_ctx.ProjectOpen && ProjectHeader.ProjectID == m_ctx.CurrentHeader.ProjectID) {
        reloadLayer(kind);
        FillObjectTree();
    }
    return true;
}

bool TProjectMapForm::AddStationShape(const QString& stationID, bool withUWID)
{
    const Project* p = m_ctx.ActiveProject.get();
    const std::shared_ptr<Station> s = p && !stationID.isEmpty() ? p->Stations.FindStation(stationID) : nullptr;
    bool ok = false;
    if (s && layerOpen(MapLayerKind::Stations))
        ok = shapeWritten(MapLayerKind::Stations,
                          addShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, MapLayerKind::Stations,
                                   stationShape(*s, m_ctx.CurrentHeader.ProjectID, withUWID), nowDayNumber()));
    setCrossCursor(false);
    PlaceStationMode = false;
    setPrompt({});
    return ok;
}

bool TProjectMapForm::AddSampleShape(const QString& usid)
{
    const Project* p = m_ctx.ActiveProject.get();
    const std::shared_ptr<Sample> s = p && !usid.isEmpty() ? p->Samples.FindSample(usid) : nullptr;
    bool ok = false;
    if (s && layerOpen(MapLayerKind::Samples))
        ok = shapeWritten(MapLayerKind::Samples,
                          addShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, MapLayerKind::Samples,
                                   sampleShape(*s, m_ctx.CurrentHeader.ProjectID), nowDayNumber()));
    setCrossCursor(false);
    PlaceSampleMode = false;
    setPrompt({});
    return ok;
}

bool TProjectMapForm::UpdateStationShape(const QString& stationID)
{
    const Project* p = m_ctx.ActiveProject.get();
    const std::shared_ptr<Station> s = p ? p->Stations.FindStation(stationID) : nullptr;
    if (!s) return false;
    return shapeWritten(MapLayerKind::Stations,
                        updateShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, MapLayerKind::Stations,
                                    stationShape(*s, m_ctx.CurrentHeader.ProjectID), nowDayNumber()));
}

bool TProjectMapForm::UpdateSampleShape(const QString& usid)
{
    const Project* p = m_ctx.ActiveProject.get();
    const std::shared_ptr<Sample> s = p ? p->Samples.FindSample(usid) : nullptr;
    if (!s) return false;
    return shapeWritten(MapLayerKind::Samples,
                        updateShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, MapLayerKind::Samples,
                                    sampleShape(*s, m_ctx.CurrentHeader.ProjectID), nowDayNumber()));
}

bool TProjectMapForm::DeleteStationShape(const QString& stationID)
{
    return shapeWritten(MapLayerKind::Stations,
                        deleteShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, MapLayerKind::Stations, stationID));
}

bool TProjectMapForm::DeleteSampleShape(const QString& usid)
{
    return shapeWritten(MapLayerKind::Samples,
                        deleteShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, MapLayerKind::Samples, usid));
}

bool TProjectMapForm::AddProjectShapes(const TAVO_Project& header)
{
    const Project* p = m_ctx.ActiveProject.get();
    if (!p) return false;
    const MapResult r = tavo::addProjectShapes(m_ctx.Prefs.Database, header, *p);
    if (!r.Ok) {
        Prompt::current().message(r.Text, r.Caption, Prompt::Icon::Error);
        return false;
    }
    if (header.ProjectID == ProjectHeader.ProjectID) {
        for (MapLayerKind kind : kAllMapLayers) openLayer(kind);
        TOCControl->refresh();
        FillObjectTree();
    }
    return true;
}

// ------------------------------------------------------------------ modes

void TProjectMapForm::setPrompt(const QString& text)
{
    StatusPanels[2]->setText(text);
    m_escape->setEnabled(PickPending() || PlaceStationMode || PlaceSampleMode || !MapControl->measurePath().empty());
}

void TProjectMapForm::setCrossCursor(bool cross)
{
    if (cross) MapControl->viewport()->setCursor(Qt::CrossCursor);
    else MapControl->setTool(MapControl->tool());  // the tool's own cursor
}

namespace {
void showMapWindow(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) {
            sub->show();
            if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
            sub->raise();
            return;
        }
    w->show();
    w->raise();
}
}  // namespace

void TProjectMapForm::BeginPickStationLocation()
{
    showMapWindow(this);
    setCrossCursor(true);
    PickStationMode = true;
    if (PickStateChanged) PickStateChanged();
    if (m_ctx.Prefs.DisplayPrompts)
        Prompt::current().message("Click on the location of the station on the map.", "Select Station Location");
    setPrompt(" Click on the location of the station on the map.");
}

void TProjectMapForm::BeginPickSampleLocation()
{
    showMapWindow(this);
    setCrossCursor(true);
    PickSampleMode = true;
    if (PickStateChanged) PickStateChanged();
    if (m_ctx.Prefs.DisplayPrompts)
        Prompt::current().message("Click on the location of the sample on the map.", "Select Sample Location");
    setPrompt(" Click on the location of the sample on the map.");
}

void TProjectMapForm::EndPickStationLocation(double x, double y)
{
    PickStationMode = false;
    setPrompt({});
    if (PickStateChanged) PickStateChanged();
    if (ResumeTaskStationLocation)
        later(this, [this, x, y] {
            ResumeTaskStationLocation(x, y);
            if (PickStateChanged) PickStateChanged();  // the editor may be done now
        });
}

void TProjectMapForm::EndPickSampleLocation(double x, double y)
{
    PickSampleMode = false;
    setPrompt({});
    if (PickStateChanged) PickStateChanged();
    if (ResumeTaskSampleLocation)
        later(this, [this, x, y] {
            ResumeTaskSampleLocation(x, y);
            if (PickStateChanged) PickStateChanged();
        });
}

void TProjectMapForm::CancelPick()
{
    if (!PickPending()) return;
    PickStationMode = PickSampleMode = false;
    setPrompt({});
    setCrossCursor(false);
    if (PickStateChanged) PickStateChanged();
    if (PickCancelled)
        later(this, [this] {
            PickCancelled();
            if (PickStateChanged) PickStateChanged();
        });
}

void TProjectMapForm::TogglePlaceStationMode()
{
    if (PlaceStationMode) {
        PlaceStationMode = false;
        setCrossCursor(PickPending() || PlaceSampleMode);
        setPrompt({});
        return;
    }
    showMapWindow(this);
    setCrossCursor(true);
    PlaceStationMode = true;
    if (m_ctx.Prefs.DisplayPrompts)
        Prompt::current().message("Click on the location of the sampling station on the map.", "New Sampling Station");
    setPrompt(" Click on the location of the sampling station on the map.");
}

void TProjectMapForm::TogglePlaceSampleMode()
{
    if (PlaceSampleMode) {
        PlaceSampleMode = false;
        setCrossCursor(PickPending() || PlaceStationMode);
        setPrompt({});
        return;
    }
    showMapWindow(this);
    setCrossCursor(true);
    PlaceSampleMode = true;
    if (m_ctx.Prefs.DisplayPrompts)
        Prompt::current().message("Click on the location of the sample on the map.", "New Sample");
    setPrompt(" Click on the location of the sample on the map.");
}

void TProjectMapForm::EndPlacing()
{
    PlaceStationMode = PlaceSampleMode = false;
    setPrompt({});
    setCrossCursor(PickPending());
}

// ------------------------------------------------------------------ mouse

void TProjectMapForm::MapControlMouseDown(QPointF p, Qt::MouseButton button)
{
    if (MapControl->isEmpty() || button != Qt::LeftButton) return;
    const double x = p.x(), y = p.y();
    if (PlaceStationMode) {
        if (layerOpen(MapLayerKind::Stations) && NewStation) later(this, [this, x, y] { NewStation(x, y); });
        return;
    }
    if (PlaceSampleMode) {
        if (layerOpen(MapLayerKind::Samples) && NewSample) later(this, [this, x, y] { NewSample(x, y); });
        return;
    }
    if (PickStationMode) {
        if (layerOpen(MapLayerKind::Stations)) EndPickStationLocation(x, y);
        return;
    }
    if (PickSampleMode) {
        if (layerOpen(MapLayerKind::Samples)) EndPickSampleLocation(x, y);
        return;
    }
    if (MapControl->tool() == map::MapCanvas::Tool::Select && frmInfo && frmInfo->isVisible()) {
        frmInfo->ShowShape(nullptr);
        if (const auto hit = MapControl->identify(p)) {
            const map::PointLayer* l = MapControl->layer(hit->Layer);
            for (MapLayerKind kind : kAllMapLayers) {
                const std::vector<std::int64_t>& fids = m_fids[size_t(kind)];
                if (mapLayerName(kind) != hit->Layer || hit->Feature < 0 || hit->Feature >= int(fids.size())) continue;
                std::vector<std::pair<QString, QString>> fields;
                const MapResult r =
                    readShapeAttributes(m_ctx.Prefs.Database, ProjectHeader, kind, fids[size_t(hit->Feature)], fields);
                if (!r.Ok) Prompt::current().message(r.Text, r.Caption, Prompt::Icon::Error);
                else frmInfo->ShowShape(l->Caption, &fields);
            }
        }
    }
}

void TProjectMapForm::MapControlMouseMove(QPointF p)
{
    LastMapPoint = p;
    StatusPanels[1]->setText(coordinateReadout(p.x(), p.y(), isLocalProject(ProjectHeader)));
}

void TProjectMapForm::MapControlDblClick()
{
    const auto hit = MapControl->identify(LastMapPoint);
    if (!hit) return;
    const QString key = MapControl->layer(hit->Layer)->Features[size_t(hit->Feature)].Key;
    if (hit->Layer == mapLayerName(MapLayerKind::Stations)) {
        if (OpenStation) later(this, [this, key] { OpenStation(key); });
    } else if (hit->Layer == mapLayerName(MapLayerKind::Samples)) {
        if (OpenSample) later(this, [this, key] { OpenSample(key); });
    }
}

void TProjectMapForm::ObjectTreeDblClick()
{
    QTreeWidgetItem* item = ObjectTree->currentItem();
    if (!item || !item->parent() || item->parent()->parent() || !m_ctx.ProjectOpen) return;
    const QString key = item->data(0, kKeyRole).toString();
    const int kind = item->data(0, kKindRole).toInt();
    if (kind == MapTreeNode::Station && OpenStation) later(this, [this, key] { OpenStation(key); });
    else if (kind == MapTreeNode::Sample && OpenSample) later(this, [this, key] { OpenSample(key); });
}

// ------------------------------------------------------------------ tools

void TProjectMapForm::FullExtentBtnClick()
{
    // Both kinds of project show the extent of their header.
    if (const auto e = map::usableExtent(projectExtent(ProjectHeader), extentPad(ProjectHeader)))
        MapControl->setFullExtent(*e);
    MapControl->zoomFull();
    SelectBtn->setChecked(true);
    MapControl->setTool(map::MapCanvas::Tool::Select);
}

void TProjectMapForm::ZoomInBtnClick() { MapControl->zoomBy(2); }
void TProjectMapForm::ZoomOutBtnClick() { MapControl->zoomBy(0.5); }

void TProjectMapForm::ZoomBtnClick()
{
    ZoomBtn->setChecked(true);
    MapControl->setTool(map::MapCanvas::Tool::Zoom);
}

void TProjectMapForm::DragBtnClick()
{
    DragBtn->setChecked(true);
    MapControl->setTool(map::MapCanvas::Tool::Drag);
}

void TProjectMapForm::SelectBtnClick()
{
    SelectBtn->setChecked(true);
    if (frmInfo) {
        frmInfo->ShowShape(nullptr);
        frmInfo->show();
        frmInfo->raise();
    }
    MapControl->setTool(map::MapCanvas::Tool::Select);
}

void TProjectMapForm::MeasureBtnClick()
{
    MeasureBtn->setChecked(true);
    MapControl->setTool(map::MapCanvas::Tool::Measure);
    setPrompt(" Click the points to measure between; right-click starts again.");
}

void TProjectMapForm::NorthArrowBtnClick() { MapControl->setNorthArrowVisible(!MapControl->northArrowVisible()); }

void TProjectMapForm::CompassSliderValueChanged(int value)
{
    Compass->setValue(value);
    MapControl->setRotationDegrees(-value);
}

void TProjectMapForm::CompassSliderDblClick() { CompassSlider->setValue(0); }

}  // namespace tavo
