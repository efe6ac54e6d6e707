#include "platform/office/OfficePackage.h"

#include <zip.h>

#include <QFile>

#include <algorithm>
#include <memory>

namespace tavo::office {

namespace {
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
}  // namespace

void Package::load(const QString& path)
{
    m_order.clear();
    m_parts.clear();
    int err = 0;
    const QByteArray native = QFile::encodeName(path);
    std::unique_ptr<zip_t, ZipCloser> z(zip_open(native.constData(), ZIP_RDONLY, &err));
    if (!z) throw OfficeError("Cannot open the document " + path.toStdString());
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z.get(), i, 0, &st) != 0) throw OfficeError("Damaged document " + path.toStdString());
        std::string name = st.name;
        if (!name.empty() && name.back() == '/') continue;
        if (st.size > 256u * 1024u * 1024u) throw OfficeError("Part too large in " + path.toStdString());
        std::string data(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z.get(), i, 0);
        if (!f) throw OfficeError("Damaged document " + path.toStdString());
        const zip_int64_t got = data.empty() ? 0 : zip_fread(f, data.data(), data.size());
        zip_fclose(f);
        if (got != static_cast<zip_int64_t>(data.size())) throw OfficeError("Damaged document " + path.toStdString());
        m_order.push_back(name);
        m_parts[name] = std::move(data);
    }
}

void Package::save(const QString& path) const
{
    int err = 0;
    const QByteArray native = QFile::encodeName(path);
    zip_t* z = zip_open(native.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) throw OfficeError("Cannot write the document " + path.toStdString());
    for (const std::string& name : m_order) {
        const std::string& data = m_parts.at(name);
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src) zip_source_free(src);
            zip_discard(z);
            throw OfficeError("Cannot write the document " + path.toStdString());
        }
    }
    if (zip_close(z) != 0) {
        zip_discard(z);
        throw OfficeError("Cannot write the document " + path.toStdString());
    }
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
