// The progress window of a table import.

#include "exchange/TableExchange.h"
#include "exchange/forms/ExportProjectForm.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/WidgetTestSupport.h"

using namespace tavo;

namespace {

void ensureApp() { test::ensureApplication(); }

// Builds a report of the given kind. The test below sends kind 0 with the number of tables, kind 1
// with the entry count of a table that begins, and kind 2 with an entry's index and its table's
// total, leaving the unused fields zero.
TableImportReport report(int kind, std::uint64_t count, std::uint64_t index = 0, std::uint64_t total = 0)
{
    TableImportReport r;
    r.Kind = kind;
    r.Count = count;
    r.Index = index;
    r.Total = total;
    return r;
}

TEST(TExportProjectForm, EscDuringAnImportStopsItAndNothingIsWritten)
{
    ensureApp();
    QTemporaryDir dir;
    db::Connection main, project;
    main.open(test::makeDatabase(dir, db::SchemaKind::Main));
    project.open(test::makeDatabase(dir, db::SchemaKind::Project));
    main.execute("INSERT INTO LKP_Color VALUES (1, 'Red')");

    VESKXmlParser doc;
    auto* t = doc.OpenElement("tavo_lists")->AddChild("tables")->AddChild("table");
    t->AddAttribute("name", "LKP_Color");
    // Two hundred entries for LKP_Color; the checks below hold only if none of them is written, so
    // the table keeps its single Red row.
    for (int i = 0; i < 200; ++i) {
        auto* c = t->AddChild("entry")->AddChild("column");
        c->AddAttribute("name", "Color");
        c->SetText("c" + std::to_string(i));
    }

    TExportProjectForm dialog;
    dialog.show();
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    // Esc arrives while the import runs, between two of its reports.
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    TableImport import(main, project, "P-1");
    // The dialog's OnProgress is the import's progress callback; once Esc has set the cancel, the
    // callback's answer makes ImportDocument return false.
    EXPECT_FALSE(import.ImportDocument(doc, ImportKind::Lists, 0, dialog.OnProgress()));
    EXPECT_TRUE(dialog.Cancelled);
    // Both sides keep the cancel: the dialog's flag and the import's own state.
    EXPECT_TRUE(import.Cancelled());
    EXPECT_TRUE(dialog.isVisible());  // closed by its caller, not by Esc
    EXPECT_EQ(std::get<std::int64_t>(*main.scalar("SELECT count(*) FROM LKP_Color")), 1);
    EXPECT_EQ(std::get<QString>(*main.scalar("SELECT Color FROM LKP_Color")), "Red");
}

TEST(TExportProjectForm, BarsAndLabelsFollowTheReportsUntilCancel)
{
    ensureApp();
    TExportProjectForm dialog;
    dialog.show();
    // Until a table begins, its two lines are empty: no placeholder shows.
    EXPECT_EQ(dialog.ExportTableLabel->text(), "");
    EXPECT_EQ(dialog.ImportEntryLabel->text(), "");
    // Kind 0 with count 3 announces three tables; no table has begun yet, so both labels stay
    // empty.
    EXPECT_TRUE(dialog.ProgressCallback(report(0, 3)));
    EXPECT_EQ(dialog.ExportTableLabel->text(), "");
    EXPECT_EQ(dialog.ImportEntryLabel->text(), "");
    for (int table = 0; table < 3; ++table) {
        // Each kind-1 report begins a table of 40 entries, then twelve entries follow, so after
        // the loop the tables bar reads 3 of 3 and the entries bar 12 of 40.
        EXPECT_TRUE(dialog.ProgressCallback(report(1, 40)));
        for (int i = 1; i <= 12; ++i) EXPECT_TRUE(dialog.ProgressCallback(report(2, 0, i, 40)));
    }
    // These reports carry no table name, so the label ends in the bare space after its text.
    EXPECT_EQ(dialog.ExportTableLabel->text(), "Importing table ");
    EXPECT_EQ(dialog.ImportEntryLabel->text(), "Importing table entry (12 of 40)");
    EXPECT_EQ(dialog.TablesProgressBar->value(), 3);
    EXPECT_EQ(dialog.TablesProgressBar->maximum(), 3);
    EXPECT_EQ(dialog.EntriesProgressBar->value(), 12);
    EXPECT_EQ(dialog.EntriesProgressBar->maximum(), 40);

    // Counts past 65,535 do not wrap.
    EXPECT_TRUE(dialog.ProgressCallback(report(1, 70000)));
    // 70000 is past 65,535, the largest 16-bit unsigned count; the label must show it whole.
    EXPECT_TRUE(dialog.ProgressCallback(report(2, 0, 70000, 70000)));
    EXPECT_EQ(dialog.ImportEntryLabel->text(), "Importing table entry (70000 of 70000)");

    // After Cancel the next report is answered with false and leaves the label alone: it keeps
    // 70000 of 70000, not 13 of 40.
    dialog.CancelBtn->click();
    EXPECT_FALSE(dialog.ProgressCallback(report(2, 0, 13, 40)));
    EXPECT_EQ(dialog.ImportEntryLabel->text(), "Importing table entry (70000 of 70000)");
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
