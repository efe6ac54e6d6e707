#include "platform/office/OfficeRender.h"

#include "platform/fs/FileReading.h"
#include "platform/fs/KeptFiles.h"

#include <QDir>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace tavo::office {

namespace {

constexpr int kStartSeconds = 180;     // a cold start on a busy machine
constexpr int kPerDocumentSeconds = 60;
constexpr int kPollMs = 50;

// The working folders and the listening pipe in the system's temporary
// folders are named as no earlier release of the program named its own
// ("tavo-office-<pid>-…", "tavo-print-…", "tavo-pdf-…", pipes "tavo_<pid>_…"):
// each is known by its mark alone, and a folder or pipe of another program
// that looks like one of them is never taken for the program's.
const char* const kProfilePrefix = "tavo-rurir-office-";

const char* const kNotInstalled = "LibreOffice is not installed: the document cannot be printed or shown as PDF.";

// The office binary itself: started without its launcher, it is our own
// child, and the parent-death signal reaches it.
QString officeBinary(const QString& program)
{
    const QFileInfo real(QFileInfo(program).canonicalFilePath());
    const QString bin = real.dir().filePath("soffice.bin");
    return QFileInfo(bin).isExecutable() ? bin : program;
}

QString unoconvProgram() { return QStandardPaths::findExecutable("unoconv"); }

// unoconv needs the python that the UNO bridge was installed for, the
// system's own, whichever python comes first on the PATH.
QStringList unoconvCommand()
{
    const QString unoconv = unoconvProgram();
    if (unoconv.isEmpty()) return {};
    if (QFileInfo("/usr/bin/python3").isExecutable()) return {"/usr/bin/python3", unoconv};
    return {unoconv};
}

QString profileUrl(const QString& folder) { return QUrl::fromLocalFile(folder).toString(); }

QStringList pdfNames(const QStringList& documents, const QString& outFolder)
{
    QStringList out;
    for (const QString& d : documents) out << QDir(outFolder).filePath(QFileInfo(d).completeBaseName() + ".pdf");
    return out;
}

// The office program's single-instance pipe. This version makes it in /tmp
// (in /var/tmp when /tmp cannot be written) whatever its temporary folder,
// environment or options say, and leaves it when it is stopped by a signal.
// Its name comes from the profile's URL: the MD5 of the URL's UTF-16 text,
// each byte in hex without a leading zero, so a profile of the program's
// own has a pipe that no one else makes.
QString instancePipePath(const QString& profileFolder)
{
    QByteArray utf16;
    for (const QChar c : profileUrl(profileFolder)) {
        utf16.append(char(c.unicode() & 0xff));
        utf16.append(char(c.unicode() >> 8));
    }
    QString hex;
    for (const char b : QCryptographicHash::hash(utf16, QCryptographicHash::Md5))
        hex += QString::number(static_cast<unsigned char>(b), 16);
    const QString name = "OSL_PIPE_" + QString::number(::getuid()) + "_SingleOfficeIPC_" + hex;
    return QFileInfo::exists("/var/tmp/" + name) ? "/var/tmp/" + name : "/tmp/" + name;
}

// Whether process pid holds a socket bound at path: the socket's inode that
// the kernel lists for the path is one of the process's open descriptors.
bool socketHeldBy(long long pid, const QString& path)
{
    if (pid <= 0) return false;
    const QString proc = "/proc/" + QString::number(pid);
    const auto table = readFile(proc + "/net/unix", 64 << 20);
    if (!table) return false;
    std::vector<ino_t> inodes;
    for (const QByteArray& line : table->split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 8 && QFile::decodeName(f[7]) == path) inodes.push_back(f[6].toULongLong());
    }
    if (inodes.empty()) return false;
    DIR* fds = ::opendir(QFile::encodeName(proc + "/fd").constData());
    if (!fds) return false;
    bool held = false;
    while (const dirent* e = ::readdir(fds)) {
        if (e->d_name[0] == '.') continue;
        struct stat st {};
        if (::stat(QFile::encodeName(proc + "/fd/" + QString::fromLatin1(e->d_name)).constData(), &st) == 0 &&
            S_ISSOCK(st.st_mode) && std::find(inodes.begin(), inodes.end(), st.st_ino) != inodes.end()) {
            held = true;
            break;
        }
    }
    ::closedir(fds);
    return held;
}

