/*
 * Builds the media pages of the sample editor, one per media sheet, on the shared sheet page that
 * fills and gathers one record of the sample through its grid. Soil, solid and rock pages add two
 * picked-name lists in the side column, read and written through member pointers in fillMore and
 * gatherMore. Solid adds a type selector, and rock adds two ticked parts, each with its own grid.
 * Ground water, air and other pages hold only the grid. createMediaPage picks the page for a
 * sheet, and setNamePicker hands a picker to every name list a page holds.
 */
#include "editors/sample/forms/MediaPages.h"

#include "editors/sample/MediaSheetRows.h"
#include "editors/sample/forms/BiologicalPage.h"
#include "editors/sample/forms/MediaSheetPage.h"
#include "editors/sample/forms/PickedNameList.h"
#include "editors/sample/forms/SurfaceWaterPage.h"
#include "lists/ListEditing.h"
#include "lists/TAVOLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>

namespace tavo {

using namespace SAMPLESPACE;

// Lays the page out as a frameless scroll area whose resizable body splits into a main and a side
// column stretched 3 to 1, so 800 spare pixels go about 600 to the main column and 200 to the
// side; both returned layouts belong to the body once added.
PageBody makePageBody(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* columns = new QHBoxLayout(body);
    PageBody b;
    b.Main = new QVBoxLayout;
    b.Side = new QVBoxLayout;
    columns->addLayout(b.Main, 3);
    columns->addLayout(b.Side, 1);
    return b;
}

// Parents the list to the column's widget and appends it to that column; the object name tells the
// lists of a page apart.
PickedNameList* addNameList(QVBoxLayout* column, const char* objectName, const QString& label,
                            const QString& addHint, const QString& removeHint)
{
    auto* list = new PickedNameList(label, addHint, removeHint, column->parentWidget());
    list->setObjectName(objectName);
    column->addWidget(list);
    return list;
}

namespace {

// Tooltips of the Add and Remove buttons, shared by every minerals page.
const char* const kMineralAddHint = "Click to add a mineralogy from a list";
const char* const kMineralRemoveHint = "Click to remove the selected mineralogy";
const char* const kElementAddHint = "Click to add a secondary element from a list";
const char* const kElementRemoveHint = "Click to remove the selected secondary element";

// A page with the two picked-name lists beside its grid.
template <class R>
class MineralsPage : public MediaSheetPage<R> {
public:
    using Names = std::vector<QString> R::*;
    // The two lists are member pointers into R, so one class serves soil, solid and rock, whose
    // lists sit under different member names; minerals go first in the side column, and an edit of
    // either list marks the page changed.
    MineralsPage(R TSampleData::*member, const grid::SheetRows<R>& rows, const char* gridName, Names minerals,
                 const char* mineralsName, Names elements, const char* elementsName, const QString& elementsLabel,
                 QWidget* parent)
        : MediaSheetPage<R>(member, rows, gridName, parent), m_minerals(minerals), m_elements(elements)
    {
        Minerals = addNameList(this->m_body.Side, mineralsName, "Mineralogy:", kMineralAddHint, kMineralRemoveHint);
        Elements = addNameList(this->m_body.Side, elementsName, elementsLabel, kElementAddHint, kElementRemoveHint);
        for (PickedNameList* l : {Minerals, Elements})
            QObject::connect(l, &PickedNameList::edited, this, [this] { emit this->changed(); });
    }

    PickedNameList* Minerals = nullptr;
    PickedNameList* Elements = nullptr;

protected:
    // Replaces each list's contents with the record's names, in stored order.
    void fillMore(const R& r) override
    {
        Minerals->setNames(r.*m_minerals);
        Elements->setNames(r.*m_elements);
    }
    // Writes both lists back whole, so names removed from a list leave the record too; it never
    // refuses, hence the empty message.
    QString gatherMore(R& r) override
    {
        r.*m_minerals = Minerals->names();
        r.*m_elements = Elements->names();
        return {};
    }

private:
    // The record members the two lists stand for, fixed at construction.
    Names m_minerals;
    Names m_elements;
};

class SoilPage final : public MineralsPage<SSoilData> {
public:
    explicit SoilPage(QWidget* parent)
        : MineralsPage(&TSampleData::Soil, media::soilRows(), "SoilGrid", &SSoilData::Mineralogy, "SoilMineralsList",
                       &SSoilData::SecElements, "SoilSecList", "Secondary Elements", parent)
    {
        // The trailing stretches keep grid and lists at the top of their columns rather than
        // spread down the page.
        m_body.Main->addStretch();
        m_body.Side->addStretch();
    }
};

class SolidPage final : public MineralsPage<SSolidData> {
public:
    explicit SolidPage(QWidget* parent)
        : MineralsPage(&TSampleData::Solid, media::solidRows(), "SolidGrid", &SSolidData::Mineralogy,
                       "SolidMineralsList", &SSolidData::SecElements, "SolidSecList", "Secondary Elements", parent)
    {
        TypeCombo = new QComboBox(this);
        TypeCombo->setObjectName("SolidTypeCombo");
        auto* row = new QFormLayout;
        row->addRow("Solid Type:", TypeCombo);
        // Index 0 puts the type row above the grid that MediaSheetPage added first.
        m_body.Main->insertLayout(0, row);
        m_body.Main->addStretch();
        m_body.Side->addStretch();
        // activated follows only the user's choice, so the program's setCurrentIndex calls in fill
        // and fillDropDowns do not mark the page changed.
        connect(TypeCombo, &QComboBox::activated, this, [this] { emit changed(); });
    }

