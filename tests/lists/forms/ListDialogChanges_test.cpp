// Every list dialog in edit mode writes what its user changed and nothing
// else. The lists were read at login; another program then added, changed and
// removed rows; the dialog is opened, one row changed (or none), OK: the
// table holds the other program's rows as it left them and the user's change,
// and the lists the rest of the program reads are what is stored.

#include "FormsFixture.h"
#include "exchange/ListImport.h"
#include "lists/ListEditing.h"
#include "lists/forms/CompanyForm.h"
#include "lists/forms/ContainerForm.h"
#include "lists/forms/EquipmentForm.h"
#include "lists/forms/ParametersForm.h"
#include "lists/forms/PersonnelForm.h"
#include "lists/forms/TypesListForm.h"
#include "platform/gui/grid/GridComboBox.h"
#include "platform/gui/grid/GridView.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <string>

using namespace tavo;

namespace {

using Value = db::Value;
Value t(const char* s) { return QString(s); }
Value n(std::int64_t v) { return v; }

// A table's rows as texts, every column, in no particular order.
QStringList sortedRows(db::Connection& c, const QString& table)
{
    QStringList out;
    db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(table));
    while (st.step()) {
        QStringList r;
        for (int i = 0; i < st.columnCount(); ++i) r << (st.isNull(i) ? QString("<null>") : st.text(i));
        out << r.join('|');
    }
    out.sort();
    return out;
}

// One list dialog: the rows stored at login, what another program does after
// the lists were read, what the user's one change amounts to in the table,
// and how the user makes it in the dialog.
struct DialogCase {
    std::string name;
    QString table;
    QStringList columns;
    std::vector<std::vector<Value>> rows;
    QString otherWriter;  // SQL
    QString userEffect;   // SQL: the user's change, as the table should take it
    // Opens the dialog in edit mode, makes the change when asked, presses OK.
    std::function<void(AppContext&, bool change)> run;
    // The cache's list is the table's (compared with a cache read afresh).
    std::function<bool(const TAVOLists&, const TAVOLists&)> sameCache;
    // Other tables that take part (groups of the parameters).
    std::vector<std::pair<QString, std::pair<QStringList, std::vector<std::vector<Value>>>>> moreRows = {};
};

// The dialog's OK closes it, accepted.
template <class D>
void pressOk(D& f)
{
    f.OkBtn->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_FALSE(f.isVisible());
}

DialogCase personnelCase()
{
    DialogCase k;
    k.name = "Personnel";
    k.table = "LKP_Personnel";
    k.columns = {"PersonnelID", "Username", "Type", "FirstName", "LastName", "Email"};
    k.rows = {{n(1), t("admin"), n(0), t("Ada"), t("Admin"), t("ada@x")},
              {n(5), t("kim"), n(2), t("Kim"), t("Field"), t("kim@x")},
              {n(6), t("lee"), n(2), t("Lee"), t("Low"), t("lee@x")},
              {n(7), t("max"), n(2), t("Max"), t("More"), t("max@x")}};
    k.otherWriter = "INSERT INTO LKP_Personnel (PersonnelID, Username, Type, FirstName, LastName) "
                    "VALUES (9, 'ola', 2, 'Ola', 'Other');"
                    "UPDATE LKP_Personnel SET Email = 'lee@new' WHERE PersonnelID = 6;"
                    "DELETE FROM LKP_Personnel WHERE PersonnelID = 7;";
    k.userEffect = "UPDATE LKP_Personnel SET Title = 'Lead' WHERE PersonnelID = 5;";
    k.run = [](AppContext& ctx, bool change) {
        TTAVOPersonnelForm f(ctx);
        f.IsEditMode = true;
        f.show();
        if (change) {
            const int kim = f.PersonnelComboBox->findText("Kim Field");
            ASSERT_GE(kim, 0);
            f.PersonnelComboBox->setCurrentIndex(kim);
            emit f.PersonnelComboBox->activated(kim);
            f.TitleEdit->setText("Lead");
        }
        pressOk(f);
    };
    k.sameCache = [](const TAVOLists& a, const TAVOLists& b) { return a.Personnel == b.Personnel; };
    return k;
}

