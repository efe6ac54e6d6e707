/*
 * Gives map tests their data. MapProject keeps a Project in memory over its own connection, with a
 * fixed header extent; stations and samples go into the project, while boreholes are kept beside
 * it until shapes() turns all three into shapes. MapFolderTest makes a fresh temporary folder for
 * each test, prepares the starter layers in it in SetUp, and reads the layer store back by
 * counting rows or through ogrinfo.
 */
#pragma once
// A Database folder with the starter map layers, and an open project held
// in memory with a few stations, samples and boreholes.

#include "data/Project.h"
#include "workspace/MapLayers.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace tavo::test {

struct MapProject {
    explicit MapProject(const QString& folder, const QString& projectID, const QString& status = "Active")
        : project(db, folder)
    {
        project.Header.ProjectID = projectID;
        project.Header.Status = status;
        project.Header.MinX = -76;
        project.Header.MaxX = -75;
        project.Header.MinY = 45;
        project.Header.MaxY = 46;
    }
    void addStation(const QString& id, double x, double y, const QString& name = {}, const QString& uwid = {})
    {
        SAMPLESPACE::TStationData d;
        d.StationID = id;
        d.Name = name;
        d.MediaType = "Soil";
        d.UWID = uwid;
        d.XCoord = x;
        d.YCoord = y;
        project.Stations.AddStation(d);
    }
    void addSample(const QString& usid, double x, double y, const QString& number = {}, double date = 0)
    {
        SAMPLESPACE::TSampleData d;
        d.USID = usid;
        d.SampleNumber = number;
        d.MediaType = "Groundwater";
        d.ScheduleID = 4;
        d.XCoord = x;
        d.YCoord = y;
        d.SampleDate = date;
        project.Samples.AddSample(d);
    }
    // Boreholes stay in the boreholes vector, not in the project: only shapes() turns them into
    // shapes, each named "Well " plus its id, with a depth of 12.5.
    void addBorehole(const QString& id, double x, double y, int symbol)
    {
        TAVOBorehole b;
        b.BoreholeID = id;
        b.BoreholeName = "Well " + id;
        b.MapXCoord = x;
        b.MapYCoord = y;
        b.WellSymbol = symbol;
        b.Depth = 12.5;
        boreholes.push_back(b);
    }
    const TAVO_Project& header() const { return project.Header; }
    // What an import writes: the project's records and the boreholes.
    ProjectShapes shapes() const
    {
        ProjectShapes s = projectShapes(project, header().ProjectID);
        for (const TAVOBorehole& b : boreholes) s.Boreholes.push_back(boreholeShape(b, header().ProjectID));
        return s;
    }

    // Must stay declared before project: members are built in declaration order, so the connection
    // exists before project's constructor receives it.
    db::Connection db;
    Project project;
    std::vector<TAVOBorehole> boreholes;
};

class MapFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.path();
        prepareMapLayers(folder);
    }
    QString file(const QString& name) const { return dir.filePath(name); }

    // Rows of a layer table of the store (all projects, or one).
    int rows(const QString& table, const QString& projectID = {})
    {
        db::Connection c;
        c.open(file(kLayerStoreFile), db::Connection::Mode::ReadOnly);
        // A table name can't be a bound parameter, so it is quoted with quoteIdent, while the
        // project id is bound as ?1; count(*) always yields one integer row, read as int64.
        const auto v = projectID.isEmpty()
                           ? c.scalar("SELECT count(*) FROM " + db::quoteIdent(table))
                           : c.scalar("SELECT count(*) FROM " + db::quoteIdent(table) + " WHERE ProjectID = ?1",
                                      {projectID});
        return int(std::get<std::int64_t>(*v));
    }

    // What GDAL's ogrinfo prints for the store (one layer, or every one).
    QString ogrinfo(const QStringList& extra)
    {
        QProcess p;
        p.start("ogrinfo", QStringList{"-ro"} + extra);
        // Waits at most 60 seconds; standard output comes first, then standard error, so a test
        // can match either one in a single string.
        if (!p.waitForFinished(60000)) return "ogrinfo did not finish";
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }

    QTemporaryDir dir;
    QString folder;
};

}  // namespace tavo::test
