/*
 * Runs DownloadManager against a local HTTPS server and checks what a download reports at its end:
 * the body through finished_ and data, the end itself through finished, and the list of running
 * replies in currentDownloads. One server serves the class and is created in initTestCase, where
 * its CA certificates are registered; the tests put their answers on it and use a manager of their
 * own. Failures are told by finished arriving without finished_, together with one debug line that
 * errorLines() picks out.
 */
#include <QtTest>

#include "CloudTls.h"
#include "DownloadManager.h"
#include "LocalHttpServer.h"
#include "MessageCollector.h"
#include "WaitFor.h"

#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const QByteArray kHeader = "Authorization";
// The o with umlaut makes the encoding visible: it is the two bytes C3 B6 in UTF-8 but the single
// byte F6 in Latin-1.
const QString kToken = QStringLiteral("Bearer t\u00f6ken-1");

// What the standard error stream received while it lives (the TLS errors are printed there).
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        // Text still buffered belongs to the old target and has to leave before the descriptor is
        // switched to the file.
        fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    QString text()
    {
        // Ends the capture: the flush in restore() brings the last buffered text into the file
        // before it is read. Output after this call goes to the real standard error again.
        restore();
        // Opened a second time by name, to read from the start: the duplicated descriptor shares
        // its file position with m_file, which stands behind the written text.
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromLocal8Bit(f.readAll());
    }

private:
    void restore()
    {
        // A negative value means already restored, so the destructor does nothing after text() has
        // been called.
        if (m_saved < 0)
            return;
        // Flushed while the descriptor still points at the file; after the dup2 below the buffered
        // rest would land on the real stream.
        fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port, which is then given up again by close().
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QStringList errorLines(const MessageCollector &messages)
{
    // The parentheses are escaped to match literally, and the anchor keeps out messages that
    // merely contain the text further on.
    return messages.messages().filter(QRegularExpression(QStringLiteral("^reply->errorString\\(\\)   ")));
}

} // namespace

class TstDownloadManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void downloadsTheBody();
    void failures_data();
    void failures();
    void twoAtOnce();
    void streamedBodyLeavesTheRest();
    void untrustedCertificate();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LocalHttpServer> m_server;
};

void TstDownloadManager::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant, which needs the pointer type to be known to
    // the meta-type system.
    qRegisterMetaType<QNetworkReply *>();
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->isListening());
    // A subdirectory of its own, because untrustedCertificate() sets up a second server in a
    // sibling directory and must not share this one's certificates.
    QVERIFY2(m_server->useHttps(m_dir.filePath("trusted")), qPrintable(m_server->httpsError()));
    QVERIFY(m_server->origin().startsWith("https://127.0.0.1:"));
    addCloudTestCaCertificates(m_server->caCertificates());
}

void TstDownloadManager::downloadsTheBody()
{
    LocalHttpServer::Answer answer;
    // 100003 bytes with a distinct end, so that a body that loses its last part does not compare
    // equal.
    answer.body = QByteArray(100000, 'z') + "end";
    m_server->setAnswer("GET", "/2/files/download", answer);
    m_server->clearRequests();

    DownloadManager manager;
    QSignalSpy bodies(&manager, &DownloadManager::finished_);
    QSignalSpy relayed(&manager, &DownloadManager::finished);
    QSignalSpy progress(&manager, &DownloadManager::downloadProgress);
    QNetworkReply *reply = manager.doDownload(QUrl(m_server->url("/2/files/download?arg=%7B%7D")), kHeader, kToken);
    // Checked before the event loop runs again: the reply has to be listed as soon as doDownload()
    // returns.
    QCOMPARE(manager.currentDownloads, QList<QNetworkReply *>{reply});

    ZT_WAIT_COMPARE(bodies.count(), 1, "the body", 10000);
    QCOMPARE(bodies.first().first().toByteArray(), answer.body);
    QCOMPARE(manager.data, answer.body);
    QCOMPARE(relayed.count(), 1);
    QVERIFY(manager.currentDownloads.isEmpty());
    QVERIFY(!progress.isEmpty());
    // The first argument of the last progress signal is the number of bytes received, here 100003.
    QCOMPARE(progress.last().at(0).toLongLong(), qlonglong(answer.body.size()));

    // Exactly one extra header, its value as UTF-8.
    QCOMPARE(m_server->requestDetails().size(), 1);
    const LocalHttpServer::Request request = m_server->requestDetails().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, QStringLiteral("/2/files/download?arg=%7B%7D"));
    QCOMPARE(request.headerCount(kHeader), 1);
    QCOMPARE(request.header(kHeader), kToken.toUtf8());
}

// A url that starts with a slash is a path on the local server; the closed-port row gives a
// complete address instead and never reaches that server.
void TstDownloadManager::failures_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("status"); // 0: not answered
    QTest::addColumn<bool>("drop");

    QTest::newRow("401") << "/2/files/denied" << 401 << false;
    QTest::newRow("closed port") << QStringLiteral("https://127.0.0.1:%1/2/files/download").arg(closedPort()) << 0
                                 << false;
    QTest::newRow("connection dropped") << "/2/files/dropped" << 0 << true;
}

