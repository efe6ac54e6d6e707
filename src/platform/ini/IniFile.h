#pragma once
// INI files read and written by the Windows profile rules: section and key
// names are case-insensitive, a key that is present with an empty value reads
// as "", a number that does not parse reads as the default. Lines that the
// program does not know are kept; the file is written whole and atomically,
// private to the user (mode 0600).

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace tavo {

class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    // Re-reads the file; a missing or unreadable file reads as empty.
    void reload();

    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    bool valueExists(const QString& section, const QString& key) const;
    bool sectionExists(const QString& section) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // A line break (CR, LF) in the value is stored as a blank.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

    // Writes the whole file (temporary file, then rename). Throws IniWriteError
    // "Unable to write to <path>" when the system refuses.
    void save() const;
    // The text that save() writes.
    QString text() const;

private:
    struct Line {
        QString key;   // empty for a comment or a line we do not parse
        QString value;
        QString raw;   // the line as read, for lines without a key
    };
    struct Section {
        QString name;  // empty for lines before the first section
        std::vector<Line> lines;
    };
    const Section* findSection(const QString& name) const;
    Section& sectionFor(const QString& name);
    const Line* findLine(const QString& section, const QString& key) const;

    QString m_path;
    std::vector<Section> m_sections;
};

// Windows profile value text: surrounding blanks trimmed, one pair of
// surrounding quotes removed.
QString profileValue(const QString& raw);

}  // namespace tavo
