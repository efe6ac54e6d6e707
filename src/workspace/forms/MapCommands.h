#pragma once
// The main window's map commands: File > New > Station / Sample > "Locate on
// Map" switch the map's placing modes.

namespace tavo {

class MainShell;

class MapCommands {
public:
    explicit MapCommands(MainShell& main);
    void NewStationMapActionExecute();
    void NewSampleMapActionExecute();

private:
    MainShell& m_main;
};

}  // namespace tavo
