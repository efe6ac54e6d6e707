/*
 * Helpers behind the change writers: valueHash folds values into a row hash, and matchInOrder and
 * matchAnyOrder pair up equal elements of two lists, so writeChangedRows can tell kept rows from
 * changed, removed and added ones. matchInOrder strips the common head and tail, then fills a full
 * table when the middle is at most 2^20 cells, or otherwise scans greedily in order. Hashes only
 * narrow the search; the same callback confirms each pair.
 */
#include "platform/db/Changes.h"

#include <QHash>

#include <unordered_map>

namespace tavo::db::detail {

void deleteRow(Connection& c, const QString& table, std::int64_t rowid)
{
    // Deleting by rowid removes exactly the row read, even among several rows of equal values.
    Statement st = c.cached("DELETE FROM " + quoteIdent(table) + " WHERE rowid = ?1");
    st.bind(1, rowid);
    st.run();
}

std::size_t valueHash(const Value& v, std::size_t seed)
{
    // Starting from the variant's index means any alternative not handled below still hashes by
    // its kind alone.
    std::size_t h = v.index();
    if (const auto* i = std::get_if<std::int64_t>(&v)) h = std::hash<std::int64_t>{}(*i);
    else if (const auto* d = std::get_if<double>(&v)) h = *d == 0 ? 0 : std::hash<double>{}(*d);  // 0.0 and -0.0 alike
    else if (const auto* s = std::get_if<QString>(&v)) h = qHash(*s);
    else if (const auto* b = std::get_if<QByteArray>(&v)) h = qHash(*b);
    // The mix depends on the seed, so the same values in another column order give another row
    // hash.
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

namespace {

// The longest common run of a[0..n) and b[0..m), offset by the places given,
// by the classic table; only called where n * m is small.
void longestCommonRun(int offA, int n, int offB, int m, const std::vector<std::size_t>& ha,
                      const std::vector<std::size_t>& hb, const std::function<bool(int, int)>& same,
                      std::vector<std::pair<int, int>>& out)
{
    // Hashes are compared first; same is called only when the hashes agree.
    const auto eq = [&](int i, int j) { return ha[std::size_t(offA + i)] == hb[std::size_t(offB + j)] && same(offA + i, offB + j); };
    const std::size_t w = std::size_t(m) + 1;
    // len[i*w+j] holds the length of the longest common run of a[i..n) and b[j..m); the extra last
    // row and column stay 0 for the ends.
    std::vector<std::uint32_t> len((std::size_t(n) + 1) * w, 0);
    for (int i = n - 1; i >= 0; --i)
        for (int j = m - 1; j >= 0; --j)
            len[std::size_t(i) * w + std::size_t(j)] =
                eq(i, j) ? len[std::size_t(i + 1) * w + std::size_t(j + 1)] + 1
                         : std::max(len[std::size_t(i + 1) * w + std::size_t(j)], len[std::size_t(i) * w + std::size_t(j + 1)]);
    // Walks forward: an equal pair is taken, otherwise the side whose step keeps the longer run
    // moves, a on a tie. Example: a = x y, b = y: x differs from y, len[1][0]=1 >= len[0][1]=0, so
    // i moves; then (1,0) pairs.
    int i = 0, j = 0;
    while (i < n && j < m) {
        if (eq(i, j)) {
            out.emplace_back(offA + i, offB + j);
            ++i;
            ++j;
        } else if (len[std::size_t(i + 1) * w + std::size_t(j)] >= len[std::size_t(i) * w + std::size_t(j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
}

// Equal elements found in order, each element of a taking the first equal
// element of b after the last one taken.
void inOrderGreedy(int offA, int n, int offB, int m, const std::vector<std::size_t>& ha,
                   const std::vector<std::size_t>& hb, const std::function<bool(int, int)>& same,
                   std::vector<std::pair<int, int>>& out)
{
    std::unordered_map<std::size_t, std::vector<int>> places;
    for (int j = 0; j < m; ++j) places[hb[std::size_t(offB + j)]].push_back(offB + j);
    // Places lists are ascending (filled in j order), so upper_bound from last finds only places
    // after the last one taken, keeping the pairs in order.
    int last = offB - 1;
    for (int i = 0; i < n; ++i) {
        const auto it = places.find(ha[std::size_t(offA + i)]);
        if (it == places.end()) continue;
        const std::vector<int>& at = it->second;
        for (auto p = std::upper_bound(at.begin(), at.end(), last); p != at.end(); ++p)
            if (same(offA + i, *p)) {
                out.emplace_back(offA + i, *p);
                last = *p;
                break;
            }
    }
}

}  // namespace

std::vector<std::pair<int, int>> matchInOrder(const std::vector<std::size_t>& ha, const std::vector<std::size_t>& hb,
                                              const std::function<bool(int, int)>& same)
{
    const int na = int(ha.size()), nb = int(hb.size());
    const auto eq = [&](int i, int j) { return ha[std::size_t(i)] == hb[std::size_t(j)] && same(i, j); };
    std::vector<std::pair<int, int>> out;
    int head = 0;
    // Equal leading elements pair in place.
    while (head < na && head < nb && eq(head, head)) {
        out.emplace_back(head, head);
        ++head;
    }
    int tail = 0;
    while (tail < na - head && tail < nb - head && eq(na - 1 - tail, nb - 1 - tail)) ++tail;
    const int n = na - head - tail, m = nb - head - tail;
    if (n > 0 && m > 0) {
        // 2^20 cells of uint32 keeps the table near 4 MiB.
        constexpr std::int64_t kMaxCells = 1 << 20;
        if (std::int64_t(n) * std::int64_t(m) <= kMaxCells) longestCommonRun(head, n, head, m, ha, hb, same, out);
        else inOrderGreedy(head, n, head, m, ha, hb, same, out);
    }
    // The tail pairs come last so that out stays in ascending order on both sides.
    for (int k = tail; k > 0; --k) out.emplace_back(na - k, nb - k);
    return out;
}

std::vector<std::pair<int, int>> matchAnyOrder(const std::vector<std::size_t>& ha, const std::vector<std::size_t>& hb,
                                               const std::function<bool(int, int)>& same)
{
    std::unordered_map<std::size_t, std::vector<int>> places;
    for (int j = 0; j < int(hb.size()); ++j) places[hb[std::size_t(j)]].push_back(j);
    std::vector<bool> taken(hb.size(), false);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < int(ha.size()); ++i) {
        const auto it = places.find(ha[std::size_t(i)]);
        if (it == places.end()) continue;
        // Places are ascending, so each element takes the earliest equal element not yet taken.
        for (int j : it->second)
            if (!taken[std::size_t(j)] && same(i, j)) {
                taken[std::size_t(j)] = true;
                out.emplace_back(i, j);
                break;
            }
    }
    return out;
}

}  // namespace tavo::db::detail
