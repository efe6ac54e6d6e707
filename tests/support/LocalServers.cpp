/*
 * Starts and stops the local servers the network tests talk to, and reads back what they recorded.
 * LocalServer runs a python3 script from the test support folder and learns its port from the
 * script's first line on stdout. SmtpMailbox, GatewayStub and SilentServer each pair such a server
 * with a QTemporaryDir that the script writes into and the accessors read from. Pop3Mailbox
 * instead writes a dovecot configuration, a password file and a Maildir under its own temporary
 * folder, starts dovecot in the foreground and polls until the port answers. The destructors stop
 * a running server with SIGTERM, and then SIGKILL after five seconds.
 */
#include "support/LocalServers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavo::test {

LocalServer::LocalServer(const QString& script, const QStringList& args)
{
    m_process.setProgram("/usr/bin/python3");
    m_process.setArguments(QStringList{QString(TAVO_TEST_DIR) + "/support/" + script} + args);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_errors = m_process.errorString();
        return;
    }
    QByteArray out;
    while (!out.contains('\n') && m_process.waitForReadyRead(15000)) out += m_process.readAllStandardOutput();
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (line.startsWith("PORT ")) m_port = line.mid(5).toInt();
    // A missing or malformed first line leaves m_port at 0 and keeps everything printed so far,
    // stdout and stderr, as the errors.
    if (!m_port) m_errors = QString::fromUtf8(out + m_process.readAllStandardError());
}

