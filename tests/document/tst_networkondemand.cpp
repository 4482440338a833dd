#include <QtTest>

#include "LocalHttpServer.h"
#include "NetworkOnDemand.h"
#include "TestTimeScale.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTcpServer>

// A sender holds a network manager only while its replies exist, and a short while after, so
// that a living manager (which keeps Qt polling the machine's interfaces) never stays at rest.
class TestNetworkOnDemand : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;
    static constexpr int kLingerMs = 200;

    static int bound(int ms) { return int(ztScaledMs(ms)); }

    // An address where nothing listens.
    static QString refusedAddress()
    {
        QTcpServer closed;
        if (!closed.listen(QHostAddress::LocalHost, 0))
            return QString();
        const QString address = QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort());
        closed.close();
        return address;
    }

private slots:
    void initTestCase()
    {
        LocalHttpServer::Answer ok;
        ok.body = "answer";
        m_server.setAnswer("/ok", ok);
        LocalHttpServer::Answer missing;
        missing.status = 404;
        m_server.setAnswer("/missing", missing);
    }

    // A run of requests, each sent from the end of the one before, goes through one manager;
    // the manager goes once the last request has ended and the linger has passed, whether the
    // handler deleted its reply or not, and not while a handler still runs.
    void managerLivesWhileRequestsRun_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("afterDelete"); // the next request comes a moment after the reply went
        QTest::addColumn<int>("handling");     // 0 deleteLater, 1 reply kept, 2 the handler waits first

        QTest::newRow("answered") << m_server.url("/ok") << 1 << false << 0;
        QTest::newRow("a run of three") << m_server.url("/ok") << 3 << false << 0;
        QTest::newRow("a run, each after the last reply went") << m_server.url("/ok") << 3 << true << 0;
        QTest::newRow("404") << m_server.url("/missing") << 1 << false << 0;
        QTest::newRow("refused") << refusedAddress() << 2 << true << 0;
        QTest::newRow("replies never deleted") << m_server.url("/ok") << 2 << false << 1;
        QTest::newRow("a handler that waits past the linger") << m_server.url("/ok") << 2 << false << 2;
    }

    void managerLivesWhileRequestsRun()
    {
        QFETCH(QString, address);
        QFETCH(int, requests);
        QFETCH(bool, afterDelete);
        QFETCH(int, handling);
        QVERIFY(!address.isEmpty());
        NetworkOnDemand sender;
        sender.setLingerMs(kLingerMs);
        QCOMPARE(sender.activeManager(), nullptr);

        // Whether every reply of the run came from the first request's manager, seen while
        // that manager was alive, and whether it stayed through every waiting handler.
        QPointer<QNetworkAccessManager> manager;
        bool oneManager = true;
        bool keptThroughHandler = true;
        int ended = 0;
        const auto sendNext = [&] {
            QNetworkReply *next = sender.get(QNetworkRequest(QUrl(address)));
            oneManager = oneManager && manager && next->manager() == manager;
        };
        connect(&sender, &NetworkOnDemand::finished, this, [&](QNetworkReply *reply) {
            ++ended;
            oneManager = oneManager && reply->manager() == manager;
            if (handling == 2) {
                QEventLoop wait;
                QTimer::singleShot(3 * kLingerMs, &wait, &QEventLoop::quit);
                wait.exec();
                keptThroughHandler = keptThroughHandler && manager && sender.activeManager() == manager;
            }
            if (ended < requests && afterDelete)
                connect(reply, &QObject::destroyed, this, [sendNext] { QTimer::singleShot(kLingerMs / 4, sendNext); });
            else if (ended < requests)
                sendNext();
            if (handling != 1)
                reply->deleteLater();
        });
        QNetworkReply *first = sender.get(QNetworkRequest(QUrl(address)));
        QVERIFY(first);
        QVERIFY(sender.activeManager());
        QCOMPARE(first->manager(), sender.activeManager());
        manager = sender.activeManager();

        ZT_WAIT_COMPARE(ended, requests, "the end of every request", bound(10000));
        QVERIFY2(oneManager, "a request of the run went through another manager");
        QVERIFY2(keptThroughHandler, "the manager went while a handler ran");
        ZT_WAIT_FOR(!manager, "the end of the manager after the last request", bound(5000));
        QCOMPARE(sender.activeManager(), nullptr);
        QVERIFY(sender.findChildren<QNetworkAccessManager *>().isEmpty());

        // The next request makes a manager again.
        QNetworkReply *again = sender.get(QNetworkRequest(QUrl(m_server.url("/ok"))));
        QVERIFY(again && sender.activeManager());
        ZT_WAIT_COMPARE(ended, requests + 1, "the end of the next request", bound(10000));
    }

    // A reply released in the main loop is deleted only when that loop comes back to it; a
    // modal window opened first (the start page, opened by a timer at the start) keeps the
    // release waiting as long as it is open, and would keep the manager with it. The manager
    // goes within that window's loop all the same.
    void managerGoesInsideAModalLoop()
    {
        NetworkOnDemand sender;
        sender.setLingerMs(kLingerMs);
        QPointer<QNetworkAccessManager> manager;
        QPointer<QNetworkReply> released;
        bool answered = false;
        bool goneInside = false;
        bool releasedInside = false;
        QEventLoop outer;
        const auto modalWindow = [&] {
            QEventLoop modal;
            QTimer::singleShot(bound(5000), &modal, &QEventLoop::quit);
            QTimer look;
            connect(&look, &QTimer::timeout, &modal, [&] {
                if (!manager)
                    modal.quit();
            });
            look.start(20);
            modal.exec();
            goneInside = !manager;
            releasedInside = !released;
            outer.quit();
        };
        connect(&sender, &NetworkOnDemand::finished, this, [&](QNetworkReply *reply) {
            answered = true;
            QMetaObject::invokeMethod(&outer, modalWindow, Qt::QueuedConnection);
            released = reply;
            reply->deleteLater();
        });
        QVERIFY(sender.get(QNetworkRequest(QUrl(m_server.url("/ok")))));
        manager = sender.activeManager();
        QVERIFY(manager);
        QTimer::singleShot(bound(20000), &outer, &QEventLoop::quit);
        outer.exec();
        QVERIFY2(answered, "the request did not end");
        QVERIFY2(goneInside, "the manager stayed while a modal loop ran after its last reply was released");
        QVERIFY2(releasedInside, "the released reply stayed with the manager");
    }

    // A sender that goes with a request under way takes its manager and the reply along.
    void endsWithItsReplies()
    {
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_server.setAnswer("/hang", hang);
        QPointer<QNetworkReply> reply;
        QPointer<QNetworkAccessManager> manager;
        {
            NetworkOnDemand sender;
            reply = sender.get(QNetworkRequest(QUrl(m_server.url("/hang"))));
            manager = sender.activeManager();
            QVERIFY(reply && manager);
            ZT_WAIT_FOR(m_server.connectionCount() > 0, "the request at the server", bound(5000));
        }
        QVERIFY(!reply);
        QVERIFY(!manager);
    }
};

ZT_TEST_GUILESS_MAIN(TestNetworkOnDemand)
#include "tst_networkondemand.moc"
