// Writing database tables into the table block.

#include "exchange/TableExchange.h"
#include "exchange/XmlParserElement.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTemporaryDir>

#include <algorithm>

using namespace tavo;

namespace {

// A table with one column of every kind the schemas declare.
class TableExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        c.open(dir.filePath("kinds.db"), db::Connection::Mode::ReadWriteCreate);
        c.execScript(R"(CREATE TABLE "Kinds" ("USID" TEXT, "Notes" MEMO, "B" BYTE, "S" SMALLINT, "I" INTEGER,
                     "L" LONG, "Y" YESNO, "D" DOUBLE, "C" CURRENCY, "DT" DATETIME, "O" BLOB);)");
        c.execute("INSERT INTO Kinds VALUES (?1, ?2, 7, -3, 123456, 2147483647, 1, 0.5, 12.34, 45000.25, ?3)",
                  {QString::fromUtf8("Grüße <&> \"q\""), QString("line 1\nline 2"), QByteArray("raw")});
        c.execute("INSERT INTO Kinds (USID) VALUES (NULL)");
        c.execute("INSERT INTO Kinds (USID, Y, D, DT) VALUES ('7''A', 0, -1.5E-7, 0)");
        c.execute("INSERT INTO Kinds (USID, Notes, L, D, DT) VALUES ('  x  ', '', 9223372036854775807, "
                  "0.30000000000000004, 46372.354166666664)");
        doc.OpenElement("Sample");
        tables = doc.GetElement(0)->AddChild("tables");
    }

    // The document as written, without the CR of each line end.
    std::string written() const
    {
        std::string out;
        EXPECT_TRUE(doc.WriteToString(out));
        out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
        return out;
    }

    QTemporaryDir dir;
    db::Connection c;
    VESKXmlParser doc;
    VESKXmlParser::Element* tables = nullptr;
};

std::string entry(const std::string& columns) { return "\t\t\t<entry>\n" + columns + "\t\t\t</entry>\n"; }
std::string column(const std::string& name, const std::string& text)
{
    return "\t\t\t\t<column name=\"" + name + "\">" + text + "</column>\n";
}
// A text nobody entered, apart from an empty one.
std::string nullText(const std::string& name) { return "\t\t\t\t<column name=\"" + name + "\" null=\"1\"></column>\n"; }

TEST_F(TableExport, EveryKindAndNullMatchesTheGoldenBlock)
{
    // The decimal point is "." whatever the user's locale says.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_TRUE(ExportTable(c, "Kinds", tables));
    QLocale::setDefault(before);

    const std::string golden =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Sample>\n\t<tables>\n\t\t<table name=\"Kinds\">\n" +
        entry(column("USID", "Grüße &lt;&amp;&gt; &quot;q&quot;") + column("Notes", "line 1\nline 2") +
              column("B", "7") + column("S", "-3") + column("I", "123456") + column("L", "2147483647") +
              column("Y", "1") + column("D", "0.5") + column("C", "12.34") + column("DT", "45000.25") +
              column("O", "raw")) +
        // NULL, a value nobody entered, is an empty text in every kind of
        // column, marked in a text column, apart from an empty text.
        entry(nullText("USID") + nullText("Notes") + column("B", "") + column("S", "") + column("I", "") +
              column("L", "") + column("Y", "") + column("D", "") + column("C", "") + column("DT", "") +
              column("O", "")) +
        entry(column("USID", "7&apos;A") + nullText("Notes") + column("B", "") + column("S", "") +
              column("I", "") + column("L", "") + column("Y", "0") + column("D", "-1.5E-7") + column("C", "") +
              column("DT", "0") + column("O", "")) +
        // Numbers to their last digit, whole numbers of 64 bits, texts as stored.
        entry(column("USID", "  x  ") + column("Notes", "") + column("B", "") + column("S", "") + column("I", "") +
              column("L", "9223372036854775807") + column("Y", "") + column("D", "0.30000000000000004") +
              column("C", "") + column("DT", "46372.354166666664") + column("O", "")) +
        "\t\t</table>\n\t</tables>\n</Sample>\n";
    EXPECT_EQ(written(), golden);
}

TEST_F(TableExport, RowsOfOneKeyQuotesIncluded)
{
    ASSERT_TRUE(ExportTableRows(c, "Kinds", "USID", tables, "7'A"));
    ASSERT_EQ(tables->GetChildCount(), 1);
    EXPECT_EQ(tables->GetChild(0)->GetChildCount(), 1);
    EXPECT_EQ(tables->GetChild(0)->GetChild(0)->GetChild(0)->GetText(), "7'A");

    // A key without rows, or a table without rows, adds nothing and succeeds.
    ASSERT_TRUE(ExportTableRows(c, "Kinds", "USID", tables, "7_404"));
    c.execScript("CREATE TABLE \"Empty\" (\"A\" TEXT)");
    ASSERT_TRUE(ExportTable(c, "Empty", tables));
    EXPECT_EQ(tables->GetChildCount(), 1);
}

