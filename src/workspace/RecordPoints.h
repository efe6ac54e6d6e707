#pragma once
// The map points of the open project's stations and samples follow their
// stored records: the save that stores a record writes its point at once,
// and opening a project mends the points that a run ended between the two
// writes left out of step.

#include "workspace/MapLayers.h"

#include <QString>

namespace tavo {

class AppContext;
class Project;
class Sample;
class Station;

// Writes the point of a station or sample of the open project that a save
// has just stored (a sample without both coordinates has none: its old point
// goes) and tells the map on screen (AppContext::MapPointStored). A layer
// that is missing or damaged is passed over: the map tells of it when it
// shows the layer. Gives the warning to show when the store refused the
// write, else nothing. Every save of a station or sample comes here, on every
// road: the windows that show records are told of the stored record as well
// (AppContext::RecordStored), whether or not its point could be written.
QString storeStationPoint(AppContext& ctx, const Station& station);
QString storeSamplePoint(AppContext& ctx, const Sample& sample);

// What opening a project mended in its two layers.
struct ProjectPointRepair {
    LayerRepair Stations, Samples;
};
// Run as a project opens: its Stations and Samples layers are brought in
// step with its records. A missing or damaged layer is passed over (the map
// tells of it); gives the warning to show when a store refused the writes,
// else nothing.
QString repairProjectPoints(const QString& databaseFolder, const Project& project, double now,
                            ProjectPointRepair* done = nullptr);

}  // namespace tavo
