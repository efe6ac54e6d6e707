#pragma once
// The main window's sample commands: File > New > Sample > Locate Manually
// and File > Open > Sample.

#include <QObject>
#include <QString>

#include <optional>

namespace tavo {

class MainShell;
class TTAVOSampleForm;

class SampleCommands : public QObject {
    Q_OBJECT
public:
    // Binds the commands of the main window; the window owns the unit.
    explicit SampleCommands(MainShell& main);

    // A new sample at (x, y) with a new USID, in the sample editor; without
    // a point (no map click) its coordinates stay empty.
    void NewSample(std::optional<double> x, std::optional<double> y);
    // Picks a sample of the open project and opens it.
    void OpenSampleExecute();
    // Opens the sample of the USID after the access rule.
    void OpenSample(const QString& usid);

private:
    MainShell& m_main;
};

}  // namespace tavo
