/*
 * Shows the open project's map: a toolbar of tools, a canvas holding the Samples, Stations and
 * Boreholes point layers, a compass and slider, a legend, an object tree filled on demand, and a
 * status bar. ShowProject reads each layer's stored points, fills the tree and fits the viewer to
 * the header's extent. Saves made elsewhere reach the map through the context hook or through the
 * Add, Update and Delete shape methods; each writes the shape, then reloads one layer and one tree
 * entry. A left click is read by mode: placing a new record, picking a point for a waiting task
 * editor, or identifying a point. The mode flags, cursor, prompt and Escape shortcut are kept in
 * step through setPrompt and setCrossCursor.
 */
#include "workspace/forms/ProjectMapForm.h"

#include "data/Project.h"
#include "platform/gui/map/MapCanvas.h"
#include "platform/gui/map/MapLegend.h"
#include "platform/gui/PlainText.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "platform/text/ShownText.h"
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
#include <QPointer>
#include <QShortcut>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QAbstractItemModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tavo {

namespace {
// Roles the tree model answers beyond Qt's own: a record's key, and the entry's MapTreeNode kind.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;

// Runs f once the present event handler has returned (a modal editor
// started from a click must not run inside the mouse handler).
void later(QObject* context, std::function<void()> f)
{
    // Qt skips the queued call when context is destroyed before the event loop reaches it.
    QTimer::singleShot(0, context, [f = std::move(f)] { guarded(f); });
}
}  // namespace

// The object tree's entries. A root's records are read when the root is
// first opened, a record's detail lines when the record is; the view asks
// for the texts and icons of the rows it draws. An index's internal id
// names its parent: 0 under no parent, root + 1 under a root, and
// (record + 1) << 2 | (root + 1) under a record.
class TProjectMapForm::TreeModel : public QAbstractItemModel {
public:
    using Records = std::function<std::vector<MapTreeNode>()>;
    using Details = std::function<std::vector<MapTreeNode>(MapTreeNode::Kind, const QString&)>;

    explicit TreeModel(QObject* parent) : QAbstractItemModel(parent) {}

    QIcon RootIcon, StationIcon, SampleIcon;
    QFont RootFont;

    // A root whose text is "Stations" holds stations, and any other root holds samples. The
    // records are dropped and m_read is cleared, so the next expansion reads them again through
    // the new callback.
    void reset(std::vector<MapTreeNode> roots, Records records, Details details)
    {
        beginResetModel();
        m_roots.clear();
        for (MapTreeNode& r : roots) {
            const MapTreeNode::Kind kind = r.Text == "Stations" ? MapTreeNode::Station : MapTreeNode::Sample;
            m_roots.push_back({std::move(r.Text), kind, {}, false});
        }
        m_records = std::move(records);
        m_details = std::move(details);
        m_read = false;
        endResetModel();
    }

    // The entry of kind and key removed, then put back as now says at the
    // place of its text (nothing when the records are still unread: they
    // are read as they are then).
    // Whether the records were listed since the last reset.
    bool recordsRead() const { return m_read; }

    // Only roots of the given kind are touched. A root not yet shown has its list changed without
    // row signals, since the view holds none of its rows. For an ID like 18 (record 3 under root
    // 1), the old row is removed first.
    void refresh(MapTreeNode::Kind kind, const QString& key, std::optional<MapTreeNode> now)
    {
        if (!m_read) return;
        for (int r = 0; r < int(m_roots.size()); ++r) {
            Root& root = m_roots[size_t(r)];
            if (root.Kind != kind) continue;
            const QModelIndex parent = root.Shown ? index(r, 0) : QModelIndex();
            std::vector<MapTreeNode>& list = root.Records;
            const auto old = std::find_if(list.begin(), list.end(), [&](const MapTreeNode& n) { return n.Key == key; });
            if (old != list.end()) {
                const int row = int(old - list.begin());
                if (root.Shown) beginRemoveRows(parent, row, row);
                list.erase(old);
                if (root.Shown) endRemoveRows();
            }
            if (!now) continue;
            // upper_bound by treeTextBefore keeps a sorted list sorted. A new entry goes after any
            // entries with equal text.
            const auto at = std::upper_bound(list.begin(), list.end(), now->Text, [](const QString& t, const MapTreeNode& n) {
                return treeTextBefore(t, n.Text);
            });
            const int row = int(at - list.begin());
            if (root.Shown) beginInsertRows(parent, row, row);
            list.insert(at, std::move(*now));
            if (root.Shown) endInsertRows();
            // The entry goes into the first root of its kind only. With no replacement, the loop
            // goes on and removes the key from any further root of that kind.
            return;
        }
    }

