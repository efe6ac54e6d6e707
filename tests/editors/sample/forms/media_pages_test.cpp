// The media pages of the sample editor: every medium's record goes through its
// page and comes back whole; bad numbers are refused at the cell; the surface
// water page follows its media, flow method and flow units; the species rows
// follow the level above.

#include "editors/sample/forms/MediaPages.h"
#include "editors/sample/forms/MediaSamples.h"
#include "editors/sample/forms/MediaGrid.h"
#include "editors/sample/forms/PickedNameList.h"
#include "editors/sample/forms/SurfaceWaterPage.h"
#include "editors/sample/MediaSheetRows.h"
#include "lists/TAVOLists.h"
#include "platform/db/Db.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

using namespace tavo;
using namespace SAMPLESPACE;
using tavo::test::kMedia;
using tavo::test::Medium;
using tavo::test::sampleOf;

namespace {

// Fixture shared by the media page tests. The constructor fills a TAVOLists with small drop-down
// lists, and page() builds a fresh media page inside a fresh two-tab QTabWidget, so each call
// leaves only the newest page alive.
class MediaPagesTest : public ::testing::Test {
protected:
    // lists is built from connection, which works only because connection is declared before
    // lists; members are constructed in declaration order.
    MediaPagesTest() : lists(connection)
    {
        // Must run before any widget is made, here or in page().
        test::ensureApplication();
        lists.Color = {"brown", "grey", "clear"};
        lists.Odour = {"none", "sulphur"};
        lists.SoilTypes = {"loam", "clay"};
        lists.RockMineralogy = {"quartz", "feldspar", "mica"};
        // Each solid and fluid type is a name paired with a short code; "Leachate" is the fluid
        // type the surface water test picks.
        lists.SampleSolidTypes = {{"Sludge", "SL"}, {"Ash", "AS"}};
        lists.SampleFluidTypes = {{"Leachate", "LE"}, {"Brine", "BR"}};
        // Species lists nest as class, order, family and species. The plant list has one class
        // with two orders, each holding one family of one species, which is the tree the
        // species-row test walks through.
        SSpeciesFamily rosaceae{{{"Rosa canina"}}, "Rosaceae"};
        lists.PlantSpecies = {{"Magnoliopsida", {{"Rosales", {rosaceae}}, {"Fagales", {{{{"Quercus robur"}}, "Fagaceae"}}}}}};
        lists.AnimalSpecies = {{"Aves", {{"Passeriformes", {{{{"Turdus merula"}}, "Turdidae"}}}}}};
        // The one personnel entry; the biological page's taxonomist row offers it as first and
        // last name joined by a space. The next statement sets both names with the comma operator.
        tavo::SPersonnel ann;
        ann.FirstName = "Ann", ann.LastName = "Lee";
        lists.Personnel = {ann};
    }

    // A page made, given its drop-downs and placed as the second tab.
    SamplePage* page(MediaSheet sheet)
    {
        // Assigning the unique_ptr deletes the previous tab widget, and with it, as its children,
        // the page an earlier call made, so a page pointer must not be used after the next page()
        // call.
        tabs = std::make_unique<QTabWidget>();
        // A placeholder first tab puts the media page at index 1, so a test can switch to tab 0
        // and see a refused gather bring the media page back.
        tabs->addTab(new QWidget, "Information");
        // Made without a parent; addTab reparents it to the tab widget, which then deletes it.
        SamplePage* p = createMediaPage(sheet, nullptr);
        tabs->addTab(p, "Media");
        // The drop-downs are filled from the fixture's lists; tests then set the media type or
        // fill the page themselves.
        p->fillDropDowns(lists);
        return p;
    }

    db::Connection connection;
    TAVOLists lists;
    std::unique_ptr<QTabWidget> tabs;
};

// Scans every row for the first whose caption equals caption exactly, colon included, and returns
// -1 when none matches, so callers assert the result or use captions known to exist.
int rowOf(MediaGrid* g, const QString& caption)
{
    for (int r = 0; r < g->model()->rowCount(); ++r)
        if (g->model()->text(r, grid::kSheetCaptionColumn) == caption) return r;
    return -1;
}

}  // namespace

