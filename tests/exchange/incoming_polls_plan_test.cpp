// What a poll decides from its server's listing and the record of imports,
// apart from any transfer: tables of cases.

#include "exchange/IncomingPollsPlan.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tavo;

namespace {

using Outcome = ReceivedFile::Outcome;

// A row of the record: at name (or its claim), with that outcome and content.
ReceivedFile row(const QString& name, Outcome outcome, const QString& sha256 = {}, const QString& claim = {},
                 const QString& stamp = {})
{
    // An empty claim makes a row of the file under its own name; placesOf below reads the claim
    // instead when one is set.
    ReceivedFile f;
    f.name = name;
    f.claim = claim;
    f.outcome = outcome;
    f.sha256 = sha256;
    f.stamp = stamp;
    return f;
}

// The plan's steps as "act place", in order.
QStringList stepsOf(const FtpFolderPlan& plan)
{
    QStringList out;
    for (const FtpStep& s : plan.steps) {
        // Any act other than the three named prints as leave.
        const char* act = s.act == FtpStep::Act::Claim            ? "claim"
                          : s.act == FtpStep::Act::Fetch          ? "fetch"
                          : s.act == FtpStep::Act::RemoveImported ? "remove"
                                                                  : "leave";
        // One line per step, e.g. "claim 1_Schedule_a.xml", so a whole plan compares as one list.
        out << QString("%1 %2").arg(act, s.place);
    }
    return out;
}

QStringList placesOf(const std::vector<ReceivedFile>& rows)
{
    QStringList out;
    // place() gives the claim when a row has one: row(b, Imported, "s3", cb) reads as cb, row(a,
    // Imported, "s1") as a.
    for (const ReceivedFile& r : rows) out << r.place();
    return out;
}

TEST(PollPlan, AClaimsNameTellsTheNameItWasGiven)
{
    // A claim's name is the file's name, then ".taken-" and a six-character tag.
    EXPECT_EQ(claimNameOf("1_Schedule_7.xml", "Ab12Cd"), "1_Schedule_7.xml.taken-Ab12Cd");
    const struct {
        const char* name;
        const char* given;  // empty: no claim
    } cases[] = {
        {"1_Schedule_7.xml.taken-Ab12Cd", "1_Schedule_7.xml"},
        {"a.xml.taken-000000", "a.xml"},
        {"1_Schedule_7.xml", ""},
        {"1_Schedule_7.xml.taken-Ab12C", ""},    // five letters
        {"1_Schedule_7.xml.taken-Ab12C!", ""},   // not a letter
        {".taken-Ab12Cd", ""},                  // no name before it
        {"1_Schedule_7.xml.taken-Ab12Cd.xml", ""},
    };
    // claimedName gives back the name before ".taken-" only when exactly six letters or digits end
    // the name and something precedes the suffix. For example, "a.xml.taken-000000" gives "a.xml",
    // while five characters, a "!" or a trailing ".xml" give nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto given = claimedName(c.name);
        EXPECT_EQ(given.value_or(QString()), QString(c.given));
        // An expected empty string means no value at all, not an empty name.
        EXPECT_EQ(given.has_value(), *c.given != 0);
    }
}

