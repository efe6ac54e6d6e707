#include "exchange/ListImport.h"

#include "exchange/XmlParserElement.h"
#include "lists/TAVOLists.h"
#include "platform/db/Db.h"

#include <QFile>

namespace tavo {

namespace {

// The start of a list file: the first root's name and whether it holds a
// child. The reading stops as soon as both are known.
class ListFileStart final : public VESKXmlParser::StreamSink {
public:
    struct Seen {};

    std::string root;
    bool holdsAList = false;

    bool KeepsTexts() const override { return false; }
    void Opened(const VESKXmlParser::Element& e) override
    {
        if (m_Depth++ == 0) {
            root = e.GetName();
            if (root != rootNameOf(ImportKind::Lists)) throw Seen{};
        } else {
            holdsAList = true;
            throw Seen{};
        }
    }
    void Closed(const VESKXmlParser::Element&) override
    {
        if (--m_Depth == 0) throw Seen{};
    }

private:
    int m_Depth = 0;
};

}  // namespace

ExchangeResult importListFile(db::Connection& mainDatabase, TAVOLists& lists, const QString& path, bool clearFirst,
                              TableImportProgress* progress)
{
    if (!mainDatabase.isOpen()) return {false, "The main database is not open."};
    // The file is streamed, never held whole, so that a list file of any
    // size takes little memory: first its start, then the import proper.
    const std::string fileName = QFile::encodeName(path).toStdString();
    ListFileStart start;
    try {
        if (!VESKXmlParser().Stream(fileName, start)) return {false, "The file " + path + " cannot be read."};
    } catch (const ListFileStart::Seen&) {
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

    try {
        db::Transaction tx(mainDatabase);
        if (clearFirst) lists.ClearTables();
        TableImport import(mainDatabase, mainDatabase, {});
        if (!import.ImportTableData(fileName, ImportKind::Lists, 0, progress)) return {false, import.ErrorText()};
        if (!lists.SavePersonnel()) return {false, "The personnel could not be written back; nothing was imported."};
        tx.commit();
    } catch (const db::DbError& e) {
        return {false, "The import was undone; nothing was changed:\n" + QString::fromUtf8(e.what())};
    }
    lists.LoadAll();
    return {true, {}};
}

}  // namespace tavo
