#include "platform/fs/KeptTemporary.h"

#include "platform/fs/FsDetail.h"
#include "platform/fs/Paths.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavo {

using namespace fs_detail;

// ---------------------------------------------------------- KeptTemporary

KeptTemporary::KeptTemporary(const KeptFolder& folder, QString name, KeptEntry entry, std::unique_ptr<OwnMark> mark)
    : m_folder(folder), m_name(std::move(name)), m_entry(std::move(entry)), m_mark(std::move(mark))
{
}

std::unique_ptr<KeptTemporary> KeptTemporary::make(const KeptFolder& folder, const QString& name,
                                                   const QString& suffix, QString* problem)
{
    if (!folder) {
        if (problem) *problem = folder.problem();
        return nullptr;
    }
    QString why;
    auto mark = OwnMark::make(temporaryMarks(true), &why);
    if (!mark) {
        if (problem) *problem = "its temporary cannot be marked: " + why;
        return nullptr;
    }
    const auto made = folder.create("." + name + ".", suffix, &why, mark.get());
    if (!made) {
        if (problem) *problem = why;
        return nullptr;
    }
    return std::unique_ptr<KeptTemporary>(new KeptTemporary(folder, name, *made, std::move(mark)));
}

KeptTemporary::~KeptTemporary()
{
    // Its mark goes with it once it is gone; one that cannot be removed
    // stays marked for the next start.
    if (!m_placed) m_folder.remove(m_entry, m_mark.get());
}

bool KeptTemporary::fill(const QByteArray& bytes, QString* problem, bool sync) const
{
    return m_folder.fill(m_entry, bytes, problem, sync, target());
}

int KeptTemporary::openToWrite(QString* problem) const
{
    const int fd = m_folder.openToWrite(m_entry, nullptr);
    if (fd < 0 && problem) *problem = systemError(errno ? errno : EIO);
    return fd;
}

bool KeptTemporary::place(const QString& name, QString* problem, KeptFolder::Mode mode)
{
    if (!m_folder.replace(m_entry.name, name, problem, mode)) return false;
    m_placed = true;
    return true;
}

namespace {
// The register's name keeps the one of the first of its users, the exports,
// so that marks an earlier release left are still found.
const char* const kTemporaryMarks = "Exports";
}  // namespace

QString temporaryMarksFolder() { return joinPath(settingsFolder(), kTemporaryMarks); }

KeptFolder temporaryMarks(bool make)
{
    // The settings folder is the user's (followed as named); the register in
    // it is the program's own, never a link.
    return KeptFolder::at(settingsFolder(), make).sub(kTemporaryMarks, make);
}

}  // namespace tavo
