/*
 * Shows a two-column Field/Value tree that fills the whole dialog. ShowShape clears the tree and
 * keeps the layer and a copy of the fields in ShownLayer and ShownFields. It then adds a bold
 * Layer row first, followed by one row per field in the vector's order.
 */
#include "workspace/forms/InfoForm.h"

#include "platform/text/ShownText.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tavo {

// The dialog is a tool window that stays above the others.
TfrmInfo::TfrmInfo(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setWindowTitle("Information");
    resize(249, 258);
    GISAttributes = new QTreeWidget(this);
    GISAttributes->setObjectName("GISAttributes");
    GISAttributes->setColumnCount(2);
    GISAttributes->setHeaderLabels({"Field", "Value"});
    GISAttributes->setRootIsDecorated(false);
    GISAttributes->setColumnWidth(0, 100);
    GISAttributes->setSelectionMode(QAbstractItemView::SingleSelection);
    GISAttributes->header()->setStretchLastSection(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(GISAttributes);
}

void TfrmInfo::ShowShape(const QString& layer, const std::vector<std::pair<QString, QString>>* fields)
{
    GISAttributes->clear();
    // Without fields, ShownLayer and ShownFields are both emptied, so they match the empty tree.
    ShownLayer = fields ? layer : QString();
    ShownFields = fields ? *fields : std::vector<std::pair<QString, QString>>{};
    if (!fields) return;
    auto* top = new QTreeWidgetItem(GISAttributes, {"Layer", layer});
    QFont bold = top->font(0);
    bold.setBold(true);
    top->setFont(0, bold);
    top->setFont(1, bold);
    // The tree lays its texts out: a screenful of each value at most.
    for (const auto& [name, value] : *fields) new QTreeWidgetItem(GISAttributes, {name, shownText(value)});
}

}  // namespace tavo
