/*
 * Converts dates to and from the documents' text format and remembers a date the user picked in
 * place of a proposed one, so the pick is reused only while that same date is proposed.
 */
#include "documents/DocumentDates.h"

#include "platform/text/DateText.h"

namespace tavo::documents {

QString documentDateText(const QDate& date) { return date.toString(kDocumentDateFormat); }

QString todayDateText() { return documentDateText(QDate::currentDate()); }

std::optional<QDate> readDocumentDate(const QString& text) { return dateFromText(text); }

QString documentDateFor(const DocumentDateChoice& choice, const QString& proposed)
{
    // The pick applies only when it was made for this same proposed text and is not empty.
    return choice.proposed == proposed && !choice.picked.isEmpty() ? choice.picked : proposed;
}

void rememberDocumentDate(DocumentDateChoice& choice, const QString& proposed, const QDate& picked)
{
    // An invalid date leaves the earlier choice in place.
    if (!picked.isValid()) return;
    choice = {proposed, documentDateText(picked)};
}

}  // namespace tavo::documents
