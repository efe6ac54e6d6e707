#include "workspace/forms/ProjectMapForm.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavo {

TProjectMapForm::TProjectMapForm(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setWindowTitle("Map");
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    auto* l = new QVBoxLayout(this);
    l->addWidget(m_title);
}

void TProjectMapForm::ShowProject()
{
    setWindowTitle(Header.ProjectID.isEmpty() ? QString("Map") : "Map - " + Header.ProjectID);
    m_title->setText(Header.ProjectName);
}

}  // namespace tavo
