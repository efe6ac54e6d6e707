/*
 * Builds the exception's message from the text and the place it was raised (file, function, line),
 * and hands it to std::runtime_error.
 */
#include "exchange/VESKException.h"

namespace tavo {

namespace {
std::string messageOf(const std::string& text, unsigned line, const std::string& function, const std::string& file)
{
    // The file, function and line each follow the text on a line of their own, the line in
    // decimal.
    return text + "\nFile: " + file + "\nFunction: " + function + "\nLine: " + std::to_string(line);
}
}  // namespace

TVESKExceptionBase::TVESKExceptionBase(const std::string& text, unsigned line, const std::string& function,
                                       const std::string& file)
    : std::runtime_error(messageOf(text, line, function, file))
{
}

}  // namespace tavo
