#include <QtTest>

#include "LocalHttpServer.h"
#include "NetworkOnDemand.h"
#include "TestTimeScale.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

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
    // the manager goes once the last reply is deleted and the linger has passed, not while a
    // caller still holds a reply.
    void managerLivesWithItsReplies_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("afterDelete"); // the next request comes a moment after the reply went
        QTest::addColumn<bool>("keepLast");    // the caller holds the last reply past the linger

        QTest::newRow("answered") << m_server.url("/ok") << 1 << false << false;
        QTest::newRow("a run of three") << m_server.url("/ok") << 3 << false << false;
        QTest::newRow("a run, each after the last reply went") << m_server.url("/ok") << 3 << true << false;
        QTest::newRow("404") << m_server.url("/missing") << 1 << false << false;
        QTest::newRow("refused") << refusedAddress() << 2 << true << false;
        QTest::newRow("last reply held") << m_server.url("/ok") << 2 << false << true;
    }

    void managerLivesWithItsReplies()
    {
        QFETCH(QString, address);
        QFETCH(int, requests);
        QFETCH(bool, afterDelete);
        QFETCH(bool, keepLast);
        QVERIFY(!address.isEmpty());
        NetworkOnDemand sender;
        sender.setLingerMs(kLingerMs);
        QCOMPARE(sender.activeManager(), nullptr);

        // Whether every reply of the run came from the first request's manager, seen while
        // that manager was alive.
        QPointer<QNetworkAccessManager> manager;
        bool oneManager = true;
        QPointer<QNetworkReply> last;
        int ended = 0;
        const auto sendNext = [&] {
            QNetworkReply *next = sender.get(QNetworkRequest(QUrl(address)));
            oneManager = oneManager && manager && next->manager() == manager;
        };
        connect(&sender, &NetworkOnDemand::finished, this, [&](QNetworkReply *reply) {
            ++ended;
            oneManager = oneManager && reply->manager() == manager;
            if (ended < requests && afterDelete)
                connect(reply, &QObject::destroyed, this, [sendNext] { QTimer::singleShot(kLingerMs / 4, sendNext); });
            else if (ended < requests)
                sendNext();
            else
                last = reply;
            if (ended < requests || !keepLast)
                reply->deleteLater();
        });
        QNetworkReply *first = sender.get(QNetworkRequest(QUrl(address)));
        QVERIFY(first);
        QVERIFY(sender.activeManager());
        QCOMPARE(first->manager(), sender.activeManager());
        manager = sender.activeManager();

        ZT_WAIT_COMPARE(ended, requests, "the end of every request", bound(10000));
        QVERIFY2(oneManager, "a request of the run went through another manager");
        if (keepLast) {
            QTest::qWait(3 * kLingerMs);
            QVERIFY2(manager, "the manager went while a reply of it was held");
            QCOMPARE(sender.activeManager(), manager.data());
            QVERIFY(last);
            delete last;
        }
        ZT_WAIT_FOR(!manager, "the end of the manager after the last reply", bound(5000));
        QCOMPARE(sender.activeManager(), nullptr);
        QVERIFY(sender.findChildren<QNetworkAccessManager *>().isEmpty());

        // The next request makes a manager again.
        QNetworkReply *again = sender.get(QNetworkRequest(QUrl(m_server.url("/ok"))));
        QVERIFY(again && sender.activeManager());
        ZT_WAIT_COMPARE(ended, requests + 1, "the end of the next request", bound(10000));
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
