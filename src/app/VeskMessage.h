#pragma once
// The error box of the data classes: which method failed and why.

#include "platform/db/Db.h"

#include <QString>

#include <exception>

namespace tavo {

inline constexpr const char* kClassErrorCaption = "Transecta Class Error";

// "Error in method " + method + "\n\n" + " MESSAGE: " + message
QString classErrorText(const QString& method, const QString& message);

// Shows the box (OK, no icon) under "Transecta Class Error". The database
// overload is used for database failures, the other for everything else;
// both show the same box.
void ShowClassErrorMessage(const QString& method, const db::DbError& e) noexcept;
void ShowClassErrorMessage(const QString& method, const std::exception& e) noexcept;

}  // namespace tavo