// No finished_, one debug line, and the reply gone from the list.
void TstDownloadManager::failures()
{
    QFETCH(QString, url);
    QFETCH(int, status);
    QFETCH(bool, drop);

    LocalHttpServer::Answer answer;
    answer.status = status;
    answer.body = "{\"error_summary\": \"expired_access_token/\"}";
    answer.closeWithoutAnswer = drop;
    // Only a path gets an answer registered and is then turned into a full address. The
    // closed-port row passes by with its url unchanged.
    if (url.startsWith('/')) {
        m_server->setAnswer(url, answer);
        url = m_server->url(url);
    }

    MessageCollector messages({QtDebugMsg});
    DownloadManager manager;
    QSignalSpy bodies(&manager, &DownloadManager::finished_);
    QSignalSpy relayed(&manager, &DownloadManager::finished);
    QNetworkReply *reply = manager.doDownload(QUrl(url), kHeader, kToken);
    // Turns null when the reply is destroyed, which lets the end of the test wait for the deletion
    // without touching the raw pointer.
    QPointer<QNetworkReply> guarded(reply);

    ZT_WAIT_COMPARE(relayed.count(), 1, "the end of the failed download", 10000);
    QCOMPARE(bodies.count(), 0);
    QVERIFY(manager.currentDownloads.isEmpty());
    QCOMPARE(errorLines(messages).size(), 1);
    ZT_WAIT_FOR(guarded.isNull(), "the deletion of the reply", 5000);
}

void TstDownloadManager::twoAtOnce()
{
    LocalHttpServer::Answer slow;
    slow.body = "first body";
    // Holds the first download back so that the second one, started later, overlaps it and can end
    // before it.
    slow.pauseMs = 300;
    m_server->setAnswer("/a", slow);
    m_server->setFile("/b", "application/octet-stream", "second body");

    DownloadManager manager;
    QSignalSpy bodies(&manager, &DownloadManager::finished_);
    QNetworkReply *a = manager.doDownload(QUrl(m_server->url("/a")), kHeader, kToken);
    QNetworkReply *b = manager.doDownload(QUrl(m_server->url("/b")), kHeader, kToken);
    QCOMPARE(manager.currentDownloads, (QList<QNetworkReply *>{a, b}));

    ZT_WAIT_COMPARE(bodies.count(), 2, "both bodies", 10000);
    // Each end replaces data with its own body, whichever ends first.
    const QByteArray firstEnded = bodies.at(0).first().toByteArray();
    const QByteArray lastEnded = bodies.at(1).first().toByteArray();
    // Compared as sets, since the order of the two ends is not fixed; data is then checked against
    // whichever came last.
    QCOMPARE(QSet<QByteArray>({firstEnded, lastEnded}), QSet<QByteArray>({"first body", "second body"}));
    QCOMPARE(manager.data, lastEnded);
    QVERIFY(manager.currentDownloads.isEmpty());
}

// A caller that reads while the body streams in gets only the rest at the end.
void TstDownloadManager::streamedBodyLeavesTheRest()
{
    LocalHttpServer::Answer answer;
    answer.chunks = {"piece one;", "piece two;", "piece three"};
    // Far apart, so that a busy machine still delivers the first piece on its own.
    answer.chunkPauseMs = 700;
    m_server->setAnswer("/chunked", answer);

    DownloadManager manager;
    QSignalSpy bodies(&manager, &DownloadManager::finished_);
    QNetworkReply *reply = manager.doDownload(QUrl(m_server->url("/chunked")), kHeader, kToken);
    QByteArray readEarly;
    connect(&manager, &DownloadManager::readyRead, this, [&] {
        // Reads only once, at the first data. What arrives later stays in the reply, so that
        // finished_ should carry, for example, "piece two;piece three" after "piece one;" was read
        // here.
        if (readEarly.isEmpty())
            readEarly = reply->readAll();
    });

    ZT_WAIT_COMPARE(bodies.count(), 1, "the end of the streamed body", 10000);
    const QByteArray rest = bodies.first().first().toByteArray();
    // Both parts must hold something; otherwise the joined comparison below would also pass when
    // nothing was split.
    QVERIFY2(!readEarly.isEmpty() && !rest.isEmpty(), readEarly + " | " + rest);
    QCOMPARE(readEarly + rest, QByteArray("piece one;piece two;piece three"));
    QCOMPARE(manager.data, rest);
}

void TstDownloadManager::untrustedCertificate()
{
    LocalHttpServer other;
    // The certificates of this server are never passed to addCloudTestCaCertificates(), so the
    // client has no reason to accept them.
    QVERIFY2(other.useHttps(m_dir.filePath("untrusted")), qPrintable(other.httpsError()));
    other.setFile("/x", "application/octet-stream", "secret");

    MessageCollector messages({QtDebugMsg});
    DownloadManager manager;
    QSignalSpy bodies(&manager, &DownloadManager::finished_);
    QSignalSpy relayed(&manager, &DownloadManager::finished);
    // Started just before the download, so that the file holds only what is printed from here
    // until text() is called.
    StderrCapture err;
    manager.doDownload(QUrl(other.url("/x")), kHeader, kToken);
    ZT_WAIT_COMPARE(relayed.count(), 1, "the end of the refused download", 10000);
    const QString printed = err.text();

    // Said in the program's own debug category, which the program switches off: its standard
    // error stays clean.
    QVERIFY2(!printed.contains("SSL error: "), qPrintable(printed));
    QVERIFY(!messages.messages().filter(QStringLiteral("SSL error: ")).isEmpty());
    QCOMPARE(bodies.count(), 0);
    QCOMPARE(errorLines(messages).size(), 1);
    QVERIFY(manager.currentDownloads.isEmpty());
    // The refused server never saw the request.
    QVERIFY(other.requests().isEmpty());
}

QTEST_GUILESS_MAIN(TstDownloadManager)
#include "tst_downloadmanager.moc"
