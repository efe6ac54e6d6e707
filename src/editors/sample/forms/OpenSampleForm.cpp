#include "editors/sample/forms/OpenSampleForm.h"

#include "app/AppContext.h"
#include "data/Project.h"
#include "app/VeskMessage.h"
#include "editors/sample/SampleEditing.h"
#include "editors/sample/SamplePicker.h"
#include "platform/gui/DialogKeys.h"
#include "platform/gui/grid/GridView.h"
#include "platform/text/DayNumber.h"
#include "platform/text/Numbers.h"
#include "platform/ui/Help.h"
#include "platform/ui/ModalResult.h"
#include "platform/ui/Prompt.h"
#include "workspace/MainLists.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tavo {

using grid::CellKind;

TTAVOOpenSampleForm::TTAVOOpenSampleForm(AppContext& ctx, QWidget* owner) : QDialog(owner), Context(ctx)
{
    setWindowTitle("Open Sample");
    SampleGrid = new grid::GridView(this);
    // The hidden USID column leads a row back to its sample, whatever order
    // the user sorts the rows in.
    SampleGrid->setColumns({
        {.Header = "USID", .Key = true},
        {.Header = "Sample Number", .Width = 198},
        {.Header = "Sample Type", .Width = 120},
        {.Header = "QC Sample Type", .Width = 120},
        {.Header = "Media Type", .Width = 100},
        {.Header = "Permit", .Width = 70},
        {.Header = "Collected", .Width = 80},
        {.Header = "Date", .Width = 100},
        {.Header = "Result", .Width = 120},
        {.Header = "X-Coord.", .Width = 80},
        {.Header = "Y-Coord.", .Width = 80},
    });
    SampleGrid->setReadOnly(true);
    SampleGrid->table()->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The sample number takes the width the other columns leave.
    SampleGrid->setStretchColumn(1);

    OkBtn = new QPushButton("OK", this);
    OkBtn->setToolTip("Press to save changes and exit");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    HelpBtn = new QPushButton("Help", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SampleGrid, 1);
    layout->addLayout(buttons);
    // It opens maximized; restored, it keeps a size that shows the columns.
    resize(1100, 600);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowState(windowState() | Qt::WindowMaximized);

    connect(OkBtn, &QPushButton::clicked, this, [this] { guarded([this] { OkActionExecute(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { guarded([this] { CancelActionExecute(); }); });
    connect(HelpBtn, &QPushButton::clicked, this, [this] { guarded([this] { HelpActionExecute(); }); });
    addDialogKeys(this, OkBtn, HelpBtn);
    connect(SampleGrid, &grid::GridView::rowDoubleClicked, this,
            [this] { guarded([this] { SampleGridDblClick(); }); });
}

void TTAVOOpenSampleForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Maximized, it covers the screen's work area, also where no window
    // manager carries the maximizing out.
    if (isMaximized())
        QTimer::singleShot(0, this, [this] {
            const QScreen* s = screen();
            if (s && isMaximized() && width() < s->availableGeometry().width() * 9 / 10)
                setGeometry(s->availableGeometry());
        });
    guarded([this] { FormActivate(); });
}

std::vector<std::shared_ptr<Sample>> TTAVOOpenSampleForm::PickableSamples(AppContext& ctx)
{
    if (!ctx.ActiveProject) return {};
    // Rights that cannot be read close every sample (told): rather no sample
    // than samples the access rule was not asked about.
    return pickableSamples(ctx.ActiveProject->GetSampleList(), readClosedRecordsOrTell(ctx));
}

void TTAVOOpenSampleForm::FormActivate()
{
    auto* m = SampleGrid->model();
    m->setRowCount(0);
    auto samples = std::make_shared<const std::vector<std::shared_ptr<Sample>>>(PickableSamples(Context));
    // A row's texts are made when the row is first shown, sorted or picked:
    // a long list costs only the rows looked at.
    // Samples share their days: each day's text is made once.
    auto days = std::make_shared<QHash<double, QString>>();
    m->setRows(int(samples->size()), [samples, days](int i) -> std::vector<QVariant> {
        const Sample& s = *(*samples)[size_t(i)];
        const SAMPLESPACE::TSampleRow d = s.GetRow();
        const QString yes = QStringLiteral("Yes"), no = QStringLiteral("No");
        QString date;
        if (const double day = s.GetSampleDate(); dayNumberIsDate(day)) {
            auto it = days->constFind(day);
            if (it == days->cend()) it = days->insert(day, shortDateText(day));
            date = *it;
        }
        return {s.GetUSID(), s.GetSampleNumber(), d.SampleType, d.QCSampleCode, d.MediaType,
                !d.PermitRequired ? QString() : *d.PermitRequired ? yes : no,
                !d.Collected ? QString() : *d.Collected ? yes : no, date, d.SamplingResult,
                d.XCoord ? shownNumberText(*d.XCoord) : QString(), d.YCoord ? shownNumberText(*d.YCoord) : QString()};
    });
    if (m->rowCount() > 0 && SampleGrid->currentRow() < 0) SampleGrid->setCurrentRow(0);
}

bool TTAVOOpenSampleForm::OkBtnClick()
{
    const int row = SampleGrid->currentRow();
    if (row < 0 || !Context.ActiveProject) return false;
    SelectedSample = Context.ActiveProject->GetSampleList().FindSample(SampleGrid->model()->text(row, 0));
    return SelectedSample != nullptr;
}

void TTAVOOpenSampleForm::OkActionExecute()
{
    if (OkBtnClick()) done(mrOk);
}

void TTAVOOpenSampleForm::CancelActionExecute() { done(mrCancel); }

void TTAVOOpenSampleForm::HelpActionExecute() { showHelpTopic(HelpContext); }

}  // namespace tavo