DialogCase companyCase(int mode)
{
    static const char* const tables[] = {"LKP_Laboratories", "LKP_ShippingCompanies", "LKP_Contractors"};
    const QString id = mode == 0 ? "LabID" : "CompanyID";
    DialogCase k;
    k.name = tables[mode];
    k.table = tables[mode];
    k.columns = {id, "CompanyName", "City", "ContactName", "CountryCode"};
    k.rows = {{n(2), t("Alpha Co"), t("Aa"), t("Ann"), n(1)},
              {n(3), t("Beta Co"), t("Bb"), t("Ben"), n(44)},
              {n(4), t("Gamma Co"), t("Cc"), t("Cat"), n(47)},
              {n(5), t("Delta Co"), t("Dd"), t("Dan"), n(1)}};
    k.otherWriter = QString("INSERT INTO %1 (%2, CompanyName, City) VALUES (8, 'Omega Co', 'Oo');"
                            "UPDATE %1 SET City = 'Moved' WHERE %2 = 4;"
                            "DELETE FROM %1 WHERE %2 = 5;")
                        .arg(k.table, id);
    k.userEffect = QString("UPDATE %1 SET ContactName = 'Zed' WHERE %2 = 2;").arg(k.table, id);
    k.run = [mode](AppContext& ctx, bool change) {
        TTAVOCompanyForm f(ctx);
        f.CompanyMode = mode;
        f.IsEditMode = true;
        f.show();
        if (change) {
            int alpha = -1;
            for (int i = 0; i < f.CompanyComboBox->count(); ++i)
                if (f.CompanyComboBox->cell(i, 0) == "Alpha Co") alpha = i;
            ASSERT_GE(alpha, 0);
            f.CompanyComboBox->setCurrentIndex(alpha);
            emit f.CompanyComboBox->activated(alpha);
            f.ContactEdit->setText("Zed");
        }
        pressOk(f);
    };
    k.sameCache = [mode](const TAVOLists& a, const TAVOLists& b) {
        auto sorted = [](TLaboratories l) {
            std::sort(l.begin(), l.end(), [](const SCompanies& x, const SCompanies& y) { return x.CompanyID < y.CompanyID; });
            return l;
        };
        return sorted(*companyList(const_cast<TAVOLists&>(a), mode)) ==
               sorted(*companyList(const_cast<TAVOLists&>(b), mode));
    };
    return k;
}

// A list edited in a grid: the user changes one cell of the row whose key
// cell reads keyText.
template <class Form>
DialogCase gridCase(std::string name, QString table, QStringList columns, std::vector<std::vector<Value>> rows,
                    QString otherWriter, QString userEffect, grid::GridView* Form::*gridOf, int keyColumn,
                    QString keyText, int column, QString value,
                    std::function<bool(const TAVOLists&, const TAVOLists&)> sameCache)
{
    DialogCase k;
    k.name = std::move(name);
    k.table = std::move(table);
    k.columns = std::move(columns);
    k.rows = std::move(rows);
    k.otherWriter = std::move(otherWriter);
    k.userEffect = std::move(userEffect);
    k.run = [=](AppContext& ctx, bool change) {
        Form f(ctx);
        f.show();
        if (change) {
            grid::GridModel* m = (f.*gridOf)->model();
            int row = -1;
            for (int r = 0; r < m->rowCount(); ++r)
                if (m->text(r, keyColumn) == keyText) row = r;
            ASSERT_GE(row, 0);
            m->setValue(row, column, value);
        }
        pressOk(f);
    };
    k.sameCache = std::move(sameCache);
    return k;
}

