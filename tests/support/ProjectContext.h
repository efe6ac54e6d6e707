#pragma once
// An application context as an editor finds it once a user has logged in and
// opened a project: main and project databases made from the schemas, the
// lookup lists and the schedule on the main one, the project open.

#include "app/AppContext.h"
#include "data/Project.h"
#include "data/Schedule.h"
#include "lists/TAVOLists.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <memory>

namespace tavo::test {

// Opens project projectID in ctx, its databases in dir, for user 4, a Power User.
inline void openTestProject(AppContext& ctx, const QTemporaryDir& dir, const QString& projectID = "P-1")
{
    ctx.Database.open(makeDatabase(dir, db::SchemaKind::Main));
    ctx.ProjectDatabase.open(makeDatabase(dir, db::SchemaKind::Project));
    ctx.Lists = std::make_unique<TAVOLists>(ctx.Database);
    ctx.TaskSchedule = std::make_unique<Schedule>(ctx.Database);
    ctx.CurrentHeader.ProjectID = projectID;
    ctx.ActiveProject = std::make_unique<Project>(ctx.ProjectDatabase, dir.path(), ctx.CurrentHeader);
    ctx.ProjectOpen = true;
    ctx.PersonnelID = 4;
    ctx.AccessLevel = 1;
}

}  // namespace tavo::test
