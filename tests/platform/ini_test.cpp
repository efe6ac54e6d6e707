/*
 * Checks how IniFile reads and saves files written byte for byte into temporary folders. Reads
 * cover section and key matching, defaults, trimming, quotes, comments and both kinds of line end.
 * Saves cover edits made in place, lines kept as they were, keys and sections appended in order,
 * owner-only permissions, leaving the file untouched when nothing changed, and the error thrown
 * when the folder does not exist.
 */
#include "platform/ini/IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QTemporaryDir>

using tavo::IniFile;

namespace {

// Writes the bytes to t.ini in dir and returns its path; a failed open or write is not reported
// here and shows up only in later results.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString p = dir.filePath("t.ini");
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return p;
}

TEST(IniFile, ReadRules)
{
    QTemporaryDir dir;
    // Sections and keys are looked up in a case other than the file's; lines end in CRLF, except
    // in [Other], which uses LF only.
    IniFile ini(writeFile(dir, "[defaults]\r\nEmpty=\r\nNum=abc\r\nBig=2\r\nhex=$10\r\n  Spaced  =  value  \r\n"
                               "Quoted=\"a b\"\r\n;Comment=1\r\n[Other]\nLF=yes\n"));
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* expect;
    } texts[] = {
        {"Defaults", "Empty", "Letter", ""},       // present but empty: not the default
        {"Defaults", "Absent", "Letter", "Letter"},  // absent: the default
        {"DEFAULTS", "spaced", "", "value"},       // case-insensitive, trimmed
        {"Defaults", "Quoted", "", "a b"},
        {"Defaults", "Comment", "d", "d"},         // comment lines hold no key
        {"other", "LF", "", "yes"},                // LF line ends read too
    };
    for (const auto& c : texts) EXPECT_EQ(ini.readString(c.section, c.key, c.def), c.expect) << c.key;
    EXPECT_EQ(ini.readInteger("Defaults", "Num", 10), 10);   // bad integer: the default
    // A key that is present but empty is no integer, so readInteger gives the default, unlike
    // readString above.
    EXPECT_EQ(ini.readInteger("Defaults", "Empty", 10), 10);
    // A "$" prefix is read as hexadecimal: $10 gives 16.
    EXPECT_EQ(ini.readInteger("Defaults", "hex", 0), 16);
    EXPECT_TRUE(ini.readBool("Defaults", "Big", false));     // "2" is true
    EXPECT_FALSE(ini.readBool("Defaults", "Num", false));
}

TEST(IniFile, WritesInPlaceKeepsUnknownLinesAndAppendsNewKeysInOrder)
{
    QTemporaryDir dir;
    const QString p = writeFile(dir, "; kept comment\r\n[A]\r\nx=1\r\nmine=keep\r\n\r\n[B]\r\ny=2\r\n");
    IniFile ini(p);
    // "a" and "X" match [A] and x regardless of case, so the existing line is rewritten in place
    // and keeps its own spelling "x".
    ini.writeString("a", "X", "10");
    ini.writeString("A", "z", "3");
    ini.writeString("C", "k", "v");
    ini.save();
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // z joins the end of [A], before the blank line, and the new section [C] is appended at the
    // end of the file.
    EXPECT_EQ(f.readAll(), QByteArray("; kept comment\r\n[A]\r\nx=10\r\nmine=keep\r\nz=3\r\n\r\n[B]\r\ny=2\r\n[C]\r\nk=v\r\n"));
    // The saved file keeps no read permission for group or others.
    EXPECT_EQ(QFile::permissions(p) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

// Saving what the file already holds writes nothing; a change, or a file
// others may read, is written.
TEST(IniFile, AnUnchangedSaveLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString p = writeFile(dir, "[A]\r\nx=1\r\n");
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner);
    // Setting the modification time back a day lets the test see whether save touched the file.
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-1);
    const auto age = [&p] { return QFileInfo(p).lastModified().toUTC(); };
    const auto setAge = [&p](const QDateTime& when) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    setAge(old);
    IniFile ini(p);
    // Writing the value the file already holds is no change, so save leaves the time at old.
    ini.writeString("A", "x", "1");
    ini.save();
    EXPECT_EQ(age(), old);

    // Making the file readable by others is enough on its own for save to rewrite it, and the
    // rewrite drops that permission.
    QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    ini.save();
    EXPECT_NE(age(), old);
    EXPECT_EQ(QFile::permissions(p) & QFile::ReadOther, 0);

    setAge(old);
    ini.writeString("A", "x", "2");
    ini.save();
    EXPECT_NE(age(), old);
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[A]\r\nx=2\r\n"));
}

TEST(IniFile, UnwritableFolderThrowsAndLeavesNoFile)
{
    IniFile ini("/nonexistent-folder-for-tests/Settings.ini");
    ini.writeString("A", "b", "c");
    try {
        ini.save();
        // Reached only when save returns instead of throwing IniWriteError.
        FAIL();
    } catch (const tavo::IniWriteError& e) {
        // The cause is named after the file.
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.startsWith("Unable to write to /nonexistent-folder-for-tests/Settings.ini")) << e.what();
        EXPECT_TRUE(text.contains("does not exist")) << e.what();
    }
}

}  // namespace
