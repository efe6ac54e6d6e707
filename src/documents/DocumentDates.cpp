#include "documents/DocumentDates.h"

#include "platform/text/DateText.h"

namespace tavo::documents {

QString documentDateText(const QDate& date) { return date.toString(kDocumentDateFormat); }

QString todayDateText() { return documentDateText(QDate::currentDate()); }

std::optional<QDate> readDocumentDate(const QString& text) { return dateFromText(text); }

}  // namespace tavo::documents
