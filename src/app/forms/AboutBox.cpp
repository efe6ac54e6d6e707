/*
 * Builds the About dialog, with a picture drawn in code beside the program title, a version label
 * and a Close button. The version label starts with placeholder text. On every show, showEvent
 * calls FormActivate, which replaces that text with "Version " plus VersionText, so the caller
 * sets VersionText before showing the dialog. The Close button and the Esc action both go through
 * CloseActionExecute, which rejects the dialog.
 */
#include "app/forms/AboutBox.h"

#include "platform/gui/DialogKeys.h"
#include "platform/ui/Prompt.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavo {

namespace {
// The program's picture: a sample bottle over a contour line, drawn here so
// that the box needs no image file.
QPixmap aboutPicture()
{
    QPixmap pm(128, 128);
    pm.fill(QColor(235, 242, 236));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 130, 100), 2));
    // Four contour rings share the centre (64, 96), and each is 14 wider and 6 taller than the
    // last: 20×8, 34×14, 48×20, 62×26.
    for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(64, 96), 20 + i * 14, 8 + i * 6);
    p.setBrush(QColor(60, 110, 170));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(48, 30, 32, 56, 6, 6);
    p.setBrush(QColor(200, 80, 60));
    p.drawRect(52, 20, 24, 12);
    return pm;
}
}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(kApplicationTitle);
    // With CustomizeWindowHint, only the title hint listed here is kept, so the frame shows a
    // title and no system buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* picture = new QLabel(this);
    picture->setPixmap(aboutPicture());
    auto* title = new QLabel(kApplicationTitle, this);
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 6);
    tf.setBold(true);
    title->setFont(tf);
    // This is a placeholder until the first show; FormActivate overwrites it.
    VersionLabel = new QLabel("Version 1.00", this);
    auto* close = new QPushButton("&Close", this);
    connect(close, &QPushButton::clicked, this, [this] { CloseActionExecute(); });
    setDefaultButton(this, close);
    auto* right = new QVBoxLayout;
    right->addWidget(title);
    right->addWidget(VersionLabel);
    right->addStretch();
    right->addWidget(close, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addLayout(right);
    auto* closeAction = new QAction(this);
    closeAction->setShortcut(Qt::Key_Escape);
    connect(closeAction, &QAction::triggered, this, [this] { CloseActionExecute(); });
    addAction(closeAction);
}

void TAboutBox::showEvent(QShowEvent* e)
{
    // The base show runs first, then the version text is refreshed, so a VersionText changed
    // between shows appears the next time.
    QDialog::showEvent(e);
    FormActivate();
}

void TAboutBox::FormActivate() { VersionLabel->setText("Version " + VersionText); }

}  // namespace tavo
