#include "OpenDocFixture.h"

#include "AutoSaveHold.h"
#include "ControllerTestSetup.h"
#include "CAppStyle.h"
#include "CDataGrid.h"
#include "CDropBoxManager.h"
#include "CDropBoxManagerDlg.h"
#include "CDropBoxManagerDlgWin.h"
#include "CProgressDialog.h"
#include "CTab.h"
#include "CloudTls.h"
#include "LocalHttpServer.h"
#include "QDropbox.h"
#include "QDropboxFile.h"
#include "SyncStream.h"
#include "TestTimeScale.h"
#include "WaitFor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>

// The controller's cloud commands against the local HTTPS stand-in of the service: sending the
// open collection (the offer to save first, the progress window, Cancel), the login prompt an
// expired token brings up and what its two buttons do, and the wiring of the commands.

namespace {

const QString kToken = QStringLiteral("TOKEN-app-cloud-7351");
const QString kNewToken = QStringLiteral("NEWTOKEN-sl.App42");
const QString kCode = QStringLiteral("CODE-pasted-9z8y7x");
const QString kAppKey = QStringLiteral("appkey000000042");
const QString kAppSecret = QStringLiteral("appsecret000042");
const QString kSendQuestion = QStringLiteral("Warning|Would you like to save changes before sending?");
const QString kSuccess = QStringLiteral("Message|Synchronization successful");
const QString kSaveFailed = QStringLiteral("Error|Can't save DB!");
const QString kUploadTitle = QStringLiteral("Uploading...");
const QString kOverwriteQuestion = QStringLiteral("Warning|The cloud copy you take back replaces the open "
                                                  "collection.\r\nWould you like to choose a cloud copy?");
const QString kImportSaveQuestion =
    QStringLiteral("Warning|All unsaved data will be lost!\r\nWould you like to save changes?");
const QByteArray kOneCopy = "{\"entries\": [{\".tag\": \"file\", \"name\": \"x\", \"path_display\": "
                            "\"/ZentariVelloma/A_B_x1.zntsync\", \"size\": 1, \"client_modified\": "
                            "\"2024-03-05T14:07:09Z\"}], \"cursor\": \"AAE\", \"has_more\": false}";
const QByteArray kNoCopy = "{\"entries\": [], \"cursor\": \"AAE\", \"has_more\": false}";

LocalHttpServer::Answer json(int status, const QByteArray &body)
{
    LocalHttpServer::Answer a;
    a.status = status;
    a.contentType = "application/json";
    a.body = body;
    return a;
}

QString bare(const QString &path)
{
    return path.section(QLatin1Char('?'), 0, 0);
}

// The "arg" JSON of a content request, decoded.
QJsonObject argOf(const QString &path)
{
    const QString query = path.section(QLatin1Char('?'), 1);
    return QJsonDocument::fromJson(QByteArray::fromPercentEncoding(query.mid(4).toLatin1())).object();
}

// The upload's progress window while it is up; null when there is none.
CProgressDialog *uploadDialog(CCollector &c)
{
    for (CProgressDialog *d : c.findChildren<CProgressDialog *>()) {
        if (d->windowTitle() == kUploadTitle)
            return d;
    }
    return nullptr;
}

// The visible push button of `parent` with this text.
QPushButton *buttonOf(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text && !b->isHidden())
            return b;
    }
    return nullptr;
}

// The boxes without the file's path that a failed save adds to its message.
QStringList firstLines(const QStringList &boxes)
{
    QStringList lines;
    for (const QString &box : boxes)
        lines << (box.startsWith(kSaveFailed + QLatin1Char('\n')) ? kSaveFailed : box);
    return lines;
}

// Whether the collection file at `path` holds `items` items.
bool collectionFileHas(const QString &path, int items)
{
    CAppSettings settings;
    CStorage store(nullptr, CStorage::sImageSettings());
    CDataFile d(&store, &settings);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_4_6);
    return d.load(s, QFileInfo(path).absolutePath() + "/", path) == 0 && d.doc.records.size() == items;
}

// The style sheet the application style gives a push button of `role`.
QString roleSheet(CCollector &c, int role)
{
    QPushButton probe;
    c.settings->appstyle->applyStyleSheet(&probe, role);
    return probe.styleSheet();
}

} // namespace

