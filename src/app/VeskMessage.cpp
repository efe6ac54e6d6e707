#include "app/VeskMessage.h"

#include "platform/ui/Prompt.h"

namespace tavo {

QString classErrorText(const QString& method, const QString& message)
{
    return "Error in method " + method + "\n\n" + " MESSAGE: " + message;
}

namespace {
void show(const QString& method, const char* what) noexcept
{
    try {
        Prompt::current().message(classErrorText(method, QString::fromUtf8(what)), kClassErrorCaption,
                                  Prompt::Icon::None);
    } catch (...) {
    }
}
}  // namespace

void ShowClassErrorMessage(const QString& method, const db::DbError& e) noexcept { show(method, e.what()); }
void ShowClassErrorMessage(const QString& method, const std::exception& e) noexcept { show(method, e.what()); }

}  // namespace tavo
