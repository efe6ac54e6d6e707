#pragma once
// A drop-down list whose list is a small grid: several columns with headers,
// some of them hidden (keys), one of them shown as the box's text. By default
// nothing is typed and with no item chosen the box shows its placeholder
// ("Select"); made editable, the box takes any text and offers the rows.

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

    // The hidden column that identifies a row (an ID); -1 for none.
    void setKeyColumn(int column) { m_keyColumn = column; }
    // The key of the chosen row; empty with none chosen or no key column.
    QString currentKey() const;
    // The last row whose key is key; -1 when none is.
    int findKey(const QString& key) const;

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
    int m_keyColumn = -1;
    int m_dropDownHeight = 200;
};

}  // namespace tavo::grid
