#include "support/LocalServers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <arpa/inet.h>
#include <netinet/in.h>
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
    if (!m_port) m_errors = QString::fromUtf8(out + m_process.readAllStandardError());
}

LocalServer::~LocalServer()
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

SmtpMailbox::SmtpMailbox() : m_server("smtp_mailbox.py", {m_dir.path() + "/mailbox"}) {}

std::vector<QJsonObject> SmtpMailbox::messages() const { return readJsonFiles(m_dir.path() + "/mailbox"); }

GatewayStub::GatewayStub() : m_server("sms_gateway.py", {m_dir.path()}) {}

void GatewayStub::setReply(int status, const QByteArray& body)
{
    QFile s(m_dir.filePath("status")), b(m_dir.filePath("body"));
    if (s.open(QIODevice::WriteOnly)) s.write(QByteArray::number(status));
    if (b.open(QIODevice::WriteOnly)) b.write(body);
}

std::vector<QJsonObject> GatewayStub::requests() const
{
    std::vector<QJsonObject> out;
    QFile f(m_dir.filePath("requests.jsonl"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty()) out.push_back(QJsonDocument::fromJson(line).object());
    return out;
}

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
