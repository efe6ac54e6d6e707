#include "exchange/forms/ExportProjectForm.h"

#include "platform/gui/DialogKeys.h"
#include "platform/ui/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tavo {

namespace {

// Between two entries the window is brought up to date at most this often;
// tables and blocks always.
constexpr qint64 kPumpMs = 25;

int barValue(std::uint64_t n) { return int(std::min<std::uint64_t>(n, std::numeric_limits<int>::max())); }

void step(QProgressBar* bar) { bar->setValue(std::min(bar->value() + 1, bar->maximum())); }

}  // namespace

TExportProjectForm::TExportProjectForm(QWidget* owner) : QDialog(owner)
{
    setWindowTitle("Export Project");
    setFixedSize(432, 263);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Shown without blocking the caller, yet no other window takes input:
    // nothing can open or close a project under the import.
    setWindowModality(Qt::ApplicationModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    InfoPanel = new QFrame(this);
    InfoPanel->setFixedHeight(70);
    InfoPanel->setAutoFillBackground(true);
    InfoPanel->setBackgroundRole(QPalette::Base);
    auto* info = new QHBoxLayout(InfoPanel);
    ImportImage = new QLabel(InfoPanel);
    ImportImage->setFixedSize(48, 48);
    ImportImage->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(48, 48));
    info->addWidget(ImportImage);
    auto* texts = new QVBoxLayout;
    ExplanationLabel = new QLabel("The project is being exported", InfoPanel);
    PleaseWaitLabel = new QLabel("This may take a few minutes, please wait.", InfoPanel);
    texts->addStretch();
    texts->addWidget(ExplanationLabel);
    texts->addWidget(PleaseWaitLabel);
    texts->addStretch();
    info->addLayout(texts, 1);
    layout->addWidget(InfoPanel);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setLineWidth(2);
    layout->addWidget(line);

    ContentPanel = new QFrame(this);
    auto* content = new QVBoxLayout(ContentPanel);
    content->setContentsMargins(11, 11, 11, 11);
    // The two lines stay empty until the import has something to tell on
    // them: while a file is still being downloaded or read, the explanation
    // above says what is happening.
    ExportTableLabel = new QLabel(ContentPanel);
    TablesProgressBar = new QProgressBar(ContentPanel);
    TablesProgressBar->setValue(0);
    ImportEntryLabel = new QLabel(ContentPanel);
    EntriesProgressBar = new QProgressBar(ContentPanel);
    EntriesProgressBar->setValue(0);
    for (QLabel* l : {ExplanationLabel, ExportTableLabel, ImportEntryLabel}) l->setTextFormat(Qt::PlainText);
    // Both bars take the panel's width, one above the other.
    content->addWidget(ExportTableLabel);
    content->addWidget(TablesProgressBar);
    content->addSpacing(8);
    content->addWidget(ImportEntryLabel);
    content->addWidget(EntriesProgressBar);
    content->addStretch();

    EPCancel = new QAction("&Cancel", this);
    EPCancel->setToolTip("Stop exporting the project");
    EPCancel->setStatusTip("Stop exporting the project");
    EPCancel->setShortcut(Qt::Key_Escape);
    addAction(EPCancel);
    connect(EPCancel, &QAction::triggered, this, [this] { guarded([this] { EPCancelExecute(); }); });

    CancelBtn = new QPushButton(EPCancel->text(), ContentPanel);
    CancelBtn->setToolTip(EPCancel->toolTip());
    // Return stops nothing: only Esc or a click cancels an export.
    setNoDefaultButton(this);
    connect(CancelBtn, &QPushButton::clicked, EPCancel, &QAction::trigger);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CancelBtn);
    content->addLayout(buttons);
    layout->addWidget(ContentPanel, 1);

    m_SincePump.start();
}

void TExportProjectForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TExportProjectForm::FormShow()
{
    QFont f = ExplanationLabel->font();
    f.setBold(true);
    ExplanationLabel->setFont(f);
}

void TExportProjectForm::EPCancelExecute() { Cancelled = true; }

void TExportProjectForm::reject() { EPCancelExecute(); }

void TExportProjectForm::closeEvent(QCloseEvent* e)
{
    // The caller closes the window once the import has returned.
    EPCancelExecute();
    e->ignore();
}

bool TExportProjectForm::ProgressCallback(const TableImportReport& info)
{
    if (!Cancelled) {
        switch (info.Kind) {
        case 0:
            TablesProgressBar->setMaximum(barValue(info.Count));
            TablesProgressBar->setValue(0);
            break;
        case 1:
            ExportTableLabel->setText("Importing table ");
            EntriesProgressBar->setMaximum(barValue(info.Count));
            EntriesProgressBar->setValue(0);
            step(TablesProgressBar);
            break;
        case 2:
            ImportEntryLabel->setText(QString("Importing table entry (%1 of %2)").arg(info.Index).arg(info.Total));
            step(EntriesProgressBar);
            break;
        default: break;
        }
    }
    if (info.Kind != 2 || m_SincePump.elapsed() >= kPumpMs || info.Index == info.Total) {
        QApplication::processEvents();
        m_SincePump.restart();
    }
    return !Cancelled;
}

}  // namespace tavo
