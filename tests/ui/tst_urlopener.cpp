#include <QtTest>

#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

class TestUrlOpener : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        UrlOpener::install(nullptr);
    }

    // The handler sees exactly the address and its answer is the caller's result; an empty
    // or broken address (an address setting left empty) reaches nobody.
    void handlerTakesTheAddress_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("handlerAnswer");
        QTest::addColumn<bool>("reached");
        QTest::newRow("https page") << QUrl("https://www.delcampe.net/en_GB/collectables/items?searchString=a+b") << true << true;
        QTest::newRow("mail") << QUrl("mailto:support@example.org") << true << true;
        QTest::newRow("handler refuses") << QUrl("http://127.0.0.1:8080/page") << false << true;
        QTest::newRow("empty") << QUrl() << true << false;
        QTest::newRow("invalid") << QUrl("http://[::1") << true << false;
    }

    void handlerTakesTheAddress()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, handlerAnswer);
        QFETCH(bool, reached);
        QList<QUrl> seen;
        UrlOpener::install([&](const QUrl &u) {
            seen << u;
            return handlerAnswer;
        });
        QCOMPARE(UrlOpener::open(url), reached && handlerAnswer);
        QCOMPARE(seen, reached ? QList<QUrl>{url} : QList<QUrl>{});
    }

    void installReturnsThePreviousHandler()
    {
        int first = 0;
        int second = 0;
        UrlOpener::install([&](const QUrl &) { return ++first > 0; });
        UrlOpener::Handler previous = UrlOpener::install([&](const QUrl &) { return ++second > 0; });
        QVERIFY(UrlOpener::open(QUrl("https://a.test/")));
        UrlOpener::install(previous);
        QVERIFY(UrlOpener::open(QUrl("https://a.test/")));
        QCOMPARE(first, 1);
        QCOMPARE(second, 1);
    }
};

ZT_TEST_GUI_MAIN(TestUrlOpener)
#include "tst_urlopener.moc"
