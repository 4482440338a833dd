#include <QtTest>

#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CProgressDialog.h"
#include "CTab.h"
#include "LocalHttpServer.h"
#include "ModalSeam.h"
#include "NetworkOnDemand.h"
#include "ReplyLimits.h"
#include "UrlOpener.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>

#include <sys/stat.h>

#include <memory>

namespace {

// How the installer's server behaves.
enum Behaviour {
    Whole,    // status, length and body at once, then the connection closes
    Silent,   // takes the request and never answers
    Slow,     // the first bytes at once, the rest after a pause
    NoLength, // as Slow, without a length: the body ends when the connection closes
    CutShort, // announces more than it sends, then closes
};

LocalHttpServer::Answer served(Behaviour behaviour, const QByteArray &body, int status = 200, int pauseMs = 0)
{
    LocalHttpServer::Answer a;
    a.status = status;
    a.body = body;
    a.hang = behaviour == Silent;
    a.pauseMs = behaviour == Slow || behaviour == NoLength ? pauseMs : 0;
    a.noLength = behaviour == NoLength;
    if (behaviour == CutShort) {
        a.announcedLength = 2 * body.size();
        a.closeShort = true;
    }
    return a;
}

// Answers every box: the update box with a chosen result, every other box with 0. Remembers
// "kind|title|text" of each.
struct Seam
{
    QStringList asked;
    int updateAnswer = -1;
    ModalSeam::Handler previous;

    Seam()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            asked.append(r.kind + "|" + r.title + "|" + r.text);
            ModalSeam::Answer a;
            a.answered = true;
            a.result = r.kind == QLatin1String("updateAvailable") ? updateAnswer : 0;
            return a;
        });
    }
    ~Seam() { ModalSeam::install(previous); }
};

// Takes every address the program hands to the desktop.
struct OpenedUrls
{
    QList<QUrl> urls;
    UrlOpener::Handler previous;

    OpenedUrls()
    {
        previous = UrlOpener::install([this](const QUrl &u) {
            urls.append(u);
            return true;
        });
    }
    ~OpenedUrls() { UrlOpener::install(previous); }
};

const QString kNewerBox = QStringLiteral("updateAvailable|Orvane Zentari Update|New version of Orvane Zentari "
                                         "available for download\r\nWould you like to update?");
const QString kUpToDateBox = QStringLiteral("info|Update|Your software is up to date");
const QString kErrorBox = QStringLiteral("info|Error|Update error");
const QString kSavedBoxStart = QStringLiteral("info|Update|The update was saved to:\r\n");

QString downloadFolder()
{
    return CAppSettings().localDataPath() + QStringLiteral("/OrvaneZT/updates");
}

} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;
    const QDateTime m_longAgo = QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC);

    // Writes the settings a controller reads when it is built: the server's addresses (or
    // none) and whether the start-up check is due.
    void writeSettings(bool withAddresses, bool checkDue)
    {
        CAppSettings s;
        s.loadSettings();
        for (const QString &key : s.storedAnswers.keys()) {
            if (key.startsWith(QLatin1String("#OPENWEB_CODE_")))
                s.storedAnswers.remove(key);
        }
        const auto set = [&s, withAddresses, this](const char *name, const QString &path) {
            s.setAddress(QLatin1String(name), withAddresses ? m_server.url(path) : QString());
        };
        set(CAppSettings::kUpdateCheckAddress, "/upd");
        set(CAppSettings::kServerMessagesAddress, "/msg");
        set(CAppSettings::kInstallerAddress, "/files/Zentari-6.1.5.AppImage");
        set(CAppSettings::kManualDownloadAddress, "/download.html");
        s.updateInterval = checkDue ? 0 : 1;
        s.lastUpdateCheck = m_longAgo;
        QVERIFY(s.saveSettings());
    }

    // One controller for the cases that do not depend on its start, built once (a controller
    // takes a while to build) and reset for each use: addresses at the server, no marked
    // message codes, an old last check, a check that reports every answer.
    std::unique_ptr<CCollector> m_shared;
    CCollector &shared()
    {
        if (!m_shared) {
            writeSettings(true, false);
            m_shared = std::make_unique<CCollector>(nullptr);
        }
        CAppSettings *s = m_shared->settings;
        for (const QString &key : s->storedAnswers.keys()) {
            if (key.startsWith(QLatin1String("#OPENWEB_CODE_")))
                s->storedAnswers.remove(key);
        }
        s->setAddress(QLatin1String(CAppSettings::kUpdateCheckAddress), m_server.url("/upd"));
        s->setAddress(QLatin1String(CAppSettings::kInstallerAddress), m_server.url("/files/Zentari-6.1.5.AppImage"));
        s->lastUpdateCheck = m_longAgo;
        m_shared->silentUpdateCheck = false;
        m_shared->installerGuardMs = 30000;
        m_shared->installerMaxBytes = ReplyLimits::kInstallerBytes;
        m_shared->installerStallMs = ReplyLimits::kStallTimeoutMs;
        return *m_shared;
    }

    // Waits until the manager has delivered `count` replies to the controller.
    static void waitForReplies(QSignalSpy &spy, int count)
    {
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), count, 10000);
    }