// Round trip per medium: a page is filled from a stored record, gathered into a nearly empty one,
// and each medium's part must match.
TEST_F(MediaPagesTest, EveryMediumComesBackWholeThroughItsPage)
{
    for (const Medium& m : kMedia) {
        SCOPED_TRACE(m.mediaType);
        SamplePage* p = page(m.sheet);
        const TSampleData stored = sampleOf(m.sheet, m.mediaType);
        // The media type is named before fill, with no fluid type.
        p->setMediaType(m.mediaType, {});
        p->fill(stored);
        // out starts empty apart from the media type and the two units set next, so every other
        // compared value must come from the page.
        TSampleData out;
        out.MediaType = m.mediaType;
        // What the page does not show (an unknown unit) comes from the record it gathers into.
        out.Rock.WeightUnits = stored.Rock.WeightUnits;
        out.Air.FlowRateUnits = stored.Air.FlowRateUnits;
        ASSERT_EQ(p->gather(out), "");
        // All eight parts are compared, not just the shown sheet's, so out must equal stored in
        // every part.
        EXPECT_TRUE(out.Soil == stored.Soil);
        EXPECT_TRUE(out.Rock == stored.Rock);
        EXPECT_TRUE(out.SurfaceWater == stored.SurfaceWater);
        EXPECT_TRUE(out.GroundWater == stored.GroundWater);
        EXPECT_TRUE(out.Solid == stored.Solid);
        EXPECT_TRUE(out.Biological == stored.Biological);
        EXPECT_TRUE(out.Air == stored.Air);
        EXPECT_TRUE(out.Other == stored.Other);
    }
}

// For each medium, one numeric row of its grid is given text with a unit. gather must refuse it,
// quote it, leave the record untouched and bring the cell into view.
TEST_F(MediaPagesTest, ABadNumberIsRefusedWithItsTabShownAndItsCellSelected)
{
    for (const Medium& m : kMedia) {
        SCOPED_TRACE(m.mediaType);
        SamplePage* p = page(m.sheet);
        p->fill(sampleOf(m.sheet, m.mediaType));
        // gridName and numberRow come from kMedia: the object name of the medium's grid and the
        // caption of a row that takes a number.
        auto* g = p->findChild<MediaGrid*>(m.gridName);
        ASSERT_NE(g, nullptr);
        const int row = rowOf(g, m.numberRow);
        ASSERT_GE(row, 0);
        // "12 kg" carries a unit, so it is not a number for the cell.
        g->model()->setData(g->model()->index(row, grid::kSheetValueColumn), "12 kg");
        // The placeholder tab is made current first, so the next checks prove that gather switched
        // back to the media page.
        tabs->setCurrentIndex(0);
        // out is filled from the sample and copied, so the check after gather can tell whether
        // anything was written into it.
        TSampleData out = sampleOf(m.sheet, m.mediaType);
        const TSampleData before = out;
        const QString message = p->gather(out);
        EXPECT_TRUE(message.contains("12 kg")) << message.toStdString();
        EXPECT_TRUE(out == before) << "nothing is stored from a refused page";
        EXPECT_EQ(tabs->currentWidget(), p);
        // The refused value cell becomes the grid's current cell.
        EXPECT_EQ(g->currentRow(), row);
        EXPECT_EQ(g->currentColumn(), grid::kSheetValueColumn);
        // Either decimal mark is a number.
        g->model()->setData(g->model()->index(row, grid::kSheetValueColumn), "12,5");
        // "12,5" is accepted with a comma as the decimal mark, so the page now gathers without a
        // message.
        EXPECT_EQ(p->gather(out), "");
    }
}

