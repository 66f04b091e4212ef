#include "testinstalltree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef TEST_STAGE_DIR
#error "TEST_STAGE_DIR must name the build's staged install tree"
#endif

TestInstallTree::TestInstallTree(const QString &iniText)
{
    if (!m_dir.isValid())
        return;
    QDir root(m_dir.path());
    for (const char *folder : {"conf", "db", "log", "temp", "data", "logo", "bin", "bin/Clipdeck"})
        root.mkpath(QString::fromLatin1(folder));
    if (!iniText.isNull())
        writeIni(iniText);
}

QString TestInstallTree::stageDir()
{
    return QStringLiteral(TEST_STAGE_DIR);
}

QString TestInstallTree::shippedDatabasePath()
{
    return stageDir() + QStringLiteral("/db/ekolte.sqlitedb");
}

void TestInstallTree::writeIni(const QString &iniText) const
{
    QFile file(iniPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(iniText.toUtf8());
}

void TestInstallTree::removeIni() const
{
    QFile::remove(iniPath());
}

bool TestInstallTree::copyProgram(const QString &sourceFile, const QString &relativeTarget) const
{
    const QString target = programDir() + QLatin1Char('/') + relativeTarget;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    return QFile::copy(sourceFile, target)
           && QFile::setPermissions(target, QFile::permissions(sourceFile) | QFile::ExeOwner);
}

bool TestInstallTree::copyStagedProgram(const QString &relativeProgram) const
{
    return copyProgram(stageDir() + QStringLiteral("/bin/") + relativeProgram, relativeProgram);
}

bool TestInstallTree::copyShippedDatabase() const
{
    QFile::remove(databasePath());
    return QFile::copy(shippedDatabasePath(), databasePath())
           && QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
}

bool TestInstallTree::makePrivateHome() const
{
    const QString run = path(QStringLiteral("run"));
    return QDir().mkpath(path(QStringLiteral("home/.config"))) && QDir().mkpath(run)
           && QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QProcessEnvironment TestInstallTree::privateEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), homeDir());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}
