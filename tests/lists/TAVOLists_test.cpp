#include "ListsFixture.h"

#include "app/Installation.h"
#include "app/VeskMessage.h"
#include "lists/ListEditing.h"
#include "lists/StarterLists.h"
#include "platform/fs/Paths.h"

#include <QSet>

#include <functional>

using namespace tavo;
using namespace tavo::test;

namespace {

// Size and equality of every list, by member, in declaration order.
struct ListAccess {
    const char* member;
    std::function<size_t(const TAVOLists&)> size;
    std::function<bool(const TAVOLists&, const TAVOLists&)> same;
};

#define LIST(M)                                                                                                  \
    ListAccess{#M, [](const TAVOLists& l) { return l.M.size(); },                                              \
               [](const TAVOLists& a, const TAVOLists& b) { return a.M == b.M; }}

const std::vector<ListAccess>& allLists()
{
    static const std::vector<ListAccess> lists = {
        LIST(ShippingCompanies), LIST(ShippingMethods),   LIST(Personnel),        LIST(CountryCodes),
        LIST(RegLimits),         LIST(Regulations),       LIST(ParameterCriteriaLimits), LIST(Parameters),
        LIST(ParameterGroups),   LIST(StorageLocations),  LIST(StoragePeriods),   LIST(DisposalMethods),
        LIST(LabResultDescriptors), LIST(AnalysisMethods), LIST(PrepMethods),     LIST(Containers),
        LIST(Contractors),       LIST(Laboratories),      LIST(SampleFluidTypes), LIST(SampleSolidTypes),
        LIST(SampleDescriptors), LIST(CaptureMethods),    LIST(SampleTypes),      LIST(SamplingResults),
        LIST(Methodologies),     LIST(QCSampleTypes),     LIST(Color),            LIST(RockTypes),
        LIST(RockComposition),   LIST(RockWeathering),    LIST(RockTexture),      LIST(Odour),
        LIST(Filters),           LIST(SoilTypes),         LIST(SoilPorosity),     LIST(SoilConsistency),
        LIST(AirSampleTypes),    LIST(AnimalSpecies),     LIST(PlantSpecies),     LIST(WaterSourceTypes),
        LIST(TissueTypes),       LIST(LifeStages),        LIST(TideStates),       LIST(Disinfectants),
        LIST(RockMineralogy),    LIST(SchedulePriority),  LIST(StationTypes),     LIST(SurveyMethods),
        LIST(ReferencePoints),   LIST(SurveyDatums),      LIST(ElevMethods),      LIST(ElevDatums),
        LIST(SourceScales),      LIST(SampleOtherTypes),  LIST(Equipment),
    };
    return lists;
}
#undef LIST

const QStringList kKeptByClear = {"LKP_Personnel", "LKP_Regulations", "LKP_RegLimits",
                                  "LKP_ParameterCriteriaLimits", "LKP_Contractors"};

class CacheTest : public ListsTest {
protected:
    void addPersonnel()
    {
        // Two people share an ID: a stored ID is written back as it is.
        fill("LKP_Personnel", {"PersonnelID", "Username", "Password", "Type", "FirstName", "LastName", "Notes"},
             {{std::int64_t(5), QString("ann"), QString("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"),
               std::int64_t(0), QString("Ann"), QString("Lee"), QString("line 1\nline 2")},
              {std::int64_t(5), QString("bob"), QString("$argon2id$other"), std::int64_t(3), QString("Bob"),
               db::Value(), db::Value()},
              {std::int64_t(12), QString("cy"), QString(""), std::int64_t(2), QString("Cy"), QString("Ng"),
               QString()}});
    }
};

}  // namespace

