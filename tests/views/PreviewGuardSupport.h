#pragma once

// What the tests of the item preview's guard share: the preview panel over a collection, on
// screen, and waits on its page.

#include "CItemPreview.h"
#include "CPreviewView.h"
#include "CWebPage.h"
#include "ItemPageFixture.h"
#include "LocalContentInterceptor.h"
#include "MyQWebEnginePage.h"
#include "WebTestSupport.h"

#include <QElapsedTimer>
#include <QImage>

namespace PreviewGuard {

using D = CDataFile;

// Polls a script in the page until it answers true.
inline bool waitFor(QWebEnginePage *page, const QString &script, int timeoutMs = WebTest::ceilingMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (WebTest::evalJs(page, script).toBool())
            return true;
        QTest::qWait(50);
    }
    return false;
}

// What the shown item page says of its pictures: "ok" when there are at least `count` and all
// of them have loaded.
inline QString picturesCheck(int count)
{
    return QStringLiteral("(function() { var images = document.images;"
                          " if (images.length < %1) return 'pictures: ' + images.length;"
                          " for (var i = 0; i < images.length; ++i)"
                          "  if (!images[i].complete || images[i].naturalWidth === 0) return 'not loaded: ' + images[i].src;"
                          " return 'ok'; })()")
        .arg(count);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QString writePicture(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.save(path, "PNG");
    return path;
}

// The preview panel over the fixture's collection, on screen.
struct ShownPreview
{
    ItemPageFixture f;

    ShownPreview()
    {
        f.preview.resize(900, 700);
        f.preview.show();
    }
    CPreviewView *view() { return f.preview.previewView(); }
    MyQWebEnginePage *page() { return view()->webPage(); }
    int refused() { return page()->localContentInterceptor()->refusedCount(); }

    // Shows the item through the layout, as the Layout and Style menus do.
    void show(const D::layoutType &layout)
    {
        f.preview.OnTemplateChange(&layout);
        f.preview.showItem(&f.doc, f.item);
    }
};

} // namespace PreviewGuard

// The test's main: the folders redirected, and the engine prepared as the program prepares it
// at start (WebRTC only through a proxy).
#define ZT_PREVIEW_GUARD_MAIN(TestObject)                                        \
    int main(int argc, char **argv)                                               \
    {                                                                             \
        ZtTestEnvironment ztEnv;                                                  \
        CWebPage::prepareEngine();                                                \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);               \
        QApplication app(argc, argv);                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                  \
        TestObject tc;                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                \
        return QTest::qExec(&tc, argc, argv);                                     \
    }
