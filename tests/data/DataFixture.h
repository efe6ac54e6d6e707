#pragma once
// A real project database made from the schemas, a recording Prompt, and
// plain-SQL helpers that look at stored rows without the data classes.

#include "data/TAVO_Project.h"
#include "platform/db/Db.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

namespace tavo::test {

class ProjectDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        header.ProjectID = "P-7";
        db.open(makeDatabase(dir, db::SchemaKind::Project));
    }

    // Rows of a table whose keyColumn holds key.
    int count(const QString& table, const QString& keyColumn, const QString& key)
    {
        auto v = db.scalar("SELECT count(*) FROM " + db::quoteIdent(table) + " WHERE " + db::quoteIdent(keyColumn) +
                               " = ?1",
                           {key});
        return int(std::get<std::int64_t>(*v));
    }

    // Every row of the tables as text, to compare a database before and after.
    QStringList dump(const std::vector<QString>& tables) { return test::dumpTables(db, tables); }

    // The first row of the key in table holds each value in the column of
    // that name, and the table has no other column.
    void expectRow(const QString& table, const QString& keyColumn, const QString& key,
                   const std::vector<std::pair<QString, db::Value>>& want)
    {
        SCOPED_TRACE(table.toStdString());
        EXPECT_EQ(db.tableColumns(table).size(), want.size());
        db::Statement st = db.prepare("SELECT * FROM " + db::quoteIdent(table) + " WHERE " + db::quoteIdent(keyColumn) +
                                      " = ?1 ORDER BY rowid");
        st.bind(1, key);
        ASSERT_TRUE(st.step());
        for (const auto& [column, value] : want) {
            const int i = st.columnIndex(column);
            ASSERT_GE(i, 0) << column.toStdString();
            EXPECT_TRUE(st.value(i) == value) << column.toStdString() << " holds " << st.text(i).toStdString();
        }
    }

    // A trigger that refuses every insert into (or delete from) a table.
    void refuse(const QString& table, const QString& what = "INSERT")
    {
        db.execScript("CREATE TRIGGER \"refuse_" + table + "\" BEFORE " + what + " ON " + db::quoteIdent(table) +
                      " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    }

    QTemporaryDir dir;
    db::Connection db;
    TAVO_Project header;
    RecordingPrompt prompt;
};

}  // namespace tavo::test
