/*
 * Checks the text export helpers against a throwaway home folder. It covers the label for each OCR
 * type key, the choice of a free file name, the text built from speech and OCR lists, and the
 * bytes writeToDesktop puts on disk. initTestCase redirects HOME once, and init empties and
 * recreates the desktop before every case, so each case sees only the files it creates. Each _data
 * function fills rows that its body fetches; texts picks the exporter by a kind string, and the
 * write cases read files back through readFile.
 */
#include "textexport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace TextExport;

// The text exports: file names, contents and bytes, and the rule that nothing is overwritten.

namespace {

// Invalid JSON or a top-level object yields an empty array, which texts rejects, so a broken
// fixture fails loudly instead of comparing empty output.
QJsonArray jsonArray(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives a marker that can't equal any expected content, so the
    // compare fails with a readable value.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The UTF-8 byte order mark; every successful export is expected to begin with it.
const QByteArray kBom = "\xEF\xBB\xBF";

} // namespace

class TestTextExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // A home of our own: the exports go to its desktop, never to the real one.
        qputenv("HOME", m_home.path().toUtf8());
        // XDG_CONFIG_HOME is moved into the temporary home too, so the desktop location is worked
        // out from it alone; the compare proves it lands on <home>/Desktop before any case writes.
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toUtf8());
        QCOMPARE(desktopFolder(), m_home.path() + "/Desktop");
    }
    void init()
    {
        // Wiping and recreating the desktop before each case keeps file counts and (n) numbering
        // independent of earlier cases.
        QDir(desktop()).removeRecursively();
        QVERIFY(QDir().mkpath(desktop()));
    }

    void ocrTypeNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("titles") << "titles" << QStringLiteral("标题");
        QTest::newRow("subtitles") << "subtitles" << QStringLiteral("内容");
        QTest::newRow("tv_logos") << "tv_logos" << QStringLiteral("频道");
        QTest::newRow("logos") << "logos" << QStringLiteral("角标");
        QTest::newRow("introduce") << "introduce" << QStringLiteral("人物介绍");
        QTest::newRow("banner") << "banner" << QStringLiteral("条幅");
        // Lookups are exact: a key that differs only in case, or is empty, comes back unchanged.
        QTest::newRow("case matters") << "Titles" << "Titles";
        QTest::newRow("empty") << "" << "";
    }
    void ocrTypeNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QCOMPARE(ocrTypeName(key), name);
    }

    void uniquePath_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("result");
        QTest::newRow("free") << QStringList{} << "voiceContent.srt" << "voiceContent.srt";
        QTest::newRow("taken twice") << QStringList{"voiceContent.srt", "voiceContent(1).srt"} << "voiceContent.srt"
                                     << "voiceContent(2).srt";
        // A name that already ends in (n) continues from n: notes(7).txt is taken, so the next try
        // is notes(8).txt, and with that taken too, notes(9).txt.
        QTest::newRow("numbered name") << QStringList{"notes(7).txt"} << "notes(7).txt" << "notes(8).txt";
        QTest::newRow("next number taken") << QStringList{"notes(7).txt", "notes(8).txt"} << "notes(7).txt"
                                           << "notes(9).txt";
        QTest::newRow("no suffix") << QStringList{"README"} << "README" << "README(1)";
        // A number too large for 32 bits is not taken as a counter; it is dropped and counting
        // restarts at (1).
        QTest::newRow("number beyond 32 bits") << QStringList{"a(99999999999).txt"} << "a(99999999999).txt"
                                               << "a(1).txt";
        // Only the last dot marks the suffix, so the counter goes before .c.
        QTest::newRow("last dot splits") << QStringList{"a.b.c"} << "a.b.c" << "a.b(1).c";
    }
    void uniquePath()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, name);
        QFETCH(QString, result);
        for (const QString &file : existing)
            QVERIFY(QFile(desktop() + '/' + file).open(QIODevice::WriteOnly));
        QCOMPARE(uniqueFilePath(desktop() + '/' + name), desktop() + '/' + result);
    }

    void texts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("text");
        // The middle element 5 is not an object and must be skipped by every exporter, without
        // using up an SRT number. outPoint 2520.9 shows fractions are cut: it gives 520 ms, not
        // 521.
        const QByteArray voices = R"([{"inPoint":1000,"outPoint":2520.9,"content":"<font>ab</font>","rawcontent":"ab",
                                       "timeCodeRange":"00:00:01:00-00:00:02:13"},
                                      5,
                                      {"inPoint":3723004,"outPoint":3723005,"content":"c","rawcontent":"c",
                                       "timeCodeRange":"01:02:03:00-01:02:03:01"}])";
        QTest::newRow("subtitles skip non-objects")
            << "srt" << voices
            << "1\n00:00:01,000 --> 00:00:02,520\n<font>ab</font>\n\n2\n01:02:03,004 --> 01:02:03,005\nc\n\n";
        // The time-coded form uses the stored timeCodeRange and rawcontent, not inPoint/outPoint
        // and the marked content.
        QTest::newRow("time-coded text")
            << "timecode" << voices << "00:00:01:00-00:00:02:13\nab\n\n\n01:02:03:00-01:02:03:01\nc\n";
        // Plain text joins rawcontent values with no separator: ab then c gives abc.
        QTest::newRow("plain text") << "plain" << voices << "abc";
        const QByteArray ocr = R"([{"inPoint":1000,"outPoint":2000,
                                    "ocrDetails":[{"type":"titles","content":"标题一"},{"type":"banner","content":"二"}]},
                                   {"inPoint":0,"outPoint":40}])";
        // In mode 0 each item's range is built from inPoint/outPoint at 25/1 fps. The second item,
        // 0 to 40 ms, ends at frame 01, and having no ocrDetails it gets the time line alone. Only
        // the first detail line carries the type label; later details follow on tab-indented
        // lines.
        QTest::newRow("OCR of a video")
            << "ocr0" << ocr
            << QStringLiteral("时码：00:00:01:00-00:00:02:00\n类型：标题\n内容：标题一\n\t  二\n时码：00:00:00:00-00:00:00:01\n");
        // Mode 3 drops times and labels and lists each detail's content on its own line.
        QTest::newRow("OCR of a picture") << "ocr3" << ocr << QStringLiteral("标题一\n二\n");
    }
    void texts()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, list);
        QFETCH(QString, text);
        const QJsonArray array = jsonArray(list);
        QVERIFY(!array.isEmpty());
        QString actual;
        if (kind == "srt")
            actual = srtText(array);
        else if (kind == "timecode")
            actual = timeCodeText(array);
        else if (kind == "plain")
            actual = plainText(array);
        else if (kind == "ocr0")
            actual = ocrText(array, 0, 25, 1);
        else
            actual = ocrText(array, 3, 25, 1);
        QCOMPARE(actual, text);
    }

    void writesBytesWithMark()
    {
        QVERIFY(writeToDesktop(QStringLiteral("voiceContent.txt"), QStringLiteral("甲\n乙")));
        // The text is stored as UTF-8 after the mark, with the newline kept as a bare \n.
        QCOMPARE(readFile(desktop() + "/voiceContent.txt"), kBom + QStringLiteral("甲\n乙").toUtf8());
    }

    void neverOverwrites()
    {
        // The pre-existing file holds no mark, so reading back keep proves it was left untouched.
        QFile existing(desktop() + "/OCRContent.txt");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep");
        existing.close();
        // Both writes succeed, each under the next free (n) name.
        QVERIFY(writeToDesktop(QStringLiteral("OCRContent.txt"), QStringLiteral("new")));
        QVERIFY(writeToDesktop(QStringLiteral("OCRContent.txt"), QStringLiteral("newer")));
        QCOMPARE(readFile(desktop() + "/OCRContent.txt"), QByteArray("keep"));
        QCOMPARE(readFile(desktop() + "/OCRContent(1).txt"), kBom + "new");
        QCOMPARE(readFile(desktop() + "/OCRContent(2).txt"), kBom + "newer");
    }

    void refusesFolderParts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << "../escape.txt";
        QTest::newRow("sub folder") << "sub/file.txt";
        QTest::newRow("backslash") << "sub\\file.txt";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("absolute") << "/tmp/file.txt";
        QTest::newRow("empty") << "";
    }
    void refusesFolderParts()
    {
        QFETCH(QString, name);
        // sub exists, so a refusal of sub/file.txt comes from the name check and not from a
        // missing folder.
        QVERIFY(QDir().mkpath(desktop() + "/sub"));
        QVERIFY(!writeToDesktop(name, QStringLiteral("x")));
        // No file may appear on the desktop or in sub, and for ../escape.txt none in the home
        // folder above it either.
        QCOMPARE(QDir(desktop()).entryList(QDir::Files).size(), 0);
        QCOMPARE(QDir(desktop() + "/sub").entryList(QDir::Files).size(), 0);
        QVERIFY(!QFile::exists(m_home.path() + "/escape.txt"));
    }

    void missingDesktopFails()
    {
        QVERIFY(QDir(desktop()).removeRecursively());
        // The write does not recreate the desktop folder, and failure is the expected answer.
        QVERIFY(!writeToDesktop(QStringLiteral("voiceContent.txt"), QStringLiteral("x")));
        QVERIFY(!QFileInfo::exists(desktop()));
    }

    void writeFailureIsReported()
    {
#ifdef Q_OS_LINUX
        // A file size limit makes the write itself fail after a successful open.
        std::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, going past the limit makes the write return an error instead of
        // ending the process. The 8-byte limit sits below the mark plus 64 characters, 3 + 64 = 67
        // bytes.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 8;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool ok = writeToDesktop(QStringLiteral("big.txt"), QString(64, QLatin1Char('x')));
        // The old limit is restored before any check, because a failing QVERIFY returns at once
        // and would leave the small limit on later cases.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &old), 0);
        QVERIFY(!ok);
        // A failed write must leave no partial file behind.
        QVERIFY(!QFile::exists(desktop() + "/big.txt"));
#else
        QSKIP("needs a file size limit");
#endif
    }

private:
    QString desktop() const { return m_home.path() + "/Desktop"; }
    // Holds the redirected home and is removed with its contents when the test object is
    // destroyed.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestTextExport)
#include "tst_textexport.moc"