// Counts the page's changed signal: filling from a record must not emit it, while each user edit,
// checkbox click, picked name and removal emits it once.
TEST_F(MediaPagesTest, EditsAreReportedButFillsAreNot)
{
    SamplePage* p = page(MediaSheet::Rock);
    int changes = 0;
    QObject::connect(p, &SamplePage::changed, [&] { ++changes; });
    p->fill(sampleOf(MediaSheet::Rock, "Rock"));
    EXPECT_EQ(changes, 0);
    auto* g = p->findChild<MediaGrid*>("RockGrid");
    g->model()->setData(g->model()->index(rowOf(g, "Origin:"), grid::kSheetValueColumn), "river");
    EXPECT_EQ(changes, 1);
    // The fractures box shows its grid; clearing it keeps the grid's values.
    auto* box = p->findChild<QCheckBox*>("RockFracturesCheckBox");
    auto* fractures = p->findChild<MediaGrid*>("RockFracturesGrid");
    // After the fill, the rock sample shows its fractures grid and hides its jointing grid.
    EXPECT_FALSE(fractures->isHidden());
    EXPECT_TRUE(p->findChild<MediaGrid*>("RockJointingGrid")->isHidden());
    // Clicking the checked box clears it and hides the fractures grid; that click is the second
    // change.
    box->click();
    EXPECT_TRUE(fractures->isHidden());
    EXPECT_EQ(changes, 2);
    TSampleData out;
    ASSERT_EQ(p->gather(out), "");
    // The cleared box gathers as false, while the hidden grid's description is still gathered.
    EXPECT_EQ(out.Rock.FracturesPresent, std::optional<bool>(false));
    EXPECT_EQ(out.Rock.FractureDescription, "open");
    // A bad spacing in the hidden grid is refused there too, and shown.
    fractures->model()->setData(fractures->model()->index(0, grid::kSheetValueColumn), "wide");
    // gather checks the hidden grid's cells too and quotes the bad text; the refusal shows that
    // grid again and selects the cell in its first row.
    EXPECT_TRUE(p->gather(out).contains("wide"));
    EXPECT_FALSE(fractures->isHidden());
    EXPECT_EQ(fractures->currentRow(), 0);
    fractures->model()->setData(fractures->model()->index(0, grid::kSheetValueColumn), "4");
    // Picked names: added last (twice is allowed), removed only when selected.
    auto* minerals = p->findChild<PickedNameList*>("RockMineralListBox");
    // setNamePicker gives the page's name lists a picker that always answers with one name; the
    // second list's picker is then replaced with one that picks nothing.
    setNamePicker(p, [](QWidget*) { return QString("quartz"); });
    minerals->AddBtn->click();
    minerals->AddBtn->click();
    p->findChild<PickedNameList*>("RockSecListBox")->Picker = [](QWidget*) { return QString(); };
    p->findChild<PickedNameList*>("RockSecListBox")->AddBtn->click();  // nothing picked: nothing added
    // The stored sample already holds one mineral; each add appends at the end, and the same name
    // may appear twice.
    EXPECT_EQ(minerals->names(), (std::vector<QString>{"feldspar", "quartz", "quartz"}));
    // Both the current row and the selection are cleared, so Remove finds nothing and the list
    // keeps three names.
    minerals->List->setCurrentRow(-1);
    minerals->List->clearSelection();
    minerals->RemoveBtn->click();
    EXPECT_EQ(minerals->names().size(), 3u);
    minerals->List->setCurrentRow(0);
    minerals->RemoveBtn->click();
    EXPECT_EQ(minerals->names(), (std::vector<QString>{"quartz", "quartz"}));
    // Seven changes: the cell, the box, the two spacing edits, the two added names and the one
    // removal. The empty pick and the remove with nothing selected report none.
    EXPECT_EQ(changes, 7);
}

