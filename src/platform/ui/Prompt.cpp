/*
 * Chooses the Prompt that every message and question goes through, and turns escaped exceptions
 * into error messages. current() gives a per-thread deferring Prompt while this thread holds
 * database transactions. Otherwise it gives the installed Prompt, or a silent fallback when none
 * is installed. guarded() runs a callable and sends any exception to showUncaughtException, which
 * reads the exception's text and shows it through current().
 */
#include "platform/ui/Prompt.h"

#include "platform/db/HeldTransactions.h"

#include <cstdio>
#include <stdexcept>

namespace tavo {

namespace {
// The answers for an unattended run: messages go to standard error as "caption: text", yesNo is No
// (so the inherited yesNoCancel is No too), and file choices come back empty, as if cancelled.
class SilentPrompt final : public Prompt {
public:
    void message(const QString& text, const QString& caption, Icon) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    }
    bool yesNo(const QString&, const QString&, Icon) override { return false; }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
};

SilentPrompt g_silent;
Prompt* g_prompt = nullptr;
}  // namespace

namespace {
// While this thread holds a transaction, a message waits until it ended: a
// box open then would hold the database against every other program (and
// this one's polls). Questions are put at once.
class AfterTransactions final : public Prompt {
public:
    void message(const QString& text, const QString& caption, Icon icon) override
    {
        // The texts are copied into the lambda, and current() is asked again when it runs, so
        // whichever Prompt is in use then shows the message.
        db::afterTransactions([text, caption, icon] { Prompt::current().message(text, caption, icon); });
    }
    bool yesNo(const QString& text, const QString& caption, Icon icon) override
    {
        return installed().yesNo(text, caption, icon);
    }
    Answer yesNoCancel(const QString& text, const QString& caption, Icon icon) override
    {
        return installed().yesNoCancel(text, caption, icon);
    }
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return installed().openFileName(caption, folder, filter);
    }
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override
    {
        return installed().saveFileName(caption, folder, filter);
    }
    static Prompt& installed() { return g_prompt ? *g_prompt : g_silent; }
};
}  // namespace

Prompt& Prompt::current()
{
    if (db::transactionsHeld() > 0) {
        // Built on first use in each thread; it keeps no state, so each call on that thread
        // returns the same object.
        thread_local AfterTransactions waiting;
        return waiting;
    }
    return g_prompt ? *g_prompt : g_silent;
}
void Prompt::install(Prompt* p) { g_prompt = p; }

void showUncaughtException(const std::exception_ptr& e) noexcept
{
    // The outer catch keeps the noexcept promise: any failure while making or showing the text is
    // dropped.
    try {
        QString text;
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            text = QString::fromUtf8(ex.what());
        } catch (...) {
            text = "An unknown error occurred.";
        }
        Prompt::current().message(text, kApplicationTitle, Prompt::Icon::Error);
    } catch (...) {
    }
}

bool guarded(const std::function<void()>& f) noexcept
{
    try {
        f();
        return true;
    } catch (...) {
        showUncaughtException(std::current_exception());
        return false;
    }
}

}  // namespace tavo