    // Example: root 1's rows carry id 2. Its record 3's detail rows carry (4 << 2) | 2 = 18. The
    // low two bits hold root + 1, so the scheme reaches at most three roots. A detail gets no
    // children, so the tree has three levels.
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (!hasIndex(row, column, parent)) return {};
        if (!parent.isValid()) return createIndex(row, column, quintptr(0));
        const quintptr p = parent.internalId();
        if (p == 0) return createIndex(row, column, quintptr(parent.row() + 1));
        if ((p >> 2) == 0) return createIndex(row, column, (quintptr(parent.row() + 1) << 2) | p);
        return {};
    }

    // Reverses index(). For id 18, the parent is row 4 - 1 = 3, with id 18 & 3 = 2 (a record under
    // root 1). For id 2, the parent is root row 1.
    QModelIndex parent(const QModelIndex& child) const override
    {
        const quintptr id = child.isValid() ? child.internalId() : 0;
        if (id == 0) return {};
        if ((id >> 2) == 0) return createIndex(int(id) - 1, 0, quintptr(0));
        return createIndex(int(id >> 2) - 1, 0, id & 3);
    }

    // A root not yet shown reports no rows, while hasChildren still says yes. The view therefore
    // draws an expander and asks fetchMore when it opens.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (parent.column() > 0) return 0;
        if (!parent.isValid()) return int(m_roots.size());
        if (const Root* root = rootOf(parent)) return root->Shown ? int(root->Records.size()) : 0;
        if (const MapTreeNode* record = recordOf(parent)) return int(record->Children.size());
        return 0;
    }

    int columnCount(const QModelIndex& = {}) const override { return 1; }

    bool hasChildren(const QModelIndex& parent = {}) const override
    {
        if (!parent.isValid()) return !m_roots.empty();
        if (const Root* root = rootOf(parent)) return !root->Shown || !root->Records.empty();
        // Every record claims children before its details are asked for. A record whose details
        // turn out empty then opens to nothing.
        return recordOf(parent) != nullptr;  // its detail lines are made when it is opened
    }

    // A record with no detail lines yet stays fetchable. An empty answer leaves Children empty, so
    // the details are asked for again at the next expansion.
    bool canFetchMore(const QModelIndex& parent) const override
    {
        if (const Root* root = rootOf(parent)) return !root->Shown;
        if (const MapTreeNode* record = recordOf(parent)) return record->Children.empty();
        return false;
    }

    void fetchMore(const QModelIndex& parent) override
    {
        // rootOf hands out a pointer into m_roots, which this non-const method may change.
        if (Root* root = const_cast<Root*>(rootOf(parent))) {
            if (root->Shown) return;
            // The first root opened reads the records of both roots in one call. The other root
            // then only shows what is already in m_roots.
            readRecords();
            // Rows are announced only when there are some, because beginInsertRows needs first <=
            // last.
            if (!root->Records.empty()) beginInsertRows(parent, 0, int(root->Records.size()) - 1);
            root->Shown = true;
            if (!root->Records.empty()) endInsertRows();
            return;
        }
        MapTreeNode* record = const_cast<MapTreeNode*>(recordOf(parent));
        if (!record || !record->Children.empty() || !m_details) return;
        std::vector<MapTreeNode> lines = m_details(record->Type, record->Key);
        if (lines.empty()) return;
        beginInsertRows(parent, 0, int(lines.size()) - 1);
        record->Children = std::move(lines);
        endInsertRows();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.column() != 0) return {};
        if (const Root* root = rootOf(index)) {
            switch (role) {
            case Qt::DisplayRole: return root->Text;
            case Qt::FontRole: return RootFont;
            case Qt::DecorationRole: return RootIcon;
            case kKindRole: return int(MapTreeNode::Root);
            default: return {};
            }
        }
        const MapTreeNode* n = recordOf(index);
        if (!n) n = detailOf(index);
        if (!n) return {};
        switch (role) {
        case Qt::DisplayRole: return shownText(n->Text);  // a screenful at most
        case Qt::ToolTipRole: return plainToolTip(n->Text);  // shown as it stands, never as markup
        case Qt::DecorationRole:
            if (n->Type == MapTreeNode::Station) return StationIcon;
            if (n->Type == MapTreeNode::Sample) return SampleIcon;
            return {};
        case kKeyRole: return n->Type == MapTreeNode::Detail ? QVariant() : QVariant(n->Key);
        case kKindRole: return int(n->Type);
        default: return {};
        }
    }

    // Rows can be selected and activated but never edited; an invalid index gets no flags.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    struct Root {
        QString Text;
        MapTreeNode::Kind Kind;
        std::vector<MapTreeNode> Records;
        bool Shown = false;  // its records are rows of the model
    };

    // The callback returns one node per root, named by Text and holding that root's records as
    // Children. A node that names no root is dropped. m_read is set before the call, so records
    // are read once per reset even when none come back.
    void readRecords()
    {
        if (m_read) return;
        m_read = true;
        std::vector<MapTreeNode> read = m_records ? m_records() : std::vector<MapTreeNode>();
        for (MapTreeNode& r : read)
            for (Root& root : m_roots)
                if (root.Text == r.Text) root.Records = std::move(r.Children);
    }

    // Internal id 0 marks the top level, so only such indexes name roots.
    const Root* rootOf(const QModelIndex& i) const
    {
        if (!i.isValid() || i.internalId() != 0 || i.row() >= int(m_roots.size())) return nullptr;
        return &m_roots[size_t(i.row())];
    }
    const MapTreeNode* recordOf(const QModelIndex& i) const
    {
        if (!i.isValid()) return nullptr;
        const quintptr id = i.internalId();
        // Record ids are the root's row + 1 with no record bits, and only a root that exists and
        // is shown has record rows.
        if (id == 0 || (id >> 2) != 0 || id > m_roots.size()) return nullptr;
        const Root& root = m_roots[id - 1];
        return root.Shown && i.row() < int(root.Records.size()) ? &root.Records[size_t(i.row())] : nullptr;
    }
    const MapTreeNode* detailOf(const QModelIndex& i) const
    {
        if (!i.isValid()) return nullptr;
        const quintptr id = i.internalId();
        // A detail id needs both record bits and root bits. The record and root are then checked
        // against the current lists, so an index left over from before a change finds nothing.
        if ((id >> 2) == 0 || (id & 3) == 0 || (id & 3) > m_roots.size()) return nullptr;
        const Root& root = m_roots[(id & 3) - 1];
        const size_t record = (id >> 2) - 1;
        if (!root.Shown || record >= root.Records.size()) return nullptr;
        const std::vector<MapTreeNode>& lines = root.Records[record].Children;
        return i.row() < int(lines.size()) ? &lines[size_t(i.row())] : nullptr;
    }

    std::vector<Root> m_roots;
    Records m_records;
    Details m_details;
    // Cleared by reset and set by readRecords; refresh and RefreshObjectTreeEntry do nothing while
    // it is false.
    bool m_read = false;  // the records of both roots are in m_roots
};

