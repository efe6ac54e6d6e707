// Every dialog stays inside the available area of its screen, however it was
// placed or grown; one that fits where it is stays where it is.

#include "platform/gui/ScreenFit.h"
#include "support/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

using namespace tavo;

namespace {

TEST(ScreenFit, ADialogIsBroughtInsideTheScreenWhenItShowsAndWhenItGrows)
{
    test::ensureApplication();
    fitDialogsToScreen(QApplication::instance());
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QRect placed;   // where the dialog is put, and its size
        int grownBy;    // pixels added to its height once shown
        QRect expected; // where it is then; empty: anywhere inside the area
    } cases[] = {
        {"inside", QRect(area.left() + 20, area.top() + 30, 300, 200), 0,
         QRect(area.left() + 20, area.top() + 30, 300, 200)},
        {"below the edge", QRect(area.left() + 20, area.bottom() - 100, 300, 300), 0, {}},
        {"past the right", QRect(area.right() - 50, area.top() + 10, 300, 200), 0, {}},
        {"grown past the bottom", QRect(area.left(), area.bottom() - 250, 300, 200), 200, {}},
        {"taller than the screen", QRect(area.left(), area.top(), 300, area.height() + 400), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog d;
        (new QVBoxLayout(&d))->addWidget(new QPlainTextEdit(&d));
        d.setGeometry(c.placed);
        d.show();
        QApplication::processEvents();
        if (c.grownBy) {
            d.resize(d.width(), d.height() + c.grownBy);
            QApplication::processEvents();
        }
        EXPECT_TRUE(area.contains(d.frameGeometry()))
            << d.frameGeometry().x() << "," << d.frameGeometry().y() << " " << d.width() << "x" << d.height();
        if (!c.expected.isEmpty()) EXPECT_EQ(d.geometry(), c.expected);
        else EXPECT_GE(d.frameGeometry().height(), std::min(c.placed.height() + c.grownBy, area.height()));
    }
}

}  // namespace