DialogCase containersCase()
{
    using F = TTAVOContainerForm;
    // A changed row of a list without a key is the row as read taken out and
    // the row as edited put in, numbered after the largest.
    return gridCase<F>(
        "Containers", "LKP_Containers",
        {"ContainerID", "Parameter", "Volume", "VolumeUnits", "Container", "Preservative", "HoldingTime"},
        {{n(1), t("Metals"), 500.0, t("mL"), t("HDPE"), t("HNO3"), t("6 months")},
         {n(2), t("VOC"), 40.0, t("mL"), t("Vial"), t("HCl"), t("14 days")},
         {n(3), t("PAH"), 1.0, t("L"), t("Amber"), t("none"), t("7 days")},
         {n(4), t("Ions"), 250.0, t("mL"), t("HDPE"), t("none"), t("28 days")}},
        "INSERT INTO LKP_Containers VALUES (5, 'TOC', 0.1, 'L', 'Amber', 'H2SO4', '28 days');"
        "UPDATE LKP_Containers SET HoldingTime = '10 days' WHERE ContainerID = 3;"
        "DELETE FROM LKP_Containers WHERE ContainerID = 4;",
        "DELETE FROM LKP_Containers WHERE ContainerID = 2;"
        "INSERT INTO LKP_Containers SELECT max(ContainerID) + 1, 'VOC', 40.0, 'mL', 'Vial', 'HCl pH<2', "
        "'14 days' FROM LKP_Containers;",
        &F::ContainerGrid, F::ParameterCol, "VOC", F::PreservativeCol, "HCl pH<2",
        [](const TAVOLists& a, const TAVOLists& b) { return a.Containers == b.Containers; });
}

DialogCase equipmentCase()
{
    using F = TTAVOEquipmentForm;
    return gridCase<F>(
        "Equipment", "LKP_Equipment", {"EquipmentID", "EquipmentName", "Description", "Category", "Supplier"},
        {{n(1), t("Bailer"), t("Teflon"), t("Water"), t("Acme")},
         {n(2), t("Pump"), t("Peristaltic"), t("Water"), t("Acme")},
         {n(3), t("Auger"), t("Hand"), t("Soil"), t("Dig")},
         {n(4), t("Meter"), t("pH"), t("Water"), t("Probe")}},
        "INSERT INTO LKP_Equipment VALUES (5, 'Corer', 'Split', 'Soil', 'Dig');"
        "UPDATE LKP_Equipment SET Supplier = 'Other' WHERE EquipmentID = 3;"
        "DELETE FROM LKP_Equipment WHERE EquipmentID = 4;",
        "DELETE FROM LKP_Equipment WHERE EquipmentID = 2;"
        "INSERT INTO LKP_Equipment SELECT max(EquipmentID) + 1, 'Pump', 'Bladder', 'Water', 'Acme' "
        "FROM LKP_Equipment;",
        &F::EquipmentGrid, F::NameCol, "Pump", F::DescriptionCol, "Bladder",
        [](const TAVOLists& a, const TAVOLists& b) { return a.Equipment == b.Equipment; });
}

// The parameters of the first group (Metals) are shown first.
DialogCase parametersCase()
{
    using F = TTAVOParametersForm;
    DialogCase k = gridCase<F>(
        "Parameters", "LKP_Parameters", {"ParameterID", "Parameter", "CASRegistryNumber", "Group"},
        {{n(1), t("Lead"), t("7439-92-1"), t("Metals")},
         {n(2), t("Zinc"), t("7440-66-6"), t("Metals")},
         {n(3), t("Benzene"), t("71-43-2"), t("Organics")},
         {n(4), t("Toluene"), t("108-88-3"), t("Organics")}},
        "INSERT INTO LKP_Parameters VALUES (9, 'Copper', '7440-50-8', 'Metals');"
        "UPDATE LKP_Parameters SET CASRegistryNumber = '71-43-2 (b)' WHERE ParameterID = 3;"
        "DELETE FROM LKP_Parameters WHERE ParameterID = 4;",
        "UPDATE LKP_Parameters SET CASRegistryNumber = 'X-1' WHERE ParameterID = 1;", &F::ParameterGrid,
        F::ParameterCol, "Lead", F::CASCol, "X-1", [](const TAVOLists& a, const TAVOLists& b) {
            auto byID = [](TParameters l) {
                std::sort(l.begin(), l.end(),
                          [](const SParameters& x, const SParameters& y) { return x.ParameterID < y.ParameterID; });
                for (SParameters& p : l) p.Position = 0;
                return l;
            };
            return byID(a.Parameters) == byID(b.Parameters);
        });
    k.moreRows = {{"LKP_ParameterGroups", {{"GroupID", "Group"}, {{n(1), t("Metals")}, {n(2), t("Organics")}}}}};
    return k;
}

