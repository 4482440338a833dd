#include <QtTest>

#include "AddOnFiles.h"

#include "AweasomeAction.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "ModalSeam.h"
#include "CProgressDialog.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "LocalHttpServer.h"
#include "ReplyLimits.h"
#include "WebProfileFiles.h"
#include "ZtTestEnvironment.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProgressBar>

#include <memory>

using Files = QMap<QString, QByteArray>;

namespace {

const QString kBase = QStringLiteral("/base");
const QString kParserList = kBase + QStringLiteral("/znt/desk-parsers/2/index.php");
const QString kTemplateList = kBase + QStringLiteral("/znt/layouts2/index.php");

QString parserPath(const QString &name)
{
    return kBase + QStringLiteral("/znt/desk-parsers/2/") + name;
}

QString pagePath(const QString &name)
{
    return kBase + QStringLiteral("/znt/layouts2/") + name;
}

const QByteArray kParserListBody = "x[,]v2[,]hdr[,]parser_de.prs";

// A parser file as the add-on server keeps it: magic, format version, version and header
// texts, no parsers.
QByteArray parserFile(const QString &version, const QString &header, quint32 format = 2)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << quint32(0x00707273) << format << version << header << quint32(0);
    return bytes;
}

const QByteArray kParserBody = parserFile("v2", "hdr");
const char kBrowserAgent[] = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                             "Chrome/52.0.2743.116 Safari/537.36";
const char kBrowserAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

QString userFolder()
{
    return CAppSettings().localDataPath() + QStringLiteral("/OrvaneZT");
}

QString templateFolder()
{
    return userFolder() + QStringLiteral("/templatePreview3.znt");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The folder's entries, relative, folders with a trailing "/", links not entered.
QStringList tree(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        out << QDir(folder).relativeFilePath(info.filePath()) + (info.isDir() && !info.isSymLink() ? "/" : "");
    }
    out.sort();
    return out;
}

// Every entry under the folder with its content (files) or kind, links not entered.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> out;
    for (const QString &entry : tree(folder)) {
        const QString path = folder + "/" + entry;
        const QFileInfo info(path);
        out.insert(entry, info.isSymLink() ? "link:" + info.symLinkTarget().toUtf8()
                          : info.isDir()   ? QByteArray("dir")
                                           : readFile(path));
    }
    return out;
}

LocalHttpServer::Answer answer(int status, const QByteArray &body)
{
    LocalHttpServer::Answer a;
    a.status = status;
    a.body = body;
    return a;
}

void layTemplates(const Files &files)
{
    QDir(templateFolder()).removeRecursively();
    QDir().mkpath(templateFolder());
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(templateFolder() + "/" + it.key(), it.value());
}

} // namespace

