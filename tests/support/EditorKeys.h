#pragma once
// For tests of the record editors: the keys a user presses, sent where the
// focus is, and the help topics the editor asked for.

#include "platform/gui/grid/GridView.h"
#include "platform/ui/Help.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTest>

#include <vector>

namespace tavo::test {

// Records the topics asked for while it lives.
class HelpTopics {
public:
    HelpTopics()
    {
        setHelpHandler([this](int topic) { asked.push_back(topic); });
    }
    ~HelpTopics() { setHelpHandler({}); }
    std::vector<int> asked;
};

// Brings window to the front so that its keys reach it.
inline bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// A key pressed wherever the focus is now.
inline void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(at, Qt::Key(key), modifiers);
}

// Types text into widget key by key, as a keyboard would: also the keys
// that QTest's key clicks cannot send (beyond ASCII, such as U+2019).
inline void typeKeys(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Makes a grid cell (model row and column) current, opens its editor with F2
// as the user does and types text over what it holds. The editor stays open.
inline QWidget* typeInOpenCell(grid::GridView& g, int row, int column, const QString& text)
{
    auto* shown = static_cast<QSortFilterProxyModel*>(g.table()->model());
    const QModelIndex at = shown->mapFromSource(g.model()->index(row, column));
    g.table()->setFocus();
    g.table()->setCurrentIndex(at);
    QTest::keyClick(g.table(), Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    if (!editor || editor == g.table()) return nullptr;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    typeKeys(editor, text);
    return editor;
}

}  // namespace tavo::test
