// The pick protocol between the map and a waiting editor (a stand-in for
// the task editor): several points in a row, Esc, and a new editor
// replacing a waiting one.

#include "workspace/MapPick.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace tavo {
namespace {

// Answers each resume with the next scripted request and logs what it got.
struct StandInEditor : PickingEditor {
    StandInEditor(QStringList& log, std::vector<PickRequest> script, bool& deleted)
        : log(log), script(std::move(script)), deleted(deleted) {}
    ~StandInEditor() override { deleted = true; }
    PickRequest resume(PickRequest picked, double x, double y) override
    {
        log << QString("%1 at %2,%3").arg(picked == PickRequest::Station ? "station" : "sample").arg(x).arg(y);
        return take();
    }
    PickRequest resumeWithoutPoint() override
    {
        log << "shown without a point";
        return take();
    }
    bool mayClose() override
    {
        log << (closes ? "closes" : "stays");
        return closes;
    }
    PickRequest take()
    {
        if (script.empty()) return PickRequest::None;
        const PickRequest r = script.front();
        script.erase(script.begin());
        return r;
    }
    QStringList& log;
    std::vector<PickRequest> script;
    bool& deleted;
    bool closes = true;
};

class MapPickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pick.BeginPick = [this](PickRequest r) { log << (r == PickRequest::Station ? "pick station" : "pick sample"); };
    }
    std::unique_ptr<StandInEditor> editor(std::vector<PickRequest> script, bool& deleted)
    {
        return std::make_unique<StandInEditor>(log, std::move(script), deleted);
    }
    MapPickProtocol pick;
    QStringList log;
};

TEST_F(MapPickTest, TwoStationsAndASampleInARowThenTheEditorIsDone)
{
    bool deleted = false;
    pick.start(editor({PickRequest::Station, PickRequest::Sample, PickRequest::None}, deleted), PickRequest::Station);
    EXPECT_TRUE(pick.waiting());
    pick.pointPicked(1, 2);
    pick.pointPicked(3, 4);
    EXPECT_FALSE(deleted);
    pick.pointPicked(5, 6);
    EXPECT_EQ(log, (QStringList{"pick station", "station at 1,2", "pick station", "station at 3,4", "pick sample",
                                "sample at 5,6"}));
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(pick.waiting());
    pick.pointPicked(7, 8);  // no editor waits: nothing
    EXPECT_EQ(log.size(), 6);
}

TEST_F(MapPickTest, EscShowsTheEditorAgainWithoutAPointAndItMayAskAgain)
{
    bool deleted = false;
    pick.start(editor({PickRequest::Sample, PickRequest::None}, deleted), PickRequest::Station);
    pick.cancelled();
    EXPECT_EQ(pick.request(), PickRequest::Sample);
    pick.cancelled();
    EXPECT_EQ(log, (QStringList{"pick station", "shown without a point", "pick sample", "shown without a point"}));
    EXPECT_TRUE(deleted);
    pick.cancelled();
    EXPECT_EQ(log.size(), 4);
}

TEST_F(MapPickTest, ANewEditorReplacesTheWaitingOneAndNoRequestEndsAtOnce)
{
    bool first = false, second = false, third = false;
    pick.start(editor({}, first), PickRequest::Station);
    pick.start(editor({}, second), PickRequest::Sample);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(pick.request(), PickRequest::Sample);
    pick.start(editor({}, third), PickRequest::None);
    EXPECT_TRUE(second);
    EXPECT_TRUE(third);
    EXPECT_FALSE(pick.waiting());

    EXPECT_EQ(nextPickRequest(true, true), PickRequest::Station);
    EXPECT_EQ(nextPickRequest(false, true), PickRequest::Sample);
    EXPECT_EQ(nextPickRequest(false, false), PickRequest::None);
}

// Ending the program or the project closes the waiting editor as an open
// editor is closed: it is asked, and one that stays (Cancel) goes on waiting.
TEST_F(MapPickTest, CloseAsksTheWaitingEditorAndOneThatStaysWaitsOn)
{
    bool deleted = false;
    auto e = editor({}, deleted);
    StandInEditor* waiting = e.get();
    waiting->closes = false;
    EXPECT_TRUE(pick.close());  // nothing waits yet
    pick.start(std::move(e), PickRequest::Sample);
    EXPECT_FALSE(pick.close());
    EXPECT_FALSE(deleted);
    EXPECT_TRUE(pick.waiting());
    EXPECT_EQ(pick.request(), PickRequest::Sample);
    waiting->closes = true;
    EXPECT_TRUE(pick.close());
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(pick.waiting());
    pick.pointPicked(1, 2);  // a click queued before the close reaches nobody
    EXPECT_EQ(log, (QStringList{"pick sample", "stays", "closes"}));

    bool dropped = false;
    pick.start(editor({}, dropped), PickRequest::Station);
    pick.drop();  // what it refers to goes: nothing is asked
    EXPECT_TRUE(dropped);
    EXPECT_FALSE(pick.waiting());
    EXPECT_EQ(log.size(), 4);
}

}  // namespace
}  // namespace tavo
