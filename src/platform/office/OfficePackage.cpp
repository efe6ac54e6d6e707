#include "platform/office/OfficePackage.h"

#include "platform/fs/KeptFiles.h"
#include "platform/lib/OnDemand.h"

#include <zip.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

// libzip is opened with the first document read or written (see
// OnDemand.h).
namespace {
constexpr char kZipLibrary[] = TAVO_SONAME_ZIP;
}  // namespace
#define TAVO_ZIP(name) TAVO_ON_DEMAND(kZipLibrary, name)
#define zip_close TAVO_ZIP(zip_close)
#define zip_discard TAVO_ZIP(zip_discard)
#define zip_fclose TAVO_ZIP(zip_fclose)
#define zip_file_add TAVO_ZIP(zip_file_add)
#define zip_fopen_index TAVO_ZIP(zip_fopen_index)
#define zip_fread TAVO_ZIP(zip_fread)
#define zip_get_num_entries TAVO_ZIP(zip_get_num_entries)
#define zip_source_buffer TAVO_ZIP(zip_source_buffer)
#define zip_source_buffer_create TAVO_ZIP(zip_source_buffer_create)
#define zip_source_close TAVO_ZIP(zip_source_close)
#define zip_source_free TAVO_ZIP(zip_source_free)
#define zip_source_keep TAVO_ZIP(zip_source_keep)
#define zip_source_open TAVO_ZIP(zip_source_open)
#define zip_source_read TAVO_ZIP(zip_source_read)
#define zip_open_from_source TAVO_ZIP(zip_open_from_source)
#define zip_stat_index TAVO_ZIP(zip_stat_index)

namespace tavo::office {

namespace {
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Refuses plainly when libzip cannot be opened.
void needZip()
{
    QString why;
    if (!ondemand::available(kZipLibrary, &why)) throw OfficeError(why.toStdString());
}
}  // namespace

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

OfficeError filledTextTooLarge(qsizetype limit)
{
    const std::string size = limit >= 1024 * 1024 ? std::to_string(limit / (1024 * 1024)) + " MB"
                                                  : std::to_string(limit) + " characters";
    return OfficeError("the values filled in would make its text larger than a form may be (" + size + ")");
}

namespace {

// A part name that stays inside the package: no folder above its root, no
// absolute path, no drive, no back-slash or control character.
bool insidePackage(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.size() > 1024) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

void Package::load(const QString& path)
{
    m_order.clear();
    m_parts.clear();
    try {
        loadParts(path);
    } catch (const OfficeError&) {
        m_order.clear();
        m_parts.clear();
        throw;
    } catch (const std::exception&) {
        // Out of memory, mostly: the document is not read, nothing else.
        m_order.clear();
        m_parts.clear();
        throw OfficeError("The document " + path.toStdString() + " is too large to read");
    }
}

void Package::loadParts(const QString& path)
{
    needZip();
    // Read through the program's door for files, and opened from memory:
    // the library never opens a file itself.
    QString why;
    const auto archive = readFile(path, qint64(kMaxFormBytes), &why);
    if (!archive) {
        if (QFileInfo(path).isFile() && QFileInfo(path).size() > qint64(kMaxFormBytes))
            throw OfficeError("The document " + path.toStdString() + " is too large to read");
        throw OfficeError("Cannot open the document " + path.toStdString());
    }
    zip_error_t error{};
    zip_source_t* source = zip_source_buffer_create(archive->constData(), zip_uint64_t(archive->size()), 0, &error);
    if (!source) throw OfficeError("Cannot open the document " + path.toStdString());
    std::unique_ptr<zip_t, ZipCloser> z(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!z) {
        zip_source_free(source);
        throw OfficeError("Cannot open the document " + path.toStdString());
    }
    const auto damaged = [&path] { return OfficeError("Damaged document " + path.toStdString()); };
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    std::uint64_t total = 0;
    std::vector<char> chunk(kReadChunk);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z.get(), i, 0, &st) != 0 || !st.name) throw damaged();
        std::string name = st.name;
        if (!name.empty() && name.back() == '/') continue;
        // A part that would land outside the package's folder is left out.
        if (!insidePackage(name) || m_parts.count(name)) continue;
        // The declared size is only a claim: the bytes are counted as read.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxFormBytes - total)
            throw OfficeError("The document " + path.toStdString() + " is too large to read");
        std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z.get(), i, 0));
        if (!f) throw damaged();
        std::string data;
        for (;;) {
            const zip_int64_t got = zip_fread(f.get(), chunk.data(), chunk.size());
            if (got < 0) throw damaged();
            if (got == 0) break;
            if (std::uint64_t(got) > kMaxFormBytes - total)
                throw OfficeError("The document " + path.toStdString() + " is too large to read");
            total += std::uint64_t(got);
            data.append(chunk.data(), std::size_t(got));
        }
        if ((st.valid & ZIP_STAT_SIZE) && data.size() != st.size) throw damaged();
        m_order.push_back(name);
        m_parts[name] = std::move(data);
    }
}

