/*
 * Maps TAVO_Project to the main database's Projects table and reads, checks, saves and deletes its
 * rows by ProjectID, all through one shared field list. findProjectHeader works on the header list
 * already read into memory, not on the table.
 */
#include "data/ProjectHeaders.h"

namespace tavo {

const db::FieldList<TAVO_Project>& projectHeaderFields()
{
    using P = TAVO_Project;
    // Built once and shared by readProjectHeaders and saveProjectHeader, so a column added here is
    // both read and written.
    static const db::FieldList<P> f = {
        {"ProjectID", &P::ProjectID},
        {"ProjectName", &P::ProjectName},
        {"Password", &P::Password},
        {"MinX", &P::MinX},
        {"MaxX", &P::MaxX},
        {"MinY", &P::MinY},
        {"MaxY", &P::MaxY},
        {"LocalMinX", &P::LocalMinX},
        {"LocalMaxX", &P::LocalMaxX},
        {"LocalMinY", &P::LocalMinY},
        {"LocalMaxY", &P::LocalMaxY},
        {"MapUnits", &P::MapUnits},
        {"LocalUnits", &P::LocalUnits},
        {"ClientID", &P::ClientID},
        {"Client", &P::Client},
        {"Status", &P::Status},
        {"Address", &P::Address},
        {"City", &P::City},
        {"State_Province", &P::State_Province},
        {"Country", &P::Country},
        {"Postal_Code", &P::Postal_Code},
        {"DateCreated", &P::DateCreated},
        {"DateModified", &P::DateModified},
        {"SpatialReferenceCode", &P::SpatialReferenceCode},
    };
    return f;
}

std::vector<TAVO_Project> readProjectHeaders(db::Connection& mainDatabase)
{
    // Ordering by rowid gives the rows in table order.
    db::Statement st = mainDatabase.prepare("SELECT * FROM \"Projects\" ORDER BY rowid");
    return db::readAll(st, projectHeaderFields());
}

bool projectHeaderExists(db::Connection& mainDatabase, const QString& projectID)
{
    // One matching row is enough: the query stops at the first one, and any result means the ID
    // exists.
    return mainDatabase.scalar("SELECT 1 FROM \"Projects\" WHERE \"ProjectID\" = ?1 LIMIT 1", {projectID}).has_value();
}

void saveProjectHeader(db::Connection& mainDatabase, const TAVO_Project& header)
{
    // Only the first row with this ProjectID is updated; any later duplicates stay as they are.
    db::upsertFirst(mainDatabase, "Projects", "ProjectID", header.ProjectID, header, projectHeaderFields());
}

int deleteProjectHeaders(db::Connection& mainDatabase, const QString& projectID)
{
    return db::deleteWhere(mainDatabase, "Projects", "ProjectID", projectID);
}

int findProjectHeader(const std::vector<TAVO_Project>& headers, const QString& projectID)
{
    // A linear scan that returns the first match, so later duplicates are never found.
    for (size_t i = 0; i < headers.size(); ++i)
        if (headers[i].ProjectID == projectID) return int(i);
    return -1;
}

}  // namespace tavo
