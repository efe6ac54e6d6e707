#include "exchange/ListImport.h"

#include "exchange/XmlParserElement.h"
#include "lists/TAVOLists.h"
#include "platform/db/Db.h"

#include <QFile>

namespace tavo {

ExchangeResult importListFile(db::Connection& mainDatabase, TAVOLists& lists, const QString& path, bool clearFirst,
                              TableImportProgress* progress)
{
    if (!mainDatabase.isOpen()) return {false, "The main database is not open."};
    VESKXmlParser document;
    try {
        if (!document.Load(QFile::encodeName(path).toStdString()))
            return {false, "The file " + path + " cannot be read."};
    } catch (const VESKXmlParserError& e) {
        return {false, QString::fromUtf8(e.what())};
    }
    const VESKXmlParser::Element* root = document.GetElement(0);
    if (!root || root->GetName() != rootNameOf(ImportKind::Lists))
        return {false, "The file " + path + " is not a list file."};
    if (root->GetChildCount() == 0) return {false, "The list file " + path + " holds no lists."};
    // The import writes the personnel list back over its table: a list read
    // only part-way would delete the people it lacks.
    if (!lists.IsWhole("LKP_Personnel"))
        return {false, "The personnel list was not read completely when it was loaded, and a list import writes "
                       "it back: nothing was imported. Mend the table LKP_Personnel, then start the program again."};

    try {
        db::Transaction tx(mainDatabase);
        if (clearFirst) lists.ClearTables();
        TableImport import(mainDatabase, mainDatabase, {});
        if (!import.ImportDocument(document, ImportKind::Lists, 0, progress)) return {false, import.ErrorText()};
        if (!lists.SavePersonnel()) return {false, "The personnel could not be written back; nothing was imported."};
        tx.commit();
    } catch (const db::DbError& e) {
        return {false, "The import was undone; nothing was changed:\n" + QString::fromUtf8(e.what())};
    }
    lists.LoadAll();
    return {true, {}};
}

}  // namespace tavo
