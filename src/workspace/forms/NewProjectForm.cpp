/*
 * Builds the new-project dialog on three tabs and turns what is typed into a project's extents.
 * FormActivate formats the coordinate edits and shows either the local group or the
 * longitude/latitude group, following LocalProject. OkBtnClick reads each needed number, checks
 * the hemispheres, computes the extents into MinX..LocalMaxY and LocalUnits, and checks them. It
 * then runs CreateProject when set, and accepts. EnteredTexts hands the typed header texts to the
 * caller.
 */
#include "workspace/forms/NewProjectForm.h"

#include "platform/gui/ReadOnlyLook.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Help.h"
#include "platform/ui/Prompt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace tavo {

namespace {

// Makes a right-aligned line edit for a coordinate. FormActivate rewrites its starting text
// whenever that text reads as a number.
QLineEdit* floatEdit(QWidget* parent, const QString& text)
{
    auto* e = new QLineEdit(text, parent);
    e->setAlignment(Qt::AlignRight);
    return e;
}

}  // namespace

// Only builds the widgets with their defaults: Meters, Lower Left and no password. Which groups
// and tabs are shown is decided later, in FormActivate.
TNewProjectForm::TNewProjectForm(AppContext& ctx, QWidget* owner) : ListDialog(ctx, owner)
{
    setWindowTitle("New Project");
    PageControl1 = new QTabWidget(this);
    ProjectSheet = new QWidget;
    TabSheet1 = new QWidget;
    LocalSheet = new QWidget;
    PageControl1->addTab(ProjectSheet, "Project Info");
    PageControl1->addTab(TabSheet1, "Address");
    PageControl1->addTab(LocalSheet, "Local Coordinates");

    // Project Info
    GroupBox1 = new QGroupBox("Project ", ProjectSheet);
    ProjectNumberEdit = new QLineEdit(GroupBox1);
    ProjectNumberEdit->setToolTip("Enter the unique project number");
    ProjectNameEdit = new QLineEdit(GroupBox1);
    ProjectNameEdit->setToolTip("Enter the name for the project");
    PasswordCheckBox = new QCheckBox("Set password", GroupBox1);
    PasswordEdit = new QLineEdit(GroupBox1);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    auto* projectForm = new QFormLayout(GroupBox1);
    projectForm->addRow("Number:", ProjectNumberEdit);
    projectForm->addRow("Name:", ProjectNameEdit);
    projectForm->addRow(PasswordCheckBox);
    PasswordLabel = new QLabel("Password:", GroupBox1);
    projectForm->addRow(PasswordLabel, PasswordEdit);
    // The password label and field start hidden. PasswordCheckBoxClick keeps their visibility
    // equal to the box's tick.
    PasswordLabel->hide();
    PasswordEdit->hide();

    LocalGroupBox = new QGroupBox("Coordinates", ProjectSheet);
    UnitsCombo = new QComboBox(LocalGroupBox);
    UnitsCombo->addItems({"Feet", "Meters"});
    // Meters is the default here; for a local project, FormActivate sets the combo from
    // LocalUnits.
    UnitsCombo->setCurrentText("Meters");
    LocalXMinEdit = floatEdit(LocalGroupBox, "0");
    LocalYMinEdit = floatEdit(LocalGroupBox, "0");
    LocalXMaxEdit = floatEdit(LocalGroupBox, "0.0000000000");
    LocalYMaxEdit = floatEdit(LocalGroupBox, "0.0000000000");
    auto* localGrid = new QGridLayout(LocalGroupBox);
    localGrid->addWidget(new QLabel("Local Units:"), 0, 0);
    localGrid->addWidget(UnitsCombo, 0, 1);
    localGrid->addWidget(new QLabel("Minimum X:"), 1, 0);
    localGrid->addWidget(LocalXMinEdit, 1, 1);
    localGrid->addWidget(new QLabel("Minimum Y:"), 1, 2);
    localGrid->addWidget(LocalYMinEdit, 1, 3);
    localGrid->addWidget(new QLabel("Maximum X:"), 2, 0);
    localGrid->addWidget(LocalXMaxEdit, 2, 1);
    localGrid->addWidget(new QLabel("Maximum Y:"), 2, 2);
    localGrid->addWidget(LocalYMaxEdit, 2, 3);

    LatLongGroupBox = new QGroupBox("Longitude and Latitude", ProjectSheet);
    xMinEdit = floatEdit(LatLongGroupBox, "0.0000000000");
    xMaxEdit = floatEdit(LatLongGroupBox, "0.0000000000");
    yMinEdit = floatEdit(LatLongGroupBox, "0.0000000000");
    yMaxEdit = floatEdit(LatLongGroupBox, "0.0000000000");
    EastBtn = new QRadioButton("East", LatLongGroupBox);
    WestBtn = new QRadioButton("West", LatLongGroupBox);
    NorthBtn = new QRadioButton("North", LatLongGroupBox);
    SouthBtn = new QRadioButton("South", LatLongGroupBox);
    // East/West and North/South are two choices: a project lies in one
    // hemisphere of each.
    auto* eastWest = new QButtonGroup(this);
    eastWest->addButton(EastBtn);
    eastWest->addButton(WestBtn);
    auto* northSouth = new QButtonGroup(this);
    northSouth->addButton(NorthBtn);
    northSouth->addButton(SouthBtn);
    MapUnitsLabel = new QLabel(LatLongGroupBox);
    auto* geoGrid = new QGridLayout(LatLongGroupBox);
    geoGrid->addWidget(new QLabel("<b>Longitude</b>"), 0, 1);
    geoGrid->addWidget(new QLabel("<b>Latitude</b>"), 0, 3);
    geoGrid->addWidget(new QLabel("Minimum X:"), 1, 0);
    geoGrid->addWidget(xMinEdit, 1, 1);
    geoGrid->addWidget(new QLabel("Minimum Y:"), 1, 2);
    geoGrid->addWidget(yMinEdit, 1, 3);
    geoGrid->addWidget(new QLabel("Maximum X:"), 2, 0);
    geoGrid->addWidget(xMaxEdit, 2, 1);
    geoGrid->addWidget(new QLabel("Maximum Y:"), 2, 2);
    geoGrid->addWidget(yMaxEdit, 2, 3);
    auto* ew = new QHBoxLayout;
    ew->addWidget(EastBtn);
    ew->addWidget(WestBtn);
    auto* ns = new QHBoxLayout;
    ns->addWidget(NorthBtn);
    ns->addWidget(SouthBtn);
    geoGrid->addLayout(ew, 3, 1);
    geoGrid->addLayout(ns, 3, 3);
    // MapUnitsLabel spans all four columns below the coordinates. Its text is set only in
    // FormActivate, and only for a non-local project.
    geoGrid->addWidget(MapUnitsLabel, 4, 0, 1, 4);

    GroupBox2 = new QGroupBox("Client ", ProjectSheet);
    ClientIDEdit = new QLineEdit(GroupBox2);
    ClientEdit = new QLineEdit(GroupBox2);
    auto* clientForm = new QFormLayout(GroupBox2);
    clientForm->addRow("ID:", ClientIDEdit);
    clientForm->addRow("Name:", ClientEdit);

    auto* projectPage = new QVBoxLayout(ProjectSheet);
    projectPage->addWidget(GroupBox1);
    projectPage->addWidget(LocalGroupBox);
    projectPage->addWidget(LatLongGroupBox);
    projectPage->addWidget(GroupBox2);
    projectPage->addStretch();

    // Address
    AddressEdit = new QLineEdit(TabSheet1);
    CityEdit = new QLineEdit(TabSheet1);
    StateEdit = new QLineEdit(TabSheet1);
    CountryEdit = new QLineEdit(TabSheet1);
    PostalCodeEdit = new QLineEdit(TabSheet1);
    auto* addressForm = new QFormLayout(TabSheet1);
    addressForm->addRow("Address:", AddressEdit);
    addressForm->addRow("City:", CityEdit);
    addressForm->addRow("State/Province:", StateEdit);
    addressForm->addRow("Country:", CountryEdit);
    addressForm->addRow("Postal/ZIP Code:", PostalCodeEdit);

    // Local Coordinates
    UnitsGroup = new QGroupBox("Local Units ", LocalSheet);
    UnitsFeetBtn = new QRadioButton("Feet", UnitsGroup);
    UnitsMetersBtn = new QRadioButton("Meters", UnitsGroup);
    // Meters is the default; for a non-local project, FormActivate checks Feet or Meters from
    // LocalUnits.
    UnitsMetersBtn->setChecked(true);
    auto* unitsBox = new QVBoxLayout(UnitsGroup);
    unitsBox->addWidget(UnitsFeetBtn);
    unitsBox->addWidget(UnitsMetersBtn);
    CornerGroup = new QGroupBox("Reference Corner", LocalSheet);
    CornerButtons = new QButtonGroup(this);
    auto* cornerGrid = new QGridLayout(CornerGroup);
    const char* corners[] = {"Upper Left", "Lower Left", "Upper Right", "Lower Right"};
    // Button ids are the indexes 0..3 into corners. OkBtnClick stores the checked id as in.Corner.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(corners[i], CornerGroup);
        CornerButtons->addButton(b, i);
        // Each button goes to row i % 2 and column i / 2. So i=0 Upper Left goes to (0,0), 1 Lower
        // Left to (1,0), 2 Upper Right to (0,1) and 3 Lower Right to (1,1), and the left corners
        // fill the first column.
        cornerGrid->addWidget(b, i % 2, i / 2);  // two columns
    }
    // The enum value is used as a button id, so this ticks Lower Left only while that value equals
    // its index 1 in corners. Once a button is checked, checkedId gives OkBtnClick a corner id
    // from 0..3.
    CornerButtons->button(int(ReferenceCorner::LowerLeft))->setChecked(true);
    XCoordEdit = floatEdit(LocalSheet, "0.00");
    YCoordEdit = floatEdit(LocalSheet, "0.00");
    auto* localPage = new QVBoxLayout(LocalSheet);
    localPage->addWidget(UnitsGroup);
    localPage->addWidget(CornerGroup);
    auto* cornerForm = new QFormLayout;
    cornerForm->addRow("X Coordinate for Corner: ", XCoordEdit);
    cornerForm->addRow("Y Coordinate for Corner: ", YCoordEdit);
    localPage->addLayout(cornerForm);
    localPage->addStretch();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(7, 7, 7, 7);
    root->addWidget(PageControl1);
    // The button row is added before the lines below, which set the text and tips of OkBtn,
    // CancelBtn and HelpBtn.
    root->addLayout(makeButtonRow(true));
    OkBtn->setText("OK");
    OkBtn->setToolTip("Click to create the project");
    CancelBtn->setToolTip("Click to exit the form and not create the project");
    HelpBtn->setToolTip("Click for help on using this form");

    // Each handler runs inside guarded. toggled fires on every change of the box, so the password
    // field follows the box both ways.
    connect(PasswordCheckBox, &QCheckBox::toggled, this, [this] { guarded([this] { PasswordCheckBoxClick(); }); });
    // editingFinished fires on Return or when focus leaves the field; ProjectNumberEditExit then
    // fills an empty name.
    connect(ProjectNumberEdit, &QLineEdit::editingFinished, this,
            [this] { guarded([this] { ProjectNumberEditExit(); }); });
    ProjectNumberEdit->setFocus();  // typing starts in the first field, not on the tabs
    resize(560, 480);
}

