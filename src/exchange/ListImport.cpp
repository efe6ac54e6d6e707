#include "exchange/ListImport.h"

#include "exchange/XmlParserElement.h"
#include "lists/TAVOLists.h"
#include "platform/db/Db.h"

#include <QFile>

namespace tavo {

namespace {

// A list file read through before anything changes: it must be well formed,
// and its first root a list file's root holding a list. The reading keeps
// no tree and stops at once at a root of another name.
class ListFileCheck final : public VESKXmlParser::StreamSink {
public:
    struct OtherRoot {};

    std::string root;
    bool holdsAList = false;

    bool KeepsTexts() const override { return false; }
    void Opened(const VESKXmlParser::Element& e) override
    {
        if (e.GetLevel() == 0 && root.empty()) {
            root = e.GetName();
            if (root != rootNameOf(ImportKind::Lists)) throw OtherRoot{};
            m_InFirst = true;
        } else if (e.GetLevel() == 1 && m_InFirst) {
            holdsAList = true;
        }
    }
    void Closed(const VESKXmlParser::Element& e) override
    {
        if (e.GetLevel() == 0) m_InFirst = false;
    }

private:
    bool m_InFirst = false;
};

}  // namespace

ExchangeResult importListFile(db::Connection& mainDatabase, TAVOLists& lists, const QString& path, bool clearFirst,
                              TableImportProgress* progress)
{
    if (!mainDatabase.isOpen()) return {false, "The main database is not open."};
    // The file is streamed, never held whole, so that a list file of any
    // size takes little memory: read through and checked first, then
    // imported.
    const std::string fileName = QFile::encodeName(path).toStdString();
    ListFileCheck start;
    try {
        if (!VESKXmlParser().Stream(fileName, start)) return {false, "The file " + path + " cannot be read."};
    } catch (const ListFileCheck::OtherRoot&) {
    } catch (const VESKXmlParserError& e) {
        return {false, QString::fromUtf8(e.what())};
    }
    if (start.root != rootNameOf(ImportKind::Lists)) return {false, "The file " + path + " is not a list file."};
    if (!start.holdsAList) return {false, "The list file " + path + " holds no lists."};
    // The import writes the personnel list back over its table: a list read
    // only part-way would delete the people it lacks.
    if (!lists.IsWhole("LKP_Personnel"))
        return {false, "The personnel list was not read completely when it was loaded, and a list import writes "
                       "it back: nothing was imported. Mend the table LKP_Personnel, then start the program again."};

    QStringList ignored;
    try {
        db::Transaction tx(mainDatabase);
        if (clearFirst) lists.ClearTables();
        TableImport import(mainDatabase, mainDatabase, {});
        if (!import.ImportTableData(fileName, ImportKind::Lists, 0, progress)) {
            ExchangeResult r{false, import.ErrorText()};
            r.cancelled = import.Cancelled();
            return r;
        }
        if (!lists.SavePersonnel()) return {false, "The personnel could not be written back; nothing was imported."};
        tx.commit();
        ignored = import.IgnoredTables();
    } catch (const db::DbError& e) {
        return {false, "The import was undone; nothing was changed:\n" + QString::fromUtf8(e.what())};
    }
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
