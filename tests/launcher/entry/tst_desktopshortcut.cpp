/*
 * Tests that createShortcutIn puts a shortcut to a program into a given desktop folder, and that
 * it returns false and writes nothing when that folder is missing or empty. On Windows the check
 * is that the link resolves to the program. Elsewhere a UTF-8 launcher file named after the
 * display name is read back through execProgram, which undoes both escaping levels of its Exec=
 * value, and through QSettings for its type, name and owner execute bit.
 */
#include "desktopshortcut.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QtTest>

// The desktop shortcut of the program, made at every start.
class TestDesktopShortcut : public QObject
{
    Q_OBJECT
private slots:
    void shortcutPointsAtProgram_data();
    void shortcutPointsAtProgram();
    void existingShortcutIsReplaced();
    void noDesktopFolderWritesNothing();
};

#ifndef Q_OS_WIN
// The Exec= value of a launcher file as the desktop reads it: string unescaping, then the
// one quoted argument.
static QString execProgram(const QString &desktopFile)
{
    // Every failure here yields an empty string, so the caller's comparison with the program path
    // fails rather than passing by accident.
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("Exec=")))
            continue;
        QString value;
        const QString raw = line.mid(5);
        // Any backslash takes the next character literally, so file text "a\\$b%%f" in quotes
        // becomes "a\$b%%f" here.
        for (int i = 0; i < raw.size(); ++i) // string level: "\\" -> "\"
            value += (raw[i] == QLatin1Char('\\') && i + 1 < raw.size()) ? raw[++i] : raw[i];
        // A path of plain characters stands unquoted.
        if (!value.startsWith(QLatin1Char('"')))
            return value.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9/._+,:@-]"))) ? QString() : value;
        if (!value.endsWith(QLatin1Char('"')))
            return QString();
        // Only the outer quotes are stripped; continuing the example, a\$b%%f becomes a$b%f in the
        // loop below.
        value = value.mid(1, value.size() - 2);
        QString arg;
        for (int i = 0; i < value.size(); ++i) { // inside quotes: "\x" -> "x"
            if (value[i] == QLatin1Char('\\') && i + 1 < value.size())
                arg += value[++i];
            else if (value[i] == QLatin1Char('%') && i + 1 < value.size() && value[i + 1] == QLatin1Char('%'))
                arg += value[++i];
            else
                arg += value[i];
        }
        // Only the first Exec= line counts; later ones are never read.
        return arg;
    }
    return QString();
}
#endif

void TestDesktopShortcut::shortcutPointsAtProgram_data()
{
    // The plain row takes the unquoted branch of execProgram; the others need quoting and both
    // escape levels.
    QTest::addColumn<QString>("programName");
    QTest::newRow("plain") << "Launcher";
    QTest::newRow("space and quote") << "my \"app\" dir/Launcher";
    QTest::newRow("shell and field characters") << "a$b`c\\d%f/Launcher";
}

void TestDesktopShortcut::shortcutPointsAtProgram()
{
    QFETCH(QString, programName);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(programName);
    // Only the program's folder is created, never the program file, so the shortcut is written for
    // a path with no file behind it.
    QDir().mkpath(QFileInfo(program).absolutePath());
    const QString desktop = dir.filePath(QStringLiteral("Desktop"));
    QVERIFY(QDir().mkpath(desktop));

    QVERIFY(createShortcutIn(desktop, QStringLiteral("协同客户端"), program));
    const QString link = desktop + QStringLiteral("/") + shortcutFileName(QStringLiteral("协同客户端"));
    QVERIFY(QFile::exists(link));
#ifdef Q_OS_WIN
    QCOMPARE(QFileInfo(link).symLinkTarget(), QFileInfo(program).absoluteFilePath());
#else
    QCOMPARE(QFileInfo(link).fileName(), QStringLiteral("协同客户端.desktop"));
    QCOMPARE(execProgram(link), program);
    // The [Desktop Entry] group reads as "Desktop Entry/…" keys, and the UTF-8 codec is needed for
    // the Chinese name to compare equal.
    QSettings entry(link, QSettings::IniFormat);
    entry.setIniCodec("UTF-8");
    QCOMPARE(entry.value(QStringLiteral("Desktop Entry/Type")).toString(), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Desktop Entry/Name")).toString(), QStringLiteral("协同客户端"));
    QVERIFY(QFileInfo(link).permissions() & QFile::ExeOwner);
#endif
}

void TestDesktopShortcut::existingShortcutIsReplaced()
{
    QTemporaryDir dir;
    // A plain file already sits under the exact name the shortcut will take.
    const QString link = dir.filePath(shortcutFileName(QStringLiteral("协同客户端")));
    QFile stale(link);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    stale.close();

    const QString program = dir.filePath(QStringLiteral("bin/Launcher"));
    QVERIFY(createShortcutIn(dir.path(), QStringLiteral("协同客户端"), program));
#ifndef Q_OS_WIN
    QCOMPARE(execProgram(link), program);
#else
    // On Windows the target is compared with the path exactly as passed, not made absolute.
    QCOMPARE(QFileInfo(link).symLinkTarget(), program);
#endif
}

void TestDesktopShortcut::noDesktopFolderWritesNothing()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("Desktop"));
    QVERIFY(!createShortcutIn(missing, QStringLiteral("协同客户端"), dir.filePath(QStringLiteral("Launcher"))));
    // A failed call must not create the missing folder either.
    QVERIFY(!QFileInfo::exists(missing));
    // An empty folder path is refused the same way.
    QVERIFY(!createShortcutIn(QString(), QStringLiteral("协同客户端"), dir.filePath(QStringLiteral("Launcher"))));
}

QTEST_GUILESS_MAIN(TestDesktopShortcut)
#include "tst_desktopshortcut.moc"
