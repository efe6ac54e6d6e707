#include "ListsFixture.h"

#include "app/Installation.h"
#include "app/VeskMessage.h"
#include "exchange/ListImport.h"
#include "lists/ListEditing.h"
#include "lists/StarterLists.h"
#include "platform/fs/Paths.h"

#include <QFile>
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
        EXPECT_EQ(infos[i].HasSaver, infos[i].IdColumn != nullptr) << infos[i].Member;
        savers += infos[i].HasSaver;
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

// Every saver of the cache, handed the list as loaded for both what was read
// and what was edited (a list dialog's OK with no change).
#define SAVE_UNCHANGED(M) {#M, [](TAVOLists& l) { return l.Save##M(l.M, l.M); }}
const std::vector<std::pair<const char*, std::function<bool(TAVOLists&)>>>& unchangedSaves()
{
    static const std::vector<std::pair<const char*, std::function<bool(TAVOLists&)>>> saves = {
        SAVE_UNCHANGED(ShippingCompanies), SAVE_UNCHANGED(ShippingMethods),  SAVE_UNCHANGED(Personnel),
        SAVE_UNCHANGED(Parameters),        SAVE_UNCHANGED(ParameterGroups),  SAVE_UNCHANGED(StorageLocations),
        SAVE_UNCHANGED(DisposalMethods),   SAVE_UNCHANGED(Containers),       SAVE_UNCHANGED(Contractors),
        SAVE_UNCHANGED(Laboratories),      SAVE_UNCHANGED(CaptureMethods),   SAVE_UNCHANGED(SampleTypes),
        SAVE_UNCHANGED(SamplingResults),   SAVE_UNCHANGED(QCSampleTypes),    SAVE_UNCHANGED(Color),
        SAVE_UNCHANGED(RockTypes),         SAVE_UNCHANGED(RockComposition),  SAVE_UNCHANGED(RockWeathering),
        SAVE_UNCHANGED(RockTexture),       SAVE_UNCHANGED(Odour),            SAVE_UNCHANGED(Filters),
        SAVE_UNCHANGED(SoilTypes),         SAVE_UNCHANGED(SoilPorosity),     SAVE_UNCHANGED(SoilConsistency),
        SAVE_UNCHANGED(AirSampleTypes),    SAVE_UNCHANGED(WaterSourceTypes), SAVE_UNCHANGED(TissueTypes),
        SAVE_UNCHANGED(LifeStages),        SAVE_UNCHANGED(TideStates),       SAVE_UNCHANGED(Disinfectants),
        SAVE_UNCHANGED(RockMineralogy),    SAVE_UNCHANGED(SchedulePriority), SAVE_UNCHANGED(StationTypes),
        SAVE_UNCHANGED(SurveyMethods),     SAVE_UNCHANGED(ReferencePoints),  SAVE_UNCHANGED(SurveyDatums),
        SAVE_UNCHANGED(ElevMethods),       SAVE_UNCHANGED(ElevDatums),       SAVE_UNCHANGED(SourceScales),
        SAVE_UNCHANGED(Equipment),
    };
    return saves;
}
#undef SAVE_UNCHANGED

