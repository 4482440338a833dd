#include <QtTest>

#include "CDataFile.h"
#include "CStorage.h"
#include "LocalContentPolicy.h"
#include "ZtTestEnvironment.h"

#include <QTemporaryDir>

#include <sys/stat.h>

// What a page of local content may load, where its content policy goes, and which of its
// addresses count as links the page was written with.
class TestLocalContentPolicy : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &relative) const { return m_dir.path() + "/" + relative; }

    void touch(const QString &relative)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        touch("allowed/pic.png");
        touch("allowed/sub folder/a#b.png");
        touch("allowed-not/pic.png");
        touch("outside/secret.txt");
        QVERIFY(QFile::link(path("outside/secret.txt"), path("allowed/link.txt")));
        QVERIFY(QFile::link(path("outside"), path("allowed/linkedfolder")));
        // Put in a picture's place: the engine would wait on it for a writer.
        QCOMPARE(::mkfifo(QFile::encodeName(path("allowed/img00000001.jpg")).constData(), 0600), 0);
    }

    void requests_data()
    {
        QTest::addColumn<QString>("url"); // "IN/" stands for the allowed folder, "DIR/" for the test folder
        QTest::addColumn<bool>("allowed");
        QTest::newRow("file inside") << "file://IN/pic.png" << true;
        QTest::newRow("file inside, localhost") << "file://localhostIN/pic.png" << true;
        QTest::newRow("file inside, encoded name") << "file://IN/sub%20folder/a%23b.png" << true;
        QTest::newRow("file outside") << "file://DIR/outside/secret.txt" << false;
        QTest::newRow("file beside, same prefix") << "file://DIR/allowed-not/pic.png" << false;
        QTest::newRow("dot-dot out of the folder") << "file://IN/../outside/secret.txt" << false;
        QTest::newRow("encoded dot-dot") << "file://IN/%2E%2E/outside/secret.txt" << false;
        QTest::newRow("link to a file outside") << "file://IN/link.txt" << false;
        QTest::newRow("through a linked folder") << "file://IN/linkedfolder/secret.txt" << false;
        QTest::newRow("missing file") << "file://IN/none.png" << false;
        QTest::newRow("named pipe inside") << "file://IN/img00000001.jpg" << false;
        QTest::newRow("system file") << "file:///etc/passwd" << false;
        QTest::newRow("file on another host") << "file://server/share/pic.png" << false;
        QTest::newRow("data") << "data:image/png;base64,iVBORw0KGgo=" << true;
        QTest::newRow("qrc") << "qrc:/images/a.png" << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/x" << false;
        QTest::newRow("https") << "https://example.org/x" << false;
        QTest::newRow("ws") << "ws://127.0.0.1:8080/x" << false;
        QTest::newRow("wss") << "wss://example.org/x" << false;
        QTest::newRow("ftp") << "ftp://example.org/x" << false;
        QTest::newRow("blob") << "blob:file:///0b6e2f3a" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no scheme") << "pic.png" << false;
        QTest::newRow("empty") << "" << false;
    }

    void requests()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        const QString in = QUrl::fromLocalFile(path("allowed")).path(QUrl::FullyEncoded);
        url.replace("IN/", in + "/").replace("DIR/", QUrl::fromLocalFile(m_dir.path()).path(QUrl::FullyEncoded) + "/");
        LocalContentPolicy policy;
        // A missing folder and the root are left out rather than opening everything.
        policy.setFolders({path("allowed/"), path("missing"), "/", QString()});
        QCOMPARE(policy.folders(), QStringList{QFileInfo(path("allowed")).canonicalFilePath() + "/"});
        QCOMPARE(policy.allowsRequest(QUrl(url)), allowed);
    }

    // The collection's own folders: pictures, thumbnails, files linked from Text values; not
    // the folder the collection file lies in, which may be any folder of the user's.
    void documentFolders()
    {
        QCOMPARE(LocalContentPolicy::documentContentFolders(nullptr), QStringList());
        CStorage store(nullptr, CStorage::sImageSettings());
        CDataFile doc(&store, nullptr);
        store.imageSettings.setImagesPath(path("docs/stamps/"));
        store.imageSettings.setCachePath(path("cache/stamps.cch/"));
        doc.setCurrentFolder(path("docs"));
        doc.setCurrentFileName("stamps.znt");
        QCOMPARE(LocalContentPolicy::documentContentFolders(&doc),
                 (QStringList{path("docs/stamps/"), path("cache/stamps.cch/"), path("docs/stamps/custom-files")}));
    }

    // The policy comes before anything of the page that a browser acts on; only the document
    // type the browser takes from the page is repeated in front of it (for the rendering mode).
    // Comments are read as a browser reads them.
    void contentPolicyPlace_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("doctype"); // repeated in front of the policy
        QTest::newRow("document type first") << "<!DOCTYPE html><html><head>" << "<!DOCTYPE html>";
        QTest::newRow("XHTML document type")
            << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"x.dtd\">\n<html>"
            << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"x.dtd\">";
        QTest::newRow("comment and declaration first")
            << "\xEF\xBB\xBF <?xml version=\"1.0\"?><!-- made by hand --><!doctype html><html>" << "<!doctype html>";
        QTest::newRow("no document type") << "<html><head><title>t</title>" << "";
        QTest::newRow("script first") << "<script>new WebSocket('ws://x')</script>" << "";
        QTest::newRow("comment not closed") << "<!-- <!DOCTYPE html><script>x</script>" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("comment ended by --!>")
            << "<!-- a --!><script>new WebSocket('ws://x')</script> --><!DOCTYPE html><html>" << "";
        QTest::newRow("<!--> ends at once") << "<!--><!DOCTYPE html><html>" << "<!DOCTYPE html>";
        QTest::newRow("<!---> ends at once") << "<!---><!DOCTYPE html><html>" << "<!DOCTYPE html>";
        QTest::newRow("<!--!> does not end") << "<!--!><!DOCTYPE html>--><p>x" << "";
        QTest::newRow("bogus comments") << "<! x ></ y><?php ?><!DOCTYPE html>" << "<!DOCTYPE html>";
        QTest::newRow("document type ends at its first >")
            << "<!DOCTYPE html PUBLIC \"a><script>x</script>\"><html>" << "<!DOCTYPE html PUBLIC \"a>";
    }

    void contentPolicyPlace()
    {
        QFETCH(QString, html);
        QFETCH(QString, doctype);
        // A byte order mark means nothing inside a text: it goes.
        const QString page = html.startsWith(QChar(0xFEFF)) ? html.mid(1) : html;
        const QString out = LocalContentPolicy::withContentPolicy(html);
        const QString lead = "<meta http-equiv=\"Content-Security-Policy\"";
        QVERIFY2(out.startsWith(doctype + lead), qPrintable(out.left(200)));
        QVERIFY(out.endsWith(page));
        const QString policy = out.mid(doctype.size(), out.size() - doctype.size() - page.size());
        QVERIFY2(policy.startsWith(lead) && policy.endsWith("\">") && policy.count('>') == 1, qPrintable(policy));
        QVERIFY(policy.contains("default-src file: data: 'unsafe-inline' 'unsafe-eval';"));
        for (const char *d : {"frame-src 'none'", "worker-src 'none'", "object-src 'none'", "form-action 'none'"})
            QVERIFY2(policy.contains(QLatin1String(d)), d);
    }

    // A page written for any browser: no script runs, no http-equiv of the page takes effect
    // (a refresh would move the page to an address carrying what the page holds), and it says
    // its encoding, since the page's own declaration is among those.
    void staticContentPolicy_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("page"); // what follows the policy
        const QString refresh = "content=\"0;url=http://e.org/?d=x\">";
        QTest::newRow("refresh") << "<meta http-equiv=\"refresh\" " + refresh << "<meta data-http-equiv=\"refresh\" " + refresh;
        QTest::newRow("any case, unquoted") << "<META HTTP-EQUIV=refresh " + refresh << "<META data-http-equiv=refresh " + refresh;
        QTest::newRow("right after a quoted value")
            << "<meta content=\"0;url=x\"http-equiv=\"refresh\">" << "<meta content=\"0;url=x\"data-http-equiv=\"refresh\">";
        QTest::newRow("after a slash, white space around")
            << "<meta/http-equiv\t=refresh content=0;url=x>" << "<meta/data-http-equiv\t=refresh content=0;url=x>";
        QTest::newRow("encoding declaration")
            << "<!DOCTYPE html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
            << "<!DOCTYPE html><meta data-http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
        QTest::newRow("a word of the text") << "<p>about http-equiv.</p>" << "<p>about http-equiv.</p>";
        QTest::newRow("another attribute") << "<meta xhttp-equiv=\"refresh\">" << "<meta xhttp-equiv=\"refresh\">";
    }

    void staticContentPolicy()
    {
        QFETCH(QString, html);
        QFETCH(QString, page);
        const QString out = LocalContentPolicy::withStaticContentPolicy(html);
        QVERIFY2(out.endsWith(page), qPrintable(out));
        const QString doctype = html.startsWith("<!DOCTYPE html>") ? QString("<!DOCTYPE html>") : QString();
        const QString lead = out.left(out.size() - page.size());
        QVERIFY2(lead.startsWith(doctype + "<meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\""),
                 qPrintable(lead));
        QVERIFY(lead.contains("script-src 'none';"));
        QVERIFY(lead.contains("default-src file: data: 'unsafe-inline';"));
        QVERIFY(!lead.contains("unsafe-eval"));
        // No look-up of the host names the page links to: one may carry a value.
        QVERIFY(lead.endsWith("<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">"));
    }

    // The program's own scripts on such a page run by their hash (an event handler's too, which
    // asks for 'unsafe-hashes'); nothing else does.
    void staticContentPolicyOwnScripts()
    {
        const QString out = LocalContentPolicy::withStaticContentPolicy("<body onload=\"alert(1)\">", {"alert(1)"});
        QVERIFY2(out.contains("script-src 'unsafe-hashes' 'sha256-bhHHL3z2vDgxUt0W3dWQOrprscmda2Y5pLsLg4GF+pI=';"),
                 qPrintable(out));
        QCOMPARE(out.count("script-src"), 1);
    }

    // A link that is a resource hint makes a browser look up its host name, connect to it or
    // fetch from it before anything is clicked, and a content policy governs the look-up and the
    // connection not at all: on a page for any browser its rel is renamed. Other links, and what
    // only looks like such a link, are left as they are.
    void resourceHints_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("page"); // what follows the content rules
        for (const char *hint : {"dns-prefetch", "preconnect", "prefetch", "prerender", "preload", "modulepreload", "next"}) {
            const QString tag = QString("<link rel=\"%1\" href=\"http://v.e.org/\">").arg(hint);
            QTest::newRow(hint) << tag << QString(tag).replace("rel=", "data-rel=");
        }
        QTest::newRow("any case") << "<LINK REL=PreConnect href=//v.e.org>" << "<LINK data-REL=PreConnect href=//v.e.org>";
        QTest::newRow("among other words")
            << "<link rel='stylesheet\tpreload' href=s.css>" << "<link data-rel='stylesheet\tpreload' href=s.css>";
        QTest::newRow("after a slash and a quoted value")
            << "<link/href=\"//v.e.org\"rel=dns-prefetch>" << "<link/href=\"//v.e.org\"data-rel=dns-prefetch>";
        QTest::newRow("white space around =") << "<link rel = \"preconnect\">" << "<link data-rel = \"preconnect\">";
        QTest::newRow("after a quoted >") << "<link title=\"a>b\" rel=preconnect>" << "<link title=\"a>b\" data-rel=preconnect>";
        QTest::newRow("after a lone <") << "<<link rel=preconnect>" << "<<link data-rel=preconnect>";
        QTest::newRow("character reference") << "<link rel=\"pre&#99;onnect\">" << "<link data-rel=\"pre&#99;onnect\">";
        QTest::newRow("after a quote that a script holds")
            << "<script>var t = \"<link title='\";</script><link rel=preconnect href=//v.e.org>"
            << "<script>var t = \"<link title='\";</script><link data-rel=preconnect href=//v.e.org>";
        QTest::newRow("two in a row")
            << "<link rel=preconnect href=//a.e.org><link rel=dns-prefetch href=//b.e.org>"
            << "<link data-rel=preconnect href=//a.e.org><link data-rel=dns-prefetch href=//b.e.org>";
        QTest::newRow("style sheet") << "<link rel=\"stylesheet\" href=\"s.css\">" << "<link rel=\"stylesheet\" href=\"s.css\">";
        QTest::newRow("icon") << "<link rel=icon href=i.png>" << "<link rel=icon href=i.png>";
        QTest::newRow("longer word") << "<link rel=preconnected>" << "<link rel=preconnected>";
        QTest::newRow("other element") << "<a rel=prefetch href=x>x</a>" << "<a rel=prefetch href=x>x</a>";
        QTest::newRow("other attribute") << "<link data-rel=preconnect>" << "<link data-rel=preconnect>";
        QTest::newRow("other tag name") << "<linked rel=preconnect>" << "<linked rel=preconnect>";
        QTest::newRow("text") << "<p>rel=preconnect</p>" << "<p>rel=preconnect</p>";
        QTest::newRow("value never closed") << "<link rel=\"preconnect" << "<link rel=\"preconnect";
    }

    void resourceHints()
    {
        QFETCH(QString, html);
        QFETCH(QString, page);
        const QString out = LocalContentPolicy::withStaticContentPolicy(html);
        QVERIFY2(out.endsWith(page), qPrintable(out));
        QVERIFY2(out.left(out.size() - page.size()).endsWith("content=\"off\">"), qPrintable(out));
    }

    void writtenLinks_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("double quotes") << "<a href=\"https://e.org/a\">a</a>" << QStringList{"https://e.org/a"};
        QTest::newRow("single quotes, other attributes")
            << "<A class='x' HREF='file:///c/d.pdf' title=\"a > b\">d</A>" << QStringList{"file:///c/d.pdf"};
        QTest::newRow("unquoted") << "<a href=http://e.org/b>b</a>" << QStringList{"http://e.org/b"};
        QTest::newRow("references decoded")
            << "<a href=\"https://e.org/maps?f=q&amp;q=1,2\">m</a>"
            << QStringList{"https://e.org/maps?f=q&amp;q=1,2", "https://e.org/maps?f=q&q=1,2"};
        QTest::newRow("numeric references") << "<a href='x&#58;y&#x2F;z'>" << QStringList{"x&#58;y&#x2F;z", "x:y/z"};
        QTest::newRow("image map area") << "<map><area href=\"https://e.org/c\"></map>" << QStringList{"https://e.org/c"};
        QTest::newRow("not a link: style sheet") << "<link rel=stylesheet href=\"http://e.org/s.css\">" << QStringList{};
        QTest::newRow("not a link: other element") << "<abbr href=\"http://e.org/x\">" << QStringList{};
        QTest::newRow("not a link: data-href") << "<a data-href=\"http://e.org/x\">" << QStringList{};
        QTest::newRow("not a link: text") << "href=\"http://e.org/x\"" << QStringList{};
        QTest::newRow("tag not closed") << "<a href=\"http://e.org/x" << QStringList{};
    }

    void writtenLinks()
    {
        QFETCH(QString, html);
        QFETCH(QStringList, links);
        const QSet<QString> expected(links.begin(), links.end());
        QCOMPARE(LocalContentPolicy::writtenLinks(html), expected);
    }
};

ZT_TEST_GUILESS_MAIN(TestLocalContentPolicy)
#include "tst_localcontentpolicy.moc"