// Follows one surface water page through a new fluid sample, a stored surface water sample and a
// switch of media, checking which flow rows show, what they hold and what gather stores.
TEST_F(MediaPagesTest, SurfaceWaterFollowsItsMediaAndKeepsAShownSamplesFlow)
{
    auto* p = static_cast<SurfaceWaterPage*>(page(MediaSheet::SurfaceWater));
    MediaGrid* flow = p->SWFlowGrid;
    tabs->show();
    // A new sample: no method chosen, the stream's rows in metres shown,
    // roughness 1 once the media is chosen; stored as a pipe.
    p->setMediaType("Fluid", "Leachate");
    EXPECT_FALSE(p->SWFluidTypeCombo->isHidden());
    EXPECT_EQ(p->SWFluidTypeCombo->currentText(), "Leachate");
    // Row 0 of the flow grid is the calculation method, empty until chosen.
    EXPECT_EQ(flow->value(0), "");
    EXPECT_FALSE(flow->table()->isRowHidden(rowOf(flow, "Average Width:")));
    EXPECT_TRUE(flow->table()->isRowHidden(rowOf(flow, "Pipe Diameter:")));
    EXPECT_EQ(flow->value(rowOf(flow, "Roughness Factor:")), "1");
    EXPECT_EQ(flow->units(rowOf(flow, "Average Width:")), "meters");
    TSampleData out;
    out.MediaType = "Fluid";
    ASSERT_EQ(p->gather(out), "");
    EXPECT_EQ(out.SurfaceWater.FlowRateMethod, 1);
    EXPECT_EQ(out.SurfaceWater.FluidType, "Leachate");
    EXPECT_EQ(out.SurfaceWater.Roughness, 1);

    // A stored sample keeps its flow when the editor names its media again.
    const TSampleData stored = sampleOf(MediaSheet::SurfaceWater, "Surface water");
    // fill comes before setMediaType, and naming the same media again must keep the filled flow, a
    // pipe with a diameter.
    p->fill(stored);
    p->setMediaType("Surface water", {});
    EXPECT_TRUE(p->SWFluidTypeCombo->isHidden());
    EXPECT_EQ(flow->value(rowOf(flow, "Pipe Diameter:")), "5");
    EXPECT_TRUE(flow->table()->isRowHidden(rowOf(flow, "Average Width:")));
    // Choosing another media measures anew: nothing measured yet.
    p->setMediaType("Fluid", {});
    EXPECT_EQ(flow->value(rowOf(flow, "Pipe Diameter:")), "");
    EXPECT_EQ(flow->value(rowOf(flow, "Roughness Factor:")), "1");
    TSampleData fluid;
    fluid.MediaType = "Fluid";
    ASSERT_EQ(p->gather(fluid), "");
    // For the Fluid media with no fluid type chosen, the fluid type is stored empty; for the
    // Surface water media it is the media name itself.
    EXPECT_EQ(fluid.SurfaceWater.FluidType, "") << "no fluid type chosen";
    TSampleData water;
    water.MediaType = "Surface water";
    ASSERT_EQ(p->gather(water), "");
    EXPECT_EQ(water.SurfaceWater.FluidType, "Surface water");
}

// For each stored method value, the method cell must show the name listed, and units stored empty
// must be shown and gathered empty.
TEST_F(MediaPagesTest, TheFlowLayoutFollowsTheStoredMethodAndKeepsUnitsUnchosen)
{
    auto* p = static_cast<SurfaceWaterPage*>(page(MediaSheet::SurfaceWater));
    MediaGrid* flow = p->SWFlowGrid;
    const int method = rowOf(flow, "Calculation Method:");
    const int width = rowOf(flow, "Average Width:"), depth = rowOf(flow, "Average Depth:");
    const int pipe = rowOf(flow, "Pipe Diameter:");
    struct Case {
        int stored;
        const char* shown;
    };
    // 1 shows as the pipe; 0, 2 and -1 all show as the stream.
    for (const Case& c : {Case{0, "Stream or Ditch"}, Case{1, "Pipe Diameter"}, Case{2, "Stream or Ditch"},
                          Case{-1, "Stream or Ditch"}}) {
        SCOPED_TRACE(c.stored);
        TSampleData d = sampleOf(MediaSheet::SurfaceWater, "Surface water");
        d.SurfaceWater.FlowRateMethod = c.stored;
        d.SurfaceWater.WidthUnits.clear();
        d.SurfaceWater.DepthUnits.clear();
        d.SurfaceWater.PipeDiameterUnits.clear();
        // The media is named before fill, so the values shown are the fill's.
        p->setMediaType("Surface water", {});
        p->fill(d);
        EXPECT_EQ(flow->value(method), c.shown);
        // No stored units: none chosen, and none stored.
        EXPECT_EQ(flow->units(width), "");
        EXPECT_EQ(flow->units(depth), "");
        EXPECT_EQ(flow->units(pipe), "");
        // out starts as d, with its empty units, and gather must leave them empty.
        TSampleData out = d;
        ASSERT_EQ(p->gather(out), "");
        EXPECT_EQ(out.SurfaceWater.WidthUnits, "");
        EXPECT_EQ(out.SurfaceWater.DepthUnits, "");
        EXPECT_EQ(out.SurfaceWater.PipeDiameterUnits, "");
    }
    // A method cell emptied is a pipe, and says so.
    flow->model()->setData(flow->model()->index(method, grid::kSheetValueColumn), "");
    EXPECT_EQ(flow->value(method), "Pipe Diameter");
    EXPECT_FALSE(flow->table()->isRowHidden(pipe));
    EXPECT_TRUE(flow->table()->isRowHidden(width));
}

