#pragma once
// A list of names picked from a lookup list, with "Add" and "Remove" buttons
// (the mineralogy and secondary elements of soil, rock and solid samples).
// Duplicates are allowed; a new name goes last.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace tavo {

class PickedNameList : public QWidget {
    Q_OBJECT
public:
    PickedNameList(const QString& label, const QString& addHint, const QString& removeHint, QWidget* parent = nullptr);

    QLabel* Label = nullptr;
    QListWidget* List = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* RemoveBtn = nullptr;
    // Asks for a name; empty when the user picks none. The editor that
    // holds the list gives it (the types-list form in pick mode).
    std::function<QString(QWidget* parent)> Picker;

    void setNames(const std::vector<QString>& names);
    std::vector<QString> names() const;

    void AddBtnClick();
    void RemoveBtnClick();

signals:
    void edited();
};

}  // namespace tavo
