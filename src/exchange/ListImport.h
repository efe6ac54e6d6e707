#pragma once
// The list file (root "tavo_lists"): the office's lookup lists, read into the
// LKP_ tables of the main database.

#include "exchange/ReceivedFiles.h"
#include "exchange/ExchangeMail.h"
#include "exchange/TableExchange.h"

#include <QString>

namespace tavo {

class TAVOLists;
namespace db {
class Connection;
}

// The list file's name on the FTP server and as a mail attachment.
inline constexpr const char* kListFileName = "tavo_lists.xml";

// Imports a list file, all or nothing. The file is streamed, never held
// whole, so that its size does not decide the memory taken. It is read
// through first: it must be well formed, its first root a list file's root
// holding a list. Then, in one transaction of the main database, the lookup
// tables an import replaces are emptied (only with clearFirst) and the file's
// tables replace theirs as they are read. LKP_Personnel is never written: the
// installation's users, those added since the lists were read included,
// survive every list import. After the commit every list is reloaded. On any failure the
// transaction is undone, nothing is changed and the text says why;
// cancelled tells that the progress receiver stopped it. The personnel rows
// a file may carry are read past: on success text then says that the people
// were left as they are. record, when given, is written in the import's
// transaction (a poll's record of imports).
ExchangeResult importListFile(db::Connection& mainDatabase, TAVOLists& lists, const QString& path, bool clearFirst,
                              TableImportProgress* progress = nullptr, const RecordWithImport& record = {});

// What the user is told after a list import that succeeded: the import's
// own note (the people left as they are) follows the confirmation.
QString listImportDoneText(const ExchangeResult& r);

}  // namespace tavo