// The types-list kinds and the lists they edit (kind 17: the group names).
const std::vector<std::pair<int, const char*>>& typesKinds()
{
    static const std::vector<std::pair<int, const char*>> kinds = {
        {2, "AirSampleTypes"},   {4, "Color"},           {5, "DisposalMethods"},  {7, "RockComposition"},
        {8, "RockMineralogy"},   {9, "RockTypes"},       {12, "SchedulePriority"}, {13, "ShippingMethods"},
        {14, "StorageLocations"}, {15, "WaterSourceTypes"}, {16, "RockWeathering"}, {17, "ParameterGroups"},
        {18, "Odour"},           {19, "RockTexture"},    {20, "SoilTypes"},       {21, "SoilPorosity"},
        {22, "SoilConsistency"}, {24, "CaptureMethods"}, {25, "StationTypes"},    {26, "SurveyMethods"},
        {27, "ReferencePoints"}, {28, "SurveyDatums"},   {29, "ElevMethods"},     {30, "ElevDatums"},
        {31, "SourceScales"},    {32, "SampleTypes"},    {33, "Filters"},         {34, "QCSampleTypes"},
        {35, "SamplingResults"}, {36, "TissueTypes"},    {37, "LifeStages"},      {38, "TideStates"},
        {39, "Disinfectants"},
    };
    return kinds;
}

