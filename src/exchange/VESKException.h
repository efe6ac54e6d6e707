#pragma once
// The program's own exception: a text with the place it was raised.

#include <stdexcept>
#include <string>
#include <string_view>

namespace tavo {

class TVESKExceptionBase : public std::runtime_error {
public:
    // The message reads: text, "\nFile: " file, "\nFunction: " function,
    // "\nLine: " line.
    TVESKExceptionBase(const std::string& text, unsigned line, const std::string& function, const std::string& file);
};

// The file name of a path such as __FILE__, without its folders.
constexpr std::string_view sourceFileName(std::string_view path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace tavo
