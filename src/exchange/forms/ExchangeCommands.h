#pragma once
// The main window's project exchange commands: File > Export > Project (to a
// file, to FTP with the notice mail, to e-mail) and File > Import > Project
// with the project-ID conflict dialog. Made once by the main window, whose
// child it is.

#include "exchange/ProjectExchange.h"

#include <QObject>

namespace tavo {

class ExchangeShell;

class TExchangeCommands : public QObject {
    Q_OBJECT
public:
    explicit TExchangeCommands(ExchangeShell& main);

    void Export_ProjectXMLActionExecute();
    void Export_ProjectFTPActionExecute();
    void Export_ProjectEmailActionExecute();
    void Import_ProjectExecute();

    // Imports a project file as a new, closed project: the conflict dialog
    // when its ID is taken, the progress window meanwhile, the task timer
    // off. Shows nothing else; the result says what failed. Refused while a
    // project is open. The timer polls call it too: from then names the file
    // and where it came from ("1_Project_P1.xml, on the FTP server …"), and
    // the conflict dialog says so.
    ExchangeResult ImportProject(const QString& path, const RecordWithImport& record = {}, const QString& from = {});

    // Puts the imported project's points on the map layers. A layer store
    // that refuses stops the import; a missing or damaged layer file is told
    // and the import goes on without those points.
    static ExchangeResult AddImportedProjectShapes(const QString& databaseFolder, const TAVO_Project& header,
                                                   db::Connection& projectDatabase);

private:
    void sendProject(Delivery delivery);
    ExchangeShell& m_main;
};

}  // namespace tavo