// Names the office process's single-instance pipe in its profile's mark once
// the process is seen holding it; marked then holds its path.
void markInstancePipe(KeptWorkFolder& profile, long long pid, QString& marked)
{
    if (!marked.isEmpty()) return;
    const QString pipe = instancePipePath(profile.path());
    if (QFileInfo::exists(pipe) && socketHeldBy(pid, pipe) && profile.alsoMark(pipe)) marked = pipe;
}

int existing(const QStringList& files)
{
    int n = 0;
    for (const QString& f : files) n += QFileInfo::exists(f) ? 1 : 0;
    return n;
}

// A process that converts documents, watched until it ends: the PDFs that
// appear are the progress; a cancel or a time-out kills it.
RenderResult watchConversion(QProcess& p, const QStringList& documents, const QStringList& pdfs,
                             const RenderProgress& progress, const std::function<void()>& meanwhile = {})
{
    RenderResult r;
    const int total = static_cast<int>(documents.size());
    QElapsedTimer clock;
    clock.start();
    const qint64 limit = 1000LL * (kStartSeconds + kPerDocumentSeconds * total);
    while (!p.waitForFinished(kPollMs)) {
        if (p.state() == QProcess::NotRunning) break;
        if (meanwhile) meanwhile();
        const int done = std::max(0, existing(pdfs) - 1);  // the newest may still be written
        const bool goOn = !progress || progress(done, total);
        if (!goOn || clock.elapsed() > limit) {
            p.kill();
            p.waitForFinished(5000);
            r.cancelled = !goOn;
            if (goOn) r.error = "LibreOffice did not finish converting the documents in time.";
            return r;
        }
    }
    if (progress) progress(existing(pdfs), total);
    QStringList missing;
    for (int k = 0; k < total; ++k)
        if (!QFileInfo::exists(pdfs[k])) missing << QFileInfo(documents[k]).fileName();
    if (!missing.isEmpty()) {
        const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        r.error = "LibreOffice could not convert " + missing.join(", ") + (said.isEmpty() ? "." : ": " + said);
        return r;
    }
    r.ok = true;
    r.pdfs = pdfs;
    return r;
}

void endWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// The office program's own temporaries (its "lu….tmp" folders of
// certificate databases, which it leaves when it is stopped) go inside the
// working folder it runs with, so that they go with it: that folder is its
// temporary folder. (Its pipes are made in /tmp whatever it is told; each
// is named in the folder's mark once it is known to be its own.)
QProcessEnvironment officeEnvironment(const QString& work)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), work);
    return env;
}

// The LibreOffice listener kept for the program's life. Its profile is a
// working folder of the program's own, and the pipe the office program
// makes is named in that folder's mark once it appears: a program that was
// killed leaves both marked, and the next start (or the next listener)
// removes them, and nothing else.
class Listener {
public:
    ~Listener() { stop(); }

    enum class Wait { Ready, Cancelled, Failed };

