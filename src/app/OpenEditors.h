#pragma once
// The records open in an editor. A record is edited in one editor at a time:
// every road that opens an editor (the File menu, the Tasks window, the list
// window, the map, the lists inside the editors) asks here first, and a
// record open already brings its editor to the front instead of a second one.
// A hold may outlive the register (an editor that ends after the program's
// context): it then has nothing left to release.

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace tavo {

enum class RecordKind { Station, Sample, Task };

class OpenEditors {
    using Register = std::map<std::pair<RecordKind, QString>, std::function<void()>>;

public:
    // Keeps a record registered as open while it lives.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold&& other) noexcept { *this = std::move(other); }
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold() { release(); }
        void release();

    private:
        friend class OpenEditors;
        std::weak_ptr<Register> m_registry;
        std::pair<RecordKind, QString> m_key;
    };

    OpenEditors() = default;
    OpenEditors(const OpenEditors&) = delete;
    OpenEditors& operator=(const OpenEditors&) = delete;

    // Registers the record as open until the hold is released; front brings
    // its editor to the front. A record registered already keeps its first
    // editor (the hold then holds nothing).
    [[nodiscard]] Hold hold(RecordKind kind, const QString& id, std::function<void()> front);
    bool isOpen(RecordKind kind, const QString& id) const;
    // When the record is open: its editor is brought to the front and true
    // comes back; otherwise false.
    bool bringToFront(RecordKind kind, const QString& id) const;

private:
    std::shared_ptr<Register> m_open = std::make_shared<Register>();
};

}  // namespace tavo
