#pragma once
// The one shape of the record lists of the open project and the schedule:
// records in load order, a count of type int, get by index and find by key
// giving the record or null (never an exception), and a read-only "loaded"
// flag that only the list itself sets and resets.
//
// Holder is std::unique_ptr<T> for records only the list holds, or
// std::shared_ptr<T> for records an editor holds while the list may be
// reloaded or the record deleted: the editor's copy of the pointer keeps the
// object alive, so nothing dangles.

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavo::store {

template <class T, class Holder>
class RecordList {
public:
    static constexpr bool kShared = std::is_same_v<Holder, std::shared_ptr<T>>;
    // What get by index and find by key hand out: a sharing pointer for
    // shared records, the plain address for owned ones.
    using Handle = std::conditional_t<kShared, std::shared_ptr<T>, T*>;

    int count() const { return int(m_items.size()); }
    bool loaded() const { return m_loaded; }

    // The record at index, or null for an index outside 0 .. count() - 1.
    Handle at(int index) const
    {
        if (index < 0 || index >= count()) return Handle{};
        return handle(m_items[size_t(index)]);
    }

    // Place of the first record whose key (keyOf(record)) equals key, or -1.
    template <class Key, class KeyOf>
    int indexOf(const Key& key, KeyOf keyOf) const
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (keyOf(*m_items[i]) == key) return int(i);
        return -1;
    }
    template <class Key, class KeyOf>
    Handle find(const Key& key, KeyOf keyOf) const
    {
        return at(indexOf(key, keyOf));
    }

    Handle append(Holder item)
    {
        m_items.push_back(std::move(item));
        return handle(m_items.back());
    }
    // Appends what a load read whole and marks the list loaded.
    void appendLoaded(std::vector<Holder> items)
    {
        m_items.reserve(m_items.size() + items.size());
        for (auto& i : items) m_items.push_back(std::move(i));
        m_loaded = true;
    }
    // Replaces the records with what a load read whole and marks the list loaded.
    void replaceLoaded(std::vector<Holder> items)
    {
        m_items.swap(items);
        m_loaded = true;
    }
    // Removes the record at index (the records after it move up one place).
    void removeAt(int index)
    {
        if (index >= 0 && index < count()) m_items.erase(m_items.begin() + index);
    }
    void clear() { m_items.clear(); }
    // Empties the list and marks it not loaded: the next load reads again.
    void reset()
    {
        m_items.clear();
        m_loaded = false;
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    static Handle handle(const Holder& h)
    {
        if constexpr (kShared)
            return h;
        else
            return h.get();
    }

    std::vector<Holder> m_items;
    bool m_loaded = false;
};

template <class T>
using OwnedList = RecordList<T, std::unique_ptr<T>>;
template <class T>
using SharedList = RecordList<T, std::shared_ptr<T>>;

}  // namespace tavo::store
