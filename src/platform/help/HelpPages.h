#pragma once
// The help pages of a program, as the program hands them to the help window.

#include <QString>
#include <QStringList>

#include <functional>

namespace tavo {

struct HelpPages {
    QString folder;                       // empty when no help folder was found
    QStringList searched;                 // where the folder was looked for
    std::function<QString(int)> pageFor;  // a context number's page file
    QString contentsPage;
};

}  // namespace tavo
