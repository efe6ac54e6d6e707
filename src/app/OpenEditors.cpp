/*
 * Tracks open editors in a shared map from kind and id to a function that brings that editor
 * forward. Each move-only hold erases its own key when released. It reaches the map through a weak
 * pointer, so a hold that outlives the register does nothing.
 */
#include "app/OpenEditors.h"

namespace tavo {

OpenEditors::Hold& OpenEditors::Hold::operator=(Hold&& other) noexcept
{
    if (this == &other) return *this;
    // The record this hold had registered is freed before the moved-in key takes its place.
    release();
    m_registry = std::exchange(other.m_registry, {});
    m_key = std::move(other.m_key);
    return *this;
}

void OpenEditors::Hold::release()
{
    if (const std::shared_ptr<Register> open = m_registry.lock()) open->erase(m_key);
    m_registry.reset();
}

OpenEditors::Hold OpenEditors::hold(RecordKind kind, const QString& id, std::function<void()> front)
{
    Hold h;
    // An empty id, or a key already registered, leaves the hold empty, so releasing it never
    // erases the first editor's entry.
    if (id.isEmpty() || !m_open->emplace(std::pair{kind, id}, std::move(front)).second) return h;
    h.m_registry = m_open;
    h.m_key = {kind, id};
    return h;
}

bool OpenEditors::isOpen(RecordKind kind, const QString& id) const
{
    return m_open->contains({kind, id});
}

bool OpenEditors::bringToFront(RecordKind kind, const QString& id) const
{
    const auto it = m_open->find({kind, id});
    if (it == m_open->end()) return false;
    // A copy: bringing the editor forward may end it, and its hold with it.
    const std::function<void()> front = it->second;
    if (front) front();
    return true;
}

}  // namespace tavo
