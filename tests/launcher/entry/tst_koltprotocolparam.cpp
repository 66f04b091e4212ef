/*
 * Checks how DownloadManager and UploadManager turn an ekolt link into a KoltProtocolParam through
 * parseEKOLTProtocolParam. Each row lists only the fields it expects set; expected fills them in
 * through member pointers, and fields flattens both results into one ordered list so a single
 * QCOMPARE covers every field. Download links use keys such as taskId and userId, while ingest
 * links use taskID, userID and tenantID plus xmlPath, taskName and statusCallBackUrl. The rows pin
 * down parsing details: only userName is percent-decoded, keys are case-sensitive, a stray
 * question mark drops text, and a later parse leaves fields whose keys are absent unchanged.
 */
#include "download/downloadmanager.h"
#include "upload/uploadmanager.h"

#include <QtTest>

// Field values of a link, in a fixed order, for table comparisons.
static QStringList fields(const KoltProtocolParam &p)
{
    // The list's positions stand for the fields, so a mismatch in QCOMPARE shows which field
    // differs by its index.
    return {p.protocolPrefix, p.tenantId, p.userId, p.userName, p.guid, p.xmlPath,
            p.appId, p.taskId, p.taskName, p.statusCallBackUrl, p.containFolderRes};
}

// Members not named keep the value a default KoltProtocolParam has; if a member is named twice,
// the later pair wins.
static KoltProtocolParam expected(std::initializer_list<std::pair<QString KoltProtocolParam::*, QString>> set)
{
    KoltProtocolParam p;
    for (const auto &f : set)
        p.*f.first = f.second;
    return p;
}

class TestKoltProtocolParam : public QObject
{
    Q_OBJECT
private slots:
    void downloadLink_data();
    void downloadLink();
    void ingestLink_data();
    void ingestLink();
    void absentKeysKeepEarlierValues();
};

using P = KoltProtocolParam;
// Every row expects protocolPrefix to equal one of these two constants, even when the link adds a
// slash or lacks the question mark.
static const QString kDl = QStringLiteral("ekolt://downloadTask/cre");
static const QString kIn = QStringLiteral("ekolt://transfertask/ingest");

void TestKoltProtocolParam::downloadLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("want");

    QTest::newRow("all keys")
        << kDl + "?guid=g1&appId=a1&taskId=t1,t2&containFolderRes=1&userId=u1&tenantId=tn1&userName=bob"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::guid, "g1"}, {&P::appId, "a1"}, {&P::taskId, "t1,t2"},
                            {&P::containFolderRes, "1"}, {&P::userId, "u1"}, {&P::tenantId, "tn1"},
                            {&P::userName, "bob"}}));
    // The percent bytes decode as UTF-8 and %20 becomes a space, but a plus sign stays a plus
    // rather than turning into a space.
    QTest::newRow("percent-encoded UTF-8 user name, plus kept")
        << kDl + "?appId=a1&userName=%E5%BC%A0%E4%B8%89+x%20y"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::appId, "a1"}, {&P::userName, "张三+x y"}}));
    // Every field except userName keeps its %xx sequences exactly as written.
    QTest::newRow("only the user name is decoded")
        << kDl + "?appId=a%201&userId=u%2F1&userName=a%2Fb"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::appId, "a%201"}, {&P::userId, "u%2F1"},
                            {&P::userName, "a/b"}}));
    QTest::newRow("missing keys stay empty")
        << kDl + "?userId=u1&tenantId=tn1"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::userId, "u1"}, {&P::tenantId, "tn1"}}));
    // An empty value leaves the field just as empty as a missing key would.
    QTest::newRow("empty value")
        << kDl + "?appId=&userId=u1"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::userId, "u1"}}));
    QTest::newRow("slash before the query")
        << kDl + "/?appId=a1&userId=u1"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::appId, "a1"}, {&P::userId, "u1"}}));
    // Only the text after the last question mark is parsed, here "1&userId=u1", so guid and appId
    // are lost.
    QTest::newRow("extra question mark drops what precedes it")
        << kDl + "?guid=g1&appId=a?1&userId=u1"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::userId, "u1"}}));
    QTest::newRow("no question mark at all")
        << kDl + "appId=a1&userId=u1"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::appId, "a1"}, {&P::userId, "u1"}}));
    // The key is found anywhere inside an item, so "amp;userId=u1" still sets userId.
    QTest::newRow("text before a key is dropped with it")
        << kDl + "?appId=a1&amp;userId=u1"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::appId, "a1"}, {&P::userId, "u1"}}));
    // guid is tested before userId, so the whole rest "userId=x" becomes the guid.
    QTest::newRow("first key in order wins inside one item")
        << kDl + "?guid=userId=x"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::guid, "userId=x"}}));
    QTest::newRow("keys are case-sensitive")
        << kDl + "?appid=a1&userID=u1&taskId=t1"
        << fields(expected({{&P::protocolPrefix, kDl}, {&P::taskId, "t1"}}));
}