class TestCloudCommands : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;
    QTemporaryDir m_certificates;
    LocalHttpServer m_server;

    QString live() const { return m_fixture.dir() + "/docs/coll.znt"; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(QUrl(m_server.origin()).port()); }

    // The controller, registered at the service, speaks to the stand-in with a token it holds.
    void pointAtTheFake(CCollector &c)
    {
        for (const char *name : {CAppSettings::kCloudApiAddress, CAppSettings::kCloudWebAddress,
                                 CAppSettings::kCloudContentAddress})
            c.settings->setAddress(QLatin1String(name), host());
        c.settings->setAddress(QLatin1String(CAppSettings::kCloudAppKey), kAppKey);
        c.settings->cloudAppSecret = kAppSecret;
        c.settings->cloudToken = kToken;
    }

    // ... and has docs/coll.znt open.
    void openLive(CCollector &c)
    {
        QVERIFY(!writeCollection(m_fixture.dir() + "/docs", "coll", 1, 3).isEmpty());
        pointAtTheFake(c);
        nameDocument(c, live());
        c.OnOpenDoc(true);
        QCOMPARE(c.datafile->doc.records.size(), 3);
        QVERIFY(!c.datafile->modified);
    }

    // A change in memory that the file does not have.
    static void edit(CCollector &c)
    {
        appendRecord(*c.datafile)->setStringValue(0, "added", D::FT_STRING);
        c.datafile->modified = true;
    }

    // Answers of a service that takes an upload and confirms its commit with the bytes sent.
    void answerUploads()
    {
        m_server.setAnswer("POST", "/2/files/get_metadata",
                           json(200, "{\".tag\": \"folder\", \"name\": \"ZentariVelloma\", "
                                     "\"path_display\": \"/ZentariVelloma\", \"id\": \"id:f\"}"));
        m_server.setAnswer("POST", "/2/users/get_current_account", json(200, "{\"account_id\": \"dbid:m\"}"));
        m_server.setAnswer("POST", "/2/users/get_space_usage",
                           json(200, "{\"used\": 1000, \"allocation\": {\".tag\": \"individual\", "
                                     "\"allocated\": 2000000000}}"));
        m_server.setAnswer("POST", "/2/files/upload_session/start", json(200, "{\"session_id\": \"sess-1\"}"));
        m_server.setAnswer("POST", "/2/files/upload_session/append_v2", json(200, "null"));
        onRequest = nullptr;
        m_server.onRequest = [this](const QString &path) {
            if (onRequest)
                onRequest(bare(path));
            if (bare(path) != QLatin1String("/2/files/upload_session/finish"))
                return;
            qint64 sent = 0;
            for (const LocalHttpServer::Request &r : m_server.requestDetails()) {
                if (r.path.contains(QLatin1String("/2/files/upload_session/")))
                    sent += r.body.size();
            }
            const QString commit = argOf(path).value("commit").toObject().value("path").toString();
            m_server.setAnswer("POST", "/2/files/upload_session/finish",
                               json(200, QStringLiteral("{\"name\": \"c\", \"path_display\": \"%1\", \"id\": \"id:c\", "
                                                        "\"size\": %2}")
                                             .arg(commit)
                                             .arg(sent)
                                             .toUtf8()));
        };
    }
    // Runs at every request, before the stand-in answers it.
    std::function<void(const QString &path)> onRequest;

    QList<LocalHttpServer::Request> requestsTo(const QString &path) const
    {
        QList<LocalHttpServer::Request> found;
        for (const LocalHttpServer::Request &r : m_server.requestDetails()) {
            if (bare(r.path) == path)
                found << r;
        }
        return found;
    }

    // The collection file the stream that arrived carries.
    QByteArray sentDatabase() const
    {
        QByteArray stream;
        for (const LocalHttpServer::Request &r : m_server.requestDetails()) {
            if (bare(r.path) == QLatin1String("/2/files/upload_session/start")
                || bare(r.path) == QLatin1String("/2/files/upload_session/append_v2"))
                stream += r.body;
        }
        QDataStream in(stream);
        in.setVersion(QDataStream::Qt_4_6);
        quint32 magic = 0;
        QString name;
        QByteArray bytes;
        in >> magic >> name >> bytes;
        if (in.status() != QDataStream::Ok || magic != SyncStream::kMagic || name != QLatin1String("coll.znt"))
            return QByteArray();
        return bytes;
    }

    // The stand-in lists one copy of the collection "coll" (identifier "cf-coll", named "Cloud
    // copy", one item, sent on 5 March 2024 at 14:07) and serves it.
    bool serveCloudCopy()
    {
        const QString copy = QStringLiteral("/ZentariVelloma/coll_coll_cf-coll.zntsync");
        const QString source = writeCollection(m_fixture.dir() + "/cloud", "coll", 1, 1,
                                               [](CDataFile &d) { d.doc.docName = QStringLiteral("Cloud copy"); });
        if (source.isEmpty())
            return false;
        QByteArray stream;
        {
            QDataStream out(&stream, QIODevice::WriteOnly);
            out.setVersion(SyncStream::kVersion);
            out << SyncStream::kMagic << QStringLiteral("coll.znt") << readAll(source) << quint32(0);
        }
        m_server.answerFor = [copy, stream](const LocalHttpServer::Request &r, LocalHttpServer::Answer *a) {
            const QString path = bare(r.path);
            if (path == QLatin1String("/2/files/list_folder"))
                *a = json(200, QStringLiteral("{\"entries\": [{\".tag\": \"file\", \"name\": \"x\", "
                                              "\"path_display\": \"%1\", \"size\": %2, \"client_modified\": "
                                              "\"2024-03-05T14:07:09Z\"}], \"cursor\": \"AAE\", \"has_more\": false}")
                                   .arg(copy)
                                   .arg(stream.size())
                                   .toUtf8());
            else if (path == QLatin1String("/2/files/get_metadata"))
                *a = json(200, "{\".tag\": \"file\", \"size\": 1}");
            else if (path == QLatin1String("/2/files/download"))
                *a = json(200, stream);
            else
                return false;
            return true;
        };
        return true;
    }

    // The question asked before the local collection `local`, named `docName`, is replaced by
    // the copy the stand-in serves.
    static QString replaceQuestion(const CCollector &c, const QString &docName, const QString &local)
    {
        return "Warning|The cloud copy will replace this collection:\n" + docName + "\n" + local
            + "\nDate of the cloud copy: 03/05/2024 14:07\nThe replaced collection is kept as a backup in:\n"
            + c.settings->backupFolder + "\nWould you like to replace it?";
    }