class TestAddOns : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;
    std::unique_ptr<CCollector> m_shared;

    QString baseAddress() const { return m_server.url(kBase + "/"); }

    // The server's usual offer: the parser "parser_de.prs" and two pages, the first with two
    // resources.
    void serveDefault()
    {
        m_server.clearAnswers();
        m_server.setFile(kParserList, "text/html", kParserListBody);
        m_server.setFile(parserPath("parser_de.prs"), "text/plain", kParserBody);
        m_server.setFile(kTemplateList, "text/html", "a.html[,]a1.png[|]a2.css[#]b.html");
        m_server.setFile(pagePath("a.html"), "text/html", "<html>new A</html>");
        m_server.setFile(pagePath("a/a1.png"), "image/png", LocalHttpServer::png(4, 4));
        m_server.setFile(pagePath("a/a2.css"), "text/css", "body{}");
        m_server.setFile(pagePath("b.html"), "text/html", "<html>new B</html>");
    }

    static void setUserParser(const QString &version, const QString &header)
    {
        CCollector::setParserSetReader([version, header](const QString &) {
            return AddOnLists::ParserVersion{version, header};
        });
    }

    // One controller for the cases that do not depend on the start-up run, built without an
    // add-on address (so it starts none) and given the server's address for each case.
    CCollector &shared()
    {
        if (!m_shared) {
            CAppSettings s;
            s.loadSettings();
            s.setAddress(QLatin1String(CAppSettings::kAddOnsAddress), QString());
            s.saveSettings();
            m_shared = std::make_unique<CCollector>(nullptr);
            // A layout, so that the template menu lists the templates.
            CDataFile::layoutType layout;
            layout.name = QStringLiteral("Default");
            layout.templateName = QStringLiteral("default");
            m_shared->datafile->decodedLayouts = {layout};
            m_shared->datafile->doc.currentLayout = 0;
        }
        CCollector &c = *m_shared;
        c.settings->setAddress(QLatin1String(CAppSettings::kAddOnsAddress), baseAddress());
        c.addOnGuardMs = 30000;
        c.syncGetGuardMs = 20000;
        c.addOnFileTimeoutMs = ReplyLimits::kFileTimeoutMs;
        c.loadingBarData->hide();
        c.loadingBarData->bar->reset();
        return c;
    }

    // Runs the update as "Update Scripts" (forced) or as at start, until it has ended with the
    // menu rebuilt.
    static void runToEnd(CCollector &c, bool forced, QSignalSpy &ended)
    {
        if (forced) {
            c.ribbon->updateScriptsButton()->click();
        } else {
            c.forcedAddOnUpdate = false;
            c.onUpdateAddOns();
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    }

    // A run that ends quietly rebuilds nothing; it is over once its request is answered.
    static void runUntilQuiet(CCollector &c, bool forced)
    {
        if (forced) {
            c.ribbon->updateScriptsButton()->click();
        } else {
            c.forcedAddOnUpdate = false;
            c.onUpdateAddOns();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!c.addOnReply, 30000);
    }

    static QList<int> values(const QSignalSpy &spy)
    {
        QList<int> out;
        for (const QList<QVariant> &args : spy)
            out << args.at(0).toInt();
        return out;
    }

    QStringList menuTexts() const
    {
        QStringList out;
        for (AweasomeAction *a : m_shared->ribbon->detailsMenu()->entries())
            if (a)
                out << a->text();
        return out;
    }

private slots:
    void initTestCase()
    {
        CCollector::setDeferredStartEnabled(false);
        QVERIFY(QDir::homePath().contains("/zt-test-"));
        QVERIFY(m_server.isListening());
        CCollector::setProgramPath("/opt/zentari/bin/zentari");
    }

    void cleanupTestCase()
    {
        m_server.onRequest = nullptr;
        m_shared.reset();
        CCollector::setParserSetReader(nullptr);
    }

    void init()
    {
        m_server.onRequest = nullptr;
        serveDefault();
        m_server.clearRequests();
        setUserParser("v2", "hdr");
        QDir(userFolder()).removeRecursively();
        layTemplates({});
    }

    // The run every start makes: with the user's parser current only the template list is
    // asked and nothing is shown; otherwise the parser file comes first, behind the dialog.
    void startUp_data()
    {
        QTest::addColumn<bool>("userParserCurrent");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("parser current") << true << QStringList{kParserList, kTemplateList};
        QTest::newRow("no user parser") << false << QStringList{kParserList, parserPath("parser_de.prs"), kTemplateList};
    }

    void startUp()
    {
        QFETCH(bool, userParserCurrent);
        QFETCH(QStringList, requests);
        if (!userParserCurrent)
            CCollector::setParserSetReader(nullptr);
        layTemplates({{"a.html", "A"}, {"b.html", "B"}});
        {
            CAppSettings s;
            s.loadSettings();
            s.setAddress(QLatin1String(CAppSettings::kAddOnsAddress), baseAddress());
            QVERIFY(s.saveSettings());
        }
        CCollector c(nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requests().contains(kTemplateList), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!c.addOnReply, 30000);
        QCOMPARE(m_server.requests(), requests);
        QVERIFY(!c.loadingBarData->isVisible());
        // The bar is never set when nothing is shown.
        QCOMPARE(c.loadingBarData->value(), userParserCurrent ? -1 : 99);
        QCOMPARE(readFile(userFolder() + "/parser.prs"), userParserCurrent ? QByteArray("<missing>") : kParserBody);
        QCOMPARE(readFile(templateFolder() + "/a.html"), QByteArray("A"));
    }

    // "Update Scripts" with everything current fetches the parser and every page again over
    // the old ones, with the browser headers, and lists the pages in the menu; the user's own
    // pages stay.
    void forcedUpdate()
    {
        CCollector &c = shared();
        // NUL bytes inside names and separators are dropped before the list is read.
        m_server.setFile(kTemplateList, "text/html", QByteArray("a.h\0tml[,]a1.png[\0|]a2.css[#]b.html\0", 36));
        layTemplates({{"a.html", "old A"}, {"b.html", "old B"}, {"old.html", "gone"}, {"a/stale.png", "gone"}});
        QVERIFY(writeFile(userFolder() + "/parser.prs", parserFile("v1", "hdr")));
        QVERIFY(writeFile(userFolder() + "/parser_old.prs", "old"));
        QVERIFY(writeFile(userFolder() + "/notes.txt", "notes"));
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);
        QSignalSpy progress(c.loadingBarData->bar, &QProgressBar::valueChanged);

        runToEnd(c, true, ended);

        QCOMPARE(m_server.requests(),
                 (QStringList{kParserList, parserPath("parser_de.prs"), kTemplateList, pagePath("a.html"),
                              pagePath("a/a1.png"), pagePath("a/a2.css"), pagePath("b.html")}));
        // What the list does not name is not the server's to take away.
        QCOMPARE(tree(templateFolder()),
                 (QStringList{"a.html", "a/", "a/a1.png", "a/a2.css", "a/stale.png", "b.html", "b/", "old.html"}));
        QCOMPARE(readFile(templateFolder() + "/old.html"), QByteArray("gone"));
        QCOMPARE(readFile(templateFolder() + "/a.html"), QByteArray("<html>new A</html>"));
        QCOMPARE(readFile(templateFolder() + "/a/a1.png"), LocalHttpServer::png(4, 4));
        QCOMPARE(readFile(templateFolder() + "/b.html"), QByteArray("<html>new B</html>"));
        QCOMPARE(readFile(userFolder() + "/parser.prs"), kParserBody);
        QVERIFY(!QFileInfo::exists(userFolder() + "/parser_old.prs"));
        QCOMPARE(readFile(userFolder() + "/notes.txt"), QByteArray("notes"));
        QCOMPARE(values(progress), (QList<int>{0, 50, 74, 99}));
        QVERIFY(!c.loadingBarData->isVisible());
        QCOMPARE(ended.count(), 1);
        QVERIFY(menuTexts().contains("a  "));
        QVERIFY(menuTexts().contains("b  "));
        QVERIFY(menuTexts().contains("old  "));

        const LocalHttpServer::Request pageRequest = m_server.requestDetails().at(3);
        QCOMPARE(pageRequest.header("User-Agent"), QByteArray(kBrowserAgent));
        QCOMPARE(pageRequest.header("Accept"), QByteArray(kBrowserAccept));
    }

    // At start the pages come only when one of them is new, and then all of them.
    void templatesAtStart_data()
    {
        QTest::addColumn<Files>("present");
        QTest::addColumn<QStringList>("pageRequests");
        QTest::addColumn<QList<int>>("progress");
        QTest::newRow("one page new")
            << Files{{"a.html", "old A"}}
            << QStringList{pagePath("a.html"), pagePath("a/a1.png"), pagePath("a/a2.css"), pagePath("b.html")}
            << QList<int>{10, 59, 99};
        QTest::newRow("all present") << Files{{"a.html", "old A"}, {"b.html", "old B"}} << QStringList{} << QList<int>{};
    }

    void templatesAtStart()
    {
        QFETCH(Files, present);
        QFETCH(QStringList, pageRequests);
        QFETCH(QList<int>, progress);
        CCollector &c = shared();
        layTemplates(present);
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);
        QSignalSpy bar(c.loadingBarData->bar, &QProgressBar::valueChanged);

        runToEnd(c, false, ended);

        QCOMPARE(m_server.requests(), (QStringList{kParserList, kTemplateList} + pageRequests));
        QCOMPARE(values(bar), progress);
        QCOMPARE(readFile(templateFolder() + "/a.html"),
                 pageRequests.isEmpty() ? QByteArray("old A") : QByteArray("<html>new A</html>"));
        QVERIFY(!c.loadingBarData->isVisible());
        QCOMPARE(ended.count(), 1);
        QVERIFY(menuTexts().contains("a  "));
        QVERIFY(menuTexts().contains("b  "));
    }

    // Without a reader of its own the run reads the user's parser file: one of the list's
    // version and header is current, one that does not read as a parser file is not.
    void userParserFile_data()
    {
        QTest::addColumn<QByteArray>("userFile");
        QTest::addColumn<QStringList>("requests");
        const QStringList current{kParserList, kTemplateList};
        const QStringList downloaded{kParserList, parserPath("parser_de.prs"), kTemplateList};
        QTest::newRow("same version and header") << parserFile("v2", "hdr") << current;
        QTest::newRow("older version") << parserFile("v1", "hdr") << downloaded;
        QTest::newRow("other header") << parserFile("v2", "other") << downloaded;
        QTest::newRow("format 3") << parserFile("v2", "hdr", 3) << downloaded;
        QTest::newRow("cut short") << parserFile("v2", "hdr").left(12) << downloaded;
        QTest::newRow("no file") << QByteArray() << downloaded;
    }

    void userParserFile()
    {
        QFETCH(QByteArray, userFile);
        QFETCH(QStringList, requests);
        CCollector::setParserSetReader(nullptr);
        if (!userFile.isEmpty())
            QVERIFY(writeFile(userFolder() + "/parser.prs", userFile));
        CCollector &c = shared();
        layTemplates({{"a.html", "A"}, {"b.html", "B"}});
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);

        runToEnd(c, false, ended);

        QCOMPARE(m_server.requests(), requests);
        const bool downloaded = requests.contains(parserPath("parser_de.prs"));
        QCOMPARE(readFile(userFolder() + "/parser.prs"), downloaded ? kParserBody : userFile);
    }

    // A parser list that offers nothing usable ends the run at once, dialog and templates
    // included, even when forced; the run still reports its end, and "Update Scripts" its
    // outcome. A list that breaks off is a failure, not an offer of nothing.
    void parserListEndsRun_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("outcome");
        const QString failed = "The scripts could not be updated.";
        QTest::newRow("server error") << 500 << kParserListBody << false << failed;
        QTest::newRow("cut mid-way") << 200 << kParserListBody << true << failed;
        QTest::newRow("empty page") << 200 << QByteArray("<html></html>\r\n") << false << "Scripts updated";
        QTest::newRow("no line") << 200 << QByteArray("[n][n]") << false << failed;
        QTest::newRow("NUL bytes alone") << 200 << QByteArray("\0\0", 2) << false << failed;
        QTest::newRow("three fields") << 200 << QByteArray("x[,]v2[,]hdr") << false << failed;
        QTest::newRow("file name with a path") << 200 << QByteArray("x[,]v2[,]hdr[,]../../x.prs") << false << failed;
    }

    void parserListEndsRun()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, cut);
        QFETCH(QString, outcome);
        CCollector &c = shared();
        LocalHttpServer::Answer list = answer(status, body);
        if (cut) {
            list.announcedLength = body.size() * 4;
            list.closeShort = true;
        }
        m_server.setAnswer(kParserList, list);
        layTemplates({{"a.html", "A"}});
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);
        QSignalSpy bar(c.loadingBarData->bar, &QProgressBar::valueChanged);

        runToEnd(c, true, ended);
        // Whatever else would come, comes with the next round of events.
        QCoreApplication::processEvents();

        QCOMPARE(m_server.requests(), QStringList{kParserList});
        QVERIFY(!c.loadingBarData->isVisible());
        QVERIFY(bar.isEmpty());
        QCOMPARE(ended.count(), 1);
        QVERIFY(!c.ribbon->updateScriptsButton()->isDown());
        QVERIFY(!c.stat->entries().isEmpty());
        QCOMPARE(c.stat->entries().first().text, outcome);
        QCOMPARE(tree(templateFolder()), QStringList{"a.html"});
    }

    // A page answered with a success status but a body that is no page (a note of the server,
    // junk) replaces nothing, and its resources are not asked; the pages that are pages come.
    // A downloaded page is an HTML document when, read as a browser reads its opening, it
    // begins with a document type or the html element. Comments end where a browser ends them.
    void htmlDocumentReading_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("document");
        QTest::newRow("document type") << QByteArray("<!DOCTYPE html><html>") << true;
        QTest::newRow("html element, mark and blanks") << QByteArray("\xef\xbb\xbf \n<HTML lang=en>") << true;
        QTest::newRow("declaration and comment first") << QByteArray("<?xml version=\"1.0\"?><!-- a --><html>") << true;
        QTest::newRow("comment ended by --!>")
            << QByteArray("<!-- a --!><script>new WebSocket('ws://x')</script> --><html>") << false;
        QTest::newRow("<!--> ends at once") << QByteArray("<!--><html>") << true;
        QTest::newRow("<!---> ends at once") << QByteArray("<!---><html>") << true;
        QTest::newRow("<!--> before a script") << QByteArray("<!--><script>x</script>--><html>") << false;
        QTest::newRow("<!--!> does not end") << QByteArray("<!--!><html>--><p>x") << false;
        QTest::newRow("comment never closed") << QByteArray("<!-- <html>") << false;
        QTest::newRow("a note") << QByteArray("Service temporarily unavailable") << false;
    }

    void htmlDocumentReading()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, document);
        QCOMPARE(AddOnFiles::isHtmlDocument(page), document);
    }

    void junkPageReplacesNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a note of the server") << QByteArray("Service temporarily unavailable");
        QTest::newRow("a JSON error") << QByteArray("{\"error\": \"overloaded\"}");
        QTest::newRow("binary junk") << QByteArray("\x89PNG\r\n\x1a\n<html>", 14);
    }

    void junkPageReplacesNothing()
    {
        QFETCH(QByteArray, body);
        CCollector &c = shared();
        m_server.setFile(pagePath("a.html"), "text/html", body);
        layTemplates({{"a.html", "old A"}, {"a/a1.png", "old picture"}});
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);

        runToEnd(c, true, ended);

        QCOMPARE(readFile(templateFolder() + "/a.html"), QByteArray("old A"));
        QCOMPARE(readFile(templateFolder() + "/a/a1.png"), QByteArray("old picture"));
        QVERIFY(!m_server.requests().contains(pagePath("a/a1.png")));
        QCOMPARE(readFile(templateFolder() + "/b.html"), QByteArray("<html>new B</html>"));
    }

    // A chain request past its guard ends the run: dialog closed, nothing further asked, the
    // templates kept.
    void stalledRequest_data()
    {
        QTest::addColumn<QString>("stalled");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("parser file") << parserPath("parser_de.prs") << QStringList{kParserList, parserPath("parser_de.prs")};
        QTest::newRow("template list") << kTemplateList
                                       << QStringList{kParserList, parserPath("parser_de.prs"), kTemplateList};
    }

    void stalledRequest()
    {
        QFETCH(QString, stalled);
        QFETCH(QStringList, requests);
        CCollector &c = shared();
        c.addOnGuardMs = 200;
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_server.setAnswer(stalled, hang);
        layTemplates({{"a.html", "A"}});
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);

        runToEnd(c, true, ended);

        QCOMPARE(m_server.requests(), requests);
        QVERIFY(c.addOnClosed);
        QVERIFY(!c.addOnReply);
        QVERIFY(!c.loadingBarData->isVisible());
        QCOMPARE(tree(templateFolder()), QStringList{"a.html"});
        QCOMPARE(readFile(templateFolder() + "/a.html"), QByteArray("A"));
    }

    // A page that does not come in time is skipped and its old file kept; the others come.
    void stalledPage()
    {
        CCollector &c = shared();
        c.syncGetGuardMs = 200;
        m_server.setFile(kTemplateList, "text/html", "a.html[#]b.html");
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_server.setAnswer(pagePath("a.html"), hang);
        layTemplates({{"a.html", "old A"}});
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);

        runToEnd(c, false, ended);

        QCOMPARE(readFile(templateFolder() + "/a.html"), QByteArray("old A"));
        QCOMPARE(readFile(templateFolder() + "/b.html"), QByteArray("<html>new B</html>"));
        QVERIFY(!c.loadingBarData->isVisible());
    }

    // Cancel while a page is fetched: that page is written, nothing further is asked, the
    // dialog closes and the menu is rebuilt once.
    void cancelDuringTemplates()
    {
        CCollector &c = shared();
        m_server.setFile(kTemplateList, "text/html", "a.html[,]a1.png[#]b.html[#]c.html");
        m_server.onRequest = [&c](const QString &path) {
            if (path == pagePath("a.html"))
                c.loadingBarData->cancel();
        };
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);

        runToEnd(c, true, ended);
        QCoreApplication::processEvents();

        QCOMPARE(m_server.requests().last(), pagePath("a.html"));
        QCOMPARE(readFile(templateFolder() + "/a.html"), QByteArray("<html>new A</html>"));
        QVERIFY(!QFileInfo::exists(templateFolder() + "/b.html"));
        QVERIFY(!c.loadingBarData->isVisible());
        QVERIFY(c.addOnClosed);
        QCOMPARE(ended.count(), 1);
    }

    // Names from the server never reach outside the template folder: nothing is written or
    // deleted anywhere else, links in the folder included.
    void hostileNames()
    {
        CCollector &c = shared();
        const QString root = QFileInfo(QDir::homePath()).absolutePath();
        const QString home = QDir::homePath();
        QVERIFY(writeFile(home + "/victim.html", "keep"));
        QVERIFY(QDir().mkpath(home + "/victimdir"));
        QVERIFY(writeFile(userFolder() + "/x.html", "keep"));
        QVERIFY(QFile::link(home + "/victim.html", templateFolder() + "/link.html"));
        QVERIFY(QFile::link(home + "/victimdir", templateFolder() + "/linked"));
        const bool tmpFileBefore = QFileInfo::exists("/tmp/x.html");
        const QByteArray tmpContentBefore = readFile("/tmp/x.html");

        m_server.setFile(kTemplateList, "text/html",
                         "../x.html[#]a/b.html[#]..\\x.html[#]/tmp/x.html[#]x.htm[#]"
                         "ok.html[,]../../evil[|]pic.png[|]..[|]sub/r.png[#]link.html[#]linked.html[,]r.png");
        for (const char *name : {"../x.html", "a/b.html", "..\\x.html", "/tmp/x.html", "x.htm", "ok.html",
                                    "ok/pic.png", "ok/../../evil", "link.html", "linked.html", "linked/r.png"})
            m_server.setFile(pagePath(QString::fromUtf8(name)), "text/html", "<html>EVIL</html>");
        m_server.setFile(kBase + "/znt/x.html", "text/html", "EVIL");
        m_server.setFile(kBase + "/evil", "text/html", "EVIL");
        const QMap<QString, QByteArray> before = snapshot(root);
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);

        runToEnd(c, false, ended);

        QCOMPARE(m_server.requests(), (QStringList{kParserList, kTemplateList, pagePath("ok.html"), pagePath("ok/pic.png")}));
        const QMap<QString, QByteArray> after = snapshot(root);
        const QString inside = QDir(root).relativeFilePath(templateFolder()) + "/";
        QStringList changedOutside;
        for (const QString &entry : before.keys() + after.keys()) {
            if (!entry.startsWith(inside) && before.value(entry) != after.value(entry)
                && !isWebEngineProfileEntry(root + "/" + entry))
                changedOutside << entry;
        }
        QVERIFY2(changedOutside.isEmpty(), qPrintable(changedOutside.join(", ")));
        QCOMPARE(tree(templateFolder()), (QStringList{"link.html", "linked", "ok.html", "ok/", "ok/pic.png"}));
        QCOMPARE(QFileInfo::exists("/tmp/x.html"), tmpFileBefore);
        QCOMPARE(readFile("/tmp/x.html"), tmpContentBefore);
    }

    // A forced update keeps the templates when the list brings nothing to replace them with.
    void forcedKeepsTemplates_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("list");
        QTest::newRow("list fails") << 500 << QByteArray("a.html");
        QTest::newRow("service unavailable") << 503 << QByteArray("a.html[#]b.html");
        QTest::newRow("empty list") << 200 << QByteArray();
        QTest::newRow("no usable entry") << 200 << QByteArray("../x.html[#]x.htm");
    }

    void forcedKeepsTemplates()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, list);
        CCollector &c = shared();
        m_server.setAnswer(kTemplateList, answer(status, list));
        layTemplates({{"a.html", "A"}, {"a/x.png", "X"}});
        const QMap<QString, QByteArray> before = snapshot(templateFolder());
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);
        QSignalSpy bar(c.loadingBarData->bar, &QProgressBar::valueChanged);

        runToEnd(c, true, ended);

        QCOMPARE(snapshot(templateFolder()), before);
        QCOMPARE(readFile(userFolder() + "/parser.prs"), kParserBody);
        QCOMPARE(values(bar), (QList<int>{0, 50, 99}));
        QVERIFY(!c.loadingBarData->isVisible());
    }

    // Every chain reply is bounded: a parser file that is not one (junk or an error page with
    // a success status, cut short, of another format, too big or endless) replaces nothing
    // and deletes nothing, and the templates still come.
    void parserReplyReplacesOnlyWithAParser_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("endlessMs"); // >= 0: the body again and again
        QTest::addColumn<bool>("installed");
        QByteArray junk;
        for (int i = 0; i < 2048; ++i)
            junk.append(char((i * 37 + 11) & 0xFF));
        QTest::newRow("junk with status 200") << 200 << junk << -1 << false;
        QTest::newRow("error page with status 200") << 200 << QByteArray("<html>Service down</html>") << -1 << false;
        QTest::newRow("503 with a parser body") << 503 << kParserBody << -1 << false;
        QTest::newRow("cut inside its head") << 200 << kParserBody.left(12) << -1 << false;
        QTest::newRow("format version 3") << 200 << parserFile("v2", "hdr", 3) << -1 << false;
        QTest::newRow("endless") << 200 << kParserBody + QByteArray(64 * 1024, 'p') << 1 << false;
        QTest::newRow("a parser") << 200 << kParserBody << -1 << true;
    }

    void parserReplyReplacesOnlyWithAParser()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, endlessMs);
        QFETCH(bool, installed);
        CCollector &c = shared();
        c.addOnFileTimeoutMs = 3000;
        LocalHttpServer::Answer a = answer(status, body);
        a.endlessIntervalMs = endlessMs;
        m_server.setAnswer(parserPath("parser_de.prs"), a);
        const QByteArray userParser = parserFile("v1", "hdr");
        QVERIFY(writeFile(userFolder() + "/parser.prs", userParser));
        QVERIFY(writeFile(userFolder() + "/parser_fr.prs", "fr"));
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);

        QElapsedTimer clock;
        clock.start();
        runToEnd(c, true, ended);
        c.addOnFileTimeoutMs = ReplyLimits::kFileTimeoutMs;

        QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(readFile(userFolder() + "/parser.prs"), installed ? kParserBody : userParser);
        QCOMPARE(QFileInfo::exists(userFolder() + "/parser_fr.prs"), !installed);
        QCOMPARE(readFile(templateFolder() + "/b.html"), QByteArray("<html>new B</html>"));
    }

    // Lists and pages past their bound, endless or failing leave what is there: the old page,
    // the user's own page, and every other template.
    void templateRepliesBounded_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind"); // 0 too big, 1 endless, 2 503
        for (const QString &path : {kTemplateList, pagePath("a.html")}) {
            const QString what = path == kTemplateList ? "template list" : "page";
            QTest::addRow("%s too big", qPrintable(what)) << path << 0;
            QTest::addRow("%s endless", qPrintable(what)) << path << 1;
            QTest::addRow("%s 503", qPrintable(what)) << path << 2;
        }
    }

    void templateRepliesBounded()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        CCollector &c = shared();
        c.addOnFileTimeoutMs = 3000;
        c.syncGetGuardMs = 3000;
        LocalHttpServer::Answer a = answer(kind == 2 ? 503 : 200, "a.html[#]b.html");
        if (kind == 0)
            a.body += QByteArray(5 * 1024 * 1024, ' ');
        if (kind == 1) {
            a.body += QByteArray(64 * 1024, ' ');
            a.endlessIntervalMs = 1;
        }
        if (path != kTemplateList && kind != 2)
            a.body.replace(0, 15, "<html>big</html");
        m_server.setAnswer(path, a);
        layTemplates({{"a.html", "old A"}, {"mine.html", "my own"}, {"mine/pic.png", "mine"}});
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);

        QElapsedTimer clock;
        clock.start();
        runToEnd(c, true, ended);
        c.addOnFileTimeoutMs = ReplyLimits::kFileTimeoutMs;

        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(readFile(templateFolder() + "/a.html"), QByteArray("old A"));
        QCOMPARE(readFile(templateFolder() + "/mine.html"), QByteArray("my own"));
        QCOMPARE(readFile(templateFolder() + "/mine/pic.png"), QByteArray("mine"));
        // The other page comes whenever the list did.
        QCOMPARE(QFileInfo::exists(templateFolder() + "/b.html"), path != kTemplateList);
        QVERIFY(!c.loadingBarData->isVisible());
    }

    // The first request of a run waits no longer than the others: a silent server ends the
    // run quietly.
    void silentParserList()
    {
        CCollector &c = shared();
        c.addOnGuardMs = 300;
        LocalHttpServer::Answer hang;
        hang.hang = true;
        m_server.setAnswer(kParserList, hang);
        layTemplates({{"a.html", "A"}});
        runUntilQuiet(c, true);
        QCOMPARE(m_server.requests(), QStringList{kParserList});
        QCOMPARE(tree(templateFolder()), QStringList{"a.html"});
    }

    // A parser file that cannot be put in place leaves the user's other parser files, and the
    // templates still come.
    void parserNotReplaceable()
    {
        CCollector &c = shared();
        QVERIFY(QDir().mkpath(userFolder() + "/parser.prs"));
        QVERIFY(writeFile(userFolder() + "/parser_fr.prs", "fr"));
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);

        runToEnd(c, true, ended);

        QCOMPARE(readFile(userFolder() + "/parser_fr.prs"), QByteArray("fr"));
        QVERIFY(QFileInfo(userFolder() + "/parser.prs").isDir());
        QVERIFY(m_server.requests().contains(kTemplateList));
        QCOMPARE(readFile(templateFolder() + "/b.html"), QByteArray("<html>new B</html>"));
    }

    // A run begins by bringing the user's parser file up to the program's own copy when that is
    // not older; without an add-on address no run begins and the file stays.
    void programParserCopy_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("userVersion");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("older user copy") << "server" << "v1" << true;
        QTest::newRow("newer user copy") << "server" << "v4" << false;
        QTest::newRow("no add-on address") << "" << "v1" << false;
    }

    void programParserCopy()
    {
        QFETCH(QString, address);
        QFETCH(QString, userVersion);
        QFETCH(bool, replaced);
        CCollector &c = shared();
        if (address.isEmpty())
            c.settings->setAddress(QLatin1String(CAppSettings::kAddOnsAddress), QString());
        QTemporaryDir programData;
        const QString shippedTemplates = c.settings->templatesFolder;
        c.settings->templatesFolder = programData.path() + "/templates/";
        const QByteArray program = parserFile("v3", "program");
        const QByteArray user = parserFile(userVersion, "user");
        QVERIFY(writeFile(c.settings->templatesFolder + "parsers/parser.prs", program));
        QVERIFY(writeFile(userFolder() + "/parser.prs", user));

        c.forcedAddOnUpdate = false;
        c.onUpdateAddOns();
        const QByteArray after = readFile(userFolder() + "/parser.prs");
        c.settings->templatesFolder = shippedTemplates;
        QCOMPARE(after, replaced ? program : user);
        QTRY_VERIFY_WITH_TIMEOUT(!c.addOnReply, 30000);
        QCOMPARE(m_server.requests().isEmpty(), address.isEmpty());
    }

    // Without a web address for the add-on server nothing is asked of any server; "Update
    // Scripts" says that no address is set, the run at every start stays quiet.
    void noAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("forced");
        const QString said = QStringLiteral("info|Message|No address is configured for this command.");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("empty, Update Scripts") << QString() << true << QStringList{said};
        QTest::newRow("not a web address, Update Scripts") << QStringLiteral("file:///tmp/addons") << true
                                                           << QStringList{said};
        QTest::newRow("empty, at start") << QString() << false << QStringList();
    }

    void noAddress()
    {
        QFETCH(QString, address);
        QFETCH(bool, forced);
        QFETCH(QStringList, boxes);
        CCollector &c = shared();
        c.settings->setAddress(QLatin1String(CAppSettings::kAddOnsAddress), address);
        QSignalSpy ended(&c, &CCollector::addOnUpdateEnded);
        QStringList asked;
        const ModalSeam::Handler previous = ModalSeam::install([&asked](const ModalSeam::Request &r) {
            asked << r.kind + "|" + r.title + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            return a;
        });

        if (forced) {
            c.ribbon->updateScriptsButton()->click();
        } else {
            c.forcedAddOnUpdate = false;
            c.onUpdateAddOns();
        }
        QCoreApplication::processEvents();
        ModalSeam::install(previous);

        QCOMPARE(asked, boxes);
        QVERIFY(!c.addOnReply);
        QVERIFY(m_server.requests().isEmpty());
        QVERIFY(!c.loadingBarData->isVisible());
        QCOMPARE(ended.count(), 0);
    }
};

ZT_TEST_WIDGETS_MAIN(TestAddOns)
#include "tst_addons.moc"
