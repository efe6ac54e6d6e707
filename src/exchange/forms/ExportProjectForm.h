#pragma once
// The progress window of a table import: a bar over the tables, a bar over
// the entries of the current table, and Cancel (also Esc). While it shows,
// the rest of the program takes no input, so nothing can open or close a
// project under the import; the import stops and undoes its work at the next
// report after Cancel.

#include "exchange/TableExchange.h"

#include <QDialog>
#include <QElapsedTimer>

class QAction;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tavo {

class TExportProjectForm : public QDialog, public TableImportProgress {
    Q_OBJECT
public:
    explicit TExportProjectForm(QWidget* owner = nullptr);

    // The receiver to hand to the import.
    TableImportProgress* OnProgress() { return this; }
    bool Cancelled = false;

    void EPCancelExecute();
    // Follows the import's report on the bars and labels and lets pending
    // events run (so Cancel and Esc work); false once cancelled.
    bool ProgressCallback(const TableImportReport& info);
    bool Report(const TableImportReport& report) override { return ProgressCallback(report); }

    QFrame* InfoPanel = nullptr;
    QLabel* ImportImage = nullptr;
    QLabel* ExplanationLabel = nullptr;
    QLabel* PleaseWaitLabel = nullptr;
    QFrame* ContentPanel = nullptr;
    QLabel* ExportTableLabel = nullptr;
    QProgressBar* TablesProgressBar = nullptr;
    QLabel* ImportEntryLabel = nullptr;
    QProgressBar* EntriesProgressBar = nullptr;
    QPushButton* CancelBtn = nullptr;
    QAction* EPCancel = nullptr;

public slots:
    // Esc and the window's close button cancel the import; the window stays
    // until the import has returned.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormShow();
    QElapsedTimer m_SincePump;
};

}  // namespace tavo
