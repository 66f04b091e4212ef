#pragma once

#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// A fresh install tree in a temporary folder, laid out like the shipped one: the install root
// holds conf/, db/, log/, temp/, data/ and logo/; the program folder "bin" holds the programs.
class TestInstallTree
{
public:
    // Writes conf/Launcher.ini with iniText unless it is null. The tree's folder name starts
    // with folderName when given (e.g. one with a space), else with the test's name.
    explicit TestInstallTree(const QString &iniText = QString(), const QString &folderName = QString());

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString programDir() const { return root() + QStringLiteral("/bin"); }
    QString path(const QString &relative) const { return root() + QLatin1Char('/') + relative; }
    QString iniPath() const { return path(QStringLiteral("conf/Launcher.ini")); }
    QString databasePath() const { return path(QStringLiteral("db/ekolte.sqlitedb")); }

    void writeIni(const QString &iniText) const;
    void removeIni() const;

    // Copies a built program (with its executable bit) to programDir()/relativeTarget.
    bool copyProgram(const QString &sourceFile, const QString &relativeTarget) const;
    // Copies the program of the build's staged tree (e.g. "Launcher") into this tree.
    bool copyStagedProgram(const QString &relativeProgram) const;
    // Copies the shipped database of the build into db/.
    bool copyShippedDatabase() const;

    // Rows of the tree's database, written and read through a connection of their own (the
    // programs under test keep theirs). addRow gives false when the insert failed.
    bool addRow(const QString &table, const QMap<QString, QString> &columns) const;
    QList<QVariantMap> rows(const QString &table) const;
    // A remembered portal login (TYPE "0") of tenantId and userId.
    bool addPortalLogin(const QString &tenantId, const QString &userId, const QString &userName, bool remember,
                        bool autoLogin) const;

    // A home (home/, home/.config) and a runtime folder (run/, owner only) inside the tree for
    // the programs a test starts from it, so neither the real desktop nor a running Launcher is
    // touched. privateEnvironment() points a process at them, on the offscreen platform.
    bool makePrivateHome() const;
    QString homeDir() const { return path(QStringLiteral("home")); }
    QProcessEnvironment privateEnvironment() const;

    // The build's staged install tree.
    static QString stageDir();
    // The shipped database file as the build made it (the staged tree's copy is the one a
    // Launcher run from the stage writes to).
    static QString shippedDatabasePath();

private:
    QTemporaryDir m_dir;
};