TEST_F(CacheTest, RegistryNamesEveryListInDeclarationOrder)
{
    const auto& infos = TAVOLists::ListInfos();
    ASSERT_EQ(infos.size(), 55u);
    ASSERT_EQ(allLists().size(), 55u);
    int savers = 0, cleared = 0;
    for (size_t i = 0; i < infos.size(); ++i) {
        EXPECT_STREQ(infos[i].Member, allLists()[i].member);
        EXPECT_TRUE(c.hasTable(infos[i].table())) << infos[i].Member;
        EXPECT_EQ(infos[i].Save != nullptr, infos[i].IdColumn != nullptr) << infos[i].Member;
        savers += infos[i].Save != nullptr;
        cleared += infos[i].ClearedForImport;
        EXPECT_EQ(infos[i].ClearedForImport, !kKeptByClear.contains(infos[i].table())) << infos[i].Member;
    }
    EXPECT_EQ(savers, 40);
    EXPECT_EQ(cleared, 50);
}

TEST_F(CacheTest, StarterValuesFillEveryListButPersonnelWithoutAnError)
{
    loadStarterLists(c);
    TAVOLists lists(c);
    lists.LoadAll();
    EXPECT_TRUE(prompt.records.empty()) << (prompt.records.empty() ? "" : prompt.records[0].text.toStdString());
    for (const auto& l : allLists()) {
        if (QString(l.member) == "Personnel") EXPECT_EQ(l.size(lists), 0u);
        else EXPECT_GT(l.size(lists), 0u) << l.member;
    }
    ASSERT_EQ(lists.Laboratories.size(), 1u);
    EXPECT_EQ(lists.Laboratories[0].CompanyName, "Generic");
    EXPECT_EQ(lists.Laboratories[0].CompanyID, 1);
    // The sample descriptors are filed under the media names the sample editor uses.
    const QSet<QString> media = {"Soil", "Rock", "Surface water", "Groundwater", "Fluid",
                                 "Solid", "Biological", "Air", "Other"};
    for (const auto& d : lists.SampleDescriptors) EXPECT_TRUE(media.contains(d.MediaType)) << d.MediaType.toStdString();
    // Every parameter of the starter list belongs to a group.
    for (const auto& p : lists.Parameters) EXPECT_GT(p.Position, 0) << p.Parameter.toStdString();
}

TEST_F(CacheTest, NewInstallationGetsTheStarterValuesOnce)
{
    TempHome home;
    const QString settings = settingsFilePath();
    ASSERT_TRUE(prepareInstallation(settings).ok);
    const QString mainDb = joinPath(LoadSettingsFile(settings).Database, "tavo_field.db");
    {
        db::Connection m;
        m.open(mainDb);
        TAVOLists lists(m);
        lists.LoadAll();
        EXPECT_TRUE(prompt.records.empty());
        EXPECT_EQ(lists.Color.size(), size_t(std::get<std::int64_t>(*m.scalar("SELECT count(*) FROM LKP_Color"))));
        EXPECT_FALSE(lists.Color.empty());
        m.execute("DELETE FROM LKP_Color");
    }
    // An existing database is left as it is.
    ASSERT_TRUE(prepareInstallation(settings).ok);
    db::Connection m;
    m.open(mainDb);
    EXPECT_EQ(std::get<std::int64_t>(*m.scalar("SELECT count(*) FROM LKP_Color")), 0);
}