QByteArray Package::bytes() const
{
    needZip();
    const auto failed = [] { return OfficeError("Cannot make the document"); };
    // Made in memory: the file is written by the caller, through the
    // program's one door for files, never by the library beside it.
    zip_error_t error{};
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) throw failed();
    zip_source_keep(buffer);  // kept past the archive's close, to be read
    const std::unique_ptr<zip_source_t, void (*)(zip_source_t*)> keep(buffer, [](zip_source_t* b) {
        zip_source_free(b);
    });
    zip_t* z = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!z) throw failed();
    for (const std::string& name : m_order) {
        const std::string& data = m_parts.at(name);
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src) zip_source_free(src);
            zip_discard(z);
            throw failed();
        }
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw failed();
    }
    if (zip_source_open(buffer) != 0) throw failed();
    QByteArray out;
    std::vector<char> chunk(kReadChunk);
    for (;;) {
        const zip_int64_t got = zip_source_read(buffer, chunk.data(), chunk.size());
        if (got < 0) {
            zip_source_close(buffer);
            throw failed();
        }
        if (got == 0) break;
        out.append(chunk.data(), qsizetype(got));
    }
    zip_source_close(buffer);
    return out;
}

void Package::save(const QString& path) const
{
    const QByteArray data = bytes();
    // Into the file made for it (a page's temporary, kept under its
    // identity), or a new one; never through a link.
    const QFileInfo info(path);
    const KeptFolder folder = KeptFolder::at(info.absolutePath(), false);
    QString why;
    auto file = folder.entry(info.fileName());
    if (!file) file = folder.createNamed(info.fileName(), nullptr, &why);
    // Not synced, as the library never did: a page is a temporary that its
    // set puts in place.
    if (!file || !folder.fill(*file, data, &why, false))
        throw OfficeError("Cannot write the document " + path.toStdString() +
                          (why.isEmpty() ? std::string() : ": " + why.toStdString()));
}

const std::string& Package::part(const std::string& name) const
{
    const auto it = m_parts.find(name);
    if (it == m_parts.end()) throw OfficeError("The document has no part " + name);
    return it->second;
}

void Package::setPart(const std::string& name, std::string data)
{
    if (!m_parts.count(name)) m_order.push_back(name);
    m_parts[name] = std::move(data);
}

std::vector<std::string> Package::partNames() const { return m_order; }

std::string resolvePartPath(const std::string& fromPart, const std::string& target)
{
    if (!target.empty() && target.front() == '/') return target.substr(1);
    std::vector<std::string> parts;
    const auto slash = fromPart.rfind('/');
    std::string base = slash == std::string::npos ? std::string() : fromPart.substr(0, slash);
    auto push = [&](const std::string& path) {
        size_t start = 0;
        while (start <= path.size()) {
            const size_t end = std::min(path.find('/', start), path.size());
            const std::string seg = path.substr(start, end - start);
            if (seg == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!seg.empty() && seg != ".") {
                parts.push_back(seg);
            }
            start = end + 1;
        }
    };
    push(base);
    push(target);
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

}  // namespace tavo::office