// Each listed file of the user's, by what the record holds of it, and each
// row, by what the server lists.
TEST(PollPlan, AnFtpFolderIsDecidedByItsListingAndTheRecord)
{
    // a and b are files of user 1 of kind Schedule; ca and cb are their claims, with fixed tags as
    // rows of the record name them.
    const QString a = "1_Schedule_a.xml", ca = "1_Schedule_a.xml.taken-AAAAAA";
    const QString b = "1_Schedule_b.xml", cb = "1_Schedule_b.xml.taken-BBBBBB";
    const struct {
        const char* what;
        QStringList names;
        std::vector<ReceivedFile> rows;
        std::map<QString, QString> stamps;
        bool renames;
        QStringList steps;
        QStringList gone;
        QStringList unclaimed;
    } cases[] = {
        {"a new file is claimed", {a}, {}, {}, true, {"claim " + a}, {}, {}},
        {"a new file on a server that cannot rename is fetched as it is", {a}, {}, {}, false, {"fetch " + a}, {}, {}},
        {"a file of another user, another kind, or no XML file is none of the poll's", {"2_Schedule_a.xml",
          "1_Project_a.xml", "1_Schedule_a.txt", "11_Schedule_a.xml"}, {}, {}, true, {}, {}, {}},
        {"a claim of ours not yet imported is fetched first", {a, ca}, {row(a, Outcome::Claimed, {}, ca)}, {}, true,
         {"fetch " + ca, "claim " + a}, {}, {}},
        {"a claim imported whose delete did not happen is removed", {ca}, {row(a, Outcome::Claimed, {}, ca),
          row(a, Outcome::Imported, "s1", ca)}, {}, true, {"remove " + ca}, {}, {}},
        {"a claim refused, unchanged since, stays, told before", {ca}, {row(a, Outcome::Claimed, {}, ca),
          row(a, Outcome::Refused, "s1", ca, "10 100")}, {{ca, "10 100"}}, true, {"leave " + ca}, {}, {}},
        {"a claim refused that has grown since (an upload went on into it) is fetched again", {ca},
         {row(a, Outcome::Claimed, {}, ca), row(a, Outcome::Refused, "s1", ca, "10 100")}, {{ca, "390 160"}}, true,
         {"fetch " + ca}, {}, {}},
        {"a claim refused that the server tells nothing of is fetched again: its content decides", {ca},
         {row(a, Outcome::Claimed, {}, ca), row(a, Outcome::Refused, "s1", ca, "10 100")}, {}, true, {"fetch " + ca},
         {}, {}},
        {"a claim's look-alike not on record is not ours", {"1_Schedule_a.xml.taken-ZZZZZZ"}, {}, {}, true, {}, {},
         {}},
        {"a file under a claimed file's name is a new file", {a, ca},
         {row(a, Outcome::Claimed, {}, ca), row(a, Outcome::Imported, "s1", ca)}, {}, true,
         {"remove " + ca, "claim " + a}, {}, {}},
        {"an imported file of an earlier version under its own name is claimed, its content decides", {a},
         {row(a, Outcome::Imported, "s1")}, {}, true, {"claim " + a}, {}, {}},
        {"a refused file under its own name is fetched again, whatever the server tells: only its content tells "
         "another put in its place in the same second", {a},
         {row(a, Outcome::Refused, "s1", {}, "10 100")}, {{a, "10 100"}}, false, {"fetch " + a}, {}, {}},
        {"a refused file under its own name on a server that renames is claimed", {a},
         {row(a, Outcome::Refused, "s1", {}, "10 100")}, {{a, "10 100"}}, true, {"claim " + a}, {}, {}},
        {"rows of files no longer listed are gone; a claim not listed goes back to its listed name", {b},
         {row(a, Outcome::Imported, "s1"), row(a, Outcome::Refused, "s2"), row(b, Outcome::Imported, "s3", cb)}, {},
         true, {"claim " + b}, {a}, {cb}},
        {"a claim not listed whose name is listed again goes back to the name", {a},
         {row(a, Outcome::Imported, "s1", ca), row(a, Outcome::Claimed, {}, ca)}, {}, true, {"claim " + a}, {},
         {ca}},
        {"a claim not listed whose name is not listed either is gone", {}, {row(a, Outcome::Claimed, {}, ca)}, {},
         true, {}, {ca}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // User 1 and kind Schedule pick the listed names that belong to the poll, so
        // 11_Schedule_a.xml and 2_Schedule_a.xml do not. stamps holds what the server tells of a
        // listed name and is compared with a refused row's stamp: "10 100" unchanged leaves the
        // claim, while "390 160" or no stamp fetches it again. The renames flag chooses claim or
        // fetch for a new file.
        const FtpFolderPlan plan = planFtpFolder(c.names, c.rows, 1, "Schedule", c.stamps, c.renames);
        // Order matters: a pending claim of ours is fetched, and an imported one removed, before
        // the file under the plain name is claimed.
        EXPECT_EQ(stepsOf(plan), c.steps);
        // gone lists places of rows whose file and claim are both unlisted; unclaimed lists claims
        // not listed whose plain name is listed, which go back to that name.
        EXPECT_EQ(placesOf(plan.gone), c.gone);
        EXPECT_EQ(placesOf(plan.unclaimed), c.unclaimed);
    }
    // Only what the plan needs is asked of the server: the time and size of
    // a refused claim of ours.
    EXPECT_EQ(ftpStampsWanted({a, b, ca}, {row(a, Outcome::Refused, "s1", {}, "10 100"), row(b, Outcome::Imported, "s2"),
                                        row(a, Outcome::Refused, "s3", ca, "1 1")}),
              QStringList{ca});
}

QStringList stepsOf(const MailboxPlan& plan)
{
    QStringList out;
    // Each mail step prints its act, the mail's ID and how many earlier rows it carries, e.g.
    // "fetch u1 (2)".
    for (const MailStep& s : plan.steps)
        out << QString("%1 %2 (%3)").arg(s.act == MailStep::Act::Fetch ? "fetch" : "leave", s.mail.uid).arg(s.rows.size());
    return out;
}

ReceivedFile mailRow(const QString& uid, Outcome outcome, const QString& size, const QString& whole)
{
    // In a mail row, name is the mail's ID, stamp its size, sha256 a fixed "s" and whole its full
    // text; an empty size or full text is what rows of an earlier version hold.
    ReceivedFile f = row(uid, outcome, "s", {}, size);
    f.whole = whole;
    return f;
}

// Every mail not left earlier in the run is fetched whole: its full text
// decides, whatever its ID. A step carries the rows of an earlier version
// (which know no full text) of its ID and size, and rows whose ID and size
// are no longer listed are gone.
TEST(PollPlan, AMailboxIsFetchedAndEachMailDecidedByItsText)
{
    const struct {
        const char* what;
        // Each listed mail gives a number, its ID and its size: {1, "u1", 300} is ID u1 of 300
        // bytes.
        std::vector<MailListed> mails;
        std::vector<ReceivedFile> rows;
        // Keys from mailLeftKey of mails left earlier in the run. A key matches by ID and size, so
        // u1 of 301 bytes is still fetched while u1 of 300 is left.
        std::set<QString> left;
        QStringList steps;
        QStringList gone;
    } cases[] = {
        {"a new mail is fetched", {{1, "u1", 300}}, {}, {}, {"fetch u1 (0)"}, {}},
        {"a mail under an imported mail's ID and size is fetched: its text decides", {{1, "u1", 300}},
         {mailRow("u1", Outcome::Imported, "300", "w1")}, {}, {"fetch u1 (0)"}, {}},
        {"a refused mail and a mail not for this installation are fetched once in a run", {{1, "u1", 300}},
         {mailRow("u1", Outcome::Refused, "300", "w1"), mailRow("u1", Outcome::Ignored, "300", "w2")}, {},
         {"fetch u1 (0)"}, {}},
        {"rows of an earlier version go with the mail of their ID and size", {{1, "u1", 300}, {2, "u2", 5}},
         {mailRow("u1", Outcome::Imported, "300", ""), mailRow("u1", Outcome::Imported, "", ""),
          mailRow("u2", Outcome::Imported, "6", "")},
         {}, {"fetch u1 (2)", "fetch u2 (0)"}, {"u2"}},
        {"a mail left earlier in this run is left, by its ID and size", {{1, "u1", 300}, {2, "u1", 301}}, {},
         {mailLeftKey({1, "u1", 300})}, {"leave u1 (0)", "fetch u1 (0)"}, {}},
        {"the rows of mails gone are gone", {{2, "u2", 10}},
         {mailRow("u1", Outcome::Imported, "300", "w1"), mailRow("u2", Outcome::Imported, "10", "w2")}, {},
         {"fetch u2 (0)"}, {"u1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // In the earlier-version case, u1 of 300 carries both rows without full text, the one of
        // size 300 and the one of no size. u2's row of size 6 does not match the listed 5, so it
        // is gone and u2 carries nothing.
        const MailboxPlan plan = planMailbox(c.mails, c.rows, c.left);
        EXPECT_EQ(stepsOf(plan), c.steps);
        EXPECT_EQ(placesOf(plan.gone), c.gone);
    }
}

// A file fetched, by its content and what the record holds of it.
TEST(PollPlan, AFileFetchedIsDecidedByItsContent)
{
    const struct {
        const char* what;
        // size is what the fetch read, and sizeNow is what the server tells afterwards, where -1
        // means it tells none.
        qint64 size, sizeNow;
        const char* sha;
        std::vector<ReceivedFile> rows;
        FetchedAct act;
    } cases[] = {
        {"nothing on record", 10, 10, "s1", {}, FetchedAct::Import},
        {"the content imported before", 10, 10, "s1", {row("a", Outcome::Imported, "s1")}, FetchedAct::RemoveUnimported},
        {"other content than imported before", 10, 10, "s2", {row("a", Outcome::Imported, "s1")}, FetchedAct::Import},
        {"the content refused before", 10, 10, "s1", {row("a", Outcome::Refused, "s1")}, FetchedAct::LeaveRefused},
        {"other content than refused before", 10, 10, "s2", {row("a", Outcome::Refused, "s1")}, FetchedAct::Import},
        {"the content an earlier version left unconfirmed", 10, 10, "s1", {row("a", Outcome::Pending, "s1")},
         FetchedAct::AskWhetherHeld},
        {"refused, then imported: the latest word", 10, 10, "s1",
         {row("a", Outcome::Refused, "s1"), row("a", Outcome::Imported, "s1")}, FetchedAct::RemoveUnimported},
        {"still being written: the server tells another size", 10, 12, "s1", {}, FetchedAct::FetchAgainLater},
        {"the server tells no size", 10, -1, "s1", {}, FetchedAct::Import},
        {"a claim's own row tells nothing", 10, 10, "s1", {row("a", Outcome::Claimed, "")}, FetchedAct::Import},
        {"no content read", 0, 0, "", {row("a", Outcome::Imported, "")}, FetchedAct::Import},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A sizeNow unlike size gives FetchAgainLater, and -1 skips that check. Otherwise the
        // latest deciding row for the same checksum wins, so refused then imported gives
        // RemoveUnimported. A claim's row, or an empty checksum, decides nothing and the file is
        // imported.
        EXPECT_EQ(decideFetched(c.size, c.sha, c.sizeNow, c.rows), c.act);
    }
}

}  // namespace
