#pragma once
// The window a user watches while a network transfer that they started runs
// (a send, an upload, a settings test, the update check): what is going on,
// a bar, and Cancel (also Esc and the close button). The transfer runs on the
// GUI thread and hands progress() its reports; each report lets the pending
// events run, so the window and the windows under it keep painting, and
// Cancel stops the transfer at the next report (within 50 ms). While it
// shows, no other window takes input.
//
//     TransferWindow wait(parent, "Export Project", "The project is being sent by e-mail.");
//     const auto r = sendSomething(..., wait.progress());
//     if (wait.cancelled()) ...  // the transfer was stopped

#include "platform/net/Transfer.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tavo {

class TransferWindow : public QDialog {
    Q_OBJECT
public:
    TransferWindow(QWidget* parent, const QString& caption, const QString& text);

    // The progress function for the transfer: follows its bytes on the bar,
    // lets pending events run, and answers false once Cancel was pressed.
    net::TransferProgress progress();
    bool cancelled() const { return m_cancelled; }

    QLabel* TextLabel = nullptr;
    QProgressBar* Bar = nullptr;
    QPushButton* CancelBtn = nullptr;

public slots:
    // Esc cancels; the window stays until the transfer has returned.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool report(qint64 done, qint64 total);
    bool m_cancelled = false;
};

// A TransferWindow for work that may or may not send anything (a save that
// may raise notifications): the window is made at the first report of a
// transfer only, and goes with close() or this object.
class LazyTransferWindow {
public:
    LazyTransferWindow(QWidget* parent, QString caption, QString text);
    ~LazyTransferWindow();
    net::TransferProgress progress();
    bool cancelled() const { return m_window && m_window->cancelled(); }
    void close();

private:
    QPointer<QWidget> m_parent;
    QString m_caption, m_text;
    std::unique_ptr<TransferWindow> m_window;
};

}  // namespace tavo
