#include "exchange/ListImport.h"

#include "exchange/XmlParserElement.h"
#include "lists/TAVOLists.h"
#include "platform/db/Db.h"
#include "platform/db/Failure.h"
#include "platform/text/OutsideText.h"

#include <QFile>

namespace tavo {

namespace {

// A list file read through before anything changes: it must be well formed,
// its first root a list file's root, and its table block must hold a list
// that this installation imports (a file of personnel alone holds none: its
// people are read past). The reading keeps no tree and stops at once at a
// root of another name.
class ListFileCheck final : public VESKXmlParser::StreamSink {
public:
    struct OtherRoot {};

    std::string root;
    QStringList imported;  // the tables of the file that the import writes
    QStringList others;    // the tables it reads past or refuses

    bool KeepsTexts() const override { return false; }
    void Opened(const VESKXmlParser::Element& e) override
    {
        const int level = e.GetLevel();
        if (level == 0) {
            if (root.empty()) {
                root = e.GetName();
                if (root != rootNameOf(ImportKind::Lists)) throw OtherRoot{};
            }
            m_Block = false;
            m_BlockSeen = false;
        } else if (level == 1) {
            // The table block is the root's first child named "tables".
            m_Block = !m_BlockSeen && e.GetName() == "tables";
            m_BlockSeen = m_BlockSeen || m_Block;
        } else if (level == 2 && m_Block && QString::fromStdString(e.GetName()).toUpper() == "TABLE") {
            const int at = e.FindAttribute("name");
            const auto* name = at >= 0 ? e.GetAttribute(unsigned(at)) : nullptr;
            const QString table = name ? QString::fromUtf8(name->GetValue().c_str()) : QString();
            if (!table.isEmpty() && importAllows(ImportKind::Lists, table)) imported << table;
            else if (!table.isEmpty() && !others.contains(table) && others.size() < 20) others << table;
        }
    }
    void Closed(const VESKXmlParser::Element& e) override
    {
        if (e.GetLevel() == 1) m_Block = false;
    }

private:
    bool m_Block = false;
    bool m_BlockSeen = false;
};

}  // namespace

ExchangeResult importListFile(db::Connection& mainDatabase, TAVOLists& lists, const QString& path, bool clearFirst,
                              TableImportProgress* progress, const RecordWithImport& record)
{
    if (!mainDatabase.isOpen()) {
        ExchangeResult r{false, "The main database is not open."};
        r.local = true;
        return r;
    }
    // The file is streamed, never held whole, so that a list file of any
    // size takes little memory: read through and checked first, then
    // imported.
    const std::string fileName = QFile::encodeName(path).toStdString();
    ListFileCheck start;
    try {
        if (!VESKXmlParser().Stream(fileName, start)) {
            ExchangeResult r{false, "The file " + path + " cannot be read."};
            r.local = true;
            return r;
        }
    } catch (const ListFileCheck::OtherRoot&) {
    } catch (const VESKXmlParserError& e) {
        return {false, readerErrorText(e)};
    }
    if (start.root != rootNameOf(ImportKind::Lists)) return {false, "The file " + path + " is not a list file."};
    // Nothing is emptied for a file that would bring no list in its place.
    if (start.imported.isEmpty()) {
        QStringList named;
        for (const QString& t : start.others) named << quotedOutsideText(t);
        return {false, start.others.isEmpty()
                           ? "The list file " + path + " holds no lists; nothing was changed."
                           : "The list file " + path + " holds no list that this installation imports (it holds " +
                                 named.join(", ") + "); nothing was changed."};
    }
    // A list file never brings people (its personnel table is read past), so
    // the import leaves LKP_Personnel as stored: nothing is written back from
    // the lists in memory, and a person added since they were read stays.
    QStringList ignored;
    try {
        db::Transaction tx(mainDatabase);
        if (clearFirst) lists.ClearTables();
        TableImport import(mainDatabase, mainDatabase, {});
        if (!import.ImportTableData(fileName, ImportKind::Lists, 0, progress)) {
            ExchangeResult r{false, import.ErrorText()};
            r.cancelled = import.Cancelled();
            r.local = import.Local();
            return r;
        }
        if (record) record.write(mainDatabase);
        tx.commit();
        ignored = import.IgnoredTables();
    } catch (const db::DbError& e) {
        ExchangeResult r{false, "The import was undone; nothing was changed:\n" + QString::fromUtf8(e.what())};
        r.local = db::isFailureOfThisInstallation(e);
        return r;
    }
    // The lists the program reads are what is stored now. A list editor open
    // meanwhile keeps the list it read: its OK writes its user's change only,
    // and what the import brought stays.
    lists.LoadAll();
    ExchangeResult done{true, {}};
    if (!ignored.isEmpty())
        done.text = "The people were left as they are: the personnel in the file (" + ignored.join(", ") +
                    ") have no effect on this installation's users.";
    return done;
}

QString listImportDoneText(const ExchangeResult& r)
{
    QString text = "TAVO List Data has been imported.";
    if (r && !r.text.isEmpty()) text += "\n\n" + r.text;
    return text;
}

}  // namespace tavo
