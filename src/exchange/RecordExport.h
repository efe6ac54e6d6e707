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

// The local copy of an exchange file: <datastore>/Other/<fileName>, the
// folder made (private) when missing. Nullopt when it cannot be made or the
// name would leave it.
std::optional<QString> localExchangePath(const QString& datastore, const QString& fileName);

// The exchange file written by write(path) into the Other folder of the data
// store under the route's name, delivered, and removed whatever happened.
// The send is marked in the data store (".sends") before its copy is written,
// and the mark goes with the copy, so that a start removes the copy of a
// send that was killed, and nothing else.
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

// Removes from folder what exports killed part-way left there: their hidden
// temporary files beside an .xml file (".P1.xml.UzbonM" and
// ".P1.xml.UzbonM.11G07D"), each empty or the start of an exchange file, and
// held by no export under way. Every other file stays. Returns the count.
int removeExportLeftovers(const QString& folder);

// At start: what sends killed part-way left in the Other folder of the data
// store: the hidden temporaries as above, and the local copy of each send
// whose mark (see sendExchangeFile) is held by no send under way, while the
// copy is still what that send wrote. Every other file in Other stays,
// whatever its name or content. Returns the count.
int removeSendLeftovers(const QString& datastore);

// Writes the document to path through a temporary file, so that a failure
// leaves a file already there as it was. A document larger than the reader
// reads back is refused.
ExchangeResult saveExchangeDocument(VESKXmlParser& document, const QString& path);

// As saveExchangeDocument for a document written piece by piece by write
// (handed the temporary file's name; false when it failed, and the caller
// knows why), and of any size: for files that the import reads streamed.
ExchangeResult saveStreamedExchangeFile(const QString& path,
                                        const std::function<bool(const std::string& fileName)>& write);

}  // namespace tavo
