#include "support/TestSupport.h"

#include "platform/db/Schema.h"
#include "app/Installation.h"
#include "app/Login.h"
#include "app/Settings.h"
#include "platform/fs/Paths.h"

#include <cstdlib>

namespace tavo::test {

TempHome::TempHome()
{
    m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_hadData = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    m_oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", (m_dir.path() + "/config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (m_dir.path() + "/data").toLocal8Bit());
}

TempHome::~TempHome()
{
    if (m_hadConfig) qputenv("XDG_CONFIG_HOME", m_oldConfig);
    else qunsetenv("XDG_CONFIG_HOME");
    if (m_hadData) qputenv("XDG_DATA_HOME", m_oldData);
    else qunsetenv("XDG_DATA_HOME");
}

RecordingPrompt::RecordingPrompt() : m_previous(&Prompt::current()) { Prompt::install(this); }

RecordingPrompt::~RecordingPrompt() { Prompt::install(nullptr); }

void RecordingPrompt::message(const QString& text, const QString& caption, Icon icon)
{
    records.push_back({PromptRecord::Message, text, caption, icon});
}

bool RecordingPrompt::yesNo(const QString& text, const QString& caption, Icon icon)
{
    records.push_back({PromptRecord::YesNo, text, caption, icon});
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

Prompt::Answer RecordingPrompt::yesNoCancel(const QString& text, const QString& caption, Icon icon)
{
    records.push_back({PromptRecord::YesNoCancel, text, caption, icon});
    if (!choices.empty()) {
        const Answer a = choices.front();
        choices.pop_front();
        return a;
    }
    if (answers.empty()) return Answer::No;
    const bool a = answers.front();
    answers.pop_front();
    return a ? Answer::Yes : Answer::No;
}

QString RecordingPrompt::openFileName(const QString& caption, const QString&, const QString&)
{
    records.push_back({PromptRecord::OpenFile, {}, caption, Icon::None});
    if (fileNames.empty()) return {};
    QString n = fileNames.front();
    fileNames.pop_front();
    return n;
}

QString RecordingPrompt::saveFileName(const QString& caption, const QString&, const QString&)
{
    records.push_back({PromptRecord::SaveFile, {}, caption, Icon::None});
    if (fileNames.empty()) return {};
    QString n = fileNames.front();
    fileNames.pop_front();
    return n;
}

std::vector<QString> RecordingPrompt::texts() const
{
    std::vector<QString> out;
    for (const auto& r : records)
        if (r.kind == PromptRecord::Message || r.kind == PromptRecord::YesNo || r.kind == PromptRecord::YesNoCancel)
            out.push_back(r.text);
    return out;
}

QStringList dumpTables(db::Connection& c, const std::vector<QString>& tables)
{
    QStringList out;
    for (const QString& t : tables) {
        db::Statement st = c.prepare("SELECT * FROM " + db::quoteIdent(t) + " ORDER BY rowid");
        while (st.step()) {
            QStringList cells;
            for (int i = 0; i < st.columnCount(); ++i) cells << (st.isNull(i) ? QStringLiteral("<null>") : st.text(i));
            out << t + ": " + cells.join('|');
        }
    }
    return out;
}

QString makeDatabase(const QTemporaryDir& dir, db::SchemaKind kind, const QString& name)
{
    const QString path = dir.filePath(name.isEmpty() ? db::schemaFolderName(kind) + ".db" : name);
    db::createDatabase(path, kind);
    return path;
}

bool prepareRememberedUser(int level)
{
    if (!prepareInstallation(settingsFilePath()).ok) return false;
    const SPrefs p = LoadSettingsFile(settingsFilePath());
    {
        db::Connection c;
        c.open(joinPath(p.Database, "tavo_field.db"));
        c.execute("INSERT INTO LKP_Personnel (PersonnelID, Username, Password, Type) VALUES (99, 'tester', ?1, ?2)",
                  {hashPassword("pw"), std::int64_t(level)});
        c.execute("INSERT INTO Projects (ProjectID, ProjectName) VALUES ('P1', 'North Pit')");
    }
    db::createDatabase(joinPath(p.Database, "Projects/P1_PN_North Pit.db"), db::SchemaKind::Project);
    return rememberLogin(autoLoginPath(p), autoLoginKey(p), {"tester", "pw"}) == RememberResult::Written;
}

}  // namespace tavo::test
