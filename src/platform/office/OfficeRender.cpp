#include "platform/office/OfficeRender.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace tavo::office {

QString officeProgram()
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString p = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!p.isEmpty()) return p;
    }
    return {};
}

QString convertToPdf(const QString& document, const QString& outFolder, QString* error)
{
    const QString program = officeProgram();
    if (program.isEmpty()) {
        if (error) *error = "LibreOffice is not installed: the document cannot be printed or shown as PDF.";
        return {};
    }
    QTemporaryDir profile(QDir::tempPath() + "/tavo-office-XXXXXX");
    if (!profile.isValid()) {
        if (error) *error = "Cannot make a temporary folder for LibreOffice.";
        return {};
    }
    QProcess p;
    p.start(program, {"-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString(), "--headless",
                      "--norestore", "--convert-to", "pdf", "--outdir", outFolder, document});
    const bool finished = p.waitForFinished(180000);
    const QString pdf = QDir(outFolder).filePath(QFileInfo(document).completeBaseName() + ".pdf");
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !QFileInfo::exists(pdf)) {
        if (!finished) p.kill(), p.waitForFinished(5000);
        if (error)
            *error = "LibreOffice could not convert " + QFileInfo(document).fileName() + ": " +
                     QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return {};
    }
    return pdf;
}

bool printDocument(const QString& document, int copies, QString* error)
{
    const QString lp = QStandardPaths::findExecutable("lp");
    if (lp.isEmpty()) {
        if (error) *error = "No print client (lp) is installed: the document cannot be printed.";
        return false;
    }
    QTemporaryDir out(QDir::tempPath() + "/tavo-print-XXXXXX");
    const QString pdf = convertToPdf(document, out.path(), error);
    if (pdf.isEmpty()) return false;
    QProcess p;
    p.start(lp, {"-n", QString::number(qMax(1, copies)), pdf});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error) *error = "Printing failed: " + QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

}  // namespace tavo::office