TProjectMapForm::TProjectMapForm(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle("Project Map");
    // A task's station or sample request starts the matching pick mode. Both resume hooks hand the
    // clicked point back to TaskPick, and so does a cancellation.
    TaskPick.BeginPick = [this](PickRequest r) {
        if (r == PickRequest::Station) BeginPickStationLocation();
        else if (r == PickRequest::Sample) BeginPickSampleLocation();
    };
    ResumeTaskStationLocation = [this](double x, double y) { TaskPick.pointPicked(x, y); };
    ResumeTaskSampleLocation = [this](double x, double y) { TaskPick.pointPicked(x, y); };
    PickCancelled = [this] { TaskPick.cancelled(); };
    // A save writes its record's point; the map shows it at once. The
    // context may outlive the window (and the window its context, so the
    // window leaves the hook alone when it goes): a gone window is passed by.
    m_ctx.MapPointStored = [self = QPointer<TProjectMapForm>(this)](const QString& layer, const QString& key) {
        if (!self) return;
        self->ShowStoredPoint(
            layer == mapLayerName(MapLayerKind::Stations) ? MapLayerKind::Stations : MapLayerKind::Samples, key);
    };

    GISToolbar = new QToolBar(this);
    GISToolbar->setOrientation(Qt::Vertical);
    GISToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Builds a toolbar action with a standard icon and an object name. Its trigger runs the member
    // handler through guarded.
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
    // The action group makes the four mode tools exclusive. Full, zoom in, zoom out and North stay
    // plain buttons.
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
    // The panel around the canvas is filtered for resize, which refits the viewer, and for the
    // wheel.
    MapPanel->installEventFilter(this);
    MapControl = new map::MapCanvas(MapPanel);
    MapControl->setObjectName("MapControl");
    // A starting size only; placeViewer and RefitViewer set the real place once a project is
    // shown.
    MapControl->setGeometry(5, 5, 400, 300);

    Compass = new QDial(this);
    Compass->setObjectName("Compass");
    Compass->setRange(-180, 180);
    Compass->setWrapping(true);
    Compass->setNotchesVisible(true);
    Compass->setFixedSize(90, 90);
    Compass->setToolTip("Current map direction");
    // The dial only shows the direction. The slider sets it, and the dial lets mouse input pass
    // through.
    Compass->setAttribute(Qt::WA_TransparentForMouseEvents);
    CompassSlider = new QSlider(Qt::Horizontal, this);
    CompassSlider->setObjectName("CompassSlider");
    CompassSlider->setRange(-180, 180);
    CompassSlider->setToolTip("Slide to adjust map direction");
    // Filtered so that a double-click on the slider resets the direction.
    CompassSlider->installEventFilter(this);
    TOCControl = new map::MapLegend(MapControl, this);
    TOCControl->setObjectName("TOCControl");
    ObjectTree = new QTreeView(this);
    ObjectTree->setObjectName("ObjectTree");
    ObjectTree->setHeaderHidden(true);
    ObjectTree->setUniformRowHeights(true);
    ObjectTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_treeModel = new TreeModel(ObjectTree);
    ObjectTree->setModel(m_treeModel);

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
    // Panel 0 shows map units, 1 the mouse read-out and 2 the prompt. The last panel takes the
    // remaining width.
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
    // Only the Measure tool's lengths are shown. In a georeferenced project, lengths of 10000 m
    // and more switch to km: 12500 shows as "12.50 km". A local project always uses its own feet
    // or metres.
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
        // An empty path clears the prompt, which also lets setPrompt switch Escape off.
        setPrompt(MapControl->measurePath().empty() ? QString()
                                                    : " Distance: " + fixedText(shown, 2) + " " + u);
    });
    connect(ObjectTree, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        guarded([&] {
            // Opening a root or record is what reads its rows: nothing is fetched until then.
            if (m_treeModel->canFetchMore(i)) m_treeModel->fetchMore(i);
        });
    });
    connect(ObjectTree, &QTreeView::activated, this, [this] { guarded([this] { ObjectTreeDblClick(); }); });
    connect(CompassSlider, &QSlider::valueChanged, this,
            [this](int v) { guarded([&] { CompassSliderValueChanged(v); }); });
    // Esc ends a pick, a placing mode or a measurement wherever the focus is
    // in the main window; it is taken only while one of them is on.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Active anywhere in the window that holds this widget. It is switched on only by setPrompt,
    // while a pick, a placing mode or a measurement is on.
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, [this] {
        guarded([this] {
            // The measurement is cleared in every case. A pending pick then ends before any
            // placing mode does.
            MapControl->clearMeasure();
            if (PickPending()) CancelPick();
            else if (PlaceStationMode || PlaceSampleMode) EndPlacing();
        });
    });
}

