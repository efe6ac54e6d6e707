#pragma once
// A main database made from the schemas, an application context with the
// lookup lists on it (an administrator logged in), a recording prompt, and
// helpers to fill tables, refuse writes and answer a modal dialog.

#include "app/AppContext.h"
#include "lists/TAVOLists.h"
#include "support/TestSupport.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace tavo::test {

class FormsTest : public ::testing::Test {
protected:
    FormsTest() { ensureApplication(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ctx.Database.open(makeDatabase(dir, db::SchemaKind::Main));
        ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
        ctx.PersonnelID = 1;
        ctx.AccessLevel = 0;
    }

    void fill(const QString& table, const QStringList& columns, const std::vector<std::vector<db::Value>>& rows)
    {
        fill(ctx.Database, table, columns, rows);
    }
    // The same on another connection (another program's, or a database to compare with).
    static void fill(db::Connection& c, const QString& table, const QStringList& columns,
                     const std::vector<std::vector<db::Value>>& rows)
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

    QStringList dump(const QString& table) { return dumpTables(ctx.Database, {table}); }

    // Every insert, update and delete of the table fails from now on.
    void refuseWrites(const QString& table)
    {
        for (const char* write : {"INSERT", "UPDATE", "DELETE"})
            ctx.Database.execute("CREATE TRIGGER \"refuse_" + QString(write) + "_" + table + "\" BEFORE " + write +
                                 " ON " + db::quoteIdent(table) +
                                 " BEGIN SELECT RAISE(ABORT, 'disk refused the row'); END");
    }

    // Runs answer on the next modal dialog that opens (as the user would).
    // The polling timer belongs to the application and goes once it has
    // answered or given up.
    static void answerNextModal(std::function<void(QDialog*)> answer)
    {
        auto* poll = new QTimer(QApplication::instance());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer), tries = 0]() mutable {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d && ++tries < 200) return;
            poll->stop();
            poll->deleteLater();
            if (d) answer(d);
        });
        poll->start(10);
    }

    TempHome home;
    QTemporaryDir dir;
    AppContext ctx;
    RecordingPrompt prompt;
};

}  // namespace tavo::test