DialogCase typesCase(db::Connection& c, int kind, const char* member)
{
    DialogCase k;
    k.name = "kind " + std::to_string(kind) + " " + member;
    k.table = "LKP_" + QString::fromLatin1(member);
    QString idColumn;
    for (const LookupListInfo& info : TAVOLists::ListInfos())
        if (info.table() == k.table) idColumn = QString::fromLatin1(info.IdColumn);
    QString valueColumn;
    for (const db::ColumnInfo& col : c.tableColumns(k.table))
        if (col.name != idColumn) valueColumn = col.name;
    k.columns = {idColumn, valueColumn};
    k.rows = {{n(1), t("Alpha")}, {n(2), t("Bravo")}, {n(3), t("Charlie")}, {n(4), t("Delta")}};
    const QString tq = db::quoteIdent(k.table), iq = db::quoteIdent(idColumn), vq = db::quoteIdent(valueColumn);
    k.otherWriter = QString("INSERT INTO %1 (%2, %3) VALUES (5, 'Echo');"
                            "UPDATE %1 SET %3 = 'Charlie 2' WHERE %2 = 3;"
                            "DELETE FROM %1 WHERE %2 = 4;")
                        .arg(tq, iq, vq);
    k.userEffect = QString("DELETE FROM %1 WHERE %2 = 1;"
                           "INSERT INTO %1 (%2, %3) SELECT max(%2) + 1, 'Alpha 2' FROM %1;")
                       .arg(tq, iq, vq);
    k.run = [kind](AppContext& ctx, bool change) {
        TTAVOTypesListForm f(ctx);
        f.ListKind = kind;
        f.IsEditMode = true;
        f.show();
        if (change) {
            const auto found = f.ListBox->findItems("Alpha", Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            found.first()->setText("Alpha 2");
        }
        pressOk(f);
    };
    k.sameCache = [kind](const TAVOLists& a, const TAVOLists& b) {
        QStringList x = typesListItems(a, kind), y = typesListItems(b, kind);
        x.sort();
        y.sort();
        return x == y;
    };
    return k;
}

class ListDialogChangesTest : public test::FormsTest {
protected:
    std::vector<DialogCase> cases()
    {
        std::vector<DialogCase> all = {personnelCase(), companyCase(0), companyCase(1), companyCase(2),
                                       containersCase(), equipmentCase(), parametersCase()};
        for (const auto& [kind, member] : typesKinds()) all.push_back(typesCase(ctx.Database, kind, member));
        return all;
    }

    // The stored rows of the case's tables, as at login.
    static void fillCase(db::Connection& c, const DialogCase& k)
    {
        fill(c, k.table, k.columns, k.rows);
        for (const auto& [table, rows] : k.moreRows) fill(c, table, rows.first, rows.second);
    }
    static std::vector<QString> comparedTables(const DialogCase& k)
    {
        std::vector<QString> tables = {k.table, "RetiredPersonnelIDs"};
        for (const auto& more : k.moreRows) tables.push_back(more.first);
        return tables;
    }
};

TEST_F(ListDialogChangesTest, OkWritesTheUsersChangeAndKeepsWhatAnotherProgramDidSinceLogin)
{
    const auto all = cases();
    // Each run has main databases of its own, copied from one made empty.
    const QString empty = test::makeDatabase(dir, db::SchemaKind::Main, "empty.db");
    const auto fresh = [&](const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(empty, path));
        return path;
    };
    int n = 0;
    for (const DialogCase& k : all) {
        for (const bool change : {true, false}) {
            SCOPED_TRACE(k.name + (change ? ", one row changed" : ", no change"));
            // The lists read at login.
            const QString name = QString("run%1").arg(++n);
            ctx.Lists.reset();
            ctx.Database.close();
            ctx.Database.open(fresh(name + ".db"));
            ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
            fillCase(ctx.Database, k);
            ctx.Lists->LoadAll();

            // Another program, after login.
            {
                db::Connection other;
                other.open(ctx.Database.path());
                other.execScript(k.otherWriter);
            }
            // What the table should hold afterwards.
            db::Connection expected;
            expected.open(fresh(name + "-expected.db"));
            fillCase(expected, k);
            expected.execScript(k.otherWriter);
            if (change) expected.execScript(k.userEffect);

            prompt.clear();
            k.run(ctx, change);
            EXPECT_TRUE(prompt.records.empty()) << (prompt.records.empty() ? "" : prompt.records[0].text.toStdString());
            for (const QString& table : comparedTables(k))
                EXPECT_EQ(sortedRows(ctx.Database, table), sortedRows(expected, table)) << table.toStdString();

            // The lists the program reads are what is stored now.
            TAVOLists stored(ctx.Database);
            stored.LoadAll();
            EXPECT_TRUE(k.sameCache(*ctx.Lists, stored));
        }
    }
}

// The walk of Edit > Personnel: a person another program stored after login
// is shown, a person added beside him is stored with an ID nobody has, and
// the other program's person is neither removed nor retired.
TEST_F(ListDialogChangesTest, APersonAddedSinceLoginStaysWhenAnotherIsAdded)
{
    const DialogCase k = personnelCase();
    fillCase(ctx.Database, k);
    ctx.Lists->LoadAll();
    {
        db::Connection other;
        other.open(ctx.Database.path());
        other.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Type, FirstName, LastName) "
                      "VALUES (9, 'ola', 2, 'Ola', 'Other')");
    }
    TTAVOPersonnelForm f(ctx);
    f.IsEditMode = true;
    f.show();
    EXPECT_GE(f.PersonnelComboBox->findText("Ola Other"), 0);
    f.AddBtn->click();
    EXPECT_EQ(f.SelectedPersonnelID, 10);
    f.FirstNameEdit->setText("Nia");
    f.LastNameEdit->setText("New");
    pressOk(f);
    EXPECT_EQ(*ctx.Database.scalar("SELECT group_concat(PersonnelID || ' ' || FirstName, ', ') FROM "
                                   "(SELECT * FROM LKP_Personnel ORDER BY PersonnelID)"),
              Value(QString("1 Ada, 5 Kim, 6 Lee, 7 Max, 9 Ola, 10 Nia")));
    EXPECT_EQ(sortedRows(ctx.Database, "RetiredPersonnelIDs"), QStringList());
    EXPECT_EQ(ctx.Lists->Personnel.size(), 6u);
    EXPECT_TRUE(prompt.records.empty());
}