TProjectMapForm::~TProjectMapForm() = default;

// Mirrors each given main-window action as a toolbar button; a null action is skipped. The copy
// follows the original's enabled and visible state through its changed signal, and triggering the
// copy triggers the original.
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
    // Symbols are loaded once per window, on the first show.
    if (!SymbolsLoaded) LoadBoreholeSymbols();
    // Another project than the one shown last: no measurement of that one
    // stays on this one.
    if (ProjectHeader.ProjectID != m_shownProjectID) MapControl->clearMeasure();
    m_shownProjectID = ProjectHeader.ProjectID;
    // Samples first: a station drawn over its samples' points stays seen
    // and clickable.
    OpenSamplesLayer();
    OpenStationsLayer();
    OpenBoreholesLayer();
    FillObjectTree();
    // The viewer is placed before the full extent is set. setFullExtent and zoomFull below then
    // frame the header's extent in that place.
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
    // LocalUnits other than 0 means metres; 0 means feet, at 0.3048 m each.
    units.UnitMetres = ProjectHeader.LocalUnits != 0 ? 1.0 : 0.3048;
    units.Name = ProjectHeader.LocalUnits != 0 ? "m" : "ft";
    MapControl->setUnits(units);
    // Only georeferenced maps show a scale bar.
    MapControl->setScaleBarVisible(!local);
    StatusPanels[0]->setText(mapUnitsText(ProjectHeader));
    TOCControl->refresh();
    setWindowTitle(plainWindowTitle("Project: " + ProjectHeader.ProjectID));
}

