#pragma once
// The four access levels, one enumeration for every editor and the access rule.

#include <QString>
#include <QStringList>

#include <optional>

namespace tavo {

enum class AccessLevel : int { Administrator = 0, PowerUser = 1, LimitedUser = 2, GuestUser = 3 };

inline const QStringList& accessLevelNames()
{
    static const QStringList names = {"Administrator", "Power User", "Limited User", "Guest User"};
    return names;
}

// The level of a level text; nullopt for an unknown text (treated as
// Administrator-only by the access rule).
inline std::optional<int> accessLevelFromText(const QString& text)
{
    const int i = accessLevelNames().indexOf(text);
    return i < 0 ? std::nullopt : std::optional<int>(i);
}

inline QString accessLevelText(int level)
{
    return level >= 0 && level < accessLevelNames().size() ? accessLevelNames()[level] : QString();
}

inline bool isValidAccessLevel(int level) { return level >= 0 && level <= 3; }

// Whether a user of this level may change what is stored (save, create,
// delete, import, lock nothing in an editor): logged in with one of the four
// levels and not a guest. Every editor, list and command asks this one rule.
inline bool mayChangeRecords(int level) { return isValidAccessLevel(level) && level != int(AccessLevel::GuestUser); }

// The settings steer every later user's sends and polls: whoever may not
// change records sees the Preferences read-only, told why by this text
// (empty for one who may change them).
inline QString preferencesReadOnlyReason(int level)
{
    if (mayChangeRecords(level)) return {};
    return QStringLiteral("You are logged in as a %1: the preferences are shown read-only. Only a user who may "
                          "change records can change them.")
        .arg(isValidAccessLevel(level) ? accessLevelText(level) : QStringLiteral("user without access rights"));
}

// Deleting a project destroys every record in it, those its user may not
// open included: an Administrator's command. Any other user is refused with
// this message, which names the level needed.
inline bool mayDeleteProjects(int level) { return level == int(AccessLevel::Administrator); }
inline const QString kProjectDeletionRefused =
    QStringLiteral("Only an Administrator can delete a project: deleting a project deletes every record in it.");

}  // namespace tavo