// Another program writes while a dialog is open. Its rows are kept at OK; a
// row the user changed that it changed (or removed) too refuses the save,
// naming the row: nothing is written, the dialog stays open and Cancel
// closes it.
TEST_F(ListDialogChangesTest, AChangeOvertakenWhileTheDialogIsOpenIsRefusedByName)
{
    struct Case {
        DialogCase dialog;
        QString otherMeanwhile;  // SQL, after the dialog opened
        QString named;           // in the refusal
    };
    std::vector<Case> all = {
        {personnelCase(),
         "UPDATE LKP_Personnel SET Title = 'Theirs' WHERE PersonnelID = 5;"
         "INSERT INTO LKP_Personnel (PersonnelID, FirstName) VALUES (20, 'Later');",
         "The list Personnel was changed in the database since it was read here (by another user or another "
         "program): \"Kim Field\" was changed or removed there. Nothing was changed."},
        {companyCase(0), "DELETE FROM LKP_Laboratories WHERE LabID = 2;", "\"Alpha Co\" was changed or removed there."},
        {parametersCase(), "UPDATE LKP_Parameters SET CASRegistryNumber = 'theirs' WHERE ParameterID = 1;",
         "The list Parameters was changed in the database since it was read here (by another user or another "
         "program): \"Lead\" was changed or removed there."},
    };
    int n = 0;
    for (Case& k : all) {
        SCOPED_TRACE(k.dialog.name);
        ctx.Lists.reset();
        ctx.Database.close();
        ctx.Database.open(test::makeDatabase(dir, db::SchemaKind::Main, QString("meanwhile%1.db").arg(++n)));
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        fillCase(ctx.Database, k.dialog);
        ctx.Lists->LoadAll();
        prompt.clear();
        // The user's change is made once the other program has written; the
        // dialog read the list before it did.
        bool refused = false;
        const auto run = [&](AppContext& c) {
            db::Connection other;
            other.open(c.Database.path());
            other.execScript(k.otherMeanwhile);
        };
        if (k.dialog.name == "Personnel") {
            TTAVOPersonnelForm f(ctx);
            f.IsEditMode = true;
            f.show();
            const int kim = f.PersonnelComboBox->findText("Kim Field");
            f.PersonnelComboBox->setCurrentIndex(kim);
            emit f.PersonnelComboBox->activated(kim);
            f.TitleEdit->setText("Lead");
            run(ctx);
            const QStringList stored = sortedRows(ctx.Database, k.dialog.table);
            f.OkBtn->click();
            refused = f.isVisible();
            EXPECT_EQ(sortedRows(ctx.Database, k.dialog.table), stored);
            f.CancelBtn->click();
        } else if (k.dialog.name == "LKP_Laboratories") {
            TTAVOCompanyForm f(ctx);
            f.CompanyMode = 0;
            f.IsEditMode = true;
            f.show();
            f.CompanyComboBox->setCurrentIndex(0);
            emit f.CompanyComboBox->activated(0);
            f.ContactEdit->setText("Zed");
            run(ctx);
            const QStringList stored = sortedRows(ctx.Database, k.dialog.table);
            f.OkBtn->click();
            refused = f.isVisible();
            EXPECT_EQ(sortedRows(ctx.Database, k.dialog.table), stored);
            f.CancelBtn->click();
        } else {
            TTAVOParametersForm f(ctx);
            f.show();
            f.ParameterGrid->model()->setValue(0, TTAVOParametersForm::CASCol, "mine");
            run(ctx);
            const QStringList stored = sortedRows(ctx.Database, k.dialog.table);
            f.OkBtn->click();
            refused = f.isVisible();
            EXPECT_EQ(sortedRows(ctx.Database, k.dialog.table), stored);
            f.CancelBtn->click();
        }
        EXPECT_TRUE(refused);
        ASSERT_EQ(prompt.records.size(), 1u);
        EXPECT_TRUE(prompt.records[0].text.contains(k.named)) << prompt.records[0].text.toStdString();
        EXPECT_EQ(prompt.records[0].caption, "Changed Meanwhile");
        EXPECT_EQ(sortedRows(ctx.Database, "RetiredPersonnelIDs"), QStringList());
    }
}

