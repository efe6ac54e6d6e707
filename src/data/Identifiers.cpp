/*
 * Derives new identifiers from those already taken. nextRecordID and nextLabSampleID take the
 * largest whole number after a prefix, add one, and step past any identifier already in the list.
 * identifiersInDatabase collects the taken ones from every table that holds a column of the given
 * name.
 */
#include "data/Identifiers.h"

#include "platform/db/Db.h"

#include <algorithm>
#include <optional>
#include <QSet>
#include <QStringList>

namespace tavo {

namespace {

// The value of text when it is a whole number (digits only, at most 18 of
// them, so that one more still fits).
std::optional<long long> wholeNumber(QStringView text)
{
    // Eighteen digits stay below 10^18, so neither n * 10 plus a digit nor the callers' + 1 can
    // overflow a long long.
    if (text.isEmpty() || text.size() > 18) return std::nullopt;
    long long n = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

QString firstUnused(const QString& prefix, long long n, const std::vector<QString>& taken)
{
    const QSet<QString> used(taken.begin(), taken.end());
    QString id = prefix + QString::number(n);
    while (used.contains(id)) id = prefix + QString::number(++n);
    return id;
}

}  // namespace

QString nextRecordID(int personnelID, const std::vector<QString>& existing)
{
    long long largest = 0;
    for (const QString& id : existing) {
        // Only the first "_" splits: "12_3_4" leaves "3_4", which is not whole and counts for
        // nothing.
        const qsizetype cut = id.indexOf(u'_');
        if (cut < 0) continue;
        if (const auto n = wholeNumber(QStringView(id).mid(cut + 1))) largest = std::max(largest, *n);
    }
    // Example: existing {"4_7", "9_12", "X"} gives largest 12, so personnel 4 gets "4_13".
    return firstUnused(QString::number(personnelID) + "_", largest + 1, existing);
}

QString nextLabSampleID(int personnelID, const std::vector<QString>& inUse)
{
    const QString prefix = "-" + QString::number(personnelID) + "_";
    long long largest = 0;
    for (const QString& id : inUse) {
        if (!id.startsWith(prefix)) continue;
        if (const auto n = wholeNumber(QStringView(id).mid(prefix.size()))) largest = std::max(largest, *n);
    }
    return firstUnused(prefix, largest + 1, inUse);
}

std::vector<QString> identifiersInDatabase(db::Connection& projectDatabase, const QString& column)
{
    QStringList selects;
    for (const QString& table : projectDatabase.tableNames())
        for (const db::ColumnInfo& c : projectDatabase.tableColumns(table))
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                selects << "SELECT " + db::quoteIdent(c.name) + " FROM " + db::quoteIdent(table) + " WHERE " +
                               db::quoteIdent(c.name) + " IS NOT NULL";
    std::vector<QString> ids;
    if (selects.isEmpty()) return ids;
    // UNION, unlike UNION ALL, drops repeats within and across tables, so each identifier comes
    // once.
    db::Statement st = projectDatabase.prepare(selects.join(" UNION "));
    while (st.step()) ids.push_back(st.text(0));
    return ids;
}

}  // namespace tavo
