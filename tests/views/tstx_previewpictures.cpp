#include <QtTest>

#include "ModalSeam.h"
#include "PlatformFolders.h"
#include "PreviewGuardSupport.h"
#include "UrlOpener.h"

#include <memory>

using namespace PreviewGuard;

// What the item preview's guard leaves working: the collection's pictures, the templates with
// their own files, pictures of the allowed folders, and links the user clicks.
// The contrast ratio (as text) between the colour of the text node holding `text` and the
// first background behind it that is not transparent (white when none is).
QString textContrast(const QString &text)
{
    return QStringLiteral(
               "(function() {"
               " function lum(c) { var m = c.match(/[\\d.]+/g).map(Number);"
               "  var a = m.slice(0, 3).map(function(v) { v /= 255;"
               "   return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });"
               "  return 0.2126 * a[0] + 0.7152 * a[1] + 0.0722 * a[2]; }"
               " function back(e) { for (; e; e = e.parentElement) {"
               "  var b = getComputedStyle(e).backgroundColor; var m = b.match(/[\\d.]+/g);"
               "  if (m && (m.length < 4 || Number(m[3]) > 0)) return b; }"
               "  return 'rgb(255, 255, 255)'; }"
               " var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n;"
               " while ((n = w.nextNode())) { if (n.nodeValue.indexOf(%1) < 0) continue;"
               "  var e = n.parentElement, f = lum(getComputedStyle(e).color), g = lum(back(e));"
               "  return ((Math.max(f, g) + 0.05) / (Math.min(f, g) + 0.05)).toFixed(2); }"
               " return 'text not found'; })()")
        .arg("'" + text + "'");
}

class TestPreviewPictures : public QObject
{
    Q_OBJECT

    // Kept across the cases of a table: a new web view starts a new renderer each time.
    std::unique_ptr<ShownPreview> m_shared;
    QList<QUrl> m_opened;

private slots:
    void init()
    {
        m_opened.clear();
        UrlOpener::install([this](const QUrl &u) {
            m_opened << u;
            return true;
        });
    }

    void cleanup() { UrlOpener::install(nullptr); }

    void cleanupTestCase() { m_shared.reset(); }