private slots:
    void initTestCase()
    {
        OpenDocFixture::checkEnvironment();
        QVERIFY(m_certificates.isValid());
        QVERIFY2(m_server.useHttps(m_certificates.path()), qPrintable(m_server.httpsError()));
        addCloudTestCaCertificates(m_server.caCertificates());
    }
    void init()
    {
        m_fixture.begin();
        m_server.clearAnswers();
        m_server.clearRequests();
        m_server.onRequest = nullptr;
        onRequest = nullptr;
    }
    void cleanup()
    {
        m_server.onRequest = nullptr;
        m_fixture.end();
    }

    // Unsaved changes are offered for saving first: No sends the file as last saved, Yes the
    // edited collection, and a save that fails ends the command before anything is sent.
    void sendOffersToSave_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("sentEdited");
        QTest::newRow("unchanged") << false << 0 << false << false;
        QTest::newRow("No") << true << 1 << false << false;
        QTest::newRow("Yes") << true << 0 << false << true;
        QTest::newRow("Yes, the save fails") << true << 0 << true << false;
    }
    void sendOffersToSave()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, blocked);
        QFETCH(bool, sentEdited);
        Seam seam;
        seam.questionAnswer = answer;
        CCollector c(nullptr);
        openLive(c);
        answerUploads();
        seam.boxes.clear();
        const QByteArray before = readAll(live());
        if (modified)
            edit(c);
        std::unique_ptr<BlockedSave> saving;
        if (blocked)
            saving = blockSaving(c);

        c.OnSendDropBox();

        QStringList expected;
        if (modified)
            expected << kSendQuestion;
        expected << (blocked ? kSaveFailed : kSuccess);
        QCOMPARE(firstLines(seam.boxes), expected);
        QVERIFY(!c.isAutoSaveSuspended());
        if (blocked) {
            QVERIFY2(m_server.requestDetails().isEmpty(), "a failed save sent something");
            QVERIFY(c.datafile->modified);
            return;
        }
        const QByteArray after = readAll(live());
        QCOMPARE(after != before, sentEdited);
        QCOMPARE(sentDatabase(), after);
        QCOMPARE(c.datafile->modified, modified && !sentEdited);
        QCOMPARE(requestsTo("/2/files/upload_session/finish").size(), 1);
        QCOMPARE(argOf(requestsTo("/2/files/upload_session/finish").at(0).path)
                     .value("commit").toObject().value("path").toString(),
                 QStringLiteral("/ZentariVelloma/coll_coll_cf-coll.zntsync"));
        // The progress window is gone with the command.
        QVERIFY(!uploadDialog(c));

        // The manager is made once and bound again for the next upload.
        CDropBoxManager *manager = c.dropBoxManager;
        QVERIFY(manager);
        QCOMPARE(manager->parent(), &c);
        m_server.clearRequests();
        seam.boxes.clear();
        c.OnSendDropBox();
        QCOMPARE(c.dropBoxManager, manager);
        const QStringList again = c.datafile->modified ? QStringList{kSendQuestion, kSuccess} : QStringList{kSuccess};
        QCOMPARE(seam.boxes, again);
    }

    // The progress window: its look, the values and the free-space text the upload reports.
    void uploadShowsItsProgress()
    {
        Seam seam;
        CCollector c(nullptr);
        openLive(c);
        answerUploads();
        struct Seen
        {
            bool found = false;
            bool visible = false;
            bool modal = false;
            QString label;
            QSize size;
            QRect cancel;
            QString cancelSheet;
            bool ownCancelHidden = false;
            int value = -1;
            QString advanced;
        } seen;
        onRequest = [&](const QString &path) {
            if (path != QLatin1String("/2/files/upload_session/finish"))
                return;
            CProgressDialog *d = uploadDialog(c);
            if (!d)
                return;
            seen.found = true;
            seen.visible = d->isVisible();
            seen.modal = d->isModal();
            seen.label = d->label->text();
            seen.size = d->size();
            QPushButton *cancel = buttonOf(d, QStringLiteral("Cancel"));
            if (cancel) {
                seen.cancel = cancel->geometry();
                seen.cancelSheet = cancel->styleSheet();
            }
            seen.ownCancelHidden = d->cancelButton->isHidden();
            seen.value = d->value();
            seen.advanced = d->advLabel->text();
        };

        c.OnSendDropBox();

        QVERIFY2(seen.found, "no progress window while the upload was committed");
        QVERIFY(seen.visible);
        QVERIFY(seen.modal);
        QCOMPARE(seen.label, kUploadTitle);
        QCOMPARE(seen.size, QSize(250, 80));
        QCOMPARE(seen.cancel, QRect(160, 55, 80, 20));
        QCOMPARE(seen.cancelSheet, roleSheet(c, CAppStyle::rejectButtonRole));
        QVERIFY(seen.ownCancelHidden);
        // Every chunk has gone when the commit is asked for.
        QVERIFY2(seen.value > 0 && seen.value < 100, qPrintable(QString::number(seen.value)));
        QVERIFY2(seen.advanced.startsWith(QLatin1String("Free: ")) && seen.advanced.contains(" / DB size: "),
                 qPrintable(seen.advanced));
        QCOMPARE(seam.boxes, QStringList{kSuccess});
    }

    // Cancel in the progress window stops the upload before its commit: no copy is made, and
    // nothing says the upload went through.
    void cancelLeavesTheUploadUncommitted_data()
    {
        QTest::addColumn<QString>("at");
        QTest::newRow("the head") << "/2/files/upload_session/start";
        QTest::newRow("the images") << "/2/files/upload_session/append_v2";
    }
    void cancelLeavesTheUploadUncommitted()
    {
        QFETCH(QString, at);
        Seam seam;
        CCollector c(nullptr);
        openLive(c);
        QVERIFY(writeAll(m_fixture.dir() + "/docs/coll/img00000001.jpg", QByteArray(3000, 'a')));
        answerUploads();
        bool clicked = false;
        onRequest = [&](const QString &path) {
            if (path != at || clicked)
                return;
            if (CProgressDialog *d = uploadDialog(c)) {
                if (QPushButton *cancel = buttonOf(d, QStringLiteral("Cancel"))) {
                    clicked = true;
                    cancel->click();
                }
            }
        };

        c.OnSendDropBox();

        QVERIFY2(clicked, "the progress window's Cancel was not there");
        QVERIFY(requestsTo("/2/files/upload_session/finish").isEmpty());
        QVERIFY(c.dropBoxManager->file()->isAborted());
        QVERIFY(!seam.boxes.contains(kSuccess));
        QVERIFY(!c.isAutoSaveSuspended());
        QVERIFY(!uploadDialog(c));
    }

    // The client the controller keeps for the next "Send to Dropbox" holds no network manager
    // once the upload is over, sent or cancelled: a living one keeps Qt polling the machine's
    // interfaces every 10 s.
    void noNetworkManagerAfterTheUpload_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("sent") << false;
        QTest::newRow("cancelled") << true;
    }

    void noNetworkManagerAfterTheUpload()
    {
        QFETCH(bool, cancel);
        Seam seam;
        CCollector c(nullptr);
        openLive(c);
        answerUploads();
        bool clicked = false;
        onRequest = [&](const QString &path) {
            if (!cancel || clicked || path != QLatin1String("/2/files/upload_session/start"))
                return;
            if (CProgressDialog *d = uploadDialog(c)) {
                if (QPushButton *button = buttonOf(d, QStringLiteral("Cancel"))) {
                    clicked = true;
                    button->click();
                }
            }
        };

        c.OnSendDropBox();

        QCOMPARE(clicked, cancel);
        QCOMPARE(seam.boxes.contains(kSuccess), !cancel);
        QVERIFY(c.dropBoxManager);
        ZT_WAIT_COMPARE(c.findChildren<QNetworkAccessManager *>().size(), 0,
                        "the end of the cloud client's network managers", int(ztScaledMs(20000)));
    }

    // The login prompt: its text with the address twice, its code field and its two buttons,
    // made anew for every request, and it leaves autosave alone.
    void loginPromptLooksAsItShould()
    {
        Urls urls;
        CCollector c(nullptr);
        const QString link = QStringLiteral("https://login.example/oauth2/authorize?client_id=k&response_type=code");
        QStringList asked;
        QList<QDialog *> prompts;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            asked << r.kind + "|" + r.title;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = QDialog::Rejected;
            QDialog *d = r.dialog;
            prompts << d;
            [&] {
                QVERIFY(d);
                QCOMPARE(d, c.dropBoxCodeDialog);
                QCOMPARE(d->parent(), &c);
                QVERIFY(!c.isAutoSaveSuspended());
                QCOMPARE(d->minimumSize(), QSize(640, 225));
                QCOMPARE(d->maximumSize(), QSize(640, 225));
                QCOMPARE(d->windowTitle(), QStringLiteral("Dropbox"));

                auto *label = d->findChild<QLabel *>();
                QVERIFY(label);
                QCOMPARE(label->text(),
                         QStringLiteral("<font size=\"4\"><p>Allow access to your Dropbox<br>Click or open this link: "
                                        "</p><a href=\"") + link + "\">" + link
                             + "</a><br><p>PASTE DROPBOX CODE HERE:</p></font>");
                QCOMPARE(r.text, label->text());
                QCOMPARE(label->geometry(), QRect(0, 0, 640, 180));
                QCOMPARE(label->alignment(), Qt::AlignCenter);
                QVERIFY(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
                // The link goes to the desktop through the one opener.
                emit label->linkActivated(link);
                QCOMPARE(urls.opened, QList<QUrl>{QUrl(link)});

                QCOMPARE(c.dropBoxCodeEdit->parent(), d);
                QCOMPARE(c.dropBoxCodeEdit->geometry(), QRect(128, 150, 384, 15));
                QCOMPARE(c.dropBoxCodeEdit->text(), QString());
                QCOMPARE(c.dropBoxCodeEdit->styleSheet(), QStringLiteral("qproperty-alignment: AlignCenter; "));

                QPushButton *done = buttonOf(d, QStringLiteral("Done"));
                QPushButton *cancel = buttonOf(d, QStringLiteral("Cancel"));
                QVERIFY(done && cancel);
                QCOMPARE(done->geometry(), QRect(237, 200, 80, 20));
                QCOMPARE(cancel->geometry(), QRect(323, 200, 80, 20));
                QCOMPARE(done->styleSheet(), roleSheet(c, CAppStyle::acceptButtonRole));
                QCOMPARE(cancel->styleSheet(), roleSheet(c, CAppStyle::rejectButtonRole));
                // Without a cloud manager neither button has anything to tell it.
                c.dropBoxCodeEdit->setText(kCode);
                done->click();
                cancel->click();
            }();
            return a;
        });

        c.dropBoxTokenExpired(link);
        urls.opened.clear();
        c.dropBoxTokenExpired(link);
        ModalSeam::install(previous);

        QCOMPARE(asked, (QStringList{"cloudLogin|Dropbox", "cloudLogin|Dropbox"}));
        QCOMPARE(prompts.size(), 2);
        QVERIFY(prompts.at(0) != prompts.at(1));
        // The earlier prompt stays a child of the controller.
        QCOMPARE(prompts.at(0)->parent(), &c);
        QCOMPARE(c.dropBoxCodeDialog, prompts.at(1));
        QVERIFY(!c.dropBoxManager);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // An upload whose token the service no longer takes brings up the prompt. Done exchanges
    // the pasted code for a token, which the settings keep, encrypted on disk after the
    // program ends; Cancel stops the manager's connection.
    void expiredTokenAsksForTheCode_data()
    {
        QTest::addColumn<bool>("done");
        QTest::newRow("Done") << true;
        QTest::newRow("Cancel") << false;
    }
    void expiredTokenAsksForTheCode()
    {
        QFETCH(bool, done);
        Seam seam;
        auto c = std::make_unique<CCollector>(nullptr);
        openLive(*c);
        answerUploads();
        // The service refuses the token held, and takes the one the code gives.
        const LocalHttpServer::Answer folder = json(200, "{\".tag\": \"folder\", \"name\": \"ZentariVelloma\", "
                                                         "\"path_display\": \"/ZentariVelloma\", \"id\": \"id:f\"}");
        onRequest = [&](const QString &path) {
            if (path != QLatin1String("/2/files/get_metadata"))
                return;
            const bool refused = m_server.requestDetails().last().header("Authorization") == "Bearer " + kToken.toUtf8();
            m_server.setAnswer("POST", "/2/files/get_metadata",
                               refused ? json(401, "{\"error_summary\": \"expired_access_token/\"}") : folder);
        };
        m_server.setAnswer("POST", "/oauth2/token",
                           json(200, "{\"access_token\": \"" + kNewToken.toUtf8()
                                         + "\", \"token_type\": \"bearer\", \"uid\": \"12\", \"account_id\": \"dbid:q\"}"));
        m_server.setAnswer("POST", "/2/files/list_folder", json(200, kOneCopy));
        int prompts = 0;
        QString promptText;
        QString expectedLink;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind != QLatin1String("cloudLogin"))
                return seam.answer(r);
            ++prompts;
            promptText = r.text;
            expectedLink = c->dropBoxManager->getLink();
            ModalSeam::Answer a;
            a.answered = true;
            QLineEdit *field = c->dropBoxCodeEdit;
            if (done) {
                field->setText(kCode);
                buttonOf(r.dialog, QStringLiteral("Done"))->click();
                a.result = QDialog::Accepted;
            } else {
                buttonOf(r.dialog, QStringLiteral("Cancel"))->click();
                a.result = QDialog::Rejected;
            }
            return a;
        });

        c->OnSendDropBox();
        ZT_WAIT_FOR(prompts > 0, "the login prompt", int(ztScaledMs(10000)));
        ModalSeam::install(previous);

        QCOMPARE(prompts, 1);
        QVERIFY2(expectedLink.startsWith(QStringLiteral("https://%1/oauth2/authorize?").arg(host())),
                 qPrintable(expectedLink));
        QVERIFY(promptText.contains("<a href=\"" + expectedLink + "\">" + expectedLink + "</a>"));
        QVERIFY(!c->isAutoSaveSuspended());
        const auto exchanges = requestsTo("/oauth2/token");
        if (!done) {
            QVERIFY(exchanges.isEmpty());
            QVERIFY(requestsTo("/2/files/upload_session/start").isEmpty());
            QVERIFY(c->dropBoxManager->client()->isCancelled());
            QCOMPARE(c->settings->cloudToken, kToken);
            QVERIFY(seam.boxes.isEmpty());
            return;
        }
        QCOMPARE(exchanges.size(), 1);
        QVERIFY(exchanges.at(0).body.contains(QUrl::toPercentEncoding(kCode)));
        QCOMPARE(c->settings->cloudToken, kNewToken);
        // With the new token the upload goes on to its end.
        QCOMPARE(seam.boxes, QStringList{kSuccess});
        QCOMPARE(requestsTo("/2/files/upload_session/finish").size(), 1);
        // The manager went on with the new token.
        QVERIFY(!requestsTo("/2/files/list_folder").isEmpty());
        QCOMPARE(requestsTo("/2/files/list_folder").last().header("Authorization"), "Bearer " + kNewToken.toUtf8());

        const QString settingsFile = c->settings->localDataPath() + "/zntset.cfg";
        c.reset();
        const QByteArray stored = readAll(settingsFile);
        QVERIFY(!stored.isEmpty());
        for (const QByteArray &form : {kNewToken.toUtf8(), kNewToken.toLatin1(),
                                       QByteArray(reinterpret_cast<const char *>(kNewToken.utf16()),
                                                  kNewToken.size() * 2)}) {
            QVERIFY2(!stored.contains(form), "the token lies in the settings file in clear");
        }
        QByteArray utf16be;
        for (QChar ch : kNewToken)
            utf16be.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xff));
        QVERIFY2(!stored.contains(utf16be), "the token lies in the settings file in clear");
        CAppSettings again;
        again.loadSettings();
        QCOMPARE(again.cloudToken, kNewToken);
    }

    // "Import from Dropbox": the question only when a collection is open, then the offer to
    // save its changes (a copy taken back opens in its place unasked); the cloud dialog runs
    // only when its listing worked, and the command says whether a copy was taken back.
    void importAsksFirst_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QList<int>>("answers"); // to the questions, in order
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("saved");
        const QString failed = kSaveFailed;
        QTest::newRow("no collection") << false << false << QList<int>{} << false << QStringList{} << true << false;
        QTest::newRow("No") << true << false << QList<int>{1} << false << QStringList{kOverwriteQuestion} << false
                            << false;
        QTest::newRow("Yes") << true << false << QList<int>{0} << false << QStringList{kOverwriteQuestion} << true
                             << false;
        QTest::newRow("modified, Yes, Yes") << true << true << QList<int>{0, 0} << false
                                            << QStringList{kOverwriteQuestion, kImportSaveQuestion} << true << true;
        QTest::newRow("modified, Yes, No") << true << true << QList<int>{0, 1} << false
                                           << QStringList{kOverwriteQuestion, kImportSaveQuestion} << true << false;
        QTest::newRow("modified, Yes, the save fails")
            << true << true << QList<int>{0, 0} << true << QStringList{kOverwriteQuestion, kImportSaveQuestion, failed}
            << false << false;
        QTest::newRow("modified, No") << true << true << QList<int>{1} << false << QStringList{kOverwriteQuestion}
                                      << false << false;
    }
    void importAsksFirst()
    {
        QFETCH(bool, open);
        QFETCH(bool, modified);
        QFETCH(QList<int>, answers);
        QFETCH(bool, blocked);
        QFETCH(QStringList, asked);
        QFETCH(bool, dialog);
        QFETCH(bool, saved);
        Seam seam;
        CCollector c(nullptr);
        if (open)
            openLive(c);
        else
            pointAtTheFake(c);
        m_server.setAnswer("POST", "/2/files/list_folder", json(200, kOneCopy));
        const QByteArray before = open ? readAll(live()) : QByteArray();
        if (modified)
            edit(c);
        std::unique_ptr<BlockedSave> saving;
        if (blocked)
            saving = blockSaving(c);
        seam.boxes.clear();
        QStringList dialogs;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind != QLatin1String("dropboxManager")) {
                if (r.kind == QLatin1String("question"))
                    seam.questionAnswer = answers.isEmpty() ? 1 : answers.takeFirst();
                return seam.answer(r);
            }
            auto *win = qobject_cast<CDropBoxManagerDlgWin *>(r.dialog);
            [&] {
                QVERIFY(win);
                QCOMPARE(win->parent(), &c);
                QCOMPARE(r.title, QStringLiteral("Dropbox Manager"));
                QCOMPARE(win->form->grid->rowCount(), 1);
                // What the user chose to keep is on disk before the dialog can replace it.
                if (open)
                    QCOMPARE(readAll(live()) != before, saved);
                QVERIFY(c.isAutoSaveSuspended());
            }();
            dialogs << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });

        const bool imported = c.onSyncDropBox();
        ModalSeam::install(previous);

        QVERIFY(!imported);
        QCOMPARE(firstLines(seam.boxes), asked);
        QCOMPARE(dialogs.size(), dialog ? 1 : 0);
        QCOMPARE(!requestsTo("/2/files/list_folder").isEmpty(), dialog);
        if (open) {
            QCOMPARE(readAll(live()) != before, saved);
            // Yes saved the changes and No dropped them (the collection read again from its file):
            // they stay only where the command stopped before its dialog.
            QCOMPARE(c.datafile->modified, modified && !dialog);
        }
        QVERIFY(!c.isAutoSaveSuspended());
        // The dialog went with the command.
        QVERIFY(!c.findChild<CDropBoxManagerDlgWin *>());
    }

    // A copy taken back in the dialog replaces the open collection, which the controller then
    // reads again, after its unsaved changes were kept.
    void importTakesTheCopyBack()
    {
        Seam seam;
        seam.questionAnswer = 0;
        CCollector c(nullptr);
        openLive(c);
        edit(c);
        QVERIFY(serveCloudCopy());
        bool edited = false;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind != QLatin1String("dropboxManager"))
                return seam.answer(r);
            auto *win = qobject_cast<CDropBoxManagerDlgWin *>(r.dialog);
            // The open collection's own copy is the one chosen.
            if (win && win->form->importButton->isEnabled()) {
                edited = collectionFileHas(live(), 4);
                win->form->importButton->click();
            }
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });

        const bool imported = c.onSyncDropBox();
        ModalSeam::install(previous);
        m_server.answerFor = nullptr;

        QVERIFY2(edited, "the edit was not saved before the dialog");
        QVERIFY(imported);
        QCOMPARE(firstLines(seam.boxes), (QStringList{kOverwriteQuestion, kImportSaveQuestion,
                                                      replaceQuestion(c, "coll", live()),
                                                      QStringLiteral("Message|Synchronization successful")}));
        QCOMPARE(c.datafile->doc.docName, QStringLiteral("Cloud copy"));
        QCOMPARE(c.datafile->doc.records.size(), 1);
        QVERIFY(!c.datafile->modified);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // A listing that asks for a login the user turns down leaves the dialog unconnected: it
    // is not shown, and nothing was taken back.
    void importWithoutAConnection()
    {
        Seam seam;
        CCollector c(nullptr);
        pointAtTheFake(c);
        // An empty folder first, then the service asks for a login.
        int lists = 0;
        m_server.onRequest = [&](const QString &path) {
            if (bare(path) != QLatin1String("/2/files/list_folder"))
                return;
            m_server.setAnswer("POST", "/2/files/list_folder",
                               ++lists == 1 ? json(200, kNoCopy)
                                            : json(401, "{\"error_summary\": \"expired_access_token/\"}"));
        };
        QStringList kinds;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            if (r.kind == QLatin1String("dropboxLink"))
                buttonOf(r.dialog, QStringLiteral("Cancel"))->click();
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
        Urls urls;

        QVERIFY(!c.onSyncDropBox());
        ModalSeam::install(previous);

        QCOMPARE(kinds, QStringList{"dropboxLink"});
        QCOMPARE(urls.opened.size(), 1);
        QVERIFY(!c.isAutoSaveSuspended());
        QVERIFY(!c.findChild<CDropBoxManagerDlgWin *>());
    }

    // The start page's Dropbox: a copy taken back gives the window its document commands and
    // the ribbon again, as a new collection does; without one the start page stays.
    void startPageImport_data()
    {
        QTest::addColumn<bool>("imported");
        QTest::newRow("taken back") << true;
        QTest::newRow("closed without") << false;
    }
    void startPageImport()
    {
        QFETCH(bool, imported);
        Seam seam;
        auto c = makeShownController();
        QVERIFY(c);
        pointAtTheFake(*c);
        m_server.setAnswer("POST", "/2/files/list_folder", json(200, kOneCopy));
        QVERIFY(c->dbManagerTopBar && c->dbManagerTopBar->isVisible());
        QVERIFY(!c->saveBtn->isEnabled());
        QVERIFY(c->addBtn->isHidden());
        QVERIFY(c->addWebBtn->isHidden());
        int runs = 0;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind != QLatin1String("dropboxManager"))
                return seam.answer(r);
            ++runs;
            // What the dialog's import sets once the copy is in place.
            if (auto *win = qobject_cast<CDropBoxManagerDlgWin *>(r.dialog))
                win->form->imported = imported;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });

        QVERIFY(c->dbDropboxBtn);
        c->dbDropboxBtn->click();
        ModalSeam::install(previous);

        QCOMPARE(runs, 1);
        QVERIFY(seam.boxes.isEmpty());
        QCOMPARE(c->saveBtn->isEnabled(), imported);
        QCOMPARE(c->addBtn->isHidden(), !imported);
        QCOMPARE(c->addWebBtn->isHidden(), !imported);
        QCOMPARE(c->dbManagerTopBar->isVisible(), !imported);
        QCOMPARE(c->ribbon->isVisible(), imported);
        QVERIFY(!c->isAutoSaveSuspended());
    }

    // The start page's Dropbox, importing the copy of a collection on this computer: the user
    // is asked first, told which collection, where, and the copy's date. No leaves everything
    // as it was, the start page included; Yes opens the copy in the collection's place and
    // keeps the replaced collection as a backup, which the restore puts back.
    void startPageTakeBackAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << 0;
        QTest::newRow("No") << 1;
    }
    void startPageTakeBackAsksFirst()
    {
        QFETCH(int, answer);
        Seam seam;
        seam.questionAnswer = answer;
        auto c = makeShownController();
        QVERIFY(c);
        pointAtTheFake(*c);
        c->settings->backupFolder = m_fixture.dir() + "/backups/";
        const QString docs = m_fixture.dir() + "/docs";
        const QString local = writeCollection(docs, "coll", 1, 3);
        QVERIFY(!local.isEmpty());
        QVERIFY(writeAll(docs + "/coll/img00000001.jpg", "its picture"));
        c->settings->recentDocuments = QStringList{local};
        const QByteArray localBytes = readAll(local);
        QVERIFY(serveCloudCopy());
        QVERIFY(c->dbManagerTopBar && c->dbManagerTopBar->isVisible());

        int runs = 0;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind != QLatin1String("dropboxManager"))
                return seam.answer(r);
            ++runs;
            // The user picks the one copy listed and imports it.
            if (auto *win = qobject_cast<CDropBoxManagerDlgWin *>(r.dialog)) {
                CDataGrid *grid = win->form->grid;
                if (grid->rowCount() == 1) {
                    grid->setCurrentCell(0, 0);
                    emit grid->itemClicked(grid->item(0, 0));
                    win->form->importButton->click();
                }
            }
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
        c->dbDropboxBtn->click();
        ModalSeam::install(previous);
        m_server.answerFor = nullptr;

        QCOMPARE(runs, 1);
        const QString question = replaceQuestion(*c, "coll", local);
        const QStringList backups =
            QDir(m_fixture.dir() + "/backups").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (answer != 0) {
            QCOMPARE(seam.boxes, QStringList{question});
            QCOMPARE(readAll(local), localBytes);
            QCOMPARE(QDir(docs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     (QStringList{"coll", "coll.znt"}));
            QCOMPARE(backups, QStringList());
            QVERIFY(c->datafile->isEmpty());
            QVERIFY(c->dbManagerTopBar->isVisible());
            QVERIFY(!c->saveBtn->isEnabled());
            QVERIFY(!c->isAutoSaveSuspended());
            return;
        }
        QCOMPARE(seam.boxes, (QStringList{question, QStringLiteral("Message|Synchronization successful")}));
        // The copy is open in the collection's place, the replaced one kept as a backup.
        const QString placed = docs + "/coll0.znt/coll0.znt";
        QCOMPARE(c->datafile->currentFolder() + "/" + c->datafile->currentFileName(), placed);
        QCOMPARE(c->datafile->doc.docName, QStringLiteral("Cloud copy"));
        QVERIFY(!c->dbManagerTopBar->isVisible());
        QCOMPARE(backups.size(), 1);
        const QString name = backups.first().chopped(1);
        const QString backup = m_fixture.dir() + "/backups/" + backups.first() + "/" + name;
        QCOMPARE(readAll(backup), localBytes);
        QCOMPARE(readAll(backup.chopped(4) + "/img00000001.jpg"), QByteArray("its picture"));

        // Restored, as the backup manager restores it: the collection is back.
        QCOMPARE(c->datafile->restoreBackup(backup), int(CDataFile::RESTORE_OK));
        QCOMPARE(readAll(placed), localBytes);
        QCOMPARE(readAll(docs + "/coll0.znt/coll0/img00000001.jpg"), QByteArray("its picture"));
        QVERIFY(!c->isAutoSaveSuspended());
    }

    // Without the program's registration at the service the three cloud commands say, in one
    // box, what is missing and where it is kept, and offer to enter it. No, Cancel in the input
    // box, or a field left empty sends nothing: no question before it, no request, no dialog,
    // nothing stored.
    void unregisteredSendsNothing_data()
    {
        QTest::addColumn<int>("command"); // 0 Send to Dropbox, 1 Import from Dropbox, 2 the start page's Dropbox
        QTest::addColumn<bool>("key");
        QTest::addColumn<bool>("secret");
        QTest::addColumn<QString>("missing");
        QTest::addColumn<int>("answer"); // 0 No, 1 Yes then Cancel, 2 Yes then Ok with the secret empty
        const char *names[] = {"send", "import", "start page"};
        for (int command = 0; command < 3; ++command) {
            QTest::addRow("%s, neither", names[command]) << command << false << false
                                                         << "Its app key and app secret are not set." << 0;
            QTest::addRow("%s, no key", names[command]) << command << false << true << "Its app key is not set." << 0;
            QTest::addRow("%s, no secret", names[command]) << command << true << false
                                                           << "Its app secret is not set." << 0;
        }
        // The three share what follows Yes.
        QTest::newRow("send, neither, Yes then Cancel") << 0 << false << false
                                                        << "Its app key and app secret are not set." << 1;
        QTest::newRow("import, no secret, Yes then an empty secret") << 1 << true << false
                                                                     << "Its app secret is not set." << 2;
        QTest::newRow("start page, no key, Yes then Cancel") << 2 << false << true << "Its app key is not set." << 1;
    }
    void unregisteredSendsNothing()
    {
        QFETCH(int, command);
        QFETCH(bool, key);
        QFETCH(bool, secret);
        QFETCH(QString, missing);
        QFETCH(int, answer);
        Seam seam;
        seam.questionAnswer = answer == 0 ? 1 : 0;
        auto c = makeShownController();
        QVERIFY(c);
        if (command == 2) {
            pointAtTheFake(*c);
        } else {
            openLive(*c);
            // Changes the questions would otherwise ask about first.
            edit(*c);
        }
        c->settings->setAddress(QLatin1String(CAppSettings::kCloudAppKey), key ? kAppKey : QString());
        c->settings->cloudAppSecret = secret ? kAppSecret : QString();
        m_server.setAnswer("POST", "/2/files/list_folder", json(200, kOneCopy));
        answerUploads();
        seam.boxes.clear();
        seam.kinds.clear();
        const QString settingsFile = c->settings->localDataPath() + "/zntset.cfg";
        const QByteArray fileBefore = readAll(settingsFile);
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind != QLatin1String("cloudRegistration"))
                return seam.answer(r);
            seam.kinds << r.kind;
            // The key the settings hold is offered, the secret never.
            [&] {
                QCOMPARE(r.dialog->findChild<QLineEdit *>("appKeyEdit")->text(), key ? kAppKey : QString());
                QCOMPARE(r.dialog->findChild<QLineEdit *>("appSecretEdit")->text(), QString());
            }();
            r.dialog->findChild<QLineEdit *>("appKeyEdit")->setText(kAppKey);
            ModalSeam::Answer a;
            a.answered = true;
            a.result = answer == 1 ? -1 : 0;
            return a;
        });

        if (command == 0)
            c->OnSendDropBox();
        else if (command == 1)
            QVERIFY(!c->onSyncDropBox());
        else
            c->dbDropboxBtn->click();
        ModalSeam::install(previous);

        QCOMPARE(seam.boxes.size(), answer == 2 ? 2 : 1);
        const QString box = seam.boxes.first();
        QVERIFY2(box.startsWith(QStringLiteral("Dropbox|Cloud copies need this program's registration at Dropbox. ")
                                + missing + "\n\n"),
                 qPrintable(box));
        // Where the two are kept and how they are had, and the offer to enter them.
        for (const char *part : {"Dropbox App Console", "\"Cloud copies\" in docs/user-guide.md", "zntset.cfg",
                                 "\n\nEnter the key and secret now?"})
            QVERIFY2(box.contains(QLatin1String(part)), qPrintable(box));
        QStringList kinds{"question"};
        if (answer != 0)
            kinds << "cloudRegistration";
        if (answer == 2) {
            kinds << "info";
            QCOMPARE(seam.boxes.at(1),
                     QStringLiteral("Dropbox|Nothing was stored: cloud copies need both the app key and the app secret."));
        }
        QCOMPARE(seam.kinds, kinds);
        QVERIFY2(m_server.requestDetails().isEmpty(), "an unregistered command sent something");
        QVERIFY(!c->dropBoxManager);
        QCOMPARE(c->datafile->modified, command != 2);
        QVERIFY(!c->isAutoSaveSuspended());
        QVERIFY(!c->findChild<CDropBoxManagerDlgWin *>());
        QCOMPARE(c->settings->address(QLatin1String(CAppSettings::kCloudAppKey)), key ? kAppKey : QString());
        QCOMPARE(c->settings->cloudAppSecret, secret ? kAppSecret : QString());
        QCOMPARE(readAll(settingsFile), fileBefore);
    }

    // Yes and both values entered: they are kept in the settings file at once, and the command
    // goes on with them as if they had been set.
    void enteredRegistrationIsUsed_data()
    {
        QTest::addColumn<int>("command"); // 0 Send to Dropbox, 1 Import from Dropbox, 2 the start page's Dropbox
        QTest::addColumn<bool>("key");    // the key was set before, only the secret is entered
        QTest::newRow("send, neither set") << 0 << false;
        QTest::newRow("import, key set") << 1 << true;
        QTest::newRow("start page, neither set") << 2 << false;
    }
    void enteredRegistrationIsUsed()
    {
        QFETCH(int, command);
        QFETCH(bool, key);
        const QString enteredKey = key ? kAppKey : QStringLiteral("enteredkey00042");
        const QString enteredSecret = QStringLiteral("enteredsecret42");
        Seam seam;
        auto c = makeShownController();
        QVERIFY(c);
        if (command == 2)
            pointAtTheFake(*c);
        else
            openLive(*c);
        c->settings->setAddress(QLatin1String(CAppSettings::kCloudAppKey), key ? kAppKey : QString());
        c->settings->cloudAppSecret.clear();
        m_server.setAnswer("POST", "/2/files/list_folder", json(200, kOneCopy));
        answerUploads();
        seam.boxes.clear();
        // What the settings file holds when the first request goes out.
        QStringList storedAtFirstRequest;
        onRequest = [&](const QString &) {
            if (!storedAtFirstRequest.isEmpty())
                return;
            CAppSettings stored;
            stored.loadSettings();
            storedAtFirstRequest << stored.address(QLatin1String(CAppSettings::kCloudAppKey)) << stored.cloudAppSecret;
        };
        QStringList used; // the key and secret of the client that went to the service
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind == QLatin1String("cloudRegistration")) {
                seam.kinds << r.kind;
                // With the line end a paste may bring along.
                r.dialog->findChild<QLineEdit *>("appKeyEdit")->setText(" " + enteredKey + "\n");
                r.dialog->findChild<QLineEdit *>("appSecretEdit")->setText(enteredSecret);
                ModalSeam::Answer a;
                a.answered = true;
                a.result = 0;
                return a;
            }
            if (r.kind == QLatin1String("dropboxManager")) {
                if (auto *win = qobject_cast<CDropBoxManagerDlgWin *>(r.dialog))
                    used << win->form->manager->client()->appKey() << win->form->manager->client()->appSecret();
            }
            return seam.answer(r);
        });

        if (command == 0)
            c->OnSendDropBox();
        else if (command == 1)
            c->onSyncDropBox();
        else
            c->dbDropboxBtn->click();
        ModalSeam::install(previous);

        QVERIFY2(!seam.boxes.isEmpty() && seam.boxes.first().startsWith("Dropbox|Cloud copies need"),
                 qPrintable(seam.boxes.join('\n')));
        QCOMPARE(seam.kinds.mid(0, 2), (QStringList{"question", "cloudRegistration"}));
        if (command == 0) {
            QCOMPARE(seam.boxes.last(), kSuccess);
            QCOMPARE(requestsTo("/2/files/upload_session/finish").size(), 1);
            QVERIFY(c->dropBoxManager);
            used << c->dropBoxManager->client()->appKey() << c->dropBoxManager->client()->appSecret();
        } else {
            QCOMPARE(seam.count("dropboxManager"), 1);
            QCOMPARE(requestsTo("/2/files/list_folder").size(), 1);
        }
        QCOMPARE(used, (QStringList{enteredKey, enteredSecret}));
        QCOMPARE(storedAtFirstRequest, (QStringList{enteredKey, enteredSecret}));
        QVERIFY(!c->isAutoSaveSuspended());
    }

    // A registration the service refuses at the login ends the command with its one message:
    // no second login is asked for, no second code goes out with the refused key, and nothing
    // is sent or listed. The next cloud command asks for the registration again.
    void refusedRegistrationEndsTheCommand_data()
    {
        QTest::addColumn<bool>("send"); // Send to Dropbox, else Import from Dropbox
        QTest::newRow("Send to Dropbox") << true;
        QTest::newRow("Import from Dropbox") << false;
    }
    void refusedRegistrationEndsTheCommand()
    {
        QFETCH(bool, send);
        Seam seam;
        CCollector c(nullptr);
        openLive(c);
        answerUploads();
        // The token held is refused everywhere; the code's exchange refuses the registration.
        const LocalHttpServer::Answer expired = json(401, "{\"error_summary\": \"expired_access_token/\"}");
        m_server.setAnswer("POST", "/2/files/get_metadata", expired);
        m_server.setAnswer("POST", "/2/files/list_folder", expired);
        m_server.setAnswer("POST", "/oauth2/token",
                           json(400, "{\"error\": \"invalid_client\", \"error_description\": \"Invalid client_id or "
                                     "client_secret\"}"));
        QStringList links;
        ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind != QLatin1String("cloudLogin") && r.kind != QLatin1String("dropboxLink"))
                return seam.answer(r);
            links << r.text;
            ModalSeam::Answer a;
            a.answered = true;
            // A third prompt would only repeat the fault: the test goes on without a code.
            if (links.size() > 2) {
                buttonOf(r.dialog, QStringLiteral("Cancel"))->click();
                a.result = QDialog::Rejected;
                return a;
            }
            r.dialog->findChild<QLineEdit *>()->setText(kCode);
            buttonOf(r.dialog, QStringLiteral("Done"))->click();
            a.result = QDialog::Accepted;
            return a;
        });
        Urls urls;
        if (send)
            c.OnSendDropBox();
        else
            c.onSyncDropBox();
        ModalSeam::install(previous);

        QCOMPARE(links.size(), 1);
        QVERIFY2(links.first().contains(kAppKey), qPrintable(links.first()));
        QCOMPARE(requestsTo("/oauth2/token").size(), 1);
        const QString refused = "Message|Dropbox did not accept this program's registration: its app key or app "
                                "secret is wrong.\nThe next cloud command asks for them again.";
        const QStringList boxes = send ? QStringList{refused} : QStringList{kOverwriteQuestion, refused};
        QCOMPARE(seam.boxes, boxes);
        QVERIFY(requestsTo("/2/files/upload_session/start").isEmpty());
        QVERIFY2(!seam.kinds.contains(QLatin1String("dropboxManager")), "the cloud manager was shown");
        QVERIFY(!c.isAutoSaveSuspended());

        // The next command asks for the registration, and No sends nothing.
        seam.boxes.clear();
        seam.questionAnswer = 1;
        m_server.clearRequests();
        if (send)
            c.OnSendDropBox();
        else
            c.onSyncDropBox();
        QVERIFY2(!seam.boxes.isEmpty() && seam.boxes.first().startsWith("Dropbox|Cloud copies need"),
                 qPrintable(seam.boxes.join('\n')));
        QVERIFY(m_server.requestDetails().isEmpty());
    }

    // A listing that fails shows only why, and no cloud manager that would read as "no copies":
    // a service that answered with an error refused the request, with its status; only a
    // connection that broke is a connection failure.
    void failedListingShowsOnlyItsMessage_data()
    {
        QTest::addColumn<int>("status"); // 0: the connection drops
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << 500 << QByteArray("Internal Server Error")
                             << "The cloud service refused the request (HTTP status 500).";
        QTest::newRow("503") << 503 << QByteArray("down for maintenance")
                             << "The cloud service refused the request (HTTP status 503).";
        QTest::newRow("403") << 403 << QByteArray("{\"error_summary\": \"no_permission/\"}")
                             << "The cloud service refused the request (HTTP status 403).";
        QTest::newRow("dropped connection") << 0 << QByteArray() << "Connection ERROR";
    }
    void failedListingShowsOnlyItsMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Seam seam;
        CCollector c(nullptr);
        pointAtTheFake(c);
        LocalHttpServer::Answer refused = json(status, body);
        refused.contentType = body.startsWith('{') ? "application/json" : "text/plain";
        refused.closeWithoutAnswer = status == 0;
        m_server.setAnswer("POST", "/2/files/list_folder", refused);

        QVERIFY(!c.onSyncDropBox());

        QCOMPARE(seam.boxes, QStringList{"Message|" + message});
        QVERIFY2(!seam.kinds.contains(QLatin1String("dropboxManager")), "the cloud manager was shown");
        QVERIFY(!c.isAutoSaveSuspended());
        QVERIFY(!c.findChild<CDropBoxManagerDlgWin *>());
    }

    // Each cloud entry of the ribbon and the start page's Dropbox run their command once per
    // click, also after the wiring ran again.
    void wiringRowsRunOnce()
    {
        Seam seam;
        CCollector c(nullptr);
        openLive(c);
        c.wireCommands();
        edit(c);
        const auto saving = blockSaving(c);
        c.ribbon->sendDropboxAction()->trigger();
        QCOMPARE(firstLines(seam.boxes), (QStringList{kSendQuestion, kSaveFailed}));
        QVERIFY(m_server.requestDetails().isEmpty());

        seam.boxes.clear();
        seam.questionAnswer = 1;
        c.ribbon->importDropboxAction()->trigger();
        QCOMPARE(seam.boxes, QStringList{kOverwriteQuestion});
        seam.boxes.clear();
        c.dbDropboxBtn->click();
        QCOMPARE(seam.boxes, QStringList{kOverwriteQuestion});
        QVERIFY(m_server.requestDetails().isEmpty());
        QVERIFY(!c.isAutoSaveSuspended());
    }
};

ZT_TEST_WIDGETS_MAIN(TestCloudCommands)
#include "tst_cloudcommands.moc"
