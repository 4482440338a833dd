#include <QtTest>

#include "CDataFile.h"
#include "CPreviewView.h"
#include "FileUtilities.h"
#include "ModalSeam.h"
#include "MyQWebEnginePage.h"
#include "PlatformFolders.h"
#include "PreviewScrollArea.h"
#include "UrlOpener.h"
#include "WebTestSupport.h"

#include <QMenu>
#include <QScrollBar>

#include <memory>

namespace {

QString page(const QString &title, const QString &body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

// Records the mouse moves that reach a widget.
class MoveRecorder : public QObject
{
public:
    QList<QPoint> moves;
    Qt::MouseButtons buttons = Qt::NoButton;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::MouseMove) {
            auto *m = static_cast<QMouseEvent *>(e);
            moves << m->pos();
            buttons |= m->buttons();
        }
        return false;
    }
};

} // namespace

// The item preview: measured to its page inside its scroll area, picks reported once, links
// kept to what the collection may open.
class TestPreviewView : public QObject
{
    Q_OBJECT

    std::unique_ptr<CDataFile> m_doc;
    std::unique_ptr<PreviewScrollArea> m_area;
    CPreviewView *m_view = nullptr;
    int m_titles = 0;

    // Loads the body as a preview page (per-user base unless given) and waits until it is
    // instrumented.
    bool show(const QString &body, const QUrl &base = QUrl())
    {
        const QString title = QString("page-%1").arg(++m_titles);
        m_view->setPreviewPage(page(title, body), base, 2);
        return WebTest::waitForInjected(m_view->webPage(), title);
    }

    // A folder whose files the preview may read (the user's template folder).
    static QString allowedFolder() { return localDataFolder() + "/OrvaneZT/templatePreview3.znt"; }

    static QString writePicture(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QImage img(30, 20, QImage::Format_RGB32);
        img.fill(Qt::blue);
        img.save(path, "PNG");
        return path;
    }

private slots:
    void init()
    {
        QVERIFY(QDir().mkpath(allowedFolder()));
        m_doc.reset(new CDataFile(nullptr, nullptr, true));
        m_area.reset(new PreviewScrollArea(nullptr, "CItemPreview"));
        m_view = new CPreviewView(m_doc.get(), m_area.get());
        m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_area->setWidget(m_view);
        m_area->resize(400, 300);
        // What the preview panel does with the view's size requests.
        connect(m_view, &CPreviewView::pleaseUpdateMySize, m_area.get(),
                [this] { m_view->resizeToContent(m_area->width() - 12, m_area->height()); });
        m_area->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
    }

    void cleanup()
    {
        UrlOpener::install(nullptr);
        ModalSeam::install(nullptr);
        m_area.reset();
        m_doc.reset();
    }

