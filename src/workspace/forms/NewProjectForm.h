#pragma once
// The new-project dialog: number, name, optional database password, client,
// address and extent, in the local layout (a rectangle in feet or meters) or
// the georeferenced one (a rectangle in longitude and latitude with the
// local rectangle laid off from a reference corner).

#include "lists/forms/ListDialog.h"
#include "workspace/NewProject.h"

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace tavo {

class MainShell;

class TNewProjectForm : public ListDialog {
    Q_OBJECT
public:
    explicit TNewProjectForm(AppContext& ctx, QWidget* owner = nullptr);

    // Set by the creator before showing.
    MainShell* MainForm = nullptr;
    std::vector<TAVO_Project> ProjectHeaders;
    bool LocalProject = true;
    int Precision = 6;
    int LocalUnits = 1;  // in: the units first selected; out: 0 feet, 1 meters
    int MapUnits = 11;
    // Out, valid after OK.
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    double LocalMinX = 0, LocalMaxX = 0, LocalMinY = 0, LocalMaxY = 0;

    // Set by the creator: makes the project once every entry passes the
    // checks. It tells its own failure and returns false, and the dialog then
    // stays open with everything typed, to be corrected and tried again.
    std::function<bool()> CreateProject;

    // The header texts the user typed (ID, name, password when ticked,
    // client and address).
    TAVO_Project EnteredTexts() const;

    void FormActivate() override;
    void OkActionExecute() override { OkBtnClick(); }
    void HelpActionExecute() override { HelpBtnClick(); }
    // Takes the extents and checks them; the dialog closes with OK only when
    // every entry is fine and the project was made, else each problem is told
    // and it stays open.
    void OkBtnClick();
    void ProjectNumberEditExit();
    void PasswordCheckBoxClick();
    void HelpBtnClick();

    QTabWidget* PageControl1 = nullptr;
    QWidget* ProjectSheet = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* LocalSheet = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* ProjectNumberEdit = nullptr;
    QLineEdit* ProjectNameEdit = nullptr;
    QCheckBox* PasswordCheckBox = nullptr;
    QLabel* PasswordLabel = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QGroupBox* LocalGroupBox = nullptr;
    QComboBox* UnitsCombo = nullptr;
    QLineEdit* LocalXMinEdit = nullptr;
    QLineEdit* LocalYMinEdit = nullptr;
    QLineEdit* LocalXMaxEdit = nullptr;
    QLineEdit* LocalYMaxEdit = nullptr;
    QGroupBox* LatLongGroupBox = nullptr;
    QLineEdit* xMinEdit = nullptr;
    QLineEdit* xMaxEdit = nullptr;
    QLineEdit* yMinEdit = nullptr;
    QLineEdit* yMaxEdit = nullptr;
    QRadioButton* EastBtn = nullptr;
    QRadioButton* WestBtn = nullptr;
    QRadioButton* NorthBtn = nullptr;
    QRadioButton* SouthBtn = nullptr;
    QLabel* MapUnitsLabel = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* ClientIDEdit = nullptr;
    QLineEdit* ClientEdit = nullptr;
    QLineEdit* AddressEdit = nullptr;
    QLineEdit* CityEdit = nullptr;
    QLineEdit* StateEdit = nullptr;
    QLineEdit* CountryEdit = nullptr;
    QLineEdit* PostalCodeEdit = nullptr;
    QGroupBox* UnitsGroup = nullptr;
    QRadioButton* UnitsFeetBtn = nullptr;
    QRadioButton* UnitsMetersBtn = nullptr;
    QGroupBox* CornerGroup = nullptr;
    QButtonGroup* CornerButtons = nullptr;
    QLineEdit* XCoordEdit = nullptr;
    QLineEdit* YCoordEdit = nullptr;

private:
    bool editMode() const { return windowTitle() == "Project Information"; }
};

}  // namespace tavo
