#pragma once
// The help window: the program's own HTML pages from the help folder, with
// Contents, Back and Forward. One window serves every help request.

#include "platform/help/HelpPages.h"

#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QToolBar;

namespace tavo {

class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent, HelpPages pages);

    // Shows the page of a context number (the contents for an unknown one)
    // and brings the window to the front.
    void showTopic(int contextNumber);
    void showContents();

    QString Folder() const { return m_folder; }
    // The page shown, as a file name in the help folder; empty when none.
    QString CurrentPage() const;

    QTextBrowser* Browser = nullptr;
    QToolBar* ToolBar = nullptr;

private:
    void showPage(const QString& page);
    void linkClicked(const QUrl& url);
    HelpPages m_pages;
    QString m_folder;
};

}  // namespace tavo