// A list import from the office while a list dialog is open is another
// writer: what it brought survives the dialog's OK, beside the user's change.
TEST_F(ListDialogChangesTest, WhatAListImportBroughtWhileADialogWasOpenSurvivesItsOk)
{
    fill("LKP_Color", {"ColorID", "Color"}, {{n(1), t("Red")}, {n(2), t("Green")}});
    fill("LKP_Containers", {"ContainerID", "Parameter", "Volume", "Container"},
               {{n(1), t("Metals"), 500.0, t("HDPE")}});
    ctx.Lists->LoadAll();
    const QString path = dir.filePath("tavo_lists.xml");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<tavo_lists><tables>"
                   "<table name=\"LKP_Color\">"
                   "<entry><column name=\"ColorID\">1</column><column name=\"Color\">Red</column></entry>"
                   "<entry><column name=\"ColorID\">2</column><column name=\"Color\">Green</column></entry>"
                   "<entry><column name=\"ColorID\">3</column><column name=\"Color\">Ochre</column></entry>"
                   "</table><table name=\"LKP_Containers\">"
                   "<entry><column name=\"ContainerID\">1</column><column name=\"Parameter\">Metals</column>"
                   "<column name=\"Volume\">500</column><column name=\"Container\">HDPE</column></entry>"
                   "<entry><column name=\"ContainerID\">2</column><column name=\"Parameter\">VOC</column>"
                   "<column name=\"Volume\">40</column><column name=\"Container\">Vial</column></entry>"
                   "</table></tables></tavo_lists>\n");
    }
    {
        TTAVOTypesListForm f(ctx);
        f.ListKind = 4;
        f.show();
        f.AddBtn->click();
        f.ListBox->currentItem()->setText("Blue");
        const ExchangeResult r = importListFile(ctx.Database, *ctx.Lists, path, false);
        ASSERT_TRUE(r) << r.text.toStdString();
        pressOk(f);
    }
    EXPECT_EQ(sortedRows(ctx.Database, "LKP_Color"), (QStringList{"1|Red", "2|Green", "3|Ochre", "4|Blue"}));
    EXPECT_EQ(ctx.Lists->Color, (TStrings{"Red", "Green", "Ochre", "Blue"}));
    QString voc;
    {
        TTAVOContainerForm f(ctx);
        f.show();
        f.ContainerGrid->model()->setValue(0, TTAVOContainerForm::ContainerCol, "Glass");
        // The file variant empties the tables first, then brings them back.
        ASSERT_TRUE(importListFile(ctx.Database, *ctx.Lists, path, true));
        voc = sortedRows(ctx.Database, "LKP_Containers").value(1);
        ASSERT_TRUE(voc.startsWith("2|VOC|"));
        pressOk(f);
    }
    // The import put the row the user changed back as it was read: the
    // change is made on it (a list without a key takes the row out and puts
    // the changed one in, numbered after the largest), and the import's other
    // row stays as the import stored it.
    const QStringList containers = sortedRows(ctx.Database, "LKP_Containers");
    ASSERT_EQ(containers.size(), 2);
    EXPECT_EQ(containers[0], voc);
    EXPECT_TRUE(containers[1].startsWith("3|Metals|500|")) << containers[1].toStdString();
    EXPECT_TRUE(containers[1].contains("|Glass|")) << containers[1].toStdString();
    EXPECT_TRUE(prompt.records.empty()) << (prompt.records.empty() ? "" : prompt.records[0].text.toStdString());
}

}  // namespace