bool TProjectMapForm::eventFilter(QObject* watched, QEvent* e)
{
    // A resize refits the viewer only while a project is open. The event still goes on to the
    // default handling.
    if (watched == MapPanel && e->type() == QEvent::Resize && m_ctx.ProjectOpen) RefitViewer();
    if (watched == MapPanel && e->type() == QEvent::Wheel && !MapControl->isEmpty()) {
        // The wheel over the panel around the viewer zooms the viewer as well.
        auto* w = static_cast<QWheelEvent*>(e);
        // A backward turn (negative y delta) passes 1.25 and a forward turn 0.8, about the
        // pointer's panel position mapped into the canvas. A horizontal-only turn is still
        // consumed.
        if (w->angleDelta().y() != 0)
            MapControl->animateZoomBy(w->angleDelta().y() < 0 ? 1.25 : 0.8,
                                      MapControl->mapFrom(MapPanel, w->position().toPoint()));
        return true;
    }
    // Taken by the filter, so the slider does not also handle the double-click.
    if (watched == CompassSlider && e->type() == QEvent::MouseButtonDblClick) {
        guarded([this] { CompassSliderDblClick(); });
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void TProjectMapForm::placeViewer()
{
    // With no fit, the viewer fills the whole panel. A fitted width or height is kept at 1 pixel
    // or more.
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
    // Unlike placeViewer, this leaves room for the status bar's height. A fit smaller than one
    // pixel is returned as it is, but the viewer is not moved.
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
    // Set before loading, so a load that yields nothing is not tried again at each show.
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
    // The feature ids are kept in the same order as the layer's features, so an identified
    // feature's index picks its row. A failed read leaves the list empty, so identify finds
    // nothing for that kind.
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
    // A configuration that cannot be written is told, but the layer is still shown.
    if (!written) report(MapResult::failure(config + ": " + why, "Map Layers"));

    map::PointLayer layer;
    layer.Name = mapLayerName(kind);
    layer.Caption = layer.Name;
    using G = map::Glyph;
    switch (kind) {
    case MapLayerKind::Stations:
    case MapLayerKind::Samples:
        layer.Symbols.push_back(recordSymbol(kind));
        break;
    case MapLayerKind::Boreholes:
        for (const SBorehole_Symbols& s : BoreholeSymbols)
            layer.Symbols.push_back({s.Legend, rgbOfColourValue(s.MarkerColor), s.Visible, s.Look, 13});
        // Codes the table does not hold still show, with a symbol of their own.
        layer.Symbols.push_back(
            {"Other symbol code", 0x606060, true, {G::Outline::Square, G::Fill::None, G::Mark::Dot}, 13, false});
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
            // The default index is one past the table: the "Other symbol code" symbol appended
            // last. When a code appears twice, the later entry wins.
            f.SymbolIndex = int(BoreholeSymbols.size());
            for (size_t i = 0; i < BoreholeSymbols.size(); ++i)
                if (BoreholeSymbols[i].Code == s.Symbol) f.SymbolIndex = int(i);
        }
        layer.Features.push_back(std::move(f));
    }
    // Taken before setLayer, which makes the layer exist; only a newly added layer is moved into
    // order.
    const bool added = !layerOpen(kind);
    MapControl->setLayer(std::move(layer));
    if (added) keepDrawingOrder(kind);
}

map::Symbol TProjectMapForm::recordSymbol(MapLayerKind kind) const
{
    // The layer's configuration holds its colour as a colour value (red in
    // the low byte); the map and the object tree both draw this symbol.
    using G = map::Glyph;
    const QString config = layerConfigPath(mapLayerFilePath(m_ctx.Prefs.Database, kind, isLocalProject(ProjectHeader)));
    if (kind == MapLayerKind::Stations)
        return layerSymbol(config, "Stations", 0x008000, {G::Outline::Triangle, G::Fill::Full, G::Mark::None});
    return layerSymbol(config, "Samples", 0x0000FF, {G::Outline::Circle, G::Fill::Full, G::Mark::None});
}

// Example: with Stations and Boreholes shown, adding Samples raises Stations and then Boreholes,
// which leaves Samples at the bottom. Adding Boreholes raises nothing.
void TProjectMapForm::keepDrawingOrder(MapLayerKind added)
{
    // Bottom to top: samples, stations, boreholes. A layer added after those
    // drawn above it moves under them.
    constexpr MapLayerKind order[] = {MapLayerKind::Samples, MapLayerKind::Stations, MapLayerKind::Boreholes};
    const auto rank = [&](MapLayerKind k) { return std::find(std::begin(order), std::end(order), k) - std::begin(order); };
    for (MapLayerKind k : order) {
        if (rank(k) <= rank(added)) continue;
        if (MapControl->layer(mapLayerName(k))) MapControl->raiseLayer(mapLayerName(k));
    }
}

void TProjectMapForm::reloadLayer(MapLayerKind kind)
{
    openLayer(kind);
    TOCControl->refresh();
}

void TProjectMapForm::FillObjectTree()
{
    // With no project open, the tree is emptied and given no callbacks.
    const Project* p = m_ctx.ActiveProject.get();
    if (!p) {
        m_treeModel->reset({}, {}, {});
        return;
    }
    const auto icon = [this](MapLayerKind kind) {
        map::Symbol s = recordSymbol(kind);
        // Tree icons are the map symbols at size 11.
        s.Size = 11;
        return QIcon(map::MapCanvas::symbolPixmap(s));
    };
    m_treeModel->StationIcon = icon(MapLayerKind::Stations);
    m_treeModel->SampleIcon = icon(MapLayerKind::Samples);
    m_treeModel->RootIcon = style()->standardIcon(QStyle::SP_DirIcon);
    m_treeModel->RootFont = ObjectTree->font();
    m_treeModel->RootFont.setBold(true);
    // The records are read from the project open when a root is opened; a
    // record the user may not open is named only, decided then: the first
    // frame waits on no access rights.
    m_treeModel->reset(
        objectTreeRoots(),
        [this] {
            // Both callbacks look up the active project when they run, not when the tree is
            // filled, and return nothing once it has closed.
            const Project* open = m_ctx.ActiveProject.get();
            if (!open) return std::vector<MapTreeNode>();
            const ClosedRecords closed = closedRecords();
            return objectTreeRecords(*open, &closed);
        },
        [this](MapTreeNode::Kind kind, const QString& key) {
            const Project* open = m_ctx.ActiveProject.get();
            if (!open) return std::vector<MapTreeNode>();
            const ClosedRecords closed = closedRecords();
            return objectTreeDetails(*open, kind, key, &closed);
        });
}

// Read afresh at each call, so each listing, refresh and identify uses the current rights.
ClosedRecords TProjectMapForm::closedRecords() const { return readClosedRecordsOrTell(m_ctx); }

void TProjectMapForm::RefreshObjectTreeEntry(MapTreeNode::Kind kind, const QString& key)
{
    const Project* p = m_ctx.ActiveProject.get();
    // Records not listed yet are judged when they are.
    if (!m_treeModel->recordsRead()) return;
    // The record's rights may have changed with its save: the shared answer
    // is read again once the database changed.
    const ClosedRecords closed = closedRecords();
    // With no project open, nullopt is passed, so the entry is only removed.
    m_treeModel->refresh(kind, key, p ? objectTreeRecord(*p, kind, key, &closed) : std::nullopt);
}

void TProjectMapForm::CloseLayers()
{
    // A measurement and the mouse's read-out belong to the project they
    // were made on.
    MapControl->clearMeasure();
    StatusPanels[1]->clear();
    m_shownProjectID.clear();
    for (MapLayerKind kind : kAllMapLayers) MapControl->removeLayer(mapLayerName(kind));
    TOCControl->refresh();
    // The info window stops showing a shape from the closed project.
    if (frmInfo) frmInfo->ShowShape(nullptr);
    setWindowTitle("Project Map");  // no project's name stays behind
}

// ------------------------------------------------------------------ shapes

bool TProjectMapForm::shapeWritten(MapLayerKind kind, const QString& key, const MapResult& r)
{
    // A failed write is told here, and the map is left as it was.
    if (!r.Ok) {
        Prompt::current().message(r.Text, r.Caption, Prompt::Icon::Error);
        return false;
    }
    ShowStoredPoint(kind, key);
    return true;
}

void TProjectMapForm::ShowStoredPoint(MapLayerKind kind, const QString& key)
{
    // Only the project this window shows, and only while it is the open one; other calls are
    // passed by.
    if (!m_ctx.ProjectOpen || ProjectHeader.ProjectID != m_ctx.CurrentHeader.ProjectID) return;
    reloadLayer(kind);
    RefreshObjectTreeEntry(kind == MapLayerKind::Stations ? MapTreeNode::Station : MapTreeNode::Sample, key);
}

bool TProjectMapForm::AddStationShape(const QString& stationID, bool withUWID)
{
    const Project* p = m_ctx.ActiveProject.get();
    // An empty ID or no open project finds no station, so nothing is written and false is
    // returned.
    const std::shared_ptr<Station> s = p && !stationID.isEmpty() ? p->Stations.FindStation(stationID) : nullptr;
    bool ok = false;
    // The save wrote the point already: a shape that agrees is not written
    // twice, one that does not is brought in step.
    if (s && layerOpen(MapLayerKind::Stations))
        ok = shapeWritten(MapLayerKind::Stations, stationID,
                          updateShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, MapLayerKind::Stations,
                                      stationShape(*s, m_ctx.CurrentHeader.ProjectID, withUWID), nowDayNumber()));
    // The placing mode ends and the prompt clears whether or not the shape was written.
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
        ok = shapeWritten(MapLayerKind::Samples, usid,
                          updateShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, MapLayerKind::Samples,
                                      sampleShape(*s, m_ctx.CurrentHeader.ProjectID), nowDayNumber()));
    setCrossCursor(false);
    PlaceSampleMode = false;
    setPrompt({});
    return ok;
}

