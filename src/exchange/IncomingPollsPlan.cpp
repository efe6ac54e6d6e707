#include "exchange/IncomingPollsPlan.h"

#include "exchange/IncomingPolls.h"

#include <algorithm>

namespace tavo {

namespace {

const QString kClaimMark = QStringLiteral(".taken-");

bool isClaimLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'); }

// The newest row of rows; nothing when there is none.
const ReceivedFile* latest(const std::vector<ReceivedFile>& rows) { return rows.empty() ? nullptr : &rows.back(); }

}  // namespace

QString claimNameOf(const QString& name, const QString& letters) { return name + kClaimMark + letters; }

std::optional<QString> claimedName(const QString& claim)
{
    const qsizetype at = claim.size() - kClaimMark.size() - 6;
    if (at <= 0 || claim.mid(at, kClaimMark.size()) != kClaimMark) return std::nullopt;
    for (qsizetype i = at + kClaimMark.size(); i < claim.size(); ++i)
        if (!isClaimLetter(claim[i])) return std::nullopt;
    return claim.left(at);
}

namespace {

// The rows of the plan's folder by where their file is: claims the server
// still lists, and the office's names (the rows of a claim it no longer
// lists are the office's name's again: the claim's rename may never have
// happened).
struct Places {
    std::map<QString, std::vector<ReceivedFile>> claims;
    std::map<QString, std::vector<ReceivedFile>> names;
    std::set<QString> claimsGone;  // claims not listed whose rows went back to their names
};

Places placesOf(const QStringList& names, const std::vector<ReceivedFile>& rows)
{
    Places p;
    for (const ReceivedFile& r : rows) {
        if (!r.claim.isEmpty() && names.contains(r.claim)) {
            p.claims[r.claim].push_back(r);
            continue;
        }
        if (!r.claim.isEmpty()) p.claimsGone.insert(r.claim);
        // A claim's own first row tells nothing of the file.
        if (r.outcome != ReceivedFile::Outcome::Claimed) p.names[r.name].push_back(r);
    }
    return p;
}

// A refused claim of ours that the server tells unchanged since: nobody but
// a writer that had it open before the claim (an upload under way) changes
// it, and that shows in its size.
bool unchangedSinceRefused(const std::vector<ReceivedFile>& rows, const QString& place,
                           const std::map<QString, QString>& stamps)
{
    const ReceivedFile* r = latest(rows);
    if (!r || r->outcome != ReceivedFile::Outcome::Refused || r->stamp.isEmpty()) return false;
    const auto now = stamps.find(place);
    return now != stamps.end() && now->second == r->stamp;
}

}  // namespace

QStringList ftpStampsWanted(const QStringList& names, const std::vector<ReceivedFile>& rows)
{
    const Places p = placesOf(names, rows);
    QStringList out;
    for (const auto& [claim, known] : p.claims) {
        const ReceivedFile* r = latest(known);
        if (r && r->outcome == ReceivedFile::Outcome::Refused && !r->stamp.isEmpty()) out << claim;
    }
    return out;
}

FtpFolderPlan planFtpFolder(const QStringList& names, const std::vector<ReceivedFile>& rows, int personnelID,
                            const QString& kind, const std::map<QString, QString>& stamps, bool renames)
{
    FtpFolderPlan plan;
    const Places p = placesOf(names, rows);
    // Claims of ours first: work begun by an earlier poll.
    for (const QString& name : names) {
        const auto it = p.claims.find(name);
        if (it == p.claims.end()) continue;  // not a claim of this installation's: not its business
        const ReceivedFile& last = it->second.back();
        FtpStep step{FtpStep::Act::Fetch, name, last.name, it->second};
        switch (last.outcome) {
        case ReceivedFile::Outcome::Imported: step.act = FtpStep::Act::RemoveImported; break;
        case ReceivedFile::Outcome::Refused:
            // Looked at again once it has changed (an upload that went on
            // into it after it was claimed).
            step.act = unchangedSinceRefused(it->second, name, stamps) ? FtpStep::Act::Leave : FtpStep::Act::Fetch;
            break;
        case ReceivedFile::Outcome::Ignored: step.act = FtpStep::Act::Leave; break;
        case ReceivedFile::Outcome::Claimed:
        case ReceivedFile::Outcome::Pending: step.act = FtpStep::Act::Fetch; break;
        }
        plan.steps.push_back(step);
    }
    // The office's files: each is fetched and decided by its content (a
    // refused one under its own name may have been replaced by another of
    // any size at any time, which only its content tells).
    for (const QString& name : names) {
        if (!isPersonnelFile(name, personnelID, kind)) continue;
        const auto it = p.names.find(name);
        const std::vector<ReceivedFile> known = it == p.names.end() ? std::vector<ReceivedFile>{} : it->second;
        plan.steps.push_back({renames ? FtpStep::Act::Claim : FtpStep::Act::Fetch, name, name, known});
    }
    // Gone: a claim no longer listed whose name is not listed either, and a
    // name not listed. A claim not listed whose name is listed again stays
    // with that name (its rows are the name's again).
    std::set<QString> told;
    for (const ReceivedFile& r : rows) {
        const bool claimListed = !r.claim.isEmpty() && names.contains(r.claim);
        if (claimListed || names.contains(r.name)) continue;
        ReceivedFile at = r;
        if (!told.insert(at.place() + "\n" + at.name).second) continue;
        plan.gone.push_back(at);
    }
    for (const QString& claim : p.claimsGone) {
        const auto name = std::find_if(rows.begin(), rows.end(), [&](const ReceivedFile& r) { return r.claim == claim; });
        if (name != rows.end() && names.contains(name->name)) plan.unclaimed.push_back(*name);
    }
    return plan;
}

QString mailLeftKey(const MailListed& mail) { return mail.uid + "\n" + QString::number(mail.size); }

MailboxPlan planMailbox(const std::vector<MailListed>& messages, const std::vector<ReceivedFile>& rows,
                        const std::set<QString>& leftThisRun)
{
    MailboxPlan plan;
    const auto of = [](const ReceivedFile& r, const MailListed& m) {
        return r.name == m.uid && (r.stamp.isEmpty() || m.size < 0 || r.stamp == QString::number(m.size));
    };
    for (const MailListed& m : messages) {
        MailStep step{leftThisRun.count(mailLeftKey(m)) ? MailStep::Act::Leave : MailStep::Act::Fetch, m, {}};
        for (const ReceivedFile& r : rows)
            if (r.whole.isEmpty() && of(r, m)) step.rows.push_back(r);
        plan.steps.push_back(step);
    }
    std::set<QString> told;
    for (const ReceivedFile& r : rows) {
        if (std::any_of(messages.begin(), messages.end(), [&](const MailListed& m) { return of(r, m); })) continue;
        if (told.insert(r.name + "\n" + r.stamp).second) plan.gone.push_back(r);
    }
    return plan;
}

FetchedAct decideFetched(qint64 size, const QString& sha256, qint64 sizeNow, const std::vector<ReceivedFile>& rows)
{
    if (sizeNow >= 0 && sizeNow != size) return FetchedAct::FetchAgainLater;
    for (auto r = rows.rbegin(); r != rows.rend(); ++r) {
        if (sha256.isEmpty() || r->sha256 != sha256) continue;
        switch (r->outcome) {
        case ReceivedFile::Outcome::Imported: return FetchedAct::RemoveUnimported;
        case ReceivedFile::Outcome::Pending: return FetchedAct::AskWhetherHeld;
        case ReceivedFile::Outcome::Refused: return FetchedAct::LeaveRefused;
        case ReceivedFile::Outcome::Claimed:
        case ReceivedFile::Outcome::Ignored: break;
        }
    }
    return FetchedAct::Import;
}

}  // namespace tavo
