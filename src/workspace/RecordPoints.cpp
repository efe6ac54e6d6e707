/*
 * Keeps the map points of stations and samples in step with their stored records. A save writes
 * one record's point through updateShape; opening a project runs repairShapes over every record of
 * both layers. Both paths turn only a refused write into a warning text. A layer that is missing
 * or damaged (a result that is neither Ok nor WriteRefused) gives an empty string. The
 * stored-record notice goes out before the map result is looked at, so windows learn of a save
 * even when its point could not be written.
 */
#include "workspace/RecordPoints.h"

#include "app/AppContext.h"
#include "data/Project.h"
#include "data/Sample.h"
#include "data/Station.h"
#include "platform/text/DayNumber.h"

namespace tavo {

namespace {

// Shared by both stores: kind picks the layer and the RecordKind told to RecordStored, and what
// names the record in the warning.
QString storePoint(AppContext& ctx, MapLayerKind kind, const ShapeRecord& shape, const QString& what)
{
    const MapResult r = updateShape(ctx.Prefs.Database, ctx.CurrentHeader, kind, shape, nowDayNumber());
    // Told before the result is checked, so a record whose point failed is still reported as
    // stored.
    if (ctx.RecordStored)
        ctx.RecordStored(kind == MapLayerKind::Stations ? RecordKind::Station : RecordKind::Sample, shape.key(kind));
    if (r.Ok) {
        if (ctx.MapPointStored) ctx.MapPointStored(mapLayerName(kind), shape.key(kind));
        return {};
    }
    // Neither Ok nor refused means a missing or damaged layer, which is passed over here; the map
    // tells of it when it shows the layer.
    if (!r.WriteRefused) return {};
    return "The " + what + " is saved, but its point on the map could not be written:\n" + r.Text +
           "\nThe map is mended when the project is opened next.";
}

}  // namespace

QString storeStationPoint(AppContext& ctx, const Station& station)
{
    return storePoint(ctx, MapLayerKind::Stations, stationShape(station, ctx.CurrentHeader.ProjectID), "station");
}

QString storeSamplePoint(AppContext& ctx, const Sample& sample)
{
    return storePoint(ctx, MapLayerKind::Samples, sampleShape(sample, ctx.CurrentHeader.ProjectID), "sample");
}

QString repairProjectPoints(const QString& databaseFolder, const Project& project, double now,
                            ProjectPointRepair* done)
{
    const QString& id = project.Header.ProjectID;
    ShapeSource stations;
    stations.Count = size_t(project.Stations.GetCount());
    // These lambdas hold references to project and id, so the sources are valid only during this
    // call. repairShapes reads the records by index, below Count.
    stations.Key = [&](size_t i) { return QStringView(project.Stations.GetStation(int(i))->GetStationID()); };
    stations.Shape = [&](size_t i) { return stationShape(*project.Stations.GetStation(int(i)), id); };
    ShapeSource samples;
    samples.Count = size_t(project.Samples.GetCount());
    samples.Key = [&](size_t i) { return QStringView(project.Samples.GetSample(int(i))->GetUSID()); };
    samples.Shape = [&](size_t i) { return sampleShape(*project.Samples.GetSample(int(i)), id); };

    ProjectPointRepair mended;
    QStringList refused;
    // Stations first, then Samples. The second layer is tried even when the first was refused, and
    // each refusal text is collected.
    for (auto [kind, records, into] : {std::tuple(MapLayerKind::Stations, &stations, &mended.Stations),
                                       std::tuple(MapLayerKind::Samples, &samples, &mended.Samples)}) {
        const MapResult r = repairShapes(databaseFolder, project.Header, kind, *records, now, into);
        if (r.WriteRefused) refused << r.Text;
    }
    // done gets what was mended even when a write was refused.
    if (done) *done = mended;
    if (refused.isEmpty()) return {};
    return "The map of the project " + id + " does not agree with its records, and could not be mended:\n" +
           refused.join('\n');
}

}  // namespace tavo