bool TProjectMapForm::UpdateStationShape(const QString& stationID)
{
    const Project* p = m_ctx.ActiveProject.get();
    // Unlike the Add methods, this does not check that the layer is open.
    const std::shared_ptr<Station> s = p ? p->Stations.FindStation(stationID) : nullptr;
    if (!s) return false;
    return shapeWritten(MapLayerKind::Stations, stationID,
                        updateShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, MapLayerKind::Stations,
                                    stationShape(*s, m_ctx.CurrentHeader.ProjectID), nowDayNumber()));
}

bool TProjectMapForm::UpdateSampleShape(const QString& usid)
{
    const Project* p = m_ctx.ActiveProject.get();
    const std::shared_ptr<Sample> s = p ? p->Samples.FindSample(usid) : nullptr;
    if (!s) return false;
    return shapeWritten(MapLayerKind::Samples, usid,
                        updateShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, MapLayerKind::Samples,
                                    sampleShape(*s, m_ctx.CurrentHeader.ProjectID), nowDayNumber()));
}

QString TProjectMapForm::removeShape(MapLayerKind kind, const QString& key)
{
    // On failure the error text is returned for the caller to tell. An empty string means the
    // shape is gone and the map has caught up.
    const MapResult r = deleteShape(m_ctx.Prefs.Database, m_ctx.CurrentHeader, kind, key);
    if (!r.Ok) return r.Text;
    ShowStoredPoint(kind, key);
    return {};
}

