/*
 * Shows the program's HTML help pages in a top-level window with a toolbar and a text browser. A
 * context number is turned into a page by pageFor, or falls back to the contents page. showPage
 * either loads the file from the help folder or shows a notice listing the places searched, and
 * then brings the window to the front. The browser does not follow links itself. linkClicked sends
 * web and mail links to the desktop, loads pages that lie inside the help folder, and scrolls to
 * in-page anchors.
 */
#include "platform/gui/HelpWindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavo {

// m_folder reads m_pages.folder after the move, which works because m_pages is declared before
// m_folder.
THelpWindow::THelpWindow(QWidget* parent, HelpPages pages)
    : QWidget(parent, Qt::Window), m_pages(std::move(pages)), m_folder(m_pages.folder)
{
    setWindowTitle("TAVO Rurir Help");
    resize(760, 600);
    ToolBar = new QToolBar(this);
    Browser = new QTextBrowser(this);
    // With this off, every click reaches linkClicked through anchorClicked, so the folder check
    // there cannot be bypassed.
    Browser->setOpenLinks(false);
    if (!m_folder.isEmpty()) Browser->setSearchPaths({m_folder});

    QAction* contents = ToolBar->addAction("Contents", this, [this] { showContents(); });
    QAction* back = ToolBar->addAction("Back", Browser, &QTextBrowser::backward);
    QAction* forward = ToolBar->addAction("Forward", Browser, &QTextBrowser::forward);
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    // Both start disabled and then follow the browser's backwardAvailable and forwardAvailable
    // signals.
    back->setEnabled(false);
    forward->setEnabled(false);
    contents->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    connect(Browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(Browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { linkClicked(url); });
    auto* close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(ToolBar);
    l->addWidget(Browser);
}

void THelpWindow::showTopic(int contextNumber)
{
    // With no pageFor, every context number shows the contents page.
    showPage(m_pages.pageFor ? m_pages.pageFor(contextNumber) : m_pages.contentsPage);
}

void THelpWindow::showContents() { showPage(m_pages.contentsPage); }

QString THelpWindow::CurrentPage() const
{
    const QUrl source = Browser->source();
    // Only the file name is returned, so "/help/topic.htm" gives "topic.htm".
    return source.isEmpty() ? QString() : QFileInfo(source.toLocalFile()).fileName();
}

void THelpWindow::showPage(const QString& page)
{
    const QString path = m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(page);
    // An empty folder or a missing file shows the notice, with each searched place HTML-escaped.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        QString where;
        for (const QString& f : m_pages.searched) where += "<li>" + f.toHtmlEscaped() + "</li>";
        Browser->setHtml(QString("<h2>Help page not found</h2><p>The help page %1 was not found. The program "
                                 "looked for its help pages in:</p><ul>%2</ul>")
                             .arg(page.toHtmlEscaped(), where));
    } else {
        Browser->setSource(QUrl::fromLocalFile(path));
    }
    show();
    raise();
    activateWindow();
}

void THelpWindow::linkClicked(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        QDesktopServices::openUrl(url);
        return;
    }
    // Links between the pages: only files inside the help folder.
    const QUrl resolved = Browser->source().resolved(url);
    if (resolved.isLocalFile() && !m_folder.isEmpty()) {
        const QString file = QDir::cleanPath(resolved.toLocalFile());
        // cleanPath removes "..", so "help/../x" fails the prefix, and the added "/" keeps a
        // sibling folder "helpX" from matching.
        if (file.startsWith(QDir::cleanPath(m_folder) + "/") && QFileInfo(file).isFile()) {
            Browser->setSource(resolved);
            return;
        }
    }
    // A bare "#part" link scrolls within the page; any other link is ignored.
    if (!url.fragment().isEmpty() && url.path().isEmpty()) Browser->scrollToAnchor(url.fragment());
}

}  // namespace tavo
