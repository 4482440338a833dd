#include <QtTest>

#include "CAppSettings.h"
#include "MessageCollector.h"
#include "ModalSeam.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QTemporaryDir>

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

    // Without a handler the address goes to the desktop, which here (the offscreen platform, as
    // on a system without xdg-open) has nothing to open it with: no line of Qt's reaches the
    // terminal, and the caller learns of it from the result.
    void nothingToOpenWithPrintsNothing()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("report.pdf");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        MessageCollector messages({QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg});
        QVERIFY(!UrlOpener::open(QUrl::fromLocalFile(file)));
        QVERIFY(!UrlOpener::open(QUrl("https://www.example.org/guide")));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.text()));
    }

    // A command the user started ends in a box saying why nothing opened, in words a collector
    // can act on; an address that opens shows none.
    void userIsTold_data()
    {
        QTest::addColumn<QString>("url"); // "missing" and "present": a file in the test's folder
        QTest::addColumn<bool>("desktopTakesIt");
        QTest::addColumn<QString>("box"); // empty: none
        QTest::newRow("opened") << "https://www.example.org/guide" << true << QString();
        QTest::newRow("no address") << "" << true << "Message|No address is configured for this command.";
        QTest::newRow("mail without an address") << "mailto:" << true
                                                 << "Message|No address is configured for this command.";
        QTest::newRow("nothing takes the page")
            << "https://www.example.org/guide" << false
            << "Message|Nothing on this system could open\r\nhttps://www.example.org/guide";
        QTest::newRow("nothing takes the file") << "present" << false
                                                << "Message|Nothing on this system could open\r\n%1";
        QTest::newRow("missing file") << "missing" << true << "Message|This file is missing:\r\n%1";
    }

    void userIsTold()
    {
        QFETCH(QString, url);
        QFETCH(bool, desktopTakesIt);
        QFETCH(QString, box);
        QTemporaryDir dir;
        QUrl address(url);
        if (url == "present" || url == "missing") {
            const QString file = dir.filePath("guide.html");
            if (url == "present") {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
            address = QUrl::fromLocalFile(file);
            box = box.arg(file);
        }
        QList<QUrl> opened;
        UrlOpener::install([&](const QUrl &u) {
            opened << u;
            return desktopTakesIt;
        });
        QStringList boxes;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            boxes << r.title + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            return a;
        });
        CAppSettings settings;
        const bool result = UrlOpener::openForUser(address, &settings, nullptr);
        ModalSeam::install(previous);
        QCOMPARE(result, box.isEmpty());
        QCOMPARE(boxes, box.isEmpty() ? QStringList() : QStringList{box});
        // Only an address that is there reaches the desktop.
        const bool handedOver = url != "" && url != "mailto:" && url != "missing";
        QCOMPARE(opened, handedOver ? QList<QUrl>{address} : QList<QUrl>());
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

ZT_TEST_WIDGETS_MAIN(TestUrlOpener)
#include "tst_urlopener.moc"