    // The pages the program means still show their pictures: the collection's pictures and
    // thumbnails on the built-in page and on every shipped template with its own files.
    void legitimatePagesShowTheirPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("built-in page") << "default";
        const QString shipped = CAppSettings().templatesFolder + "templatePreview";
        for (const QString &n : QDir(shipped).entryList({"*.html"}, QDir::Files))
            QTest::newRow(qPrintable(n)) << n;
    }

    void legitimatePagesShowTheirPictures()
    {
        QFETCH(QString, name);
        if (!m_shared)
            m_shared.reset(new ShownPreview);
        ShownPreview &s = *m_shared;
        if (name != "default") {
            const QString shipped = s.f.settings.templatesFolder + "templatePreview/";
            const QString base = name.left(name.size() - 5);
            const QString installed = CItemPreview::templateFolder(&s.f.settings);
            QVERIFY(QDir().mkpath(installed + base));
            QVERIFY(QFile::copy(shipped + name, installed + name));
            for (const QString &asset : QDir(shipped + base).entryList(QDir::Files))
                QVERIFY(QFile::copy(shipped + base + "/" + asset, installed + base + "/" + asset));
        }
        const QString item = "Penny Black " + name.left(name.indexOf('.'));
        s.f.item->setStringValue(s.f.at("string"), item, D::FT_STRING);
        s.f.item->setStringValue(s.f.at("text"), QString(), D::FT_TEXT);
        s.f.doc.doc.props.clear();
        s.f.item->setImageList(s.f.at("images"), {s.f.addPicture(1, "Front")});
        const int refusedBefore = s.refused();
        s.show(ItemPageFixture::everyFieldLayout(name));
        QVERIFY2(waitFor(s.page(), "document.body.innerText.indexOf('" + item + "') >= 0"), "the item was not shown");
        QTRY_COMPARE_WITH_TIMEOUT(WebTest::evalJs(s.page(), picturesCheck(2)).toString(), QString("ok"),
                                  WebTest::ceilingMs);
        QCOMPARE(s.refused(), refusedBefore);
        // The item's text in the layout's default black stands out from the page's background
        // (a dark page once showed it black on near-black): the contrast ratio of WCAG, at
        // least 4.5 for body text.
        const QString contrast = WebTest::evalJs(s.page(), textContrast(item)).toString();
        QVERIFY2(contrast.toDouble() >= 4.5, qPrintable("contrast " + contrast));
    }

    // Pictures a Text value shows by file address: from the allowed folders, and from no other.
    void localPictures_data()
    {
        QTest::addColumn<QString>("folder"); // where the picture lies
        QTest::addColumn<bool>("shown");
        QTest::newRow("program data folder") << "PROGRAM" << true;
        QTest::newRow("template folder") << "TEMPLATES" << true;
        QTest::newRow("collection's picture folder") << "PICTURES" << true;
        QTest::newRow("home folder") << "HOME" << false;
        QTest::newRow("per-user data folder") << "USERDATA" << false;
        QTest::newRow("beside the collection file") << "COLLECTION" << false;
    }

    void localPictures()
    {
        QFETCH(QString, folder);
        QFETCH(bool, shown);
        ShownPreview s;
        QString path;
        if (folder == "PROGRAM")
            path = PlatformFolders::programDataFolder() + "/images/"
                   + QDir(PlatformFolders::programDataFolder() + "/images").entryList({"*.png"}, QDir::Files).value(0);
        else if (folder == "TEMPLATES")
            path = writePicture(CItemPreview::templateFolder(&s.f.settings) + "mine/pic.png");
        else if (folder == "PICTURES")
            path = writePicture(s.f.store.imageFilePath(7));
        else if (folder == "HOME")
            path = writePicture(QDir::homePath() + "/pic.png");
        else if (folder == "USERDATA")
            path = writePicture(PlatformFolders::perUserDataFolder() + "/pic.png");
        else
            path = writePicture(s.f.folder() + "pic.png");
        QVERIFY(QFileInfo(path).isReadable());
        s.f.item->setStringValue(s.f.at("string"), "Penny Black", D::FT_STRING);
        s.f.item->setStringValue(s.f.at("text"),
                                 "<img id=\"pic\" src=\"" + QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + "\">",
                                 D::FT_TEXT);
        s.show(ItemPageFixture::everyFieldLayout());
        QVERIFY2(waitFor(s.page(), "document.body.innerText.indexOf('Penny Black') >= 0"), "the item was not shown");
        QVERIFY(WebTest::evalJs(s.page(), "!!document.getElementById('pic')").toBool());
        const QString loaded = "(function() { var p = document.getElementById('pic');"
                               " return p.complete ? (p.naturalWidth > 0 ? 'shown' : 'refused') : 'loading'; })()";
        QTRY_COMPARE_WITH_TIMEOUT(WebTest::evalJs(s.page(), loaded).toString(),
                                  QString(shown ? "shown" : "refused"), WebTest::ceilingMs);
        QCOMPARE(s.refused() > 0, !shown);
    }

    // A link the item's text holds opens on a real click; a script's report of the same link
    // without a click opens nothing.
    void linksOpenOnlyOnRealClicks()
    {
        ShownPreview s;
        s.view()->setHandleLinks(true);
        s.f.item->setStringValue(s.f.at("string"), "Penny Black", D::FT_STRING);
        s.f.item->setStringValue(s.f.at("text"),
                                 "see <a id=\"l\" href=\"https://example.org/a?x=1&y=2\">the page</a>"
                                 " or https://example.org/plain",
                                 D::FT_TEXT);
        QSignalSpy rounds(s.view(), &CPreviewView::imageClicked);
        s.show(ItemPageFixture::everyFieldLayout());
        QVERIFY2(waitFor(s.page(), "typeof linkClick === 'function' && !!document.getElementById('l')"),
                 "the page was not instrumented");

        WebTest::evalJs(s.page(), "console.log('ClickLink https://example.org/a?x=1&y=2');"
                                  " document.getElementById('l').click();"
                                  " console.log('ClckImgSrcdomain ClckImgSrc round-1');");
        QTRY_VERIFY_WITH_TIMEOUT(rounds.count() >= 1, WebTest::ceilingMs);
        QCOMPARE(m_opened, QList<QUrl>());

        QVERIFY(WebTest::clickElement(s.view(), s.page(), "l"));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened, QList<QUrl>{QUrl("https://example.org/a?x=1&y=2")}, WebTest::ceilingMs);
        // One click, one link: a report right after it finds no click left.
        WebTest::evalJs(s.page(), "console.log('ClickLink https://example.org/plain');"
                                  " console.log('ClckImgSrcdomain ClckImgSrc round-2');");
        QTRY_VERIFY_WITH_TIMEOUT(rounds.count() >= 2, WebTest::ceilingMs);
        QCOMPARE(m_opened.size(), 1);
    }
};

ZT_PREVIEW_GUARD_MAIN(TestPreviewPictures)
#include "tstx_previewpictures.moc"