TEST_F(MediaPagesTest, FlowIsCalculatedAndFollowsItsUnits)
{
    test::RecordingPrompt prompt;
    auto* p = static_cast<SurfaceWaterPage*>(page(MediaSheet::SurfaceWater));
    MediaGrid* g = p->SWFlowGrid;
    // Edits column 1, the value, or column 2, the units, of the row with that caption; the setData
    // must succeed.
    auto edit = [&](const char* caption, int column, const QString& text) {
        ASSERT_TRUE(g->model()->setData(g->model()->index(rowOf(g, caption), column), text)) << caption;
    };
    const int flow = rowOf(g, "Flow Rate:");
    edit("Calculation Method:", 1, "Stream or Ditch");
    edit("Average Width:", 1, "2");
    edit("Average Depth:", 1, "0,5");
    edit("Roughness Factor:", 1, "0.8");
    edit("Velocity:", 1, "60");
    edit("Velocity:", 2, "m/min");
    p->CalcFlowBtn->click();
    // Traced: width 2 × depth 0.5 (typed with a comma) × roughness 0.8 gives 0.8 m²; 60 m/min is
    // 3600 m/hour, so the flow in its preset cubic m/hour is 0.8 × 3600 = 2880.
    EXPECT_EQ(g->value(flow), "2880");
    edit("Flow Rate:", 2, "cubic m/s");
    // Changing only the units converts the shown value: 2880 cubic m/hour ÷ 3600 = 0.8 cubic m/s,
    // and 0.8 × 1000 × 3600 = 2880000 litre/hour.
    EXPECT_EQ(g->value(flow), "0.8");
    edit("Flow Rate:", 2, "litre/hour");
    EXPECT_EQ(g->value(flow), "2880000");
    edit("Flow Rate:", 2, "cubic m/hour");
    EXPECT_EQ(g->value(flow), "2880");
    EXPECT_TRUE(prompt.records.empty());

    // The pipe layout keeps the stream's inputs for a switch back.
    edit("Calculation Method:", 1, "Pipe Diameter");
    EXPECT_TRUE(g->table()->isRowHidden(rowOf(g, "Average Width:")));
    edit("Pipe Diameter:", 1, "100");
    edit("Pipe Diameter:", 2, "millimeters");
    edit("Velocity:", 1, "1");
    edit("Velocity:", 2, "m/s");
    p->CalcFlowBtn->click();
    // A 100 mm pipe has a cross-section of about 0.007854 m²; at 1 m/s that is 0.007854 cubic m/s,
    // shown in the row's cubic m/hour as about 28.274.
    EXPECT_EQ(g->value(flow), "28.2743338823081");
    edit("Calculation Method:", 1, "Stream or Ditch");
    EXPECT_EQ(g->value(rowOf(g, "Average Width:")), "2");

    // A missing input leaves the flow rate and says which.
    edit("Average Depth:", 1, "");
    p->CalcFlowBtn->click();
    EXPECT_EQ(g->value(flow), "28.2743338823081");
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.contains("Average Depth"));
    // A flow rate that is no number stays in its units.
    edit("Flow Rate:", 1, "lots");
    edit("Flow Rate:", 2, "litre/s");
    EXPECT_EQ(g->units(flow), "cubic m/hour");
    EXPECT_EQ(prompt.records.size(), 2u);
}