QString TProjectMapForm::DeleteStationShape(const QString& stationID)
{
    return removeShape(MapLayerKind::Stations, stationID);
}

QString TProjectMapForm::DeleteSampleShape(const QString& usid) { return removeShape(MapLayerKind::Samples, usid); }

bool TProjectMapForm::AddProjectShapes(const TAVO_Project& header)
{
    const Project* p = m_ctx.ActiveProject.get();
    if (!p) return false;
    const MapResult r = tavo::addProjectShapes(m_ctx.Prefs.Database, header, *p);
    if (!r.Ok) {
        Prompt::current().message(r.Text, r.Caption, Prompt::Icon::Error);
        return false;
    }
    // Shapes can be written for any header. The layers and tree are rebuilt only when that header
    // is the one shown.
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
    // Every change of mode goes through here, and this keeps Escape enabled exactly while
    // something can be ended with it.
    StatusPanels[2]->setText(text);
    m_escape->setEnabled(PickPending() || PlaceStationMode || PlaceSampleMode || !MapControl->measurePath().empty());
}

void TProjectMapForm::setCrossCursor(bool cross)
{
    // Re-setting the current tool makes the canvas put back that tool's own cursor.
    if (cross) MapControl->viewport()->setCursor(Qt::CrossCursor);
    else MapControl->setTool(MapControl->tool());  // the tool's own cursor
}

