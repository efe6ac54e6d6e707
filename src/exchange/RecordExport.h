#pragma once
// Exchange files of single records and the names they travel under: the
// sample file (root "Sample") and the station file (root "Station"), each
// with the rows of its record's tables read from the project database, and
// the file names, FTP folders and mail subjects of samples, stations and
// projects.

#include "exchange/ExchangeMail.h"
#include "exchange/XmlParserElement.h"
#include "platform/db/Db.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace tavo {

// The sample file of the stored sample usid: ProjectID, USID, ScheduleID (the
// caller's decimal text) and the rows of the sample tables whose USID is usid.
// Fails, writing nothing, when no TA_Sample row has that USID or a table
// cannot be read; a file already at path is replaced only on success.
ExchangeResult ExportSample(db::Connection& projectDatabase, const QString& path, const QString& projectID,
                            const QString& scheduleID, const QString& usid);
// The station file of the stored station stationID, likewise.
ExchangeResult ExportStation(db::Connection& projectDatabase, const QString& path, const QString& projectID,
                             const QString& stationID);

enum class ExchangeKind { Project, Sample, Station };

// The route of a record's exchange file: "<Kind>_<id>.xml" in the kind's FTP
// folder, with its mail subject. Nullopt when the id cannot be part of a
// file name (empty, a separator, "..", a control character).
std::optional<ExchangeRoute> exchangeRoute(ExchangeKind kind, const QString& id, const QString& projectID);

// The exchange file written by write(path) under the route's name into a
// folder that the send makes for itself in the data store's folder of sends
// (".sends"), delivered, and removed with its folder whatever happened. The
// send is marked there before its copy is written and holds its mark while
// it runs, so that a start removes the copy of a send that was killed, and
// nothing else; no file of the user's (in Other or anywhere) is written or
// removed. A link or a file in the place of ".sends" refuses the send.
// id names the record in the message when there is no route.
ExchangeResult sendExchangeFile(const SPrefs& prefs, const std::optional<ExchangeRoute>& route, const QString& id,
                                Delivery delivery, const QString& body,
                                const std::function<ExchangeResult(const QString& path)>& write,
                                const net::TransferProgress& progress = {}, const SendStage& told = {});

// The sample (or station) file written into the Other folder of the data
// store under its route's name, sent by FTP with the notice mail or as a mail
// attachment, and removed, whatever happened. body is the mail text;
// progress follows (and can stop) the transfer.
ExchangeResult SendSample(db::Connection& projectDatabase, const SPrefs& prefs, const QString& projectID,
                          const QString& scheduleID, const QString& usid, Delivery delivery, const QString& body,
                          const net::TransferProgress& progress = {});
ExchangeResult SendStation(db::Connection& projectDatabase, const SPrefs& prefs, const QString& projectID,
                           const QString& stationID, Delivery delivery, const QString& body,
                           const net::TransferProgress& progress = {});

// Removes the temporary files that work killed part-way left beside their
// targets (exports, pages of document sets, kept files written whole,
// downloads) and its working folders, found through their marks (see
// temporaryMarks): only a file that the work made and that is still that
// file. Returns the count.
int removeExportLeftovers();

// At start: what sends and exports killed part-way left, found through
// their marks (see sendExchangeFile): the folder of each send whose mark is
// held by no send under way. No other file is looked at. Returns the count.
int removeSendLeftovers(const QString& datastore);

// Writes the document to path through a temporary file, so that a failure
// leaves a file already there as it was. A document larger than the reader
// reads back is refused.
ExchangeResult saveExchangeDocument(VESKXmlParser& document, const QString& path);

// As saveExchangeDocument for a document written piece by piece by write
// (handed the temporary file, open for writing; false when it failed, and
// the caller knows why), and of any size: for files that the import reads
// streamed.
ExchangeResult saveStreamedExchangeFile(const QString& path, const std::function<bool(int fd)>& write);

}  // namespace tavo
