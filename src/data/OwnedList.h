#pragma once
// Look-ups shared by the record lists that own their objects in load order:
// bounds-checked access and the first object of a key, compared exactly.

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tavo::store {

template <class T>
T* itemAt(const std::vector<std::unique_ptr<T>>& items, unsigned index, const char* what)
{
    if (index >= items.size()) throw std::out_of_range(std::string(what) + ": index out of range");
    return items[index].get();
}

// Index of the first item whose key (keyOf) equals key, or -1.
template <class T>
int indexOfKey(const std::vector<std::unique_ptr<T>>& items, const QString& key, const QString& (T::*keyOf)() const)
{
    for (size_t i = 0; i < items.size(); ++i)
        if ((items[i].get()->*keyOf)() == key) return int(i);
    return -1;
}

template <class T>
T* findByKey(const std::vector<std::unique_ptr<T>>& items, const QString& key, const QString& (T::*keyOf)() const)
{
    const int i = indexOfKey(items, key, keyOf);
    return i < 0 ? nullptr : items[size_t(i)].get();
}

}  // namespace tavo::store
