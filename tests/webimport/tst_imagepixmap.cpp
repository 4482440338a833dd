#include <QtTest>

#include "LocalHttpServer.h"
#include "ParserRequest.h"
#include "Script.h"
#include "ZtTestEnvironment.h"

#include <QImage>

// The one-shot picture download behind picks and the web dialogs, against a server the test
// runs itself.
class TestImagePixmap : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        // The local catalogue is the configured one: parser requests may reach it.
        Script::setColnectSiteHost(QUrl(m_server.origin()).authority());
        m_server.setFile("/stamp.png", "image/png", LocalHttpServer::png(7, 5));
        m_server.setFile("/page.html", "text/html", "<html>no picture</html>");
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_server.setAnswer("/slow.png", hang);
        LocalHttpServer::Answer huge;
        huge.contentType = "image/png";
        huge.body = LocalHttpServer::png(3, 3);
        huge.announcedLength = 200LL * 1024 * 1024;
        m_server.setAnswer("/huge.png", huge);
        m_server.setFile("/giant.png", "image/png", LocalHttpServer::pngClaiming(20000, 20000));
    }

    void cleanup()
    {
        Script::setColnectImageHost(QString());
        m_server.clearRequests();
    }

    void fetch_data()
    {
        QTest::addColumn<QString>("address"); // "SERVER" stands for the server's origin
        QTest::addColumn<QSize>("size");      // invalid: a null pixmap
        QTest::addColumn<QStringList>("requests");

        QTest::newRow("picture") << "SERVER/stamp.png" << QSize(7, 5) << QStringList{"/stamp.png"};
        QTest::newRow("missing") << "SERVER/none.png" << QSize() << QStringList{"/none.png"};
        QTest::newRow("not a picture") << "SERVER/page.html" << QSize() << QStringList{"/page.html"};
        QTest::newRow("larger than any picture") << "SERVER/huge.png" << QSize() << QStringList{"/huge.png"};
        QTest::newRow("no answer in time") << "SERVER/slow.png" << QSize() << QStringList{"/slow.png"};
        QTest::newRow("relative path") << "stamp.png" << QSize() << QStringList{};
        // Its header claims 400 million pixels: refused before decoding.
        QTest::newRow("too many pixels") << "SERVER/giant.png" << QSize() << QStringList{"/giant.png"};
        QTest::newRow("ftp") << "ftp://127.0.0.1:1/stamp.png" << QSize() << QStringList{};
        QTest::newRow("file") << "file:///etc/hostname" << QSize() << QStringList{};
        QTest::newRow("data URL of too many pixels")
            << "data:image/png;base64," + QString::fromLatin1(LocalHttpServer::pngClaiming(20000, 20000).toBase64())
            << QSize() << QStringList{};
        QTest::newRow("data URL") << "data:image/png;base64," + QString::fromLatin1(LocalHttpServer::png(2, 4).toBase64())
                                  << QSize(2, 4) << QStringList{};
    }

    void fetch()
    {
        QFETCH(QString, address);
        QFETCH(QSize, size);
        QFETCH(QStringList, requests);
        address.replace("SERVER", m_server.origin());
        const QPixmap p = Script::getImagePixmap(address, 1500);
        QCOMPARE(p.isNull(), !size.isValid());
        if (size.isValid())
            QCOMPARE(p.size(), size);
        QCOMPARE(m_server.requests(), requests);
        // No browser headers: the picture is fetched as a plain download.
        for (const LocalHttpServer::Request &r : m_server.requestDetails())
            QVERIFY(r.header("Accept") != ParserRequest::kAccept);
    }

    // A page may name a local file as its picture; the download never reads it.
    void localFilesAreNotRead()
    {
        QTemporaryDir dir;
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(dir.path() + "/a.png"));
        QVERIFY(Script::getImagePixmap(QUrl::fromLocalFile(dir.path() + "/a.png").toString()).isNull());
        QVERIFY(Script::getImagePixmap("qrc:/a.png").isNull());
    }

    // The Colnect image host's "/images" folder is fetched from the host itself.
    void colnectImagesComeFromTheHost()
    {
        Script::setColnectImageHost(m_server.origin());
        QCOMPARE(Script::getImagePixmap(m_server.origin() + "/images/stamp.png").size(), QSize(7, 5));
        QCOMPARE(m_server.requests(), QStringList{"/stamp.png"});
    }
};

ZT_TEST_GUI_MAIN(TestImagePixmap)
#include "tst_imagepixmap.moc"
