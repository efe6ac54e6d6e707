// A project written into an exchange file and read into an empty project
// database comes back row for row.

#include "exchange/TableExchange.h"
#include "exchange/XmlParserElement.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>

using namespace tavo;

namespace {

// Three rows in every project table, every column filled by its kind, the
// texts with markup characters, line breaks and non-ASCII letters, but the
// middle row, in which every column but ProjectID was never entered (NULL).
// Numbers travel with 15 significant digits.
void fill(db::Connection& c, const QString& projectID)
{
    db::Transaction tx(c);
    for (const QString& t : c.tableNames()) {
        if (!importAllows(ImportKind::Project, t)) continue;
        const auto cols = c.tableColumns(t);
        QString marks;
        for (std::size_t i = 0; i < cols.size(); ++i) marks += (i ? ",?" : "?") + QString::number(i + 1);
        db::Statement st = c.prepare("INSERT INTO " + db::quoteIdent(t) + " VALUES (" + marks + ")");
        for (int r = 0; r < 3; ++r) {
            st.reset();
            for (std::size_t i = 0; i < cols.size(); ++i) {
                const int k = int(i) + 1;
                if (r == 1 && cols[i].name != "ProjectID") {
                    st.bindNull(k);
                    continue;
                }
                switch (cols[i].kind) {
                case db::FieldKind::Double:
                    // A number column named for a date holds day numbers, which start at 0.
                    if (cols[i].name.contains("Date")) st.bind(k, 45000.0 + r * 1000.125 + double(i) / 3.0);
                    else st.bind(k, r * 1000.125 - double(i) / 3.0);
                    break;
                case db::FieldKind::DateTime: st.bind(k, 45000.0 + r + 0.75); break;
                case db::FieldKind::Currency: st.bind(k, 1234.5 + r); break;
                case db::FieldKind::YesNo: st.bind(k, (r + int(i)) % 2 == 0); break;
                case db::FieldKind::Byte:
                case db::FieldKind::SmallInt:
                case db::FieldKind::Integer:
                case db::FieldKind::Long: st.bind(k, r * 100 - int(i)); break;
                default:
                    st.bind(k, cols[i].name == "ProjectID"
                                   ? projectID
                                   : QString::fromUtf8("%1 row %2 <ü&\"'>\nend").arg(cols[i].name).arg(r));
                }
            }
            st.run();
        }
    }
    tx.commit();
}

// Every row as text, NULL as "<null>": a number, flag or date never entered
// is told from 0. A text column's NULL is shown as "", which is how the
// program reads it everywhere and how it travels.
QStringList dump(db::Connection& c)
{
    QStringList out;
    for (const QString& t : c.tableNames()) {
        if (!importAllows(ImportKind::Project, t)) continue;
        const auto cols = c.tableColumns(t);
        db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(t) + " ORDER BY rowid");
        while (st.step()) {
            QStringList cells;
            for (int i = 0; i < st.columnCount(); ++i) {
                const db::Value v = st.value(i);
                const bool text = cols[std::size_t(i)].kind == db::FieldKind::Text ||
                                  cols[std::size_t(i)].kind == db::FieldKind::Memo;
                cells << (std::holds_alternative<std::monostate>(v) ? (text ? QString() : QStringLiteral("<null>"))
                          : std::holds_alternative<double>(v)       ? QString::number(std::get<double>(v), 'g', 15)
                                                                    : st.text(i));
            }
            out << t + ": " + cells.join('|');
        }
    }
    return out;
}

TEST(TableRoundTrip, ExportThenImportGivesTheSameRowsNullsIncluded)
{
    // Written under one locale, read under another: the file is the same
    // whatever the user's settings.
    const std::pair<const char*, const char*> places[] = {
        {"de_DE", "en_US"}, {"en_US", "de_CH"}, {"ar_EG", "hi_IN"}};
    const QLocale before;
    for (const auto& [writer, reader] : places) {
        SCOPED_TRACE(std::string(writer) + " -> " + reader);
        QTemporaryDir dir;
        db::Connection source, target, main;
        source.open(test::makeDatabase(dir, db::SchemaKind::Project, "source.db"));
        target.open(test::makeDatabase(dir, db::SchemaKind::Project, "target.db"));
        main.open(test::makeDatabase(dir, db::SchemaKind::Main));
        fill(source, "P-7");
        const QStringList rows = dump(source);
        ASSERT_GT(rows.size(), 80);
        ASSERT_TRUE(rows.join('\n').contains("<null>"));

        QLocale::setDefault(QLocale(writer));
        VESKXmlParser doc;
        auto* root = doc.OpenElement("project");
        root->AddChild("name")->SetText("Seven");
        auto* tables = root->AddChild("tables");
        for (const QString& t : source.tableNames())
            if (importAllows(ImportKind::Project, t)) ASSERT_TRUE(ExportTable(source, t, tables));
        const std::string path = dir.filePath("Project_P-7.xml").toStdString();
        ASSERT_TRUE(doc.Save(path));

        QLocale::setDefault(QLocale(reader));
        TableImport import(main, target, "P-7");
        ASSERT_TRUE(import.ImportNewProject(path)) << import.ErrorText().toStdString();
        EXPECT_EQ(dump(target), rows);

        // Once it holds records it is no new project's: a second import is
        // refused, and nothing is doubled.
        EXPECT_FALSE(import.ImportNewProject(path));
        EXPECT_EQ(dump(target), rows);
        QLocale::setDefault(before);
    }
}

}  // namespace