void TestKoltProtocolParam::downloadLink()
{
    QFETCH(QString, link);
    QFETCH(QStringList, want);
    DownloadManager manager(nullptr);
    manager.parseEKOLTProtocolParam(link);
    QCOMPARE(fields(manager.koltProtocolParam()), want);
}

void TestKoltProtocolParam::ingestLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("want");

    QTest::newRow("all keys")
        << kIn + "?xmlPath=D:/in/job.xml&taskID=t1&taskName=news&statusCallBackUrl=http%3A%2F%2Fh%2Fcb"
                 "&userID=u1&userName=%E6%9D%8E%E5%9B%9B&tenantID=tn1"
        << fields(expected({{&P::protocolPrefix, kIn}, {&P::xmlPath, "D:/in/job.xml"}, {&P::taskId, "t1"},
                            {&P::taskName, "news"}, {&P::statusCallBackUrl, "http%3A%2F%2Fh%2Fcb"},
                            {&P::userId, "u1"}, {&P::userName, "李四"}, {&P::tenantId, "tn1"}}));
    // userName is the only key the two link kinds share, so it alone is read here.
    QTest::newRow("download-style keys are not ingest keys")
        << kIn + "?taskId=t1&userId=u1&tenantId=tn1&appId=a1&userName=x"
        << fields(expected({{&P::protocolPrefix, kIn}, {&P::userName, "x"}}));
    // The xmlPath value contains "userName=", yet xmlPath is matched first and keeps the whole
    // text.
    QTest::newRow("earlier key wins: xmlPath holding another key")
        << kIn + "?xmlPath=C:/userName=a.xml&taskID=t1"
        << fields(expected({{&P::protocolPrefix, kIn}, {&P::xmlPath, "C:/userName=a.xml"}, {&P::taskId, "t1"}}));
    // The callback's own question mark cuts the link, leaving "id=1&taskID=t1", so xmlPath and the
    // callback address are both lost.
    QTest::newRow("question mark inside the callback address")
        << kIn + "?xmlPath=x.xml&statusCallBackUrl=http://h/cb?id=1&taskID=t1"
        << fields(expected({{&P::protocolPrefix, kIn}, {&P::taskId, "t1"}}));
    QTest::newRow("missing keys")
        << kIn + "?taskID=t1"
        << fields(expected({{&P::protocolPrefix, kIn}, {&P::taskId, "t1"}}));
}

void TestKoltProtocolParam::ingestLink()
{
    QFETCH(QString, link);
    QFETCH(QStringList, want);
    UploadManager manager(nullptr);
    manager.parseEKOLTProtocolParam(link);
    QCOMPARE(fields(manager.koltProtocolParam()), want);
}

void TestKoltProtocolParam::absentKeysKeepEarlierValues()
{
    DownloadManager manager(nullptr);
    manager.parseEKOLTProtocolParam(kDl + "?appId=a1&userId=u1&tenantId=tn1&userName=bob");
    // The second link carries only userId, so appId, tenantId and userName keep the values from
    // the first parse.
    manager.parseEKOLTProtocolParam(kDl + "?userId=u2");
    QCOMPARE(fields(manager.koltProtocolParam()),
             fields(expected({{&P::protocolPrefix, kDl}, {&P::appId, "a1"}, {&P::userId, "u2"},
                              {&P::tenantId, "tn1"}, {&P::userName, "bob"}})));

    UploadManager upload(nullptr);
    upload.parseEKOLTProtocolParam(kIn + "?taskID=t1&xmlPath=a.xml");
    // taskID and xmlPath from the first ingest link survive beside the new taskName.
    upload.parseEKOLTProtocolParam(kIn + "?taskName=n");
    QCOMPARE(upload.koltProtocolParam().taskId, QStringLiteral("t1"));
    QCOMPARE(upload.koltProtocolParam().xmlPath, QStringLiteral("a.xml"));
    QCOMPARE(upload.koltProtocolParam().taskName, QStringLiteral("n"));
}

QTEST_GUILESS_MAIN(TestKoltProtocolParam)
#include "tst_koltprotocolparam.moc"
