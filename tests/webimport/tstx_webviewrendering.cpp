#include <QtTest>

#include "CWebPage.h"
#include "RendererThreads.h"
#include "WaitFor.h"
#include "WebTestSupport.h"
#include "WebViewRendering.h"

#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

const char kLlvmpipe[] = "llvmpipe (LLVM 15.0.6, 256 bits)";

} // namespace

// Which scene graph the web views draw through, and what a small paint in a window holding a
// web view costs on a display whose OpenGL is drawn by the processor.
class TestWebViewRendering : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As a display without a graphics driver reports itself (main() cleared the test
        // environment's own choice). This precedes every web view of the run.
        QCOMPARE(WebViewRendering::choose(QString::fromLatin1(kLlvmpipe)), WebViewRendering::Software);
    }

    void choiceByRenderer_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<QByteArray>("quickBackend");
        QTest::addColumn<int>("choice");

        const int gl = WebViewRendering::OpenGl;
        const int software = WebViewRendering::Software;
        const int environment = WebViewRendering::Environment;
        QTest::newRow("llvmpipe") << QString::fromLatin1(kLlvmpipe) << QByteArray() << software;
        QTest::newRow("softpipe") << "softpipe" << QByteArray() << software;
        QTest::newRow("classic swrast") << "Software Rasterizer" << QByteArray() << software;
        QTest::newRow("SwiftShader") << "Google SwiftShader" << QByteArray() << software;
        QTest::newRow("Windows' own") << "Microsoft Basic Render Driver" << QByteArray() << software;
        QTest::newRow("no context") << QString() << QByteArray() << software;
        QTest::newRow("Intel") << "Mesa Intel(R) UHD Graphics 620 (KBL GT2)" << QByteArray() << gl;
        // A hardware driver built on LLVM names it too.
        QTest::newRow("radeonsi") << "AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"
                                  << QByteArray() << gl;
        QTest::newRow("NVIDIA") << "NVIDIA GeForce GTX 1080/PCIe/SSE2" << QByteArray() << gl;
        QTest::newRow("VMware host") << "SVGA3D; build: RELEASE; LLVM;" << QByteArray() << gl;
        QTest::newRow("user chose GL on llvmpipe")
            << QString::fromLatin1(kLlvmpipe) << QByteArray("opengl") << environment;
        QTest::newRow("user chose software on GPU")
            << "NVIDIA GeForce GTX 1080/PCIe/SSE2" << QByteArray("software") << environment;
        QTest::newRow("blank variable") << "NVIDIA GeForce GTX 1080/PCIe/SSE2" << QByteArray("  ") << gl;
    }

    void choiceByRenderer()
    {
        QFETCH(QString, renderer);
        QFETCH(QByteArray, quickBackend);
        QFETCH(int, choice);
        QCOMPARE(int(WebViewRendering::choiceFor(renderer, quickBackend)), choice);
    }

    // The display's own renderer is read from a context on it: under Xvfb it can only be one
    // that draws on the processor.
    void displayRendererFound()
    {
        const QString name = WebViewRendering::openGlRendererName();
        QVERIFY2(WebViewRendering::isSoftwareRenderer(name), qPrintable(QStringLiteral("renderer \"%1\"").arg(name)));
    }

    // A status line's paint over a web view: the window shows the line's strip without the
    // renderer's threads, and the page is still drawn.
    void smallPaintsWakeNoRenderer()
    {
        QWidget window;
        window.resize(480, 360);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *view = new QWebEngineView(&window);
        auto *page = new CWebPage(view);
        view->setPage(page);
        layout->addWidget(view);
        // Laid over the view, as the status line lies over the preview pane.
        auto *line = new QLabel(&window);
        line->setGeometry(10, 300, 200, 30);
        line->raise();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
        view->setHtml(QStringLiteral("<html><head><title>blue</title></head>"
                                     "<body style='margin:0;background:rgb(0,128,255)'></body></html>"));
        ZT_WAIT_FOR(!loaded.isEmpty(), "the page's load", WebTest::ceilingMs);
        QVERIFY(loaded.first().first().toBool());
        const QPoint middle(view->width() / 2, 100);
        ZT_WAIT_FOR(window.grab().toImage().pixelColor(middle) == QColor(0, 128, 255),
                    "the page's colour in the window", WebTest::ceilingMs);

        // The page's own frames have settled once the renderer threads stay still a while.
        qint64 before = RendererThreads::wakeUps(QCoreApplication::applicationPid());
        ZT_WAIT_FOR(
            [&] {
                QTest::qWait(300);
                const qint64 now = RendererThreads::wakeUps(QCoreApplication::applicationPid());
                const bool still = now == before;
                before = now;
                return still;
            }(),
            "a still page", WebTest::ceilingMs);

        const int paints = 20;
        for (int i = 0; i < paints; ++i) {
            line->setText(QStringLiteral("Loading database... %1").arg(i));
            line->repaint();
            QTest::qWait(20);
        }
        // Drawn through OpenGL, each of these paints shows the whole window anew and wakes every
        // renderer thread (dozens of wake-ups a paint); the page's own work had stopped waking
        // them before.
        const qint64 woken = RendererThreads::wakeUps(QCoreApplication::applicationPid()) - before;
        QVERIFY2(woken < paints,
                 qPrintable(QStringLiteral("%1 renderer wake-ups for %2 small paints").arg(woken).arg(paints)));
        QCOMPARE(window.grab().toImage().pixelColor(middle), QColor(0, 128, 255));
    }
};

int main(int argc, char **argv)
{
    ZtTestEnvironment ztEnv;
    // The tests' environment chooses the software scene graph for every test; this one makes
    // the choice itself.
    qunsetenv("QT_QUICK_BACKEND");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebViewRendering tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tstx_webviewrendering.moc"