    QComboBox* TypeCombo = nullptr;

    // Rebuilds the type list from the lookup lists, sorted ignoring case, and reselects the text
    // chosen before; for example, current "Slag" and names "Slag, ash" give "ash, Slag" and index
    // 1, while a vanished text gives -1 and no selection.
    void fillDropDowns(const TAVOLists& lists) override
    {
        MineralsPage::fillDropDowns(lists);
        const QString current = TypeCombo->currentText();
        TypeCombo->clear();
        QStringList names;
        for (const auto& t : lists.SampleSolidTypes) names << t.TypeName;
        names.sort(Qt::CaseInsensitive);
        TypeCombo->addItems(names);
        TypeCombo->setCurrentIndex(TypeCombo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }

    // Only a Solid media with a sub-type moves the selector; other media or an empty sub-type
    // leave it, and a sub-type not offered clears the selection.
    void setMediaType(const QString& mediaType, const QString& subMediaType) override
    {
        if (mediaType == "Solid" && !subMediaType.isEmpty())
            TypeCombo->setCurrentIndex(TypeCombo->findText(subMediaType, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }

protected:
    void fillMore(const SSolidData& r) override
    {
        MineralsPage::fillMore(r);
        // A stored type the selector does not offer leaves it at index -1.
        TypeCombo->setCurrentIndex(TypeCombo->findText(r.SolidType, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    QString gatherMore(SSolidData& r) override
    {
        // A stored type that is not offered stays while none is chosen.
        if (TypeCombo->currentIndex() >= 0) r.SolidType = TypeCombo->currentText();
        return MineralsPage::gatherMore(r);
    }
};

class RockPage final : public MineralsPage<SRockData> {
public:
    explicit RockPage(QWidget* parent)
        : MineralsPage(&TSampleData::Rock, media::rockRows(), "RockGrid", &SRockData::Mineralogy,
                       "RockMineralListBox", &SRockData::SecondaryElements, "RockSecListBox", "Secondary Elements:",
                       parent)
    {
        // Each part is a check box with its own grid beneath it, placed in the main column after
        // the main grid; the part grids start hidden.
        Fractures = addPart("RockFracturesCheckBox", "Fractures Present", "Check if fractures are present",
                            "RockFracturesGrid", media::rockFractureRows(), FracturesGrid);
        Jointing = addPart("RockJointingCheckBox", "Jointing Present", "Check if jointing is present",
                           "RockJointingGrid", media::rockJointingRows(), JointingGrid);
        m_body.Main->addStretch();
        m_body.Side->addStretch();
    }

    QCheckBox* Fractures = nullptr;
    QCheckBox* Jointing = nullptr;
    MediaGrid* FracturesGrid = nullptr;
    MediaGrid* JointingGrid = nullptr;

protected:
    void fillMore(const SRockData& r) override
    {
        MineralsPage::fillMore(r);
        // An unstored answer shows as unticked, while the answered flags record that it was
        // unstored, so that gather can keep it so.
        const bool fractures = r.FracturesPresent.value_or(false), jointing = r.JointingPresent.value_or(false);
        Fractures->setChecked(fractures);
        Jointing->setChecked(jointing);
        m_fracturesAnswered = r.FracturesPresent.has_value();
        m_jointingAnswered = r.JointingPresent.has_value();
        // The part grids are filled whatever the answers are, and only a ticked part's grid is
        // shown.
        fillGrid(*FracturesGrid, media::rockFractureRows(), r);
        fillGrid(*JointingGrid, media::rockJointingRows(), r);
        FracturesGrid->setVisible(fractures);
        JointingGrid->setVisible(jointing);
    }
    QString gatherMore(SRockData& r) override
    {
        // The part grids are read ticked or not: clearing a box keeps what they hold.
        QString error = gatherGrid(*FracturesGrid, media::rockFractureRows(), r);
        // The jointing grid is read only after the fractures grid took its values, so the first
        // refusal is the one returned and its cell the one selected.
        if (error.isEmpty()) error = gatherGrid(*JointingGrid, media::rockJointingRows(), r);
        // On a refusal, the answers and lists are not written; MediaSheetPage then keeps the
        // sample's record as it was.
        if (!error.isEmpty()) return error;
        // A box nobody ticked or cleared leaves an unanswered question unanswered.
        if (m_fracturesAnswered || Fractures->isChecked()) r.FracturesPresent = Fractures->isChecked();
        // For example, an unset JointingPresent with its box never clicked stays unset, but
        // ticking the box and clearing it again stores false.
        if (m_jointingAnswered || Jointing->isChecked()) r.JointingPresent = Jointing->isChecked();
        return MineralsPage::gatherMore(r);
    }

private:
    // Whether the question was answered: stored so, or the box clicked.
    bool m_fracturesAnswered = false;
    bool m_jointingAnswered = false;

    // Makes a part's box and its hidden grid, stores the grid through the reference, and returns
    // the box for the caller to keep in Fractures or Jointing.
    QCheckBox* addPart(const char* boxName, const QString& caption, const QString& hint, const char* gridName,
                       const grid::SheetRows<SRockData>& rows, MediaGrid*& grid)
    {
        auto* box = new QCheckBox(caption, this);
        box->setObjectName(boxName);
        box->setToolTip(hint);
        grid = new MediaGrid(this);
        grid->setObjectName(gridName);
        grid->setRows(rows);
        grid->hide();
        m_body.Main->addWidget(box);
        m_body.Main->addWidget(grid);
        MediaGrid* g = grid;
        // clicked follows user clicks, not the setChecked of fill, so only a click sets the
        // answered flag; the handler tells its part by comparing the box with Fractures, which is
        // set before any click can arrive.
        connect(box, &QCheckBox::clicked, this, [this, g, box](bool on) {
            (box == Fractures ? m_fracturesAnswered : m_jointingAnswered) = true;
            g->setVisible(on);
            emit changed();
        });
        // Edits in a part grid mark the page changed, as main-grid edits do.
        connect(grid, &MediaGrid::edited, this, [this](int, int) { emit changed(); });
        return box;
    }
};

template <class R>
class PlainPage final : public MediaSheetPage<R> {
public:
    PlainPage(R TSampleData::*member, const grid::SheetRows<R>& rows, const char* gridName, QWidget* parent)
        : MediaSheetPage<R>(member, rows, gridName, parent)
    {
        // The stretch keeps the lone grid at the top of the page.
        this->m_body.Main->addStretch();
    }
};

}  // namespace

// Every PickedNameList among the page's descendants gets the picker; a null page does nothing, and
// a page without lists is left as it is.
void setNamePicker(SamplePage* page, const std::function<QString(QWidget* parent)>& picker)
{
    if (!page) return;
    for (PickedNameList* list : page->findChildren<PickedNameList*>()) list->Picker = picker;
}

// Each listed sheet gets a new page parented to parent; a value outside them falls through the
// switch to nullptr.
SamplePage* createMediaPage(MediaSheet sheet, QWidget* parent)
{
    switch (sheet) {
    case MediaSheet::Soil: return new SoilPage(parent);
    case MediaSheet::SurfaceWater: return new SurfaceWaterPage(parent);
    case MediaSheet::GroundWater:
        return new PlainPage<SGroundWaterData>(&TSampleData::GroundWater, media::groundWaterRows(), "GWGrid", parent);
    case MediaSheet::Rock: return new RockPage(parent);
    case MediaSheet::Solid: return new SolidPage(parent);
    case MediaSheet::Biological: return new BiologicalPage(parent);
    case MediaSheet::Air: return new PlainPage<SAirData>(&TSampleData::Air, media::airRows(), "AirGrid", parent);
    case MediaSheet::Other: return new PlainPage<SOtherData>(&TSampleData::Other, media::otherRows(), "OtherGrid", parent);
    }
    return nullptr;
}

}  // namespace tavo
