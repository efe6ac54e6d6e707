#pragma once
// A main database made from the schemas, its connection, a lookup-list cache
// on it and a prompt that records the error boxes.

#include "lists/TAVOLists.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace tavo::test {

class ListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = makeDatabase(dir, db::SchemaKind::Main);
        c.open(path);
    }

    // Inserts rows into a table, one value per column.
    void fill(const QString& table, const QStringList& columns, const std::vector<std::vector<db::Value>>& rows)
    {
        QStringList cols, marks;
        for (int i = 0; i < columns.size(); ++i) {
            cols << db::quoteIdent(columns[i]);
            marks << QString("?%1").arg(i + 1);
        }
        db::Statement st = c.prepare("INSERT INTO " + db::quoteIdent(table) + " (" + cols.join(',') + ") VALUES (" +
                                     marks.join(',') + ")");
        for (const auto& r : rows) {
            st.reset();
            st.bindAll(r);
            st.run();
        }
    }

    int rowCount(const QString& table)
    {
        return int(std::get<std::int64_t>(*c.scalar("SELECT count(*) FROM " + db::quoteIdent(table))));
    }

    // Every row of a table as texts, in table order.
    std::vector<QStringList> rows(const QString& table)
    {
        std::vector<QStringList> out;
        db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(table) + " ORDER BY rowid");
        while (st.step()) {
            QStringList r;
            for (int i = 0; i < st.columnCount(); ++i) r << st.text(i);
            out.push_back(r);
        }
        return out;
    }

    QTemporaryDir dir;
    QString path;
    db::Connection c;
    RecordingPrompt prompt;
};

}  // namespace tavo::test