// Until a method is chosen the stream's rows stay shown, but the flow is
// calculated as a pipe's: the stream's inputs give no flow rate, and the
// message asks for a method.
TEST_F(MediaPagesTest, WithNoMethodChosenTheFlowIsAPipesAndAskingForAMethod)
{
    test::RecordingPrompt prompt;
    auto* p = static_cast<SurfaceWaterPage*>(page(MediaSheet::SurfaceWater));
    MediaGrid* g = p->SWFlowGrid;
    auto edit = [&](const char* caption, const QString& text) {
        ASSERT_TRUE(g->model()->setData(g->model()->index(rowOf(g, caption), 1), text)) << caption;
    };
    ASSERT_EQ(g->value(rowOf(g, "Calculation Method:")), "");
    edit("Average Width:", "2");
    edit("Average Depth:", "0.5");
    edit("Roughness Factor:", "0.8");
    edit("Velocity:", "60");
    // The calculation uses the pipe's inputs, none of them filled, so no flow rate is written and
    // the one message asks for a method.
    p->CalcFlowBtn->click();
    EXPECT_EQ(g->value(rowOf(g, "Flow Rate:")), "");
    ASSERT_EQ(prompt.records.size(), 1u);
    EXPECT_TRUE(prompt.records[0].text.contains("No calculation method is chosen")) << prompt.records[0].text.toStdString();
    EXPECT_EQ(g->value(rowOf(g, "Calculation Method:")), "") << "the calculation chooses nothing";

    // A pipe's diameter, where one is held, gives the pipe's flow.
    g->model()->setData(g->model()->index(rowOf(g, "Pipe Diameter:"), 1), "1");
    p->CalcFlowBtn->click();
    // The expected text is made by shownNumberText from the same product, so the check does not
    // depend on how many digits are shown.
    EXPECT_EQ(g->value(rowOf(g, "Flow Rate:")), shownNumberText(0.7853981633974483 * 60));
    EXPECT_EQ(prompt.records.size(), 1u);
}

// Each of the class, order, family and species rows offers the entries under the value picked in
// the row above, and a new pick above empties the rows below.
TEST_F(MediaPagesTest, SpeciesRowsOfferTheLevelBelowThePickAndClearOnAnotherPick)
{
    SamplePage* p = page(MediaSheet::Biological);
    auto* g = p->findChild<MediaGrid*>("BioGrid");
    auto pick = [&](const char* caption, const QString& text) {
        return g->model()->setData(g->model()->index(rowOf(g, caption), grid::kSheetValueColumn), text);
    };
    auto choices = [&](const char* caption) { return g->model()->itemsAt(rowOf(g, caption), grid::kSheetValueColumn); };
    // With the type still empty, the class row already offers the animal classes.
    EXPECT_EQ(choices("Class:"), QStringList({"Aves"})) << "an empty type is an animal";
    EXPECT_TRUE(choices("Order:").isEmpty());
    ASSERT_TRUE(pick("Type:", "Plant"));
    EXPECT_EQ(choices("Class:"), QStringList({"Magnoliopsida"}));
    ASSERT_TRUE(pick("Class:", "Magnoliopsida"));
    EXPECT_EQ(choices("Order:"), QStringList({"Rosales", "Fagales"}));
    ASSERT_TRUE(pick("Order:", "Rosales"));
    ASSERT_TRUE(pick("Family:", "Rosaceae"));
    ASSERT_TRUE(pick("Species:", "Rosa canina"));
    // Picking the other order empties family and species, offers that order's families and leaves
    // the class as it was.
    ASSERT_TRUE(pick("Order:", "Fagales"));
    EXPECT_EQ(g->value(rowOf(g, "Family:")), "");
    EXPECT_EQ(g->value(rowOf(g, "Species:")), "");
    EXPECT_EQ(choices("Family:"), QStringList({"Fagaceae"}));
    EXPECT_EQ(g->value(rowOf(g, "Class:")), "Magnoliopsida");
    // Changing the type empties the class and offers the animal classes again.
    ASSERT_TRUE(pick("Type:", "Animal"));
    EXPECT_EQ(g->value(rowOf(g, "Class:")), "");
    EXPECT_EQ(choices("Class:"), QStringList({"Aves"}));
    // The taxonomist row offers the fixture's personnel entry by its full name.
    EXPECT_EQ(choices("Taxonomist:"), QStringList({"Ann Lee"}));
}

