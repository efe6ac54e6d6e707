// A name that a user typed or a file brought is shown as it stands wherever it
// appears: message boxes, labels and tooltips never read it as markup.

#include "app/Login.h"
#include "lists/forms/FormsFixture.h"
#include "lists/forms/PersonnelForm.h"
#include "platform/gui/TavoApplication.h"
#include "platform/gui/TransferWindow.h"
#include "platform/gui/grid/GridView.h"
#include "platform/gui/planner/WeekPlanner.h"
#include "workspace/forms/InfoForm.h"

#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeWidget>

#include <functional>

using namespace tavo;

namespace {

// What a user reads of a text shown in the given format.
QString seenText(const QString& text, Qt::TextFormat format)
{
    // A text counts as rich when its format is RichText, or when it is AutoText and
    // Qt::mightBeRichText guesses markup; under AutoText "<b>Bold</b>" is rich, so the user reads
    // only "Bold".
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return text;
    // Rich text is parsed as HTML and read back as plain text, so tags vanish, "&amp;" becomes "&"
    // and runs of blanks collapse, as a rich label would show them.
    QTextDocument d;
    d.setHtml(text);
    return d.toPlainText();
}

// What a user reads of the tooltip that a help event at pos raises in w.
QString seenToolTip(QWidget* w, QPoint pos)
{
    // Any tooltip left from an earlier call is hidden first, so QToolTip::text() afterwards can
    // only come from this event.
    QToolTip::hideText();
    QHelpEvent e(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &e);
    // The text is read before the tip is hidden again, and it is judged under AutoText, leaving
    // the choice between markup and plain text to the text itself.
    const QString tip = QToolTip::text();
    QToolTip::hideText();
    return seenText(tip, Qt::AutoText);
}

// The tooltip that a help event at pos raises in w, as it is laid out: its
// label's size (empty when none shows).
QSize shownToolTipSize(QWidget* w, QPoint pos)
{
    QToolTip::hideText();
    QHelpEvent e(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &e);
    // A default QSize is invalid, so when no tip label shows, the result fails the caller's
    // isValid check.
    QSize size;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("QTipLabel") && top->isVisible()) size = top->size();
    QToolTip::hideText();
    return size;
}

// The personnel case below uses the ctx that this fixture gets from test::FormsTest.
class PlainTextsTest : public test::FormsTest {};

// A short tooltip shows on one line whatever it holds ("/" included), keeps
// its own line breaks, and only a long one wraps, in the grid and in the
// planner alike.
TEST_F(PlainTextsTest, ShortTooltipsKeepTheirLinesAndLongOnesWrap)
{
    using Shown = std::function<QSize(const QString& hint)>;
    // The grid has one text column and one row and is shown, so that visualRect returns real
    // geometry for cell 0,0.
    grid::GridView view;
    view.setColumns({{"Station", 150, Qt::AlignLeft, grid::CellKind::Text, {}, false, false}});
    view.model()->setRowCount(1);
    view.model()->setRowTexts(0, {"Well"});
    view.resize(300, 200);
    view.show();
    planner::WeekPlanner planner;
    planner.resize(750, 600);
    planner.setDays({"Monday"});
    planner.show();
    // Each place sets a hint and returns the size of the tooltip it raises, so the same line
    // checks run over the grid and the planner.
    const struct {
        const char* where;
        Shown shown;
    } places[] = {
        {"grid",
         [&](const QString& hint) {
             view.model()->setCellHint(0, 0, hint);
             QTableView* table = view.table();
             // The help event goes to the viewport at the centre of cell 0,0 in viewport
             // coordinates, where the table looks up the cell under the pointer.
             return shownToolTipSize(table->viewport(), table->visualRect(table->model()->index(0, 0)).center());
         }},
        {"planner",
         [&](const QString& hint) {
             // setItems replaces the planner's items with this single item, so item 0 carries the
             // hint under test.
             planner.setItems({{.Key = 1, .Caption = "Sampling", .Hint = hint}});
             return shownToolTipSize(&planner, planner.itemRect(0).center());
         }},
    };
    QString longHint;
    // Forty pieces such as "station0/well " give a hint far too long for one line, and its slashes
    // may not hinder the wrapping.
    for (int i = 0; i < 40; ++i) longHint += QString("station%1/well ").arg(i);
    // Line spacing of the tooltip font turns a difference in height into a count of lines.
    const int lineSpacing = QFontMetrics(QToolTip::font()).lineSpacing();
    for (const auto& p : places) {
        SCOPED_TRACE(p.where);
        // A short hint gives the reference height of one line.
        const QSize oneLine = p.shown("<x>");
        ASSERT_TRUE(oneLine.isValid());
        // lines = 1 + round((height - reference) / spacing). With a spacing of 16, a tip 16 pixels
        // taller counts as 2, and one only 5 pixels taller still counts as 1.
        const auto lines = [&](QSize s) { return 1 + qRound(double(s.height() - oneLine.height()) / lineSpacing); };
        EXPECT_EQ(lines(p.shown("<b>Bold</b> O'Brien & <i>x</i> &amp;")), 1);
        EXPECT_EQ(lines(p.shown("Well <i>x</i>/4 &amp; river / north bank")), 1);
        // The "\n" must give exactly two lines.
        EXPECT_EQ(lines(p.shown("<i>Site</i> 4\nsecond / line")), 2);
        const QSize wrapped = p.shown(longHint);
        EXPECT_GT(lines(wrapped), 2);
        // Wrapping must keep a long tip narrower than half the screen.
        EXPECT_LT(wrapped.width(), view.screen()->geometry().width() / 2);
    }
}

