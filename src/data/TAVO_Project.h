#pragma once
// One project header: a row of the main database's Projects table.

#include <QString>

namespace tavo {

struct TAVO_Project {
    QString ProjectID;
    QString ProjectName;
    QString Password;
    QString Client;
    QString ClientID;
    QString Status;
    QString Address;
    QString City;
    QString State_Province;
    QString Country;
    QString Postal_Code;
    int SpatialReferenceCode = 0;
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
    double DateCreated = 0, DateModified = 0;
    int LocalUnits = 0;
    int MapUnits = 0;
    double LocalMinX = 0, LocalMaxX = 0, LocalMinY = 0, LocalMaxY = 0;
};

}  // namespace tavo