TEST_F(TableExport, StreamedExportWritesTheSameBytesAsTheTree)
{
    // Enough rows for the entries to be refilled many times.
    for (int i = 0; i < 300; ++i)
        c.execute("INSERT INTO Kinds (USID, Notes, I, D) VALUES (?1, ?2, ?3, ?4)",
                  {QString("7_%1").arg(i), QString(i % 2 ? "" : "n <%1>").arg(i), std::int64_t(i), i / 8.0});
    c.execScript(R"(CREATE TABLE "Empty" ("USID" TEXT);)");
    ASSERT_TRUE(ExportTable(c, "Kinds", tables));
    ASSERT_TRUE(ExportTable(c, "Empty", tables));
    const std::string treePath = dir.filePath("tree.xml").toStdString();
    const std::string streamPath = dir.filePath("stream.xml").toStdString();
    ASSERT_TRUE(doc.Save(treePath));

    VESKXmlParser heads;
    auto* root = heads.OpenElement("Sample");
    auto* block = root->AddChild("tables");
    ASSERT_TRUE(heads.SaveStreamed(streamPath, [&](XmlStreamWriter& out) {
        return out.Open(*root) && out.Open(*block) && ExportTable(c, "Kinds", out) && ExportTable(c, "Empty", out) &&
               (out.Close(), out.Close(), true);
    }));
    QFile a(QString::fromStdString(treePath)), b(QString::fromStdString(streamPath));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray tree = a.readAll(), streamed = b.readAll();
    EXPECT_GT(tree.size(), 20000);
    EXPECT_EQ(streamed, tree);

    // A failure leaves the target as it was.
    QString error;
    EXPECT_FALSE(heads.SaveStreamed(streamPath, [&](XmlStreamWriter& out) {
        return out.Open(*root) && ExportTable(c, "Missing", out, &error);
    }));
    EXPECT_TRUE(error.contains("no table"));
    ASSERT_TRUE(b.seek(0));
    EXPECT_EQ(b.readAll(), tree);
}

// A value that another program stored where its column cannot hold it, and
// that no import could read back, stops the export with the value named:
// what an export writes, its import reads back.
TEST_F(TableExport, AValueNoImportCouldReadBackStopsTheExport)
{
    const struct {
        const char* column;
        const char* value;  // as SQL puts it there
        const char* says;
    } cases[] = {
        {"DT", "'soon'", "The value \"soon\" of column DT in row 5 of table Kinds is not a number"},
        {"DT", "2958466.5", "The value \"2958466.5\" of column DT in row 5 of table Kinds is not a date of the calendar"},
        {"L", "2.5", "The value \"2.5\" of column L in row 5 of table Kinds is not a whole number"},
        {"Y", "x'00'", "of column Y in row 5 of table Kinds is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        this->c.execute(QString("INSERT INTO Kinds (USID, %1) VALUES ('bad', %2)").arg(c.column, c.value));
        QString error;
        EXPECT_FALSE(ExportTable(this->c, "Kinds", tables, &error));
        EXPECT_TRUE(error.contains(c.says)) << error.toStdString();
        EXPECT_TRUE(error.endsWith("Nothing was exported.")) << error.toStdString();
        EXPECT_EQ(tables->GetChildCount(), 0);
        this->c.execute("DELETE FROM Kinds WHERE USID = 'bad'");
    }
    // A day before 31 Dec 1899 is a date of the calendar.
    this->c.execute("INSERT INTO Kinds (USID, DT) VALUES ('early', -1E-7)");
    EXPECT_TRUE(ExportTable(this->c, "Kinds", tables));
}

TEST_F(TableExport, UnknownTableOrKeyFailsAndAddsNothing)
{
    QString error;
    EXPECT_FALSE(ExportTable(c, "Kinds\"; DROP TABLE Kinds; --", tables, &error));
    EXPECT_TRUE(error.contains("no table"));
    EXPECT_FALSE(ExportTableRows(c, "Kinds", "USID = USID OR 1", tables, "x", &error));
    EXPECT_TRUE(error.contains("no column"));
    EXPECT_FALSE(ExportTable(c, "Missing", tables));
    EXPECT_EQ(tables->GetChildCount(), 0);
    EXPECT_TRUE(c.hasTable("Kinds"));
}

}  // namespace