    // Starts the listener when it is not running and waits until it accepts
    // requests, telling progress (0 done) meanwhile. A cancelled wait leaves
    // it starting, ready for the next call.
    Wait ensureReady(const QString& program, const RenderProgress& progress, int total, QString* error)
    {
        if (m_pid != 0 && !alive()) clear();
        if (m_pid <= 0 && !spawn(program, error)) return Wait::Failed;
        int restarts = 0;
        while (!QFileInfo::exists(socketPath())) {
            // The single-instance pipe is made first: marked as soon as it
            // is seen, so that a kill while the office starts leaves it marked.
            if (m_profile && alive()) markInstancePipe(*m_profile, m_pid, m_instanceMarked);
            if (!alive()) {
                // A fresh profile makes the office ask for a restart (81);
                // the process that follows makes its own pipe.
                if (m_exitCode == 81 && restarts++ < 2) {
                    forgetInstancePipe();
                    m_pid = 0;
                    if (!spawn(program, error)) return Wait::Failed;
                    continue;
                }
                if (error) *error = "LibreOffice stopped while starting (exit code " + QString::number(m_exitCode) + ").";
                clear();
                return Wait::Failed;
            }
            if (progress && !progress(0, total)) return Wait::Cancelled;
            if (m_started.elapsed() > 1000LL * kStartSeconds) {
                stop();
                if (error) *error = "LibreOffice did not start within " + QString::number(kStartSeconds) + " seconds.";
                return Wait::Failed;
            }
            QThread::msleep(kPollMs);
        }
        if (m_pipeMarked.isEmpty() && m_profile && m_profile->alsoMark(socketPath())) m_pipeMarked = socketPath();
        if (m_profile) markInstancePipe(*m_profile, m_pid, m_instanceMarked);
        return Wait::Ready;
    }

    const QString& pipeName() const { return m_pipe; }
    long long pid() { return m_pid > 0 && alive() ? m_pid : 0; }