// A list saved as it was read writes nothing: every row, its ID (odd ones,
// duplicates) and its NULLs stay as stored, and the list read again is the
// same.
TEST_F(CacheTest, EveryListSavedUnchangedWritesNothing)
{
    loadStarterLists(c);
    addPersonnel();
    const auto& infos = TAVOLists::ListInfos();
    for (const auto& info : infos)
        if (info.IdColumn)
            c.execute("UPDATE " + db::quoteIdent(info.table()) + " SET " + db::quoteIdent(info.IdColumn) +
                      " = rowid * 10 + 7 WHERE " + db::quoteIdent(info.IdColumn) + " <> 5");
    c.execute("INSERT INTO LKP_Color (ColorID, Color) VALUES (NULL, NULL)");
    c.execute("INSERT INTO LKP_Color (ColorID, Color) VALUES (3, 'Grey')");  // a duplicate stays

    std::map<QString, std::vector<QStringList>> before;
    for (const auto& info : infos) before[info.table()] = rows(info.table());
    const auto nulls = [&] { return *c.scalar("SELECT count(*) FROM LKP_Color WHERE Color IS NULL"); };
    ASSERT_EQ(nulls(), db::Value(std::int64_t(1)));

    TAVOLists first(c);
    first.LoadAll();
    ASSERT_TRUE(prompt.records.empty());
    int saved = 0;
    for (const auto& [member, save] : unchangedSaves()) {
        EXPECT_TRUE(save(first)) << member;
        ++saved;
    }
    EXPECT_EQ(saved, 40);
    EXPECT_TRUE(prompt.records.empty());
    for (const auto& info : infos) EXPECT_EQ(rows(info.table()), before[info.table()]) << info.Member;
    EXPECT_EQ(nulls(), db::Value(std::int64_t(1)));
    EXPECT_EQ(rowCount("RetiredPersonnelIDs"), 0);

    TAVOLists second(c);
    second.LoadAll();
    for (const auto& l : allLists()) {
        EXPECT_GT(l.size(first), 0u) << l.member;
        EXPECT_TRUE(l.same(first, second)) << l.member;
    }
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

    EXPECT_TRUE(lists.SaveEquipment(TEquipment(lists.Equipment), {}));
    EXPECT_EQ(rowCount("LKP_Equipment"), 0);
    EXPECT_TRUE(lists.Equipment.empty());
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

    const TStrings colours = lists.Color;
    const TPersonnel people = lists.Personnel;
    struct Case {
        const char* table;
        std::function<bool()> save;
        QString message;
    };
    const std::vector<Case> cases = {
        {"LKP_Color",
         [&] {
             TStrings edited = colours;
             edited.front() = "Crimson";  // a row changed beside the one refused
             edited.insert(edited.begin() + 1, "Bad");
             return lists.SaveColor(colours, edited);
         },
         "Error in method LKP_Color::LoadMain()\n\n MESSAGE: colour refused"},
        {"LKP_Personnel",
         [&] {
             TPersonnel edited = people;
             edited.erase(edited.begin());  // a person removed beside the one refused
             SPersonnel p;
             p.PersonnelID = 40;
             p.Username = "bad";
             edited.push_back(p);
             return lists.SavePersonnel(people, edited);
         },
         "Error in method LKP_Personnel::LoadMain()\n\n MESSAGE: person refused"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.table);
        const auto old = rows(k.table);
        prompt.clear();
        EXPECT_FALSE(k.save());
        EXPECT_EQ(rows(k.table), old);
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(prompt.records[0].text, k.message);
        EXPECT_EQ(prompt.records[0].caption, kClassErrorCaption);
        EXPECT_EQ(c.transactionDepth(), 0);
    }
    // The lists are as they were read; nothing was retired.
    EXPECT_EQ(lists.Color, colours);
    EXPECT_EQ(lists.Personnel, people);
    EXPECT_EQ(rowCount("RetiredPersonnelIDs"), 0);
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
    EXPECT_FALSE(lists.SaveColor({}, {"Red"}));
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
        std::function<bool()> save;  // a change made to the list as loaded
    };
    const Case cases[] = {
        {"LKP_Color", [&] { return lists.Color.size(); },
         [&] {
             TStrings edited = lists.Color;
             edited.push_back("Teal");
             return lists.SaveColor(TStrings(lists.Color), edited);
         }},
        {"LKP_Personnel", [&] { return lists.Personnel.size(); },
         [&] {
             TPersonnel edited = lists.Personnel;
             edited.front().Title = "Boss";
             return lists.SavePersonnel(TPersonnel(lists.Personnel), edited);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.table);
        // The rows read before the fault are kept, and the list says it is not whole.
        EXPECT_EQ(k.size(), 2u);
        EXPECT_FALSE(lists.IsWhole(k.table));
        const auto before = rows(QString(k.table) + "_rows");
        prompt.clear();
        EXPECT_FALSE(k.save());
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_EQ(prompt.records[0].text, notWholeListText(k.table));
        EXPECT_EQ(prompt.records[0].caption, "Not Saved");
        EXPECT_EQ(rows(QString(k.table) + "_rows"), before);
    }
    // The other lists are whole and save as before.
    EXPECT_TRUE(lists.IsWhole("LKP_Odour"));
    EXPECT_TRUE(lists.SaveOdour(TStrings(lists.Odour), {"Musty"}));

    // Once the table reads whole again, so does the list, and it saves.
    c.execScript("DROP VIEW LKP_Color; ALTER TABLE LKP_Color_rows RENAME TO LKP_Color;");
    prompt.clear();
    ASSERT_TRUE(lists.LoadColor());
    EXPECT_TRUE(lists.IsWhole("LKP_Color"));
    EXPECT_GT(lists.Color.size(), 2u);
    TStrings more = lists.Color;
    more.push_back("Teal");
    EXPECT_TRUE(lists.SaveColor(TStrings(lists.Color), more));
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
    TPersonnel edited = lists.Personnel;
    std::erase_if(edited, [](const SPersonnel& p) { return p.PersonnelID == 12; });
    EXPECT_EQ(nextPersonnelID(edited, lists.GivenPersonnelIDs), 13);
    ASSERT_TRUE(lists.SavePersonnel(TPersonnel(lists.Personnel), edited));
    EXPECT_EQ(rows("RetiredPersonnelIDs"), (std::vector<QStringList>{{"12"}}));
    EXPECT_EQ(lists.Personnel, edited);

    TAVOLists restarted(c);
    ASSERT_TRUE(restarted.LoadPersonnel());
    EXPECT_EQ(nextPersonnelID(restarted.Personnel, restarted.GivenPersonnelIDs), 13);
    // Saving again retires nothing twice.
    ASSERT_TRUE(restarted.SavePersonnel(TPersonnel(restarted.Personnel), TPersonnel(restarted.Personnel)));
    EXPECT_EQ(rowCount("RetiredPersonnelIDs"), 1);
}