// Copies the typed header texts into a TAVO_Project. The password is empty unless the box is
// ticked, whatever the hidden field still holds. Coordinates are not part of it; OkBtnClick sets
// them in the extent fields.
TAVO_Project TNewProjectForm::EnteredTexts() const
{
    TAVO_Project h;
    h.ProjectID = ProjectNumberEdit->text();
    h.ProjectName = ProjectNameEdit->text();
    h.Password = PasswordCheckBox->isChecked() ? PasswordEdit->text() : QString();
    h.ClientID = ClientIDEdit->text();
    h.Client = ClientEdit->text();
    h.Address = AddressEdit->text();
    h.City = CityEdit->text();
    h.State_Province = StateEdit->text();
    h.Country = CountryEdit->text();
    h.Postal_Code = PostalCodeEdit->text();
    return h;
}

// Reads LocalProject, LocalUnits, MapUnits and Precision, so these must be set before it runs.
// Coordinate texts that read as numbers are rewritten with Precision decimals, clamped to 0..15:
// for example, 20 gives 15 decimals and -1 gives none. Texts that are no number stay as typed.
void TNewProjectForm::FormActivate()
{
    // The coordinate edits show Precision decimals.
    for (QLineEdit* e : {xMinEdit, xMaxEdit, yMinEdit, yMaxEdit, LocalXMinEdit, LocalXMaxEdit, LocalYMinEdit,
                         LocalYMaxEdit})
        if (const auto v = readNumber(e->text())) e->setText(fixedText(*v, qBound(0, Precision, 15)));
    const int localTab = PageControl1->indexOf(LocalSheet);
    // A local project edits its extents in the local group. The values in the longitude/latitude
    // edits are copied there, and the Local Coordinates tab is hidden, since only OkBtnClick's
    // non-local branch reads it.
    if (LocalProject) {
        LatLongGroupBox->hide();
        LocalGroupBox->show();
        LocalXMinEdit->setText(xMinEdit->text());
        LocalXMaxEdit->setText(xMaxEdit->text());
        LocalYMinEdit->setText(yMinEdit->text());
        LocalYMaxEdit->setText(yMaxEdit->text());
        PageControl1->setTabVisible(localTab, false);
        // LocalUnits 0 shows Feet and any other value shows Meters; OkBtnClick maps Feet back to 0
        // and Meters to 1.
        UnitsCombo->setCurrentText(LocalUnits != 0 ? "Meters" : "Feet");
    } else {
        LatLongGroupBox->show();
        LocalGroupBox->hide();
        // The Local Coordinates tab's units radios follow the same rule: 0 ticks Feet, any other
        // value ticks Meters.
        PageControl1->setTabVisible(localTab, true);
        MapUnitsLabel->setText(mapUnitsLabelText(MapUnits));
        (LocalUnits != 0 ? UnitsMetersBtn : UnitsFeetBtn)->setChecked(true);
    }
    // In edit mode, the number, the name and the local units combo are locked and shown read-only;
    // nothing else is locked here.
    if (editMode()) {
        for (QLineEdit* e : {ProjectNumberEdit, ProjectNameEdit}) {
            e->setReadOnly(true);
            showAsReadOnly(e);
        }
        UnitsCombo->setEnabled(false);
        showAsReadOnly(UnitsCombo);
    }
    PageControl1->show();
    // The dialog always opens on the Project Info tab, whichever tab was last shown.
    PageControl1->setCurrentWidget(ProjectSheet);
}