    void stop()
    {
        if (m_pid > 0 && alive()) {
            ::kill(m_pid, SIGTERM);
            for (int i = 0; i < 100 && alive(); ++i) QThread::msleep(kPollMs);
            if (alive()) {
                ::kill(m_pid, SIGKILL);
                int status = 0;
                ::waitpid(m_pid, &status, 0);
            }
        }
        clear();
    }

private:
    bool alive()
    {
        if (m_pid <= 0) return false;
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == 0) return true;
        if (r == m_pid) m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_pid = -m_pid;  // reaped: remembered only as gone
        return false;
    }

    // Removes the single-instance pipe of an office process that ended, while
    // it is still the one it made.
    void forgetInstancePipe()
    {
        if (m_profile && !m_instanceMarked.isEmpty()) m_profile->removeAlsoMarked(m_instanceMarked);
        m_instanceMarked.clear();
    }

    void clear()
    {
        // The pipe the office program left, while it is still the one it
        // made; then the profile with everything in it.
        if (m_profile && !m_pipeMarked.isEmpty()) m_profile->removeAlsoMarked(m_pipeMarked);
        m_pipeMarked.clear();
        forgetInstancePipe();
        m_pid = 0;
        m_pipe.clear();
        m_profile.reset();
    }

    QString socketPath() const
    {
        const QString name = "OSL_PIPE_" + QString::number(::getuid()) + "_" + m_pipe;
        const QString tmp = "/tmp/" + name;
        return QFileInfo::exists("/var/tmp/" + name) ? "/var/tmp/" + name : tmp;
    }


    bool spawn(const QString& program, QString* error)
    {
        if (!m_profile) {
            // What killed programs left, by their marks only.
            removeMarkedLeftovers(temporaryMarks(false));
            QString why;
            m_profile = KeptWorkFolder::make(kProfilePrefix, &why);
            if (!m_profile) {
                if (error) *error = "Cannot make a temporary folder for LibreOffice: " + why;
                return false;
            }
            m_pipe = QString("tavorurir_%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QChar(u'0'));
        }
        std::vector<QByteArray> environment;
        for (const QString& line : officeEnvironment(m_profile->path()).toStringList())
            environment.push_back(line.toLocal8Bit());
        std::vector<char*> envp;
        for (QByteArray& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        // Everything the child needs is made before the fork.
        const QByteArray bin = QFile::encodeName(officeBinary(program));
        std::vector<QByteArray> args{bin,
                                     ("-env:UserInstallation=" + profileUrl(m_profile->path())).toUtf8(),
                                     "--headless",
                                     "--invisible",
                                     "--nocrashreport",
                                     "--nodefault",
                                     "--nologo",
                                     "--norestore",
                                     "--nofirststartwizard",
                                     ("--accept=pipe,name=" + m_pipe + ";urp;StarOffice.ComponentContext").toUtf8()};
        std::vector<char*> argv;
        for (QByteArray& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int null = openNullDevice();
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            if (null >= 0) ::close(null);
            if (error) *error = "Cannot start LibreOffice.";
            return false;
        }
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            if (null >= 0) {
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        if (null >= 0) ::close(null);
        m_pid = pid;
        m_exitCode = -1;
        m_started.start();
        return true;
    }

    pid_t m_pid = 0;  // > 0 running, < 0 reaped
    int m_exitCode = -1;
    QString m_pipe;
    QString m_pipeMarked;  // the pipe's path once it is named in the profile's mark
    QString m_instanceMarked;  // the single-instance pipe's, likewise
    std::unique_ptr<KeptWorkFolder> m_profile;
    QElapsedTimer m_started;
};

Listener& listener()
{
    static Listener l;
    return l;
}

// Without unoconv: one office process for all documents of the call, with a
// profile kept for the program's life (a fresh one costs seconds each time).
RenderResult convertInOneProcess(const QString& program, const QStringList& documents, const QString& outFolder,
                                 const QStringList& pdfs, const RenderProgress& progress)
{
    static std::unique_ptr<KeptWorkFolder> profile;
    RenderResult r;
    QString why;
    if (!profile) {
        // What killed programs left, by their marks only, as the listener does.
        removeMarkedLeftovers(temporaryMarks(false));
        profile = KeptWorkFolder::make(kProfilePrefix, &why);
    }
    if (!profile) {
        r.error = "Cannot make a temporary folder for LibreOffice: " + why;
        return r;
    }
    QProcess p;
    p.setChildProcessModifier(endWithParent);
    p.setProcessEnvironment(officeEnvironment(profile->path()));
    p.start(officeBinary(program), QStringList{"-env:UserInstallation=" + profileUrl(profile->path()), "--headless",
                                               "--norestore", "--nologo", "--convert-to", "pdf", "--outdir",
                                               outFolder} + documents);
    if (!p.waitForStarted(10000)) {
        r.error = "Cannot start LibreOffice.";
        return r;
    }
    // Its single-instance pipe, which it leaves when it is killed, is marked
    // while it runs and removed when it has ended.
    QString pipe;
    r = watchConversion(p, documents, pdfs, progress, [&] { markInstancePipe(*profile, p.processId(), pipe); });
    // A fresh profile makes the office restart itself (81) without converting.
    if (!r.ok && !r.cancelled && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 81) {
        // The process that follows makes its own pipe.
        if (!pipe.isEmpty()) profile->removeAlsoMarked(pipe);
        pipe.clear();
        QProcess again;
        again.setChildProcessModifier(endWithParent);
        again.setProcessEnvironment(p.processEnvironment());
        again.start(p.program(), p.arguments());
        if (again.waitForStarted(10000))
            r = watchConversion(again, documents, pdfs, progress,
                                [&] { markInstancePipe(*profile, again.processId(), pipe); });
    }
    if (!pipe.isEmpty()) profile->removeAlsoMarked(pipe);
    return r;
}

// Converts the documents into the working folder given (the program's own):
// what appears there is this call's.
RenderResult convertInto(const QStringList& documents, const KeptWorkFolder& work, const RenderProgress& progress)
{
    RenderResult r;
    const QString program = officeProgram();
    if (program.isEmpty()) {
        r.error = kNotInstalled;
        return r;
    }
    const QString outFolder = work.path();
    const QStringList pdfs = pdfNames(documents, outFolder);
    const QStringList unoconv = unoconvCommand();
    if (unoconv.isEmpty()) return convertInOneProcess(program, documents, outFolder, pdfs, progress);

    QString error;
    switch (listener().ensureReady(program, progress, static_cast<int>(documents.size()), &error)) {
    case Listener::Wait::Cancelled: r.cancelled = true; return r;
    case Listener::Wait::Failed: r.error = error; return r;
    case Listener::Wait::Ready: break;
    }
    // unoconv takes -o as the folder of several documents, and as the file
    // name of a single one.
    const QString target = documents.size() == 1 ? pdfs.front() : QDir(outFolder).path() + "/";
    QProcess p;
    p.setChildProcessModifier(endWithParent);
    p.start(unoconv.front(), unoconv.mid(1) + QStringList{"--pipe", listener().pipeName(), "--no-launch", "-T", "60",
                                                          "-f", "pdf", "-o", target} +
                                 documents);
    if (!p.waitForStarted(10000)) {
        r.error = "Cannot start unoconv.";
        return r;
    }
    r = watchConversion(p, documents, pdfs, progress);
    // A listener that died is started afresh by the next call.
    if (!r.ok && listener().pid() == 0) listener().stop();
    return r;
}

}  // namespace

QString officeProgram()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty()) return p;
    }
    return {};
}

