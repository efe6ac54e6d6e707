// A mailbox session watched by a progress function: one connection for all
// its commands against a real mailbox, and a silent server left as soon as
// the function says stop.

#include "platform/net/Pop3.h"

#include "support/LocalServers.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

using namespace tavo;
using namespace tavo::net;

namespace {

QByteArray message(const QByteArray& subject)
{
    return "From: office@example.org\nTo: field@example.org\nSubject: " + subject + "\n\nbody of " + subject + "\n";
}

}  // namespace

// While the server says nothing, the session asks its progress function as
// every watched transfer does (every few tens of milliseconds), not about once
// a second, and ends the command when it says stop.
TEST(Pop3, ASilentMailboxAsksTheStopFunctionOftenAndIsLeftWhenItSaysStop)
{
    test::SilentServer silent;
    ASSERT_NE(silent.port(), 0) << silent.errors().toStdString();
    Pop3Account account;
    account.host = "127.0.0.1";
    account.port = silent.port();
    account.connectTimeoutMs = 30000;
    account.transferTimeoutMs = 60000;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> asked;
    Pop3Session session(account, [&](qint64, qint64) {
        asked.push_back(clock.elapsed());
        return clock.elapsed() < 3000;
    });
    std::vector<Pop3Message> messages;
    const Pop3Result r = session.open(messages);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled) << r.error.toStdString();
    // Once connected, the short loop asks every 50 ms; the library's own wait
    // asks once a second. The middle gap of the wait tells one from the other
    // however loaded the machine is: a busy machine stretches a few gaps, not
    // half of them.
    std::vector<qint64> gaps;
    for (size_t i = 1; i < asked.size(); ++i)
        if (asked[i - 1] >= 500) gaps.push_back(asked[i] - asked[i - 1]);
    ASSERT_GE(gaps.size(), 2u);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    EXPECT_LT(gaps[gaps.size() / 2], 500);
    // Left long before any of the server's time-outs.
    EXPECT_LT(clock.elapsed(), 20000);
}

// Listing, retrieving and deleting go over one connection: a message deleted
// in the session is no longer there for it, and goes from the mailbox when
// the session ends.
TEST(Pop3, AWatchedSessionKeepsOneConnectionForItsCommands)
{
    test::Pop3Mailbox mailbox;
    ASSERT_NE(mailbox.port(), 0) << mailbox.errors().toStdString();
    mailbox.deliver(message("first"));
    mailbox.deliver(message("second"));
    Pop3Account account;
    account.host = "127.0.0.1";
    account.port = mailbox.port();
    account.username = "field";
    account.password = "s3cret";
    int calls = 0;
    {
        Pop3Session session(account, [&](qint64, qint64) {
            ++calls;
            return true;
        });
        std::vector<Pop3Message> messages;
        ASSERT_TRUE(session.open(messages));
        ASSERT_EQ(messages.size(), 2u);
        QByteArray text;
        ASSERT_TRUE(session.retrieve(1, text));
        EXPECT_TRUE(text.contains("Subject: first"));
        ASSERT_TRUE(session.remove(1));
        ASSERT_TRUE(session.retrieve(2, text));
        EXPECT_TRUE(text.contains("Subject: second"));
        EXPECT_EQ(mailbox.count(), 2) << "deleted only when the session ends";
        // On a connection of its own message 1 would be the second one now.
        EXPECT_FALSE(session.retrieve(1, text)) << "deleted in this session";
        session.close();
    }
    EXPECT_EQ(mailbox.count(), 1);
    EXPECT_GT(calls, 0);
}