private slots:
    void initTestCase()
    {
        CCollector::setDeferredStartEnabled(false);
        QVERIFY(QDir::homePath().contains("/zt-test-"));
        CCollector::setProgramPath("/opt/zentari/bin/zentari");
    }

    void cleanupTestCase() { m_shared.reset(); }

    void init()
    {
        m_server.clearRequests();
        QDir(downloadFolder()).removeRecursively();
    }

    // Both requests are the same plain GET with exactly the two headers. The server messages
    // are asked at every start; the update only when its check is due.
    void requests_data()
    {
        QTest::addColumn<bool>("checkDue");
        QTest::addColumn<QStringList>("targets");
        QTest::newRow("check due") << true << QStringList{"/msg", "/upd"};
        QTest::newRow("no check due") << false << QStringList{"/msg"};
    }

    void requests()
    {
        QFETCH(bool, checkDue);
        QFETCH(QStringList, targets);
        writeSettings(true, checkDue);
        m_server.setAnswer("/upd", served(Whole, QByteArray("60104;x")));
        m_server.setAnswer("/msg", served(Whole, QByteArray("60104;x")));
        Seam seam;
        CCollector c(nullptr);
        QCOMPARE(c.silentUpdateCheck, checkDue);
        QSignalSpy messages(c.messageManager, &NetworkOnDemand::finished);
        QSignalSpy updates(c.updateManager, &NetworkOnDemand::finished);
        waitForReplies(messages, 1);
        if (checkDue)
            waitForReplies(updates, 1);

        QStringList seen;
        for (const LocalHttpServer::Request &r : m_server.requestDetails()) {
            seen.append(r.path);
            QCOMPARE(r.method, QByteArray("GET"));
            QCOMPARE(r.headerCount("User-Agent"), 1);
            QCOMPARE(r.header("User-Agent"), QByteArray("Check for updates"));
            QCOMPARE(r.headerCount("Accept"), 1);
            QCOMPARE(r.header("Accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
            QCOMPARE(r.header("Content-Length"), QByteArray());
        }
        seen.sort();
        QCOMPARE(seen, targets);
        // A silent check of the current version says nothing.
        QCOMPARE(seam.asked, QStringList());
    }

    // With the default (empty) addresses neither a start with a due check nor "Check for
    // updates" makes a request; the start says nothing, the command says that no address is
    // set, as Contact Us does.
    void emptyAddressesSendNothing()
    {
        writeSettings(false, true);
        Seam seam;
        CCollector c(nullptr);
        QTest::qWait(200);
        QCOMPARE(seam.asked, QStringList());
        c.ribbon->checkForUpdatesButton()->click();
        QTest::qWait(200);
        QVERIFY(c.updateManager->findChildren<QNetworkReply *>().isEmpty());
        QVERIFY(c.messageManager->findChildren<QNetworkReply *>().isEmpty());
        QVERIFY(m_server.requests().isEmpty());
        QCOMPARE(seam.asked, QStringList{"info|Message|No address is configured for this command."});
    }

    // The update reply, asked silently (the start-up check) or by the ribbon's command.
    void updateReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("checkTimeSet");

        const QStringList none;
        QTest::newRow("newer") << QByteArray("60105;x") << 200 << false << QStringList{kNewerBox} << true;
        QTest::newRow("newer, silent") << QByteArray("60105;x") << 200 << true << QStringList{kNewerBox} << true;
        QTest::newRow("newer major") << QByteArray("70000;x") << 200 << false << QStringList{kNewerBox} << true;
        QTest::newRow("empties before numbering") << QByteArray(";;60105;;x;") << 200 << false
                                                  << QStringList{kNewerBox} << true;
        QTest::newRow("current") << QByteArray("60104;x") << 200 << false << QStringList{kUpToDateBox} << true;
        QTest::newRow("current, silent") << QByteArray("60104;x") << 200 << true << none << true;
        QTest::newRow("older") << QByteArray("60103;x") << 200 << false << QStringList{kUpToDateBox} << true;
        QTest::newRow("not hexadecimal") << QByteArray("zz;x") << 200 << false << QStringList{kUpToDateBox} << true;
        QTest::newRow("one piece") << QByteArray("60105") << 200 << false << none << false;
        QTest::newRow("one piece and empties") << QByteArray("60105;;") << 200 << false << none << false;
        QTest::newRow("empty") << QByteArray() << 200 << false << none << false;
        QTest::newRow("server error") << QByteArray("60105;x") << 500 << false << none << false;
    }

    void updateReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(bool, silent);
        QFETCH(QStringList, boxes);
        QFETCH(bool, checkTimeSet);
        m_server.setAnswer("/upd", served(Whole, body, status));
        CCollector &c = shared();
        Seam seam;
        const QDateTime before = QDateTime::currentDateTime();
        QSignalSpy updates(c.updateManager, &NetworkOnDemand::finished);
        if (silent) {
            c.silentUpdateCheck = true;
            c.requestUpdateCheck();
        } else {
            c.ribbon->checkForUpdatesButton()->click();
        }
        waitForReplies(updates, 1);

        QCOMPARE(seam.asked, boxes);
        if (checkTimeSet)
            QVERIFY(c.settings->lastUpdateCheck >= before && c.settings->lastUpdateCheck <= QDateTime::currentDateTime());
        else
            QCOMPARE(c.settings->lastUpdateCheck, m_longAgo);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // Replies that are not the few lines of text the server means: each ends within its
    // bound, shows nothing and leaves the last check as it was.
    void boundedServerReplies_data()
    {
        QTest::addColumn<QByteArray>("which"); // the update reply or the server messages
        QTest::addColumn<int>("kind");         // 0 too big, 1 endless, 2 silent, 3 junk, 4 503
        for (const char *which : {"update", "messages"}) {
            QTest::addRow("%s: 2 MB at once", which) << QByteArray(which) << 0;
            QTest::addRow("%s: endless", which) << QByteArray(which) << 1;
            QTest::addRow("%s: silent past the time-out", which) << QByteArray(which) << 2;
            QTest::addRow("%s: junk with status 200", which) << QByteArray(which) << 3;
            QTest::addRow("%s: 503", which) << QByteArray(which) << 4;
        }
    }

    void boundedServerReplies()
    {
        QFETCH(QByteArray, which);
        QFETCH(int, kind);
        // Pieces that would be acted on, were they taken: a newer version and a page to open.
        const QByteArray meant = "60105;x;#OPENWEB,77,https://example.invalid/page;";
        LocalHttpServer::Answer a;
        a.contentType = "text/html";
        switch (kind) {
        case 0:
            a.body = meant + QByteArray(2 * 1024 * 1024, 'x');
            break;
        case 1:
            a.body = meant + QByteArray(4096, 'x');
            a.endlessIntervalMs = 5;
            break;
        case 2:
            a.hang = true;
            break;
        case 3:
            for (int i = 0; i < 4096; ++i)
                a.body.append(char((i * 131 + 7) & 0xFF));
            a.body.replace(';', '.');
            break;
        default:
            a.status = 503;
            a.body = meant;
        }
        const bool update = which == "update";
        m_server.setAnswer(update ? "/upd" : "/msg", a);
        CCollector &c = shared();
        c.serverReplyTimeoutMs = 1500;
        c.settings->setAddress(QLatin1String(CAppSettings::kServerMessagesAddress), m_server.url("/msg"));
        Seam seam;
        OpenedUrls urls;
        NetworkOnDemand *manager = update ? c.updateManager : c.messageManager;
        QSignalSpy finished(manager, &NetworkOnDemand::finished);
        QElapsedTimer clock;
        clock.start();
        if (update)
            c.onUpdate();
        else
            c.requestServerMessages();
        waitForReplies(finished, 1);
        c.serverReplyTimeoutMs = ReplyLimits::kShortTimeoutMs;

        QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
        // Junk of one piece is nothing to act on; the rest were cut off or failed.
        QCOMPARE(seam.asked, QStringList());
        QCOMPARE(urls.urls, QList<QUrl>());
        QCOMPARE(c.settings->lastUpdateCheck, m_longAgo);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // A manual check after a silent one reports normally.
    void manualAfterSilent()
    {
        writeSettings(true, true);
        m_server.setAnswer("/upd", served(Whole, QByteArray("60104;x")));
        m_server.setAnswer("/msg", served(Whole, QByteArray()));
        Seam seam;
        CCollector c(nullptr);
        QSignalSpy updates(c.updateManager, &NetworkOnDemand::finished);
        waitForReplies(updates, 1);
        QCOMPARE(seam.asked, QStringList());
        c.onUpdate();
        waitForReplies(updates, 2);
        QCOMPARE(seam.asked, QStringList{kUpToDateBox});
    }

    // A living network manager keeps Qt polling the machine's interfaces every 10 s on a thread
    // of its own. The controller holds none after a start that asks nothing, and none once its
    // requests are over, whether they were answered or cut off at their time-out.
    void noNetworkManagerAtRest_data()
    {
        QTest::addColumn<bool>("addresses");
        QTest::addColumn<bool>("checkAgain"); // "Check for updates" once the start's requests ended
        QTest::addColumn<bool>("silentServer");
        QTest::newRow("start, no addresses") << false << false << false;
        QTest::newRow("start-up check and messages answered") << true << false << false;
        QTest::newRow("Check for updates answered") << true << true << false;
        QTest::newRow("Check for updates past its time-out") << true << true << true;
    }

    void noNetworkManagerAtRest()
    {
        QFETCH(bool, addresses);
        QFETCH(bool, checkAgain);
        QFETCH(bool, silentServer);
        writeSettings(addresses, true);
        m_server.setAnswer("/upd", served(Whole, QByteArray("60104;x")));
        m_server.setAnswer("/msg", served(Whole, QByteArray("60104;x")));
        Seam seam;
        CCollector c(nullptr);
        QSignalSpy updates(c.updateManager, &NetworkOnDemand::finished);
        QSignalSpy messages(c.messageManager, &NetworkOnDemand::finished);
        if (addresses) {
            waitForReplies(messages, 1);
            waitForReplies(updates, 1);
        }
        if (checkAgain) {
            if (silentServer) {
                m_server.setAnswer("/upd", served(Silent, QByteArray()));
                c.serverReplyTimeoutMs = 1500;
            }
            c.onUpdate();
            waitForReplies(updates, 2);
        }
        ZT_WAIT_COMPARE(c.findChildren<QNetworkAccessManager *>().size(), 0,
                        "the end of every network manager of the controller", 20000);
        QCOMPARE(seam.asked, checkAgain && !silentServer ? QStringList{kUpToDateBox} : QStringList());
    }

    // A server nobody listens on: nothing is said and nothing changes.
    void connectionRefused()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QString address = QStringLiteral("http://127.0.0.1:%1/upd").arg(closed.serverPort());
        closed.close();
        CCollector &c = shared();
        Seam seam;
        c.settings->setAddress(QLatin1String(CAppSettings::kUpdateCheckAddress), address);
        QSignalSpy updates(c.updateManager, &NetworkOnDemand::finished);
        c.onUpdate();
        waitForReplies(updates, 1);
        QCOMPARE(seam.asked, QStringList());
        QCOMPARE(c.settings->lastUpdateCheck, m_longAgo);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // The update box's answers: the manual-download page, the download, or nothing.
    void updateBoxAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("manual download") << 0 << QStringList{"/download.html"} << QStringList{kNewerBox};
        // Without an installer address the download fails at once.
        QTest::newRow("update now") << 1 << QStringList() << QStringList{kNewerBox, kErrorBox};
        QTest::newRow("close") << -1 << QStringList() << QStringList{kNewerBox};
    }

    void updateBoxAnswers()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, urls);
        QFETCH(QStringList, boxes);
        m_server.setAnswer("/upd", served(Whole, QByteArray("60105;x")));
        CCollector &c = shared();
        Seam seam;
        seam.updateAnswer = answer;
        OpenedUrls opened;
        c.settings->setAddress(QLatin1String(CAppSettings::kInstallerAddress), QString());
        QSignalSpy updates(c.updateManager, &NetworkOnDemand::finished);
        c.onUpdate();
        waitForReplies(updates, 1);
        QCOMPARE(seam.asked, boxes);
        QStringList paths;
        for (const QUrl &u : qAsConst(opened.urls))
            paths.append(u.path());
        QCOMPARE(paths, urls);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // Pieces 2 and 3 carry the same message: its page opens once, and not at the next start
    // either once the settings were saved.
    void serverMessageOncePerCode()
    {
        writeSettings(true, false);
        const QByteArray message = "#OPENWEB,12,https://news.example/page?a=1";
        m_server.setAnswer("/msg", served(Whole, "60104;x;" + message + ";" + message));
        Seam seam;
        OpenedUrls opened;
        {
            CCollector c(nullptr);
            QSignalSpy messages(c.messageManager, &NetworkOnDemand::finished);
            waitForReplies(messages, 1);
            QCOMPARE(opened.urls, QList<QUrl>{QUrl("https://news.example/page?a=1")});
            QCOMPARE(c.settings->storedAnswers.value("#OPENWEB_CODE_12"), QString("showing"));
            QVERIFY(c.settings->saveSettings());
        }
        opened.urls.clear();
        CCollector next(nullptr);
        QSignalSpy messages(next.messageManager, &NetworkOnDemand::finished);
        waitForReplies(messages, 1);
        QCOMPARE(opened.urls, QList<QUrl>());
        // Pieces 0 and 1 are never messages, and the messages are never an update answer.
        QCOMPARE(seam.asked, QStringList());
    }

    // One message as the server may send it: whether it counts as "#OPENWEB", whether its
    // code is marked, and which page opens.
    void openWeb_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("opened");

        QTest::newRow("https page") << "#OPENWEB,12,https://news.example/a" << true << true
                                    << "https://news.example/a";
        QTest::newRow("empty address") << "#OPENWEB,12," << false << false << QString();
        QTest::newRow("plain http page") << "#OPENWEB,12,http://news.example/a" << true << true << QString();
        QTest::newRow("local file") << "#OPENWEB,12,file:///etc/passwd" << true << true << QString();
        QTest::newRow("address with a comma") << "#OPENWEB,12,https://news.example/a,b" << true << true
                                              << "https://news.example/a";
        QTest::newRow("empties dropped") << ",#OPENWEB,,12,,https://news.example/a" << true << true
                                         << "https://news.example/a";
        QTest::newRow("other kind") << "#OPENPAGE,12,https://news.example/a" << false << false << QString();
        QTest::newRow("kind not exact") << "#openweb,12,https://news.example/a" << false << false << QString();
        QTest::newRow("empty") << QString() << false << false << QString();
    }

    void openWeb()
    {
        QFETCH(QString, data);
        QFETCH(bool, result);
        QFETCH(bool, marked);
        QFETCH(QString, opened);
        CCollector &c = shared();
        OpenedUrls urls;
        QCOMPARE(c.tryOpenWeb(data), result);
        QCOMPARE(c.settings->storedAnswers.value("#OPENWEB_CODE_12") == "showing", marked);
        QCOMPARE(urls.urls, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
        // A marked code is kept at once and never opens its page again.
        if (marked) {
            CAppSettings stored;
            stored.loadSettings();
            QCOMPARE(stored.storedAnswers.value("#OPENWEB_CODE_12"), QString("showing"));
            urls.urls.clear();
            QVERIFY(c.tryOpenWeb("#OPENWEB,12,https://news.example/other"));
            QCOMPARE(urls.urls, QList<QUrl>());
        }
    }

    // The installer download: how the server behaves, what the user is told, what is kept.
    void installer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("saved");

        QTest::newRow("whole") << int(Whole) << 200 << true;
        // The guard covers only the wait for the first data.
        QTest::newRow("slow after early progress") << int(Slow) << 200 << true;
        QTest::newRow("no length") << int(NoLength) << 200 << true;
        QTest::newRow("silent past the guard") << int(Silent) << 200 << false;
        QTest::newRow("cut short") << int(CutShort) << 200 << false;
        QTest::newRow("not found") << int(Whole) << 404 << false;
    }

    void installer()
    {
        QFETCH(int, mode);
        QFETCH(int, status);
        QFETCH(bool, saved);
        const QByteArray body = QByteArray(64 * 1024, 'z') + "end";
        const int guardMs = 400;
        m_server.setAnswer("/files/Zentari-6.1.5.AppImage",
                           served(Behaviour(mode), body, status, 3 * guardMs));
        CCollector &c = shared();
        Seam seam;
        c.installerGuardMs = guardMs;
        QSignalSpy sizes(&c, &CCollector::updateSize);
        c.OnDownloadUpdate();

        const QString expected = downloadFolder() + "/orvane_collector_update0.AppImage";
        if (saved) {
            QCOMPARE(seam.asked, QStringList{kSavedBoxStart + expected});
            QFile file(expected);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), body);
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(downloadFolder()).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0700);
            // An unknown size makes the bar a busy indicator (maximum 0) until the end.
            bool busy = false;
            for (const QList<QVariant> &emitted : qAsConst(sizes))
                busy = busy || emitted.at(0).toInt() == 0;
            QCOMPARE(busy, mode == NoLength);
            QVERIFY(!sizes.isEmpty());
            QCOMPARE(sizes.last().at(0).toInt(), body.size() + 1);
        } else {
            QCOMPARE(seam.asked, QStringList{kErrorBox});
            QVERIFY(QDir(downloadFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
        }
        QVERIFY(!c.installerTimer->isActive());
    }

    // An installer larger than any installer, one that never ends, or one that stops part
    // way is cut off: "Update error", and neither a file nor a staging file is left.
    void installerBounded_data()
    {
        QTest::addColumn<int>("kind"); // 0 too big, 1 endless, 2 stops after the first data
        QTest::newRow("announced past the limit") << 0;
        QTest::newRow("endless") << 1;
        QTest::newRow("stops part way") << 2;
    }

    void installerBounded()
    {
        QFETCH(int, kind);
        LocalHttpServer::Answer a;
        if (kind == 0) {
            a.body = QByteArray(3 * 1024 * 1024, 'z');
        } else if (kind == 1) {
            a.body = QByteArray(64 * 1024, 'z');
            a.endlessIntervalMs = 2;
        } else {
            a.body = QByteArray(64 * 1024, 'z');
            a.pauseMs = 20000;
            a.noLength = true;
        }
        m_server.setAnswer("/files/Zentari-6.1.5.AppImage", a);
        CCollector &c = shared();
        Seam seam;
        c.installerMaxBytes = 1024 * 1024;
        c.installerStallMs = 700;
        QElapsedTimer clock;
        clock.start();
        c.OnDownloadUpdate();
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(seam.asked, QStringList{kErrorBox});
        QVERIFY(QDir(downloadFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    }

    // The first name cannot be written (a folder has it): the next number is taken, and an
    // earlier download of that name is replaced.
    void installerNextName()
    {
        m_server.setAnswer("/files/Zentari-6.1.5.AppImage", served(Whole, QByteArray("new installer")));
        QVERIFY(QDir().mkpath(downloadFolder() + "/orvane_collector_update0.AppImage"));
        {
            QFile old(downloadFolder() + "/orvane_collector_update1.AppImage");
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("an older and longer installer");
        }
        CCollector &c = shared();
        Seam seam;
        c.OnDownloadUpdate();
        const QString expected = downloadFolder() + "/orvane_collector_update1.AppImage";
        QCOMPARE(seam.asked, QStringList{kSavedBoxStart + expected});
        QFile file(expected);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("new installer"));
    }

    // The dialog as the user sees it, and its Cancel: no box, no file.
    void installerCancel()
    {
        m_server.setAnswer("/files/Zentari-6.1.5.AppImage", served(Silent, QByteArray()));
        CCollector &c = shared();
        Seam seam;
        QPointer<CProgressDialog> seen;
        QString title;
        QSize size;
        QRect buttonRect;
        QString buttonText;
        bool ownCancelHidden = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            for (CProgressDialog *d : c.findChildren<CProgressDialog *>()) {
                if (!d->isVisible() || d == c.loadingBarData)
                    continue;
                seen = d;
                title = d->windowTitle();
                size = d->size();
                ownCancelHidden = d->cancelButton->isHidden();
                for (QPushButton *b : d->findChildren<QPushButton *>()) {
                    if (b != d->cancelButton) {
                        buttonRect = b->geometry();
                        buttonText = b->text();
                        poll.stop();
                        b->click();
                    }
                }
            }
        });
        poll.start(20);
        c.OnDownloadUpdate();

        QVERIFY(seen.isNull()); // gone with the call
        QCOMPARE(title, QString("Downloading..."));
        QCOMPARE(size, QSize(250, 80));
        QCOMPARE(buttonText, QString("Cancel"));
        QCOMPARE(buttonRect, QRect(160, 55, 80, 20));
        QVERIFY(ownCancelHidden);
        QCOMPARE(seam.asked, QStringList());
        QVERIFY(QDir(downloadFolder()).entryList(QDir::Files).isEmpty());
        QVERIFY(!c.installerTimer->isActive());
    }
};

ZT_TEST_WIDGETS_MAIN(TestUpdate)
#include "tst_update.moc"
