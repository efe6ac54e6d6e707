#include "platform/gui/TransferWindow.h"

#include "platform/gui/DialogKeys.h"
#include "platform/ui/Prompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tavo {

TransferWindow::TransferWindow(QWidget* parent, const QString& caption, const QString& text) : QDialog(parent)
{
    setObjectName("TransferWindow");
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Shown without blocking the transfer, yet no other window takes input:
    // nothing can start a second command under it.
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(380);

    auto* layout = new QVBoxLayout(this);
    TextLabel = new QLabel(text, this);
    TextLabel->setWordWrap(true);
    TextLabel->setTextFormat(Qt::PlainText);  // names of hosts, files and people as they stand
    layout->addWidget(TextLabel);
    Bar = new QProgressBar(this);
    Bar->setRange(0, 0);  // moving while the size is unknown
    Bar->setTextVisible(false);
    layout->addWidget(Bar);
    CancelBtn = new QPushButton("&Cancel", this);
    CancelBtn->setToolTip("Stop the transfer; nothing more is sent");
    // Return stops nothing: only Esc or a click cancels.
    setNoDefaultButton(this);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { guarded([this] { reject(); }); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    show();
    raise();
    QApplication::processEvents();  // painted before the transfer starts
}

net::TransferProgress TransferWindow::progress()
{
    return [this](qint64 done, qint64 total) { return report(done, total); };
}

bool TransferWindow::report(qint64 done, qint64 total)
{
    if (!m_cancelled) {
        if (total > 0) {
            Bar->setRange(0, 1000);
            Bar->setValue(int(std::min<qint64>(1000, done * 1000 / total)));
        } else if (Bar->maximum() != 0) {
            Bar->setRange(0, 0);
        }
    }
    QApplication::processEvents();
    return !m_cancelled;
}

void TransferWindow::reject()
{
    if (m_cancelled) return;
    m_cancelled = true;
    CancelBtn->setEnabled(false);
    TextLabel->setText(TextLabel->text() + "\n\nStopping…");
}

LazyTransferWindow::LazyTransferWindow(QWidget* parent, QString caption, QString text)
    : m_parent(parent), m_caption(std::move(caption)), m_text(std::move(text))
{
}

LazyTransferWindow::~LazyTransferWindow() = default;

net::TransferProgress LazyTransferWindow::progress()
{
    return [this](qint64 done, qint64 total) {
        if (!m_window) m_window = std::make_unique<TransferWindow>(m_parent.data(), m_caption, m_text);
        return m_window->progress()(done, total);
    };
}

void LazyTransferWindow::close() { m_window.reset(); }

void TransferWindow::closeEvent(QCloseEvent* e)
{
    // The caller closes the window once the transfer has returned.
    reject();
    e->ignore();
}

}  // namespace tavo
