#pragma once
// A drop-down list whose list is a small grid: several columns with headers,
// some of them hidden (keys), one of them shown as the box's text. Nothing is
// typed; with no item chosen the box shows its placeholder ("Select").

#include <QComboBox>
#include <QStringList>

class QStandardItemModel;
class QTableView;

namespace tavo::grid {

struct ComboColumn {
    QString Header;
    int Width = 100;  // 0: hidden
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
};

class GridComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit GridComboBox(QWidget* parent = nullptr);

    // The columns of the list, and the one whose text the box shows (a hidden
    // column may hold the text made for the box).
    void setColumns(const QList<ComboColumn>& columns, int displayColumn = 0);
    void setDropDownHeight(int height) { m_dropDownHeight = height; }

    void clearRows();
    void addRow(const QStringList& cells);
    // The text of a cell of row (item) index; empty when out of range.
    QString cell(int row, int column) const;
    // Replaces the shown text of the current item (the box's own text).
    void setCurrentDisplayText(const QString& text);

    void showPopup() override;

private:
    QStandardItemModel* m_items;
    QTableView* m_list;
    QList<ComboColumn> m_columns;
    int m_displayColumn = 0;
    int m_dropDownHeight = 200;
};

}  // namespace tavo::grid