namespace {
void showMapWindow(QWidget* w)
{
    // Walks up to the enclosing MDI subwindow and brings it to the front as the active one.
    // Without one, the widget itself is shown.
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
    // Listeners hear of the pick only after the flag is set.
    if (PickStateChanged) PickStateChanged();
    // The message box depends on the preference; the status prompt is always set.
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
    // Listeners are told now that the pick is over. The editor resumes only after the click
    // handler has returned, and then they are told again.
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
    // Nothing is pending: no hook runs and no state changes.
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

bool TProjectMapForm::CloseWaitingEditor()
{
    // Nothing waits, so the close may go on. false means the waiting editor refused to close, and
    // the pick modes are kept.
    if (!TaskPick.waiting() && !PickStationMode && !PickSampleMode) return true;
    if (!TaskPick.close()) return false;
    PickStationMode = PickSampleMode = false;
    setPrompt({});
    setCrossCursor(false);
    if (PickStateChanged) PickStateChanged();
    return true;
}

void TProjectMapForm::TogglePlaceStationMode()
{
    if (PlaceStationMode) {
        PlaceStationMode = false;
        // The cross cursor stays while a pick or the other placing mode still needs it.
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
    // Right and middle clicks, and any click on an empty map, do nothing here.
    if (MapControl->isEmpty() || button != Qt::LeftButton) return;
    const double x = p.x(), y = p.y();
    // The point is placed: the prompt to click goes while its editor is open.
    if (PlaceStationMode) {
        // The placing mode stays on after the click. It ends in AddStationShape once the editor
        // has saved, or through Escape or the toggle. A click while the layer is not open is
        // ignored.
        if (layerOpen(MapLayerKind::Stations) && NewStation) {
            setPrompt({});
            later(this, [this, x, y] { NewStation(x, y); });
        }
        return;
    }
    if (PlaceSampleMode) {
        if (layerOpen(MapLayerKind::Samples) && NewSample) {
            setPrompt({});
            later(this, [this, x, y] { NewSample(x, y); });
        }
        return;
    }
    // A pick click off an unopened layer is ignored, and the pick keeps waiting.
    if (PickStationMode) {
        if (layerOpen(MapLayerKind::Stations)) EndPickStationLocation(x, y);
        return;
    }
    if (PickSampleMode) {
        if (layerOpen(MapLayerKind::Samples)) EndPickSampleLocation(x, y);
        return;
    }
    // Identify works only with the Select tool and a visible info window. The window is cleared
    // first, so a click on nothing leaves it empty.
    if (MapControl->tool() == map::MapCanvas::Tool::Select && frmInfo && frmInfo->isVisible()) {
        frmInfo->ShowShape(nullptr);
        if (const auto hit = MapControl->identify(p)) {
            const map::PointLayer* l = MapControl->layer(hit->Layer);
            for (MapLayerKind kind : kAllMapLayers) {
                const std::vector<std::int64_t>& fids = m_fids[size_t(kind)];
                // Only the kind whose layer name matches is read, and only when the feature index
                // has a stored id.
                if (mapLayerName(kind) != hit->Layer || hit->Feature < 0 || hit->Feature >= int(fids.size())) continue;
                std::vector<std::pair<QString, QString>> fields;
                const MapResult r =
                    readShapeAttributes(m_ctx.Prefs.Database, ProjectHeader, kind, fids[size_t(hit->Feature)], fields);
                if (!r.Ok) {
                    Prompt::current().message(r.Text, r.Caption, Prompt::Icon::Error);
                    continue;
                }
                // A point whose record the user may not open is named only.
                const ClosedRecords closed = closedRecords();
                fields = identifiedFields(kind, std::move(fields), &closed);
                frmInfo->ShowShape(l->Caption, &fields);
            }
        }
    }
}

void TProjectMapForm::MapControlMouseMove(QPointF p)
{
    // The last point is kept so that a double-click is identified where it happened.
    LastMapPoint = p;
    StatusPanels[1]->setText(coordinateReadout(p.x(), p.y(), isLocalProject(ProjectHeader)));
}

void TProjectMapForm::MapControlDblClick()
{
    const auto hit = MapControl->identify(LastMapPoint);
    if (!hit) return;
    // The hit names a feature of an open layer, and its key is the record's ID. Boreholes are
    // found but open nothing.
    const QString key = MapControl->layer(hit->Layer)->Features[size_t(hit->Feature)].Key;
    if (hit->Layer == mapLayerName(MapLayerKind::Stations)) {
        if (OpenStation) later(this, [this, key] { OpenStation(key); });
    } else if (hit->Layer == mapLayerName(MapLayerKind::Samples)) {
        if (OpenSample) later(this, [this, key] { OpenSample(key); });
    }
}

void TProjectMapForm::ObjectTreeDblClick()
{
    const QModelIndex item = ObjectTree->currentIndex();
    // Only second-level rows, the records, open an editor. Roots and detail lines are passed by,
    // as is every row when no project is open.
    if (!item.isValid() || !item.parent().isValid() || item.parent().parent().isValid() || !m_ctx.ProjectOpen) return;
    const QString key = item.data(kKeyRole).toString();
    const int kind = item.data(kKindRole).toInt();
    if (kind == MapTreeNode::Station && OpenStation) later(this, [this, key] { OpenStation(key); });
    else if (kind == MapTreeNode::Sample && OpenSample) later(this, [this, key] { OpenSample(key); });
}

// ------------------------------------------------------------------ tools

void TProjectMapForm::FullExtentBtnClick()
{
    // Both kinds of project show the extent of their header.
    if (const auto e = map::usableExtent(projectExtent(ProjectHeader), extentPad(ProjectHeader)))
        MapControl->setFullExtent(*e);
    // When the header's extent is unusable, the previous full extent stays, and the zoom uses that
    // one.
    MapControl->zoomFull();
    SelectBtn->setChecked(true);
    MapControl->setTool(map::MapCanvas::Tool::Select);
}

// Fixed steps: a factor of 2 for zoom in and 0.5 for zoom out.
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
    // Selecting also brings up a cleared info window, which identify needs to be visible.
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
    // The map turns opposite to the slider: a value of 30 rotates the map by -30 degrees.
    MapControl->setRotationDegrees(-value);
}

// Setting 0 goes through valueChanged, so the dial and the map's rotation are reset as well.
void TProjectMapForm::CompassSliderDblClick() { CompassSlider->setValue(0); }

}  // namespace tavo