RenderResult convertToPdfs(const QStringList& documents, const QString& outFolder, const RenderProgress& progress)
{
    RenderResult r;
    if (officeProgram().isEmpty()) {
        r.error = kNotInstalled;
        return r;
    }
    if (documents.isEmpty()) {
        r.ok = true;
        return r;
    }
    // Converted in a working folder of the program's own, then moved into
    // the folder asked for: a cancelled or failed call leaves nothing there,
    // and removes nothing of what stood there before.
    QString why;
    const auto work = KeptWorkFolder::make("tavo-rurir-pdf-", &why);
    if (!work) {
        r.error = "Cannot make a temporary folder for the conversion: " + why;
        return r;
    }
    r = convertInto(documents, *work, progress);
    if (!r.ok) return r;
    const KeptFolder out = KeptFolder::at(outFolder, false);
    QStringList placed;
    for (const QString& pdf : r.pdfs) {
        const QString name = QFileInfo(pdf).fileName();
        const auto made = work->folder().entry(name);
        if (!out || !made || !work->folder().move(*made, out, name, &why, true)) {
            r.ok = false;
            r.error = QString("The PDF %1 cannot be put in %2: %3")
                          .arg(name, QDir::toNativeSeparators(outFolder), !out ? out.problem() : why);
            r.pdfs.clear();
            return r;
        }
        placed << out.filePath(name);
    }
    r.pdfs = placed;
    return r;
}

QString convertToPdf(const QString& document, const QString& outFolder, QString* error)
{
    const RenderResult r = convertToPdfs({document}, outFolder);
    if (!r.ok) {
        if (error) *error = r.error;
        return {};
    }
    return r.pdfs.front();
}

RenderResult printDocuments(const QStringList& documents, int copies, const RenderProgress& progress)
{
    RenderResult r;
    const QString lp = QStandardPaths::findExecutable("lp");
    if (lp.isEmpty()) {
        r.error = "No print client (lp) is installed: the document cannot be printed.";
        return r;
    }
    QString why;
    const auto out = KeptWorkFolder::make("tavo-rurir-print-", &why);
    if (!out) {
        r.error = "Cannot make a temporary folder for printing: " + why;
        return r;
    }
    if (documents.isEmpty()) {
        r.ok = true;
        return r;
    }
    r = convertInto(documents, *out, progress);
    if (!r.ok) return r;
    QProcess p;
    p.start(lp, QStringList{"-n", QString::number(qMax(1, copies))} + r.pdfs);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.ok = false;
        r.error = "Printing failed: " + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    }
    r.pdfs.clear();  // gone with the temporary folder
    return r;
}

long long officeListenerProcess() { return listener().pid(); }

QString officeListenerPipe() { return listener().pipeName(); }

void stopOfficeListener() { listener().stop(); }

}  // namespace tavo::office