// A new person's ID is checked when it is stored: another program that took
// it meanwhile, an ID retired or named by a record, moves the new person to
// the next free one; the other program's person stays as it stored him.
TEST_F(CacheTest, ANewPersonsIDIsNobodyElsesWhenItIsStored)
{
    addPersonnel();
    TAVOLists lists(c);
    ASSERT_TRUE(lists.LoadPersonnel());
    const TPersonnel asRead = lists.Personnel;
    TPersonnel edited = asRead;
    SPersonnel added;
    added.PersonnelID = nextPersonnelID(asRead, lists.GivenPersonnelIDs);  // 13
    added.FirstName = "Nia";
    edited.push_back(added);
    c.execute("INSERT INTO LKP_Personnel (PersonnelID, FirstName) VALUES (13, 'Theirs')");
    c.execute("INSERT INTO RetiredPersonnelIDs (PersonnelID) VALUES (14)");
    int asked = 0;
    ASSERT_TRUE(lists.SavePersonnel(asRead, edited, [&] {
        ++asked;
        EXPECT_GT(c.transactionDepth(), 0);  // asked inside the save's transaction
        return QSet<int>{15};
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(*c.scalar("SELECT group_concat(PersonnelID || ':' || FirstName) FROM LKP_Personnel "
                        "WHERE PersonnelID > 12"),
              db::Value(QString("13:Theirs,16:Nia")));
    EXPECT_EQ(rows("RetiredPersonnelIDs"), (std::vector<QStringList>{{"14"}}));
    // The cache holds both, as stored.
    ASSERT_EQ(lists.Personnel.size(), 5u);
    EXPECT_TRUE(lists.GivenPersonnelIDs.contains(16));

    // Saved with no person added, the records are not asked.
    ASSERT_TRUE(lists.SavePersonnel(TPersonnel(lists.Personnel), TPersonnel(lists.Personnel), [&] {
        ++asked;
        return QSet<int>{};
    }));
    EXPECT_EQ(asked, 1);
}

// A row the user changed or removed that another writer changed or removed
// since it was read refuses the whole save, naming it, once the transaction
// ended; what the other writer did stays, nothing is retired.
TEST_F(CacheTest, AChangeAnotherWriterOvertookIsRefusedByName)
{
    addPersonnel();
    c.execute("INSERT INTO LKP_Color (ColorID, Color) VALUES (1, 'Red'), (2, 'Green')");
    c.execute("INSERT INTO LKP_Laboratories (LabID, CompanyName) VALUES (3, 'North Lab'), (4, 'South Lab')");
    TAVOLists lists(c);
    lists.LoadAll();
    const TPersonnel people = lists.Personnel;
    const TStrings colours = lists.Color;
    const TLaboratories labs = lists.Laboratories;
    c.execute("UPDATE LKP_Personnel SET Email = 'cy@theirs' WHERE PersonnelID = 12");
    c.execute("DELETE FROM LKP_Color WHERE Color = 'Green'");
    c.execute("DELETE FROM LKP_Laboratories WHERE LabID = 3");
    c.execute("UPDATE LKP_Laboratories SET Email = 'theirs' WHERE LabID = 4");
    const auto before = [&] {
        return std::tuple(rows("LKP_Personnel"), rows("LKP_Color"), rows("LKP_Laboratories"));
    };
    const auto stored = before();

    struct Case {
        const char* name;
        std::function<bool()> save;
        QString told;
    };
    const Case cases[] = {
        {"a person changed by both",
         [&] {
             TPersonnel edited = people;
             edited[2].Title = "Mine";
             edited[0].Title = "Also mine";  // not written either
             return lists.SavePersonnel(people, edited);
         },
         "The list Personnel was changed in the database since it was read here (by another user or another "
         "program): \"Cy Ng\" was changed or removed there. Nothing was changed. Open the list again to see it as "
         "it is stored now, then make your change again."},
        {"a person removed here, changed there",
         [&] {
             TPersonnel edited = people;
             edited.pop_back();
             return lists.SavePersonnel(people, edited);
         },
         "\"Cy Ng\" was changed or removed there."},
        {"a laboratory changed here, removed there, and another one",
         [&] {
             TLaboratories edited = labs;
             edited[0].City = "Perth";
             edited[1].City = "Hobart";
             return lists.SaveLaboratories(labs, edited);
         },
         "The list Laboratories was changed in the database since it was read here (by another user or another "
         "program): \"North Lab\" and \"South Lab\" were changed or removed there."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        prompt.clear();
        EXPECT_FALSE(k.save());
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_TRUE(prompt.records[0].text.contains(k.told)) << prompt.records[0].text.toStdString();
        EXPECT_EQ(prompt.records[0].caption, "Changed Meanwhile");
        EXPECT_EQ(before(), stored);
        EXPECT_EQ(rowCount("RetiredPersonnelIDs"), 0);
        EXPECT_EQ(c.transactionDepth(), 0);
    }
    // The same change made by both is no clash; an item the other writer
    // removed and the user removed (or renamed) too is gone either way: a
    // list without a key knows an item by its text.
    TPersonnel same = people;
    same[2].Email = "cy@theirs";
    prompt.clear();
    EXPECT_TRUE(lists.SavePersonnel(people, same));
    EXPECT_TRUE(lists.SaveColor(colours, {"Red", "Lime"}));
    EXPECT_TRUE(prompt.records.empty());
    EXPECT_EQ(lists.Color, (TStrings{"Red", "Lime"}));
}

// A list import never writes the personnel: a person another program added
// after the lists were read stays, and is not retired.
TEST_F(CacheTest, AListImportLeavesThePeopleAsStored)
{
    addPersonnel();
    TAVOLists lists(c);
    lists.LoadAll();
    c.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, FirstName) VALUES (30, 'new', 'Newly')");
    const auto people = rows("LKP_Personnel");
    const QString path = dir.filePath("tavo_lists.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>\n<tavo_lists><tables><table name=\"LKP_Color\"><entry>"
                "<column name=\"ColorID\">1</column><column name=\"Color\">Ochre</column></entry></table>"
                "</tables></tavo_lists>\n");
    }
    for (const bool clearFirst : {true, false}) {
        const ExchangeResult r = importListFile(c, lists, path, clearFirst);
        ASSERT_TRUE(r) << r.text.toStdString();
        EXPECT_EQ(rows("LKP_Personnel"), people);
        EXPECT_EQ(rowCount("RetiredPersonnelIDs"), 0);
        EXPECT_EQ(lists.Personnel.size(), 4u);
        EXPECT_EQ(lists.Color, (TStrings{"Ochre"}));
    }
}