// Renders every page filled with its sample into TAVO_SHOT_DIR (when set), to look at.
TEST_F(MediaPagesTest, PagesRenderFilled)
{
    const QString dir = qEnvironmentVariable("TAVO_SHOT_DIR");
    for (const Medium& m : kMedia) {
        SamplePage* p = page(m.sheet);
        p->setMediaType(m.mediaType, {});
        p->fill(sampleOf(m.sheet, m.mediaType));
        // A fixed size, so the images of every medium are alike.
        tabs->resize(1000, 760);
        tabs->setCurrentIndex(1);
        tabs->show();
        // Events are processed so the shown widgets are laid out before grab.
        QApplication::processEvents();
        const QPixmap shot = tabs->grab();
        EXPECT_FALSE(shot.isNull());
        // The file is named after the media type, with spaces turned into underscores.
        if (!dir.isEmpty()) shot.save(QDir(dir).filePath(QString(m.mediaType).replace(' ', '_') + ".png"));
    }
}

// A driver to try the pages by hand (TAVO_PAGES_DRIVER=1, on a screen): every
// medium's page filled with its sample, one tab each; "Gather" shows what a
// save would store or the message that refuses it.
TEST_F(MediaPagesTest, Driver)
{
    // Skipped unless asked for, because it runs an event loop that ends only when the window is
    // closed.
    if (qEnvironmentVariable("TAVO_PAGES_DRIVER") != "1") GTEST_SKIP() << "set TAVO_PAGES_DRIVER=1 to try the pages";
    QWidget window;
    window.setWindowTitle("Media pages");
    auto* layout = new QVBoxLayout(&window);
    auto* pages = new QTabWidget(&window);
    auto* gather = new QPushButton("Gather", &window);
    auto* result = new QLabel(&window);
    result->setWordWrap(true);
    layout->addWidget(pages);
    layout->addWidget(gather);
    layout->addWidget(result);
    // Pages are added in kMedia order, so tab i belongs to kMedia[i], which the Gather handler
    // relies on.
    for (const Medium& m : kMedia) {
        SamplePage* p = createMediaPage(m.sheet, pages);
        p->fillDropDowns(lists);
        p->setMediaType(m.mediaType, {});
        p->fill(sampleOf(m.sheet, m.mediaType));
        pages->addTab(p, m.mediaType);
        // m is captured by value, because the lambda runs after this loop pass has ended.
        QObject::connect(p, &SamplePage::changed, result, [result, m] { result->setText(QString(m.mediaType) + " changed"); });
    }
    // The lambda captures by reference locals that live until exec returns after the window
    // closes.
    QObject::connect(gather, &QPushButton::clicked, &window, [&] {
        const int i = pages->currentIndex();
        TSampleData out;
        out.MediaType = kMedia[i].mediaType;
        const QString error = static_cast<SamplePage*>(pages->widget(i))->gather(out);
        result->setText(error.isEmpty() ? "Gathered: " + QString(kMedia[i].mediaType) : "Refused: " + error);
    });
    window.resize(1200, 900);
    window.show();
    QApplication::exec();
}
