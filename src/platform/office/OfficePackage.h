#pragma once
// An Office Open XML package (.xlsx, .docx): a zip archive of XML parts, read
// whole into memory, edited part by part and written out as a new file.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavo::office {

class OfficeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a form may hold at most, all its parts together once unpacked: a
// form is a few pages of XML and some pictures.
inline constexpr std::uint64_t kMaxFormBytes = 128u * 1024u * 1024u;
// The most text that filling a form may write into it, all values together
// (in characters), bounded as its parts are: a token repeated many times
// times a long value would otherwise take gigabytes.
inline constexpr qsizetype kMaxFilledText = qsizetype(kMaxFormBytes);

// The refusal of a fill that would write more than limit characters.
OfficeError filledTextTooLarge(qsizetype limit);

class Package {
public:
    // Reads every part of the archive. Throws OfficeError (and nothing else)
    // when the file is missing, is not a zip archive, is damaged or holds
    // more than a form can (128 MB unpacked, all parts together); nothing is
    // kept then. Parts whose names would lead outside the package (an
    // absolute path, a ".." folder) are left out.
    void load(const QString& path);
    // Writes every part to path: into the plain file there (a temporary made
    // for it keeps its identity), or a new private one; never through a
    // link. Throws OfficeError.
    void save(const QString& path) const;
    // The archive of every part, as the file would hold it. Throws
    // OfficeError.
    QByteArray bytes() const;

    bool has(const std::string& part) const { return m_parts.count(part) != 0; }
    const std::string& part(const std::string& name) const;  // throws when missing
    void setPart(const std::string& name, std::string data);
    std::vector<std::string> partNames() const;

private:
    void loadParts(const QString& path);

    std::vector<std::string> m_order;  // archive order, kept on save
    std::map<std::string, std::string> m_parts;
};

// "a/b/c.xml" and "../d.xml" -> "a/d.xml": a relationship target resolved
// against the folder of the part that names it.
std::string resolvePartPath(const std::string& fromPart, const std::string& target);

}  // namespace tavo::office