// Returns with the dialog open at the first failing step: an edit that reads as no number, a
// hemisphere mismatch, a newProjectChecks problem, or a CreateProject that fails. The extent
// fields are written before newProjectChecks runs, so a refused OK still leaves them updated.
void TNewProjectForm::OkBtnClick()
{
    // The number of an edit; when it holds none, told with the field's name
    // and the field shown and focused, and nullopt.
    const auto numberOf = [this](QLineEdit* e, const QString& fieldName) -> std::optional<double> {
        if (const auto v = readNumber(e->text())) return v;
        Prompt::current().message(refusedNumberText(fieldName, e->text(), false), kApplicationTitle,
                                  Prompt::Icon::Error);
        // Walks from the edit up through its parents until one is a tab page, since indexOf gives
        // -1 for any other widget. This brings the edit's tab to the front before the edit gets
        // focus.
        for (QWidget* w = e; w; w = w->parentWidget())
            if (const int tab = PageControl1->indexOf(w); tab >= 0) PageControl1->setCurrentIndex(tab);
        e->setFocus();
        e->selectAll();
        return std::nullopt;
    };
    NewProjectInput in;
    in.LocalProject = LocalProject;
    // A local project reads only the four local extents and the units combo. The corner and
    // hemisphere widgets are not read.
    if (LocalProject) {
        const auto xmin = numberOf(LocalXMinEdit, "Minimum X");
        if (!xmin) return;
        const auto xmax = numberOf(LocalXMaxEdit, "Maximum X");
        if (!xmax) return;
        const auto ymin = numberOf(LocalYMinEdit, "Minimum Y");
        if (!ymin) return;
        const auto ymax = numberOf(LocalYMaxEdit, "Maximum Y");
        if (!ymax) return;
        in.XMin = *xmin, in.XMax = *xmax, in.YMin = *ymin, in.YMax = *ymax;
        // Feet gives 0 and Meters gives 1, the same coding that FormActivate reads from
        // LocalUnits.
        in.LocalUnits = UnitsCombo->currentText() == "Feet" ? 0 : 1;
    } else {
        const auto xmin = numberOf(xMinEdit, "Minimum X");
        if (!xmin) return;
        const auto xmax = numberOf(xMaxEdit, "Maximum X");
        if (!xmax) return;
        const auto ymin = numberOf(yMinEdit, "Minimum Y");
        if (!ymin) return;
        const auto ymax = numberOf(yMaxEdit, "Maximum Y");
        if (!ymax) return;
        // The corner coordinates are read only for a non-local project, and after the four
        // extents, so a bad extent is reported first.
        const auto cx = numberOf(XCoordEdit, "X Coordinate for Corner");
        if (!cx) return;
        const auto cy = numberOf(YCoordEdit, "Y Coordinate for Corner");
        if (!cy) return;
        in.XMin = *xmin, in.XMax = *xmax, in.YMin = *ymin, in.YMax = *ymax;
        in.East = EastBtn->isChecked();
        in.West = WestBtn->isChecked();
        in.North = NorthBtn->isChecked();
        in.South = SouthBtn->isChecked();
        // Units come from the Local Coordinates tab's radios here, not from the combo used for
        // local projects.
        in.LocalUnits = UnitsFeetBtn->isChecked() ? 0 : 1;
        // The corner is the checked button's id, the index into corners in the constructor.
        in.Corner = CornerButtons->checkedId();
        in.CornerX = *cx, in.CornerY = *cy;
    }
    // Signed entries and the hemisphere choices must agree; entries with a
    // minus sign tick the hemisphere they name.
    if (const auto disagree = hemisphereChecks(in); !disagree.empty()) {
        for (const PromptText& p : disagree) Prompt::current().message(p.Text, p.Caption);
        return;
    }
    // Once the hemisphere checks pass, an axis that readAxis places on the negative side ticks
    // West or South, so the radios show what was derived. A positive side leaves the radios as
    // they are.
    if (!LocalProject) {
        if (readAxis(in.XMin, in.XMax, hemisphereOf(in.East, in.West)).Side == Hemisphere::Negative)
            WestBtn->setChecked(true);
        if (readAxis(in.YMin, in.YMax, hemisphereOf(in.North, in.South)).Side == Hemisphere::Negative)
            SouthBtn->setChecked(true);
    }
    // The extents and units are computed once and copied into the dialog's fields before the
    // checks run.
    const NewProjectExtents e = newProjectExtents(in);
    MinX = e.MinX, MaxX = e.MaxX, MinY = e.MinY, MaxY = e.MaxY;
    LocalMinX = e.LocalMinX, LocalMaxX = e.LocalMaxX, LocalMinY = e.LocalMinY, LocalMaxY = e.LocalMaxY;
    LocalUnits = e.LocalUnits;
    const auto problems =
        newProjectChecks(e, LocalProject, ProjectNumberEdit->text(), ProjectNameEdit->text(), editMode(), ProjectHeaders);
    // Every problem is reported, one message each, before returning; the dialog stays open with
    // what was typed.
    for (const PromptText& p : problems) Prompt::current().message(p.Text, p.Caption);
    if (!problems.empty()) return;
    // A project that could not be made keeps the dialog and what was typed.
    if (CreateProject && !CreateProject()) return;
    accept();
}

void TNewProjectForm::ProjectNumberEditExit()
{
    // Only an empty name takes the number: number 1042 with no name gives the name 1042, and a
    // typed name is kept.
    if (ProjectNameEdit->text().isEmpty()) ProjectNameEdit->setText(ProjectNumberEdit->text());
}

void TNewProjectForm::PasswordCheckBoxClick()
{
    // The label and field are shown exactly while the box is ticked; otherwise EnteredTexts
    // ignores the field's text.
    PasswordEdit->setVisible(PasswordCheckBox->isChecked());
    PasswordLabel->setVisible(PasswordCheckBox->isChecked());
}

// The help topic depends on LocalProject: 3010 for a local project, 93 otherwise.
void TNewProjectForm::HelpBtnClick() { showHelpTopic(LocalProject ? 3010 : 93); }

}  // namespace tavo
