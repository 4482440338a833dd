/*
 * Sends a POST and a GET to the same path of a local HTTPS server and checks that each gets its
 * own answer and that both are recorded. The server is set up once in initTestCase, which also
 * registers its CA certificates; the requests take their TLS settings from
 * cloudSslConfiguration(), so that step has to come first.
 */
#include <QtTest>

#include "CloudTls.h"
#include "LocalHttpServer.h"
#include "WaitFor.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

// The local HTTPS stand-in of the cloud service that the cloud tests talk to: what it records
// and what it can answer beyond a plain download.
class TstCloudFake : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void answersByMethodWithHeadersAndRecordsBodies();

private:
    QTemporaryDir m_dir;
    LocalHttpServer m_server;
};

void TstCloudFake::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_server.useHttps(m_dir.path()), qPrintable(m_server.httpsError()));
    addCloudTestCaCertificates(m_server.caCertificates());
}

void TstCloudFake::answersByMethodWithHeadersAndRecordsBodies()
{
    LocalHttpServer::Answer upload;
    upload.contentType = "application/json";
    upload.body = "{\"session_id\": \"1234faaf0678bcde\"}";
    upload.headers = {{"X-Test", "uploaded"}};
    // The answer tied to POST must win over the file set for the same path, which is left for the
    // GET.
    m_server.setAnswer("POST", "/2/files/upload_session/start", upload);
    m_server.setFile("/2/files/upload_session/start", "text/plain", "any method");

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(m_server.url("/2/files/upload_session/start?x=1")));
    request.setSslConfiguration(cloudSslConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    // 70004 bytes with a different text at the end, so a body that is cut short fails the
    // comparison.
    const QByteArray body = QByteArray(70000, 'b') + "tail";
    QNetworkReply *post = manager.post(request, body);
    QNetworkReply *get = manager.get(request);
    ZT_WAIT_FOR(post->isFinished() && get->isFinished(), "both answers", 10000);

    QCOMPARE(post->error(), QNetworkReply::NoError);
    QCOMPARE(post->readAll(), upload.body);
    QCOMPARE(post->rawHeader("X-Test"), QByteArray("uploaded"));
    QCOMPARE(post->rawHeader("Connection"), QByteArray("close"));
    QCOMPARE(get->readAll(), QByteArray("any method"));

    QCOMPARE(m_server.requestDetails().size(), 2);
    // Both requests are out at once and may be recorded in either order, so each is judged by its
    // method.
    for (const LocalHttpServer::Request &r : m_server.requestDetails()) {
        QCOMPARE(r.path, QStringLiteral("/2/files/upload_session/start?x=1"));
        QCOMPARE(r.body, r.method == "POST" ? body : QByteArray());
    }
    delete post;
    delete get;
}

QTEST_GUILESS_MAIN(TstCloudFake)
#include "tst_cloudfake.moc"
