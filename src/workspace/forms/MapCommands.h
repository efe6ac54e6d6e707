#pragma once
// The main window's map commands: File > New > Station / Sample > "Locate on
// Map" switch the map's placing modes.

namespace tavo {

class TMainForm;

class MapCommands {
public:
    explicit MapCommands(TMainForm& main);
    void NewStationMapActionExecute();
    void NewSampleMapActionExecute();

private:
    TMainForm& m_main;
};

}  // namespace tavo
