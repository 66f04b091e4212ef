#include "waits.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QtTest>

// The cropper page of the picture search in a headless web engine: an image handed over with
// setImg comes back from toBase64url as a PNG of the crop box.
class TestCropperPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cropOfAnImage_data();
    void cropOfAnImage();
    void nothingBeforeAnImage();

private:
    // Runs script and waits for its result.
    QVariant run(const QString &script);
    bool load(const QString &page);

    std::unique_ptr<QWebEnginePage> m_page;
    QTemporaryDir m_dir;
};

QVariant TestCropperPage::run(const QString &script)
{
    QVariant result;
    bool done = false;
    m_page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, kComesWithinMs))
        return QVariant();
    return result;
}

bool TestCropperPage::load(const QString &page)
{
    QSignalSpy loaded(m_page.get(), &QWebEnginePage::loadFinished);
    m_page->load(QUrl::fromLocalFile(QStringLiteral(TEST_STAGE_DIR "/bin/html/") + page));
    // The first page starts the engine's own processes, which takes long on a busy machine.
    return loaded.wait(kComesWithinMs) && loaded.first().first().toBool();
}

void TestCropperPage::initTestCase()
{
    if (!QFileInfo::exists(QStringLiteral(TEST_STAGE_DIR "/bin/html/cropper.min.js")))
        QSKIP("Cropper.js is not beside the page (scripts/setup fetches it)");
    QVERIFY(m_dir.isValid());
    m_page = std::make_unique<QWebEnginePage>();
    if (!load(QStringLiteral("cropper.html")))
        QSKIP("the web engine cannot load pages on this machine");
}

void TestCropperPage::cropOfAnImage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("light page") << "cropper.html" << "picture.png";
    // The path travels as a JSON argument: quotes and script text in it stay a file name.
    QTest::newRow("dark page, awkward name") << "cropper-back.html" << "it's \"a\" ');alert(1);#x?.png";
}

void TestCropperPage::cropOfAnImage()
{
    QFETCH(QString, page);
    QFETCH(QString, fileName);
    QVERIFY(load(page));

    QImage source(400, 200, QImage::Format_ARGB32);
    source.fill(Qt::red);
    QPainter(&source).fillRect(200, 0, 200, 200, Qt::blue);
    const QString path = m_dir.filePath(fileName);
    QVERIFY(source.save(path, "PNG"));

    const QString argument = QString::fromUtf8(QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact));
    run(QStringLiteral("setImg(%1[0])").arg(argument));
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("window.cropperReady === true")).toBool(), kComesWithinMs);

    run(QStringLiteral("large()"));
    run(QStringLiteral("small()"));
    run(QStringLiteral("reset()"));
    const QVariantMap box = run(QStringLiteral("(function () { var d = document.getElementById('image').cropper"
                                               ".getData(true); return {w: d.width, h: d.height}; })()"))
                                .toMap();
    const QString url = run(QStringLiteral("toBase64url()")).toString();
    const QString prefix = QStringLiteral("data:image/png;base64,");
    QVERIFY2(url.startsWith(prefix), qPrintable(url.left(60)));
    const QImage crop = QImage::fromData(QByteArray::fromBase64(url.mid(prefix.size()).toLatin1()), "PNG");
    QVERIFY(!crop.isNull());
    QCOMPARE(crop.width(), box.value(QStringLiteral("w")).toInt());
    QCOMPARE(crop.height(), box.value(QStringLiteral("h")).toInt());
    // 80 % of the picture, centred: red at the left, blue at the right.
    QVERIFY(crop.width() > 200 && crop.width() < 400);
    QCOMPARE(QColor(crop.pixel(2, crop.height() / 2)), QColor(Qt::red));
    QCOMPARE(QColor(crop.pixel(crop.width() - 3, crop.height() / 2)), QColor(Qt::blue));
}

void TestCropperPage::nothingBeforeAnImage()
{
    QVERIFY(load(QStringLiteral("cropper.html")));
    QCOMPARE(run(QStringLiteral("toBase64url()")).toString(), QString());
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCropperPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cropperpage.moc"
