#include "documents/DocumentDates.h"

#include "platform/grid/FilterCondition.h"

namespace tavo::documents {

QString documentDateText(const QDate& date) { return date.toString(kDocumentDateFormat); }

QString todayDateText() { return documentDateText(QDate::currentDate()); }

std::optional<QDate> readDocumentDate(const QString& text) { return grid::filterDate(text); }

}  // namespace tavo::documents
