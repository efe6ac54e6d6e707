#pragma once
// A plain picker of one station or sample of the open project: the list
// window's columns and rows (only those the access rule opens to the user)
// in a read-only grid. The record commands use it until a picker of the
// record's own replaces it.

#include "app/AppContext.h"

#include <QDialog>

namespace tavo {

namespace grid {
class GridView;
}

class TRecordPickerForm : public QDialog {
    Q_OBJECT
public:
    // kind: kListStations or kListSamples (MainLists.h).
    TRecordPickerForm(AppContext& ctx, int kind, const QString& caption, QWidget* parent = nullptr);
    // The StationID or USID of the row taken by OK or a double-click.
    QString SelectedKey;
    grid::GridView* Grid = nullptr;

private:
    void take();
    int m_kind;
};

}  // namespace tavo
