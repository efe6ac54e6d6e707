#pragma once
// The map's information window: the fields of the point last identified on
// the map, name and value, above the name of its layer.

#include <QDialog>

#include <utility>
#include <vector>

class QTreeWidget;

namespace tavo {

class TfrmInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInfo(QWidget* parent = nullptr);
    // Shows the fields of a point of the layer; nullptr empties the window.
    void ShowShape(const QString& layer, const std::vector<std::pair<QString, QString>>* fields);
    void ShowShape(std::nullptr_t) { ShowShape({}, nullptr); }
    // The layer and fields shown, empty when none.
    QString ShownLayer;
    std::vector<std::pair<QString, QString>> ShownFields;

    QTreeWidget* GISAttributes = nullptr;
};

}  // namespace tavo