TEST_F(PlainTextsTest, TypedNamesAreShownAsTheyStandInBoxesLabelsAndTooltips)
{
    // What a user reads where the typed text is shown.
    using Shown = std::function<QString(const QString& typed)>;
    MessageBoxPrompt messageBoxes;
    // The boxes are called through the Prompt interface, as the program's code calls them.
    Prompt& boxes = messageBoxes;
    // The answer is armed before show() runs, because the modal box blocks show() until the
    // handler closes it. If no message box appears, "(no box)" stays and the check below fails.
    const auto inNextBox = [](const std::function<void()>& show) {
        QString seen = "(no box)";
        answerNextModal([&seen](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d)) {
                // Qt's message box keeps its text in the child label named qt_msgbox_label, which
                // is read with the label's own format.
                const auto* label = box->findChild<QLabel*>("qt_msgbox_label");
                if (label) seen = seenText(label->text(), label->textFormat());
            }
            // Any modal dialog is closed, message box or not, so that show() returns.
            d->done(0);
        });
        show();
        return seen;
    };
    const struct {
        const char* where;
        Shown seen;
    } cases[] = {
        {"message",
         [&](const QString& t) { return inNextBox([&] { boxes.message(t, "Station", Prompt::Icon::Error); }); }},
        {"yes/no question", [&](const QString& t) { return inNextBox([&] { boxes.yesNo(t, "Delete"); }); }},
        {"yes/no/cancel question", [&](const QString& t) { return inNextBox([&] { boxes.yesNoCancel(t, "Save"); }); }},
        {"personnel note",
         [&](const QString& t) {
             // The table is emptied and refilled with two rows that both use the typed text as
             // Username, so the shared-usernames label has that name to show.
             ctx.Database.execute("DELETE FROM LKP_Personnel");
             fill("LKP_Personnel", {"PersonnelID", "Username", "Password", "Type", "FirstName", "LastName"},
                  {{std::int64_t(1), t, hashPassword("pw"), std::int64_t(0), t, QString("A")},
                   {std::int64_t(2), t, QString(), std::int64_t(2), QString("Kim"), QString("B")}});
             // The lists are reloaded so that the form sees the rows just written.
             EXPECT_TRUE(ctx.Lists->LoadPersonnel());
             TTAVOPersonnelForm f(ctx);
             // IsEditMode is set before show(), while the form sets up its labels.
             f.IsEditMode = true;
             f.show();
             const QLabel* l = f.SharedUsernamesLabel;
             return seenText(l->text(), l->textFormat());
         }},
        {"information window",
         [](const QString& t) {
             TfrmInfo info;
             const std::vector<std::pair<QString, QString>> fields = {{"StationName", t}};
             info.ShowShape("Stations", &fields);
             // The value cell of the tree is compared as it stands; it has no text format to
             // apply.
             return info.GISAttributes->topLevelItem(1)->text(1);
         }},
        {"transfer window",
         [](const QString& t) {
             // The typed name sits inside a longer sentence, and the check is that the sentence
             // still holds it whole.
             TransferWindow w(nullptr, "Sending", "Sending " + t + ".");
             return seenText(w.TextLabel->text(), w.TextLabel->textFormat());
         }},
        {"grid tooltip",
         [](const QString& t) {
             grid::GridView view;
             view.setColumns({{"Station", 150, Qt::AlignLeft, grid::CellKind::Text, {}, false, false}});
             view.model()->setRowCount(1);
             // The text is both the cell's content and its hint; only the hint reaches the
             // tooltip.
             view.model()->setRowTexts(0, {t});
             view.model()->setCellHint(0, 0, t);
             view.resize(300, 200);
             view.show();
             QTableView* table = view.table();
             return seenToolTip(table->viewport(), table->visualRect(table->model()->index(0, 0)).center());
         }},
        {"planner tooltip",
         [](const QString& t) {
             planner::WeekPlanner w;
             w.resize(750, 600);
             w.setDays({"Monday"});
             w.setItems({{.Key = 1, .Caption = "Sampling", .Hint = t}});
             w.show();
             return seenToolTip(&w, w.itemRect(0).center());
         }},
    };
    // Each sample is one that markup would change: tags that vanish, "&amp;" and "&lt;"/"&gt;"
    // that decode, a double blank that HTML collapses and a "\n" that HTML turns into a blank.
    const char* typed[] = {"<b>Bold</b> O'Brien", "Well <i>x</i> &amp;", "&lt;none&gt; it holds \"",
                           "<p>two  blanks</p>", "<i>Site</i> 4\nsecond  line"};
    for (const auto& c : cases)
        for (const char* t : typed) {
            SCOPED_TRACE(std::string(c.where) + ": " + t);
            const QString seen = c.seen(t);
            // contains, not equality, because boxes and labels add text around the name. A rich
            // rendering of "Well <i>x</i> &amp;" would read "Well x &" and fail.
            EXPECT_TRUE(seen.contains(t)) << seen.toStdString();
        }
}

}  // namespace
