#include "workspace/forms/ProjectMapForm.h"

#include "data/Project.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavo {

TProjectMapForm::TProjectMapForm(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    // No title until a project is shown: the main window names its
    // maximized child, and "[Map]" with no project open says nothing.
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    auto* l = new QVBoxLayout(this);
    l->addWidget(m_title);
}

void TProjectMapForm::ShowProject()
{
    setWindowTitle(Header.ProjectID.isEmpty() ? QString() : "Map - " + Header.ProjectID);
    QString text = Header.ProjectName;
    if (const Project* p = m_ctx.ActiveProject.get())
        text += QString("\n%1 stations, %2 samples, %3 lab analyses, %4 boreholes")
                    .arg(p->Stations.GetCount())
                    .arg(p->Samples.GetCount())
                    .arg(p->LabResults.GetCount())
                    .arg(p->Boreholes.GetCount());
    m_title->setText(text);
}

}  // namespace tavo
