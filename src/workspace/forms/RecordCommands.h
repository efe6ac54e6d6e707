#pragma once
// The main window's station and sample commands that this unit serves:
// File > Delete > Sample and File > Delete > Station.

#include <QObject>
#include <QString>

#include <functional>

namespace tavo {

class AppContext;
class MainShell;

class RecordCommands : public QObject {
    Q_OBJECT
public:
    // Binds its commands to the main window's actions.
    explicit RecordCommands(MainShell& main);

    void DeleteSampleActionExecute();
    void DeleteStationActionExecute();

    // Picking the record to delete, given the picker's caption: the USID or
    // StationID, empty when the user cancels. A plain picker until the
    // record's own picker takes its place.
    std::function<QString(const QString& caption)> PickSample;
    std::function<QString(const QString& caption)> PickStation;
    // Taking a deleted record's point off the map; the map fills them. Run
    // only after the delete has succeeded; why the point could not be
    // removed, or nothing.
    std::function<QString(const QString& usid)> RemoveSampleShape;
    std::function<QString(const QString& stationID)> RemoveStationShape;

private:
    AppContext& ctx();
    MainShell& m_main;
};

}  // namespace tavo