// Save every list, reload it, and compare: what a save writes is what the next
// load reads. Position lists are renumbered 1..n; stored IDs are written as held.
TEST_F(CacheTest, EveryListSurvivesSaveAndReload)
{
    loadStarterLists(c);
    addPersonnel();
    const auto& infos = TAVOLists::ListInfos();
    // Odd IDs in every table that has a saver, to tell renumbering from copying.
    for (const auto& info : infos)
        if (info.IdColumn)
            c.execute("UPDATE " + db::quoteIdent(info.table()) + " SET " + db::quoteIdent(info.IdColumn) +
                      " = rowid * 10 + 7 WHERE " + db::quoteIdent(info.IdColumn) + " <> 5");
    // An empty text and a NULL survive as empty texts.
    c.execute("INSERT INTO LKP_Color (ColorID, Color) VALUES (NULL, NULL)");
    c.execute("INSERT INTO LKP_Color (ColorID, Color) VALUES (3, 'Grey')");  // a duplicate stays

    std::map<QString, std::vector<QStringList>> before;
    for (const auto& info : infos) before[info.table()] = rows(info.table());

    TAVOLists first(c);
    first.LoadAll();
    ASSERT_TRUE(prompt.records.empty());
    for (const auto& info : infos)
        if (info.Save) EXPECT_TRUE((first.*info.Save)()) << info.Member;
    EXPECT_TRUE(prompt.records.empty());

    for (const auto& info : infos) {
        const QString table = info.table();
        const auto after = rows(table);
        const auto& old = before[table];
        ASSERT_EQ(after.size(), old.size()) << info.Member;
        if (!info.Save) {
            EXPECT_EQ(after, old) << info.Member;
            continue;
        }
        const auto cols = c.tableColumns(table);
        int idAt = -1;
        for (size_t k = 0; k < cols.size(); ++k)
            if (cols[k].name == info.IdColumn) idAt = int(k);
        ASSERT_GE(idAt, 0) << info.Member;
        for (size_t r = 0; r < after.size(); ++r) {
            QStringList a = after[r], o = old[r];
            const QString id = a.takeAt(idAt);
            // A NULL number is written back as the 0 it reads as.
            for (size_t k = 0; k < cols.size(); ++k)
                if (!db::isTextKind(cols[k].kind) && o[k].isEmpty()) o[k] = "0";
            const QString oldId = o.takeAt(idAt);
            EXPECT_EQ(id, info.IdFromPosition ? QString::number(r + 1) : oldId) << info.Member << " row " << r;
            EXPECT_EQ(a, o) << info.Member << " row " << r;
        }
    }
    // Personnel IDs came back as held, duplicates included.
    EXPECT_EQ(rows("LKP_Personnel")[0][0], "5");
    EXPECT_EQ(rows("LKP_Personnel")[1][0], "5");

    TAVOLists second(c);
    second.LoadAll();
    for (const auto& l : allLists()) {
        EXPECT_GT(l.size(first), 0u) << l.member;
        EXPECT_TRUE(l.same(first, second)) << l.member;
    }
    EXPECT_EQ(second.Personnel[0].Password, "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
    EXPECT_EQ(second.Personnel[1].LastName, "");
}

TEST_F(CacheTest, LoadingTwiceDoesNotDoubleAndEmptyListSaveEmptiesTable)
{
    loadStarterLists(c);
    TAVOLists lists(c);
    lists.LoadAll();
    const size_t colours = lists.Color.size();
    const auto groups = lists.ParameterGroups;
    lists.LoadAll();
    EXPECT_EQ(lists.Color.size(), colours);
    EXPECT_EQ(lists.ParameterGroups, groups);

    lists.Equipment.clear();
    EXPECT_TRUE(lists.SaveEquipment());
    EXPECT_EQ(rowCount("LKP_Equipment"), 0);
}

TEST_F(CacheTest, ClearTablesEmptiesFiftyTablesAndKeepsFive)
{
    loadStarterLists(c);
    addPersonnel();
    TAVOLists lists(c);
    lists.LoadAll();
    TAVOLists copy(c);
    copy.LoadAll();

    lists.ClearTables();

    int emptied = 0;
    for (const auto& info : TAVOLists::ListInfos()) {
        const int n = rowCount(info.table());
        if (kKeptByClear.contains(info.table())) {
            EXPECT_GT(n, 0) << info.Member;
        } else {
            EXPECT_EQ(n, 0) << info.Member;
            ++emptied;
        }
    }
    EXPECT_EQ(emptied, 50);
    for (const auto& l : allLists()) EXPECT_TRUE(l.same(lists, copy)) << l.member;
}

TEST_F(CacheTest, ClearTablesThatFailsEmptiesNothing)
{
    loadStarterLists(c);
    c.execScript("CREATE TRIGGER keep_equipment BEFORE DELETE ON LKP_Equipment "
                 "BEGIN SELECT RAISE(ABORT, 'equipment is locked'); END;");
    TAVOLists lists(c);
    const int colours = rowCount("LKP_Color");
    EXPECT_THROW(lists.ClearTables(), db::DbError);
    EXPECT_EQ(rowCount("LKP_Color"), colours);
    EXPECT_GT(rowCount("LKP_Containers"), 0);
    EXPECT_EQ(c.transactionDepth(), 0);
}

// A saver whose insert fails leaves the table and the list as they were and
// says which list failed.
TEST_F(CacheTest, FailedSaveKeepsTableAndListAndShowsTheErrorBox)
{
    loadStarterLists(c);
    addPersonnel();
    c.execScript("CREATE TRIGGER no_bad_colour BEFORE INSERT ON LKP_Color WHEN NEW.Color = 'Bad' "
                 "BEGIN SELECT RAISE(ABORT, 'colour refused'); END;"
                 "CREATE TRIGGER no_bad_person BEFORE INSERT ON LKP_Personnel WHEN NEW.Username = 'bad' "
                 "BEGIN SELECT RAISE(ABORT, 'person refused'); END;");
    TAVOLists lists(c);
    lists.LoadAll();

    struct Case {
        const char* table;
        std::function<void()> spoil;
        bool (TAVOLists::*save)();
        QString message;
    };
    const std::vector<Case> cases = {
        {"LKP_Color", [&] { lists.Color.insert(lists.Color.begin() + 1, "Bad"); }, &TAVOLists::SaveColor,
         "Error in method LKP_Color::LoadMain()\n\n MESSAGE: colour refused"},
        {"LKP_Personnel",
         [&] {
             SPersonnel p;
             p.Username = "bad";
             lists.Personnel.push_back(p);
         },
         &TAVOLists::SavePersonnel, "Error in method LKP_Personnel::LoadMain()\n\n MESSAGE: person refused"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.table);
        const auto old = rows(k.table);
        k.spoil();
        prompt.clear();
        EXPECT_FALSE((lists.*k.save)());
        EXPECT_EQ(rows(k.table), old);
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(prompt.records[0].text, k.message);
        EXPECT_EQ(prompt.records[0].caption, kClassErrorCaption);
        EXPECT_EQ(c.transactionDepth(), 0);
    }
    // The lists keep the unsaved entries.
    EXPECT_EQ(lists.Color[1], "Bad");
    EXPECT_EQ(lists.Personnel.back().Username, "bad");
}

TEST_F(CacheTest, BadTablesAreReportedAndTheOtherListsStillLoad)
{
    loadStarterLists(c);
    c.execScript("DROP TABLE LKP_Color; CREATE TABLE LKP_Color (ColorID INTEGER, Colour TEXT);"
                 "INSERT INTO LKP_Color VALUES (1, 'Red');"
                 "DROP TABLE LKP_Odour;"
                 "INSERT INTO LKP_CountryCodes (Country, Code) VALUES (NULL, NULL);");
    TAVOLists lists(c);
    lists.Color = {"old"};
    lists.Odour = {"old"};
    lists.LoadAll();
    ASSERT_EQ(prompt.records.size(), 2u);
    // A missing column: the box, and an empty list.
    EXPECT_EQ(prompt.records[0].text,
              "Error in method LKP_Color::LoadMain()\n\n MESSAGE: The table LKP_Color has no column \"Color\".");
    EXPECT_TRUE(lists.Color.empty());
    // A missing table: the box, and the list as it was.
    EXPECT_TRUE(prompt.records[1].text.startsWith("Error in method LKP_Odour::LoadMain()\n\n MESSAGE: "));
    EXPECT_EQ(lists.Odour, TStrings{"old"});
    // The lists after them loaded; NULLs read as "" and 0.
    EXPECT_FALSE(lists.Equipment.empty());
    EXPECT_EQ(lists.CountryCodes.back(), (SCountryCode{"", 0}));
}

TEST_F(CacheTest, ClosedDatabaseReportsEveryListAndLeavesThemEmpty)
{
    db::Connection closed;
    TAVOLists lists(closed);
    lists.LoadAll();
    ASSERT_EQ(prompt.records.size(), 55u);
    EXPECT_EQ(prompt.records[2].text,
              "Error in method LKP_Personnel::LoadMain()\n\n MESSAGE: The database is not open.");
    for (const auto& l : allLists()) EXPECT_EQ(l.size(lists), 0u) << l.member;
    prompt.clear();
    EXPECT_FALSE(lists.SaveColor());
    EXPECT_EQ(prompt.records.size(), 1u);
}

TEST_F(CacheTest, AListLoadedPartWayIsNotSavedBackOverItsTable)
{
    loadStarterLists(c);
    addPersonnel();
    // Each table is put behind a view whose third row cannot be read
    // (abs() of the smallest integer fails), so its load stops part-way.
    const auto breakThirdRow = [&](const QString& table, const QString& columns, const QString& value) {
        c.execScript(QString("ALTER TABLE %1 RENAME TO %1_rows;"
                             "CREATE VIEW %1 AS SELECT rowid AS rowid, %2, CASE WHEN rowid = 3 THEN "
                             "abs(-9223372036854775807 - 1) ELSE %3 END AS %3 FROM %1_rows;")
                         .arg(table, columns, value));
    };
    breakThirdRow("LKP_Color", "ColorID", "Color");
    breakThirdRow("LKP_Personnel",
                  "PersonnelID, Username, Password, Type, FirstName, Department, Title, Email, PhoneNumber, "
                  "CellNumber, CountryCode, Office, Notes, Accreditation",
                  "LastName");
    TAVOLists lists(c);
    lists.LoadAll();
    ASSERT_EQ(prompt.records.size(), 2u);

    struct Case {
        const char* table;
        std::function<size_t()> size;
        bool (TAVOLists::*save)();
    };
    const Case cases[] = {
        {"LKP_Color", [&] { return lists.Color.size(); }, &TAVOLists::SaveColor},
        {"LKP_Personnel", [&] { return lists.Personnel.size(); }, &TAVOLists::SavePersonnel},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        // The rows read before the fault are kept, and the list says it is not whole.
        EXPECT_EQ(k.size(), 2u);
        EXPECT_FALSE(lists.IsWhole(k.table));
        const auto before = rows(QString(k.table) + "_rows");
        prompt.clear();
        EXPECT_FALSE((lists.*k.save)());
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(prompt.records[0].text, notWholeListText(k.table));
        EXPECT_EQ(prompt.records[0].caption, "Not Saved");
        EXPECT_EQ(rows(QString(k.table) + "_rows"), before);
    }
    // The other lists are whole and save as before.
    EXPECT_TRUE(lists.IsWhole("LKP_Odour"));
    EXPECT_TRUE(lists.SaveOdour());

    // Once the table reads whole again, so does the list, and it saves.
    c.execScript("DROP VIEW LKP_Color; ALTER TABLE LKP_Color_rows RENAME TO LKP_Color;");
    prompt.clear();
    ASSERT_TRUE(lists.LoadColor());
    EXPECT_TRUE(lists.IsWhole("LKP_Color"));
    EXPECT_GT(lists.Color.size(), 2u);
    EXPECT_TRUE(lists.SaveColor());
    EXPECT_TRUE(prompt.records.empty());
}

// A removed person's PersonnelID is retired in the main database with the
// save that removes him: the next person gets a new ID, also after a restart
// (a new cache reading the database) and when the dialog adds somebody
// before saving the removal.
TEST_F(CacheTest, ARemovedPersonsIDIsNeverGivenAgain)
{
    addPersonnel();
    TAVOLists lists(c);
    ASSERT_TRUE(lists.LoadPersonnel());
    EXPECT_EQ(nextPersonnelID(lists.Personnel, lists.GivenPersonnelIDs), 13);
    // Removed in the dialog, not saved yet: 12 is still taken.
    std::erase_if(lists.Personnel, [](const SPersonnel& p) { return p.PersonnelID == 12; });
    EXPECT_EQ(nextPersonnelID(lists.Personnel, lists.GivenPersonnelIDs), 13);
    ASSERT_TRUE(lists.SavePersonnel());
    EXPECT_EQ(rows("RetiredPersonnelIDs"), (std::vector<QStringList>{{"12"}}));

    TAVOLists restarted(c);
    ASSERT_TRUE(restarted.LoadPersonnel());
    EXPECT_EQ(nextPersonnelID(restarted.Personnel, restarted.GivenPersonnelIDs), 13);
    // Saving again retires nothing twice.
    ASSERT_TRUE(restarted.SavePersonnel());
    EXPECT_EQ(rowCount("RetiredPersonnelIDs"), 1);
}