LocalServer::~LocalServer()
{
    const qint64 pid = m_process.processId();
    // Only a process that is still running is signalled. SIGTERM gives it 5 s to exit, and SIGKILL
    // follows only if it has not.
    if (pid > 0 && m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(pid), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            ::kill(pid_t(pid), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }
}

// Each *.json file in name order gives one object. An unreadable file is skipped, and a file whose
// content is not a JSON object gives an empty object.
static std::vector<QJsonObject> readJsonFiles(const QString& folder)
{
    std::vector<QJsonObject> out;
    const QStringList names = QDir(folder).entryList({"*.json"}, QDir::Files, QDir::Name);
    for (const QString& n : names) {
        QFile f(folder + "/" + n);
        if (f.open(QIODevice::ReadOnly)) out.push_back(QJsonDocument::fromJson(f.readAll()).object());
    }
    return out;
}

// m_dir is declared before m_server, so the folder exists before its path goes to the script.
// Members are destroyed in reverse order, so the server stops before the folder is removed.
SmtpMailbox::SmtpMailbox() : m_server("smtp_mailbox.py", {m_dir.path() + "/mailbox"}) {}

std::vector<QJsonObject> SmtpMailbox::messages() const { return readJsonFiles(m_dir.path() + "/mailbox"); }

GatewayStub::GatewayStub() : m_server("sms_gateway.py", {m_dir.path()}) {}

// The stub reads its reply from the files status and body in its folder. Each call truncates and
// rewrites both, so the last call wins. The status is stored as decimal text, for example 503 as
// "503".
void GatewayStub::setReply(int status, const QByteArray& body)
{
    QFile s(m_dir.filePath("status")), b(m_dir.filePath("body"));
    if (s.open(QIODevice::WriteOnly)) s.write(QByteArray::number(status));
    if (b.open(QIODevice::WriteOnly)) b.write(body);
}

// Gives one object per nonblank line of requests.jsonl. Before the first request, the file is
// absent and the list is empty.
std::vector<QJsonObject> GatewayStub::requests() const
{
    std::vector<QJsonObject> out;
    QFile f(m_dir.filePath("requests.jsonl"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
    return out;
}

// Counts the newline-ended lines that the script appends to its file. Before the file exists, the
// count is 0.
int SilentServer::connections() const
{
    QFile f(m_dir.filePath("connections"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(f.readAll().count('\n'));
}

// ------------------------------------------------------------ POP3

namespace {

// Hands a path to the mail user dovecot runs as, when the test runs as root.
void giveToMailUser(const QString& path)
{
    // Files change owner only when the test runs as root and a dovecot account exists; in every
    // other case this does nothing.
    if (::geteuid() != 0) return;
    if (const passwd* pw = ::getpwnam("dovecot")) {
        if (::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0) return;
    }
}

bool listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

Pop3Mailbox::Pop3Mailbox(const QString& user, const QString& password, Uidl uidl)
{
    const QString root = m_dir.path();
    // Sets mode 0755 (owner rwx, group and others r-x) on the root, so that the user dovecot runs
    // as can reach the folders below it.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    for (const char* sub : {"mail", "mail/new", "mail/cur", "mail/tmp", "run", "state"}) QDir(root).mkpath(sub);
    for (const char* sub : {"", "/mail", "/mail/new", "/mail/cur", "/mail/tmp"}) giveToMailUser(root + sub);
    {
        QFile f(root + "/passwd");
        // Writes one passwd-file line in the form user:{PLAIN}password; the defaults give
        // field:{PLAIN}s3cret.
        if (f.open(QIODevice::WriteOnly)) f.write((user + ":{PLAIN}" + password + "\n").toUtf8());
    }
    // As root, the server runs as the dovecot account. Otherwise the test's own user serves as
    // internal, login and storage user, named by its uid when it has no passwd entry.
    const bool asRoot = ::geteuid() == 0;
    QString mailUser = "dovecot";
    if (!asRoot) {
        const passwd* pw = ::getpwuid(::geteuid());
        mailUser = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
    }
    // Takes a port that was free a moment ago; the pop3 listener below binds it.
    m_port = closedPort();
    QString conf;
    conf += "protocols = pop3\nlisten = 127.0.0.1\nssl = no\ndisable_plaintext_auth = no\n";
    conf += "auth_mechanisms = plain login\nfirst_valid_uid = 0\npop3_uidl_format = ";
    // UidOnly drops the UID validity from each ID. After rebuild() the first message then gets the
    // same ID as before.
    conf += uidl == Uidl::UidOnly ? "%08Xu\n" : "%08Xu%08Xv\n";
    conf += "base_dir = " + root + "/run\nstate_dir = " + root + "/state\n";
    conf += "log_path = " + root + "/dovecot.log\n";
    conf += "mail_location = maildir:" + root + "/mail\n";
    if (!asRoot)
        conf += "default_internal_user = " + mailUser + "\ndefault_login_user = " + mailUser +
                "\ndefault_internal_group = " + mailUser + "\n";
    conf += "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " + root + "/passwd\n}\n";
    conf += "userdb {\n  driver = static\n  args = uid=" + mailUser + " gid=" + mailUser + " home=" + root +
            "\n}\n";
    // Port 0 turns the pop3s listener off. The empty chroot lets the login and anvil services run
    // without chroot.
    conf += "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " +
            QString::number(m_port) + "\n  }\n  inet_listener pop3s {\n    port = 0\n  }\n  chroot =\n}\n";
    conf += "service anvil {\n  chroot =\n}\n";
    {
        QFile f(root + "/dovecot.conf");
        if (f.open(QIODevice::WriteOnly)) f.write(conf.toUtf8());
    }
    m_process.setProgram("/usr/sbin/dovecot");
    // -F keeps dovecot in the foreground, so QProcess owns the very process that the destructor
    // signals.
    m_process.setArguments({"-F", "-c", root + "/dovecot.conf"});
    // Merged channels let readAll at failure collect stderr as well.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start();
    if (!m_process.waitForStarted(10000)) {
        m_errors = m_process.errorString();
        m_port = 0;
        return;
    }
    // Ready once the port answers; a server that exits early has failed.
    for (int i = 0; i < 200 && !listening(m_port); ++i) {
        if (m_process.waitForFinished(50)) break;
    }
    // On failure the errors hold the process output followed by dovecot's own log, and port()
    // reports 0.
    if (!listening(m_port)) {
        QFile log(root + "/dovecot.log");
        m_errors = QString::fromUtf8(m_process.readAll());
        if (log.open(QIODevice::ReadOnly)) m_errors += QString::fromUtf8(log.readAll());
        m_port = 0;
    }
}

Pop3Mailbox::~Pop3Mailbox()
{
    const qint64 pid = m_process.processId();
    if (pid > 0 && m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(pid), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            ::kill(pid_t(pid), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }
}

void Pop3Mailbox::deliver(const QByteArray& message)
{
    QByteArray text = message;
    // CRLF pairs are stored as LF.
    text.replace("\r\n", "\n");
    // The file goes straight into new/. Names count up from 1700000000 plus the delivery number,
    // so the second delivery is 1700000001.1.test. rebuild() does not reset the counter, so names
    // never repeat within one mailbox.
    const QString name = QString("%1/mail/new/%2.%3.test").arg(m_dir.path()).arg(1700000000 + m_delivered).arg(m_delivered);
    ++m_delivered;
    QFile f(name);
    if (f.open(QIODevice::WriteOnly)) f.write(text);
    f.close();
    giveToMailUser(name);
}

int Pop3Mailbox::count() const
{
    // Counts the unread messages in new/ and the ones the server has moved to cur/.
    return int(QDir(m_dir.path() + "/mail/new").entryList(QDir::Files).size() +
               QDir(m_dir.path() + "/mail/cur").entryList(QDir::Files).size());
}

// Deletes every file in new, cur and tmp, and the dovecot* files in the Maildir root, where the
// server keeps its index and UID list. The next delivery then starts the UIDs over.
void Pop3Mailbox::rebuild()
{
    QDir mail(m_dir.path() + "/mail");
    for (const char* sub : {"new", "cur", "tmp"})
        for (const QString& name : QDir(mail.filePath(sub)).entryList(QDir::Files)) QFile::remove(mail.filePath(sub) + "/" + name);
    for (const QString& name : mail.entryList({"dovecot*"}, QDir::Files)) QFile::remove(mail.filePath(name));
}

// A Maildir name in cur carries its flags after ":2,". A name with S there was seen, so
// "1700000000.0.test:2,S" counts and "1700000000.0.test:2," does not. Messages still in new never
// count.
int Pop3Mailbox::fetchedWhole() const
{
    int n = 0;
    for (const QString& name : QDir(m_dir.path() + "/mail/cur").entryList(QDir::Files)) {
        const qsizetype flags = name.lastIndexOf(":2,");
        if (flags >= 0 && name.mid(flags + 3).contains('S')) ++n;
    }
    return n;
}

// Binds port 0 so that the kernel picks a free loopback port, reads that port back and closes the
// socket, so nothing listens there. Returns 1 when socket, bind or getsockname fails.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

}  // namespace tavo::test
