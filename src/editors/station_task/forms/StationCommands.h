#pragma once
// The main window's station commands: File > New > Station > Locate Manually
// and File > Open > Station, and the list window's opening of a station.

#include <QObject>
#include <QString>

namespace tavo {

class MainShell;
class TTAVOStationForm;

class StationCommands : public QObject {
    Q_OBJECT
public:
    explicit StationCommands(MainShell& main);

    // A new station at the point (0 and 0 when placed by hand).
    void NewStation(double x, double y);
    void OpenStationExecute();
    // Opens the station stationID of the open project in the editor, after
    // loading its details and checking the access rule.
    void OpenStation(const QString& stationID);

private:
    void refreshList();
    MainShell& m_main;
};

}  // namespace tavo
