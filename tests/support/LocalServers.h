#pragma once
// Real peers for the network tests: a local SMTP server that keeps every
// message it receives, and a stand-in for the SMS gateway. Both are python3
// scripts beside this file, listening on 127.0.0.1 only, started for the life
// of the object and stopped by their process id.

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace tavo::test {

class LocalServer {
public:
    // Runs /usr/bin/python3 <tests/support/script> args and waits for its
    // "PORT n" line; port() is 0 when it did not start.
    LocalServer(const QString& script, const QStringList& args);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    int port() const { return m_port; }
    QString errors() const { return m_errors; }

private:
    QProcess m_process;
    int m_port = 0;
    QString m_errors;
};

// SMTP server writing each message to a mailbox folder.
class SmtpMailbox {
public:
    SmtpMailbox();
    int port() const { return m_server.port(); }
    // Every message received so far, in order: envelope ("mail_from",
    // "rcpt_tos"), decoded headers, "plain" and "html" texts, "attachments",
    // "raw_headers".
    std::vector<QJsonObject> messages() const;

private:
    QTemporaryDir m_dir;
    LocalServer m_server;
};

// HTTP server answering every GET with the status and body set last.
class GatewayStub {
public:
    GatewayStub();
    int port() const { return m_server.port(); }
    QString baseUrl() const { return QString("http://127.0.0.1:%1").arg(port()); }
    void setReply(int status, const QByteArray& body);
    // Every request so far: "path", "raw_query", "query" (decoded values).
    std::vector<QJsonObject> requests() const;

private:
    QTemporaryDir m_dir;
    LocalServer m_server;
};

// A POP3 server (dovecot) on 127.0.0.1 with one account on a Maildir, run
// as the test's own process with its own configuration under a temporary
// folder; no system service is involved.
class Pop3Mailbox {
public:
    // How the server makes a message's unique ID: from its UID and the
    // mailbox's UID validity (dovecot's default), or from its UID alone, as
    // servers do that give the IDs of a rebuilt mailbox again.
    enum class Uidl { WithValidity, UidOnly };
    Pop3Mailbox(const QString& user = "field", const QString& password = "s3cret", Uidl uidl = Uidl::WithValidity);
    ~Pop3Mailbox();
    Pop3Mailbox(const Pop3Mailbox&) = delete;
    Pop3Mailbox& operator=(const Pop3Mailbox&) = delete;
    int port() const { return m_port; }  // 0 when it did not start
    QString errors() const { return m_errors; }
    // Puts a whole message (RFC 5322 text, LF line ends are fine) into the mailbox.
    void deliver(const QByteArray& message);
    // How many messages the mailbox holds now.
    int count() const;
    // Empties the mailbox and drops the server's own record of it (its
    // index and list of UIDs), as a mailbox rebuilt by its server: the next
    // message delivered gets the first UID again.
    void rebuild();
    // How many of them were fetched whole (RETR marks a message seen when
    // its session ends with QUIT; TOP does not).
    int fetchedWhole() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    int m_delivered = 0;
    QString m_errors;
};

// A server on 127.0.0.1 that accepts every connection and never answers.
class SilentServer {
public:
    SilentServer() : m_server("silent_server.py", {"--count", m_dir.filePath("connections")}) {}
    int port() const { return m_server.port(); }
    QString errors() const { return m_server.errors(); }
    // How many connections it has accepted so far.
    int connections() const;

private:
    QTemporaryDir m_dir;
    LocalServer m_server;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

}  // namespace tavo::test
