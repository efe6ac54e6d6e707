#pragma once
// Every question and message the program puts to the user goes through one
// Prompt. The program installs the message-box one; tests install their own
// that answers and records.

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace tavo {

class Prompt {
public:
    enum class Icon { None, Information, Warning, Error, Question };

    virtual ~Prompt() = default;
    // A message with an OK button.
    virtual void message(const QString& text, const QString& caption, Icon icon = Icon::None) = 0;
    // A Yes/No question; true for Yes.
    virtual bool yesNo(const QString& text, const QString& caption, Icon icon = Icon::Question) = 0;
    // A question with Yes, No and Cancel; Esc or closing the box is Cancel.
    // A Prompt without a box of its own asks the Yes/No question instead.
    enum class Answer { Yes, No, Cancel };
    virtual Answer yesNoCancel(const QString& text, const QString& caption, Icon icon = Icon::Question)
    {
        return yesNo(text, caption, icon) ? Answer::Yes : Answer::No;
    }
    // File choice; an empty text when the user cancels.
    virtual QString openFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& folder, const QString& filter) = 0;

    // The Prompt in use. Until one is installed, a silent one that answers No
    // and cancels.
    static Prompt& current();
    // Installs p (not owned); nullptr restores the silent one.
    static void install(Prompt* p);
};

// Runs f; an exception that escapes it is shown as the default handler shows
// an uncaught exception (its message under the application title, error icon)
// and false is returned. Every slot and timer handler runs through this.
bool guarded(const std::function<void()>& f) noexcept;
void showUncaughtException(const std::exception_ptr& e) noexcept;

// The application title shown on messages that have no caption of their own.
inline constexpr const char* kApplicationTitle = "TAVO Rurir";

}  // namespace tavo