    void measuresToContent_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("height"); // -1: the scrollHeight of "main"
        QTest::newRow("short page: the area's height") << "<div id='main' style='height: 50px'>a</div>" << 300;
        QTest::newRow("no main: the area's height") << "<div style='height: 2000px'>a</div>" << 300;
        QTest::newRow("long page: its scrollHeight") << "<div id='main' style='height: 1500px'>a</div>" << -1;
    }

    void measuresToContent()
    {
        QFETCH(QString, body);
        QFETCH(int, height);
        m_view->resize(388, 10);
        QVERIFY(show(body));
        if (height < 0)
            height = WebTest::evalJs(m_view->webPage(), "document.getElementById('main').scrollHeight").toInt();
        QVERIFY(height > 300 || height == 300);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->height(), height, WebTest::ceilingMs);
        QCOMPARE(m_view->width(), 388);
        QCOMPARE(m_view->measuredHeight(), height);
    }

    // A description of thousands of lines makes a page taller than the engine can draw in one
    // surface: the view keeps the area's height, the page scrolls itself by the wheel, and its
    // end is drawn when scrolled to (a view as tall as such a page showed black or its top).
    void veryLongPageScrollsItself()
    {
        m_view->resize(388, 10);
        QVERIFY(show("<div id='main' style='height: 60000px; box-sizing: border-box; padding-top: 59700px;"
                     " background: rgb(255,0,0)'><div style='height: 300px; background: rgb(0,0,255)'></div></div>"));
        QTRY_VERIFY2_WITH_TIMEOUT(m_view->pageScrollsItself(), "the long page was never measured", WebTest::ceilingMs);
        QCOMPARE(m_view->height(), m_area->viewport()->height());
        QCOMPARE(m_area->verticalScrollBar()->maximum(), 0);

        QWidget *render = m_view->focusProxy();
        QVERIFY(render);
        QWheelEvent wheel(QPointF(50, 50), render->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(render, &wheel);
        QVERIFY2(ZtWait::until([this] { return WebTest::evalJs(m_view->webPage(), "window.scrollY").toInt() > 0; },
                               WebTest::ceilingMs),
                 "a wheel notch did not scroll the page");

        WebTest::evalJs(m_view->webPage(), "window.scrollTo(0, document.body.scrollHeight); true");
        const auto endIsBlue = [this] {
            const QImage shot = m_view->grab().toImage();
            return !shot.isNull() && shot.pixelColor(shot.width() / 2, shot.height() - 20) == QColor(0, 0, 255);
        };
        QVERIFY2(ZtWait::until(endIsBlue, WebTest::ceilingMs), "the page's end was not drawn");
    }

    // A second page deletes the first; a pick in it reaches the view once, as the file's URL.
    void secondPageReportsEachPickOnce()
    {
        QPointer<MyQWebEnginePage> first = m_view->webPage();
        m_view->setWebPage(new MyQWebEnginePage(m_view));
        QVERIFY(first.isNull());
        m_view->setAbsoluteImageSources(false);

        const QString folder = PlatformFolders::perUserDataFolder() + "/My Stamps";
        const QString a = writePicture(folder + "/img 1.png");
        const QString b = writePicture(folder + "/img#2.png");
        auto img = [](const QString &id, const QString &path) {
            return "<img id='" + id + "' src='" + QUrl::fromLocalFile(path).toString() + "' data-srcFull='"
                   + QUrl::fromLocalFile(path).path(QUrl::FullyEncoded) + "'>";
        };
        QVERIFY(show(img("a", a) + img("b", b)));
        QSignalSpy picks(m_view, &CPreviewView::imageClicked);
        QVERIFY(WebTest::dispatch(m_view->webPage(), "a", "dblclick").toBool());
        QVERIFY(WebTest::dispatch(m_view->webPage(), "b", "contextmenu").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(picks.count(), 2, WebTest::ceilingMs);
        QCOMPARE(picks.at(0), (QList<QVariant>{QString(), QUrl::fromLocalFile(a).toString(QUrl::FullyEncoded)}));
        QCOMPARE(picks.at(1), (QList<QVariant>{QString(), QUrl::fromLocalFile(b).toString(QUrl::FullyEncoded)}));
        QVERIFY(QUrl(picks.at(1).at(1).toString()).toLocalFile() == b);
    }

    // Only pages loaded from a text are instrumented, also when a navigation cuts one short.
    void navigatedPagesReportNothing_data()
    {
        QTest::addColumn<bool>("afterText");
        QTest::newRow("setUrl") << false;
        QTest::newRow("setUrl while a text still loads") << true;
    }

    void navigatedPagesReportNothing()
    {
        QFETCH(bool, afterText);
        const QString file = allowedFolder() + "/navigated.html";
        const QString picture = writePicture(allowedFolder() + "/nav.png");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(page("navigated", "<img id='p' src='nav.png' data-srcFull='/x'>").toUtf8());
        f.close();
        Q_UNUSED(picture)

        MyQWebEnginePage *p = m_view->webPage();
        QSignalSpy picks(m_view, &CPreviewView::imageClicked);
        QSignalSpy sizeRequests(m_view, &CPreviewView::pleaseUpdateMySize);
        if (afterText)
            p->loadHtml(page("text", "<img id='p'>"), CPreviewView::defaultBaseUrl());
        p->setUrl(QUrl::fromLocalFile(file));
        QVERIFY(WebTest::waitForTitle(p, "navigated"));
        QCOMPARE(WebTest::evalJs(p, "typeof qt").toString(), QString("undefined"));
        QVERIFY(WebTest::dispatch(p, "p", "dblclick").toBool());
        QCOMPARE(WebTest::evalJs(p, "typeof qt").toString(), QString("undefined"));
        QCOMPARE(picks.count(), 0);
        QCOMPARE(sizeRequests.count(), 0);
    }

    // A right click opens no menu: the view drops the engine's menu even for a page that does
    // not cancel it, and an instrumented page cancels it itself.
    void noContextMenu()
    {
        const QString file = allowedFolder() + "/plain.html";
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(page("plain", "<div id='plain' style='height: 200px'>text</div>").toUtf8());
        f.close();
        m_view->webPage()->setUrl(QUrl::fromLocalFile(file));
        QVERIFY(WebTest::waitForTitle(m_view->webPage(), "plain"));
        // A handler that leaves the menu be, the page's own scripts being off: the test's.
        QVERIFY(WebTest::evalJs(m_view->webPage(), "document.getElementById('plain').addEventListener('contextmenu',"
                                                   " function() { window.seen = true; }); true")
                    .toBool());
        QWidget *render = m_view->focusProxy();
        QVERIFY(render);
        QTest::mouseClick(render, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
        ZT_WAIT_FOR(WebTest::evalJs(m_view->webPage(), "window.seen === true").toBool(),
                    "the page's context menu handler", WebTest::ceilingMs);
        QVERIFY(WebTest::evalJs(m_view->webPage(), "1").isValid());
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!(qobject_cast<QMenu *>(w) && w->isVisible()), "a context menu opened");

        QVERIFY(show("<div id='main'>text</div>"));
        QVERIFY(WebTest::evalJs(m_view->webPage(),
                                "var e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});"
                                " document.body.dispatchEvent(e); e.defaultPrevented")
                    .toBool());
    }

    // Scrolling moves the enlargement box down by the offset and ends the hover.
    void scrollingKeepsTheEnlargementInSight()
    {
        QScrollBar *bar = m_area->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, m_view, qOverload<>(&CPreviewView::leaveEvent));
        connect(bar, &QScrollBar::valueChanged, m_view, &CPreviewView::previewAbsoluteImagesUpdateMarginTop);
        QVERIFY(show("<div id='main' style='height: 1500px'><span id='box'>"
                     "<img width=1 src='x.png' data-need_top_margin_when_scroll_perview=''></span></div>"));
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() >= 120, WebTest::ceilingMs);

        QWidget *render = m_view->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(render);
        MoveRecorder recorder;
        render->installEventFilter(&recorder);
        bar->setValue(120);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.moves.contains(QPoint(-10, -10)), WebTest::ceilingMs);
        QCOMPARE(recorder.buttons, Qt::MouseButtons(Qt::NoButton));
        ZT_WAIT_COMPARE(WebTest::evalJs(m_view->webPage(), "document.getElementById('box').style.top").toString(),
                        QString("120px"), "the enlargement's new top", WebTest::ceilingMs);
        render->removeEventFilter(&recorder);
    }

    // A wheel notch over the page scrolls the area by its usual lines, not a few pixels.
    void wheelScrollsTheArea()
    {
        QScrollBar *bar = m_area->verticalScrollBar();
        QVERIFY(show("<div id='main' style='height: 1500px'>a</div>"));
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() >= 600, WebTest::ceilingMs);
        bar->setValue(0);
        QWidget *render = m_view->focusProxy();
        QVERIFY(render);
        auto notch = [render](int dy) {
            QWheelEvent wheel(QPointF(50, 50), render->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, dy),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(render, &wheel);
        };
        notch(-120);
        QVERIFY2(bar->value() >= 40, qPrintable(QString("one notch down moved %1 px").arg(bar->value())));
        const int afterOne = bar->value();
        notch(-120);
        QCOMPARE(bar->value(), 2 * afterOne);
        notch(120);
        QCOMPARE(bar->value(), afterOne);
    }

    // Pictures of an allowed folder load by absolute file URL and by a name relative to the base.
    void filePicturesLoad()
    {
        const QString path = writePicture(allowedFolder() + "/pic.png");
        QVERIFY(show("<img id='abs' src='file://localhost" + QUrl::fromLocalFile(path).path(QUrl::FullyEncoded)
                     + "'><img id='rel' src='pic.png'>",
                     QUrl::fromLocalFile(allowedFolder() + "/")));
        ZT_WAIT_COMPARE(WebTest::evalJs(m_view->webPage(), "document.getElementById('abs').naturalWidth").toInt(), 30,
                        "the picture by absolute file URL", WebTest::ceilingMs);
        ZT_WAIT_COMPARE(WebTest::evalJs(m_view->webPage(), "document.getElementById('rel').naturalWidth").toInt(), 30,
                        "the picture by relative name", WebTest::ceilingMs);
    }

    void links_data()
    {
        QTest::addColumn<QString>("href"); // "DOC/" and "OUT/" stand for the two folders
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("asked");
        QTest::newRow("http") << "http://www.example.org/a" << true << false;
        QTest::newRow("ftp") << "ftp://ftp.example.org/b.txt" << true << false;
        QTest::newRow("file inside") << "DOC/stamps/custom-files/letter.pdf" << true << false;
        QTest::newRow("file outside, refused") << "OUT/other.pdf" << false << true;
        QTest::newRow("javascript") << "javascript:document.title='changed'" << false << false;
    }

    void links()
    {
        QFETCH(QString, href);
        QFETCH(bool, opened);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        for (const QString &f : {QString("/docs/stamps/custom-files/letter.pdf"), QString("/out/other.pdf")}) {
            QDir().mkpath(QFileInfo(dir.path() + f).path());
            QFile file(dir.path() + f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        m_doc->doc.fileName = "stamps";
        m_doc->documentFolder = dir.path() + "/docs";
        m_doc->setCurrentFolder(dir.path() + "/docs");
        m_doc->setCurrentFileName("stamps.znt");
        if (href.startsWith("DOC/"))
            href = QUrl::fromLocalFile(dir.path() + "/docs/" + href.mid(4)).toString();
        if (href.startsWith("OUT/"))
            href = QUrl::fromLocalFile(dir.path() + "/out/" + href.mid(4)).toString();

        const QUrl sentinel("https://sentinel.example.org/");
        QList<QUrl> seen;
        UrlOpener::install([&](const QUrl &u) {
            seen << u;
            return true;
        });
        int questions = 0;
        ModalSeam::install([&](const ModalSeam::Request &) {
            ++questions;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            return a;
        });

        m_view->setHandleLinks(true);
        QVERIFY(show("<a id='l' href=\"" + href.toHtmlEscaped() + "\">l</a><a id='s' href='" + sentinel.toString()
                     + "'>s</a>"));
        const QString title = WebTest::evalJs(m_view->webPage(), "document.title").toString();
        // Real clicks: a link report is taken only as the answer to one.
        QVERIFY(WebTest::clickElement(m_view, m_view->webPage(), "l"));
        QVERIFY(WebTest::clickElement(m_view, m_view->webPage(), "s"));
        // The sentinel's click is reported after the link's, so the link has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(seen.contains(sentinel), WebTest::ceilingMs);
        QCOMPARE(seen, opened ? (QList<QUrl>{QUrl(href), sentinel}) : QList<QUrl>{sentinel});
        QCOMPARE(questions, asked ? 1 : 0);
        // The view stays on its page; no link ran in it.
        QCOMPARE(WebTest::evalJs(m_view->webPage(), "document.title").toString(), title);
    }
};

ZT_TEST_WEBENGINE_MAIN(TestPreviewView)
#include "tstx_previewview.moc"
