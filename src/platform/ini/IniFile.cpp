/*
 * Parses an INI file into sections of lines, writes changes back in memory and serialises the
 * whole file again. Section 0 has no name and holds the lines before the first header. Each line
 * keeps its raw text, so lines that are not changed are written back exactly as they were read.
 * Reads find the first match, ignoring case. Writes change or insert lines and clear their raw
 * text, so text() rebuilds them as key=value. save() writes text() as UTF-8 with CRLF line ends.
 */
#include "platform/ini/IniFile.h"

#include "platform/fs/KeptFiles.h"

#include "platform/text/Numbers.h"

#include <QFile>
#include <QFileInfo>

namespace tavo {

QString profileValue(const QString& raw)
{
    QString v = raw.trimmed();
    // One pair of quotes is removed only when both ends match: 'a' becomes a, while "a' stays as
    // it is.
    if (v.size() >= 2 && ((v.startsWith('"') && v.endsWith('"')) || (v.startsWith('\'') && v.endsWith('\''))))
        v = v.mid(1, v.size() - 2);
    return v;
}

IniFile::IniFile(QString path) : m_path(std::move(path)) { reload(); }

void IniFile::reload()
{
    m_sections.clear();
    // Section 0 always exists, even for a missing file.
    m_sections.push_back(Section{});
    const auto f = openForReading(m_path);
    if (!f) return;
    const QString all = QString::fromUtf8(f->readAll());
    const QStringList lines = all.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        // A file ending with a line break splits into one final empty piece. Skipping it keeps
        // each save from adding a blank line.
        if (i == lines.size() - 1 && line.isEmpty()) break;  // the final line end
        const QString t = line.trimmed();
        if (t.startsWith('[')) {
            const int close = t.indexOf(']');
            Section s;
            // The name runs to the first ']', or to the end of the line when there is none. A
            // repeated name starts a separate section, and lookups find only the first.
            s.name = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed();
            m_sections.push_back(std::move(s));
            continue;
        }
        Line l;
        const int eq = line.indexOf('=');
        // A line starting with '=' or with ';' gets no key and is kept as raw text only.
        if (eq > 0 && !t.startsWith(';')) {
            l.key = line.left(eq).trimmed();
            l.value = profileValue(line.mid(eq + 1));
        }
        // Keyed lines also keep their raw text, so text() writes them back unchanged until
        // writeString() clears it.
        l.raw = line;
        m_sections.back().lines.push_back(std::move(l));
    }
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    // Starts at 1, so the unnamed leading section is never found by name.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(name, Qt::CaseInsensitive) == 0) return &m_sections[i];
    return nullptr;
}

IniFile::Section& IniFile::sectionFor(const QString& name)
{
    // The const_cast is sound because the section belongs to this non-const object.
    if (auto s = findSection(name)) return const_cast<Section&>(*s);
    Section s;
    s.name = name;
    m_sections.push_back(std::move(s));
    return m_sections.back();
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s) return nullptr;
    for (const Line& l : s->lines)
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) return &l;
    return nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const Line* l = findLine(section, key);
    return l ? l->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const Line* l = findLine(section, key);
    return l ? StrToIntDef(l->value, def) : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // The default goes in as 1 or 0. Any nonzero result reads as true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const { return findLine(section, key); }
bool IniFile::sectionExists(const QString& section) const { return findSection(section); }

QStringList IniFile::sections() const
{
    QStringList out;
    for (size_t i = 1; i < m_sections.size(); ++i) out << m_sections[i].name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty()) out << l.key;
    return out;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& rawValue)
{
    // A value is one line: a line break in it would start a line of its own
    // when the file is read again (a section, or a key of another setting).
    QString value = rawValue;
    // CRLF is replaced first, so a pair becomes one blank, not two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    Section& s = sectionFor(section);
    for (Line& l : s.lines) {
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0) {
            l.value = value;
            // With the raw text cleared, text() writes the line as key=value.
            l.raw.clear();
            return;
        }
    }
    // New keys go after the section's last key, before trailing blank lines.
    auto pos = s.lines.end();
    while (pos != s.lines.begin() && std::prev(pos)->key.isEmpty() && std::prev(pos)->raw.trimmed().isEmpty()) --pos;
    s.lines.insert(pos, Line{key, value, {}});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    // Checked first, so deleting from a missing section does not create it through sectionFor().
    if (!findSection(section)) return;
    Section& s = sectionFor(section);
    // Removes every line with that key, duplicates included.
    std::erase_if(s.lines, [&](const Line& l) { return !l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0; });
}

void IniFile::eraseSection(const QString& section)
{
    // Removes only the first section with that name.
    for (size_t i = 1; i < m_sections.size(); ++i)
        if (m_sections[i].name.compare(section, Qt::CaseInsensitive) == 0) {
            m_sections.erase(m_sections.begin() + long(i));
            return;
        }
}

QString IniFile::text() const
{
    QString out;
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        // Section 0 is written without a header line.
        if (i > 0) out += '[' + s.name + "]\r\n";
        for (const Line& l : s.lines) {
            if (!l.key.isEmpty() && l.raw.isEmpty())
                out += l.key + '=' + l.value + "\r\n";
            else
                out += l.raw + "\r\n";
        }
    }
    return out;
}

void IniFile::save() const
{
    const QByteArray data = text().toUtf8();
    {
        // A file that already holds these bytes, readable by its owner
        // alone, is left as it is: nothing changed, nothing to write.
        constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        const QFileInfo old(m_path);
        // Nothing is written when the file is a regular file, not a link, has no group or other
        // permission bits, and already holds exactly these bytes.
        if (old.isFile() && !old.isSymLink() && (old.permissions() & others) == 0 &&
            readFile(m_path, qint64(data.size()) + 1) == std::optional<QByteArray>(data))
            return;
    }
    // Whole, private (0600), through a temporary renamed over it and synced
    // with its folder; never through a link.
    const QFileInfo info(m_path);
    const QString message = QString("Unable to write to %1").arg(m_path);
    QString why;
    // On failure, throws IniWriteError with the path and, when one is given, the reason after a
    // blank line.
    if (!KeptFolder::at(info.absolutePath(), false).write(info.fileName(), data, &why))
        throw IniWriteError((message + (why.isEmpty() ? QString() : "\n\n" + why)).toStdString());
}

}  // namespace tavo
