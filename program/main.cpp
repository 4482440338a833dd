// The zentari executable: prepares the toolkit, hands a later start's arguments to the
// running instance, shows the main window and runs the event loop.

#include "CAppSettings.h"
#include "CCollector.h"
#include "CWebPage.h"
#include "CrashHandler.h"
#include "FileUtilities.h"
#include "HandOffPayload.h"
#include "PlatformFolders.h"
#include "PlatformScreen.h"
#include "SingleInstance.h"
#include "StartUp.h"
#include "WebViewRendering.h"
#include "ZT.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const char kCrashAppName[] = "ZentariVellomanquist";
// The crash handler's own texts are cut to this many characters when printed.
const int kMaxErrorText = 256;

QString versionText()
{
    const quint32 v = appVersion();
    return QStringLiteral("%1.%2.%3").arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

} // namespace

int main(int argc, char **argv)
{
    // The web engine's views share one OpenGL context; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");
    qputenv("QT_LOGGING_RULES", "qt.network.ssl.warning=false;zt.*.debug=false");
    CWebPage::prepareEngine();

    QStringList raw;
    for (int i = 0; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const StartUp::Arguments arguments = StartUp::parseArguments(raw, QDir::currentPath());

    // The application sees every argument but the document.
    std::vector<char *> appArgv;
    for (int i = 0; i < argc; ++i) {
        if (i == 1 && !arguments.document.isEmpty())
            continue;
        appArgv.push_back(argv[i]);
    }
    int appArgc = int(appArgv.size());
    appArgv.push_back(nullptr);
    QApplication app(appArgc, appArgv.data());
    PlatformScreen::recordPhysicalScreenWidth();

    SingleInstance instance;
    if (instance.start(HandOffPayload::encode(arguments.handOff)) == SingleInstance::HandedOff)
        return 0;

    // Before the window makes its first web view.
    WebViewRendering::chooseForDisplay();

    app.setWindowIcon(QIcon(PlatformFolders::programDataFolder() + QStringLiteral("/images/znticon.png")));

    // The deferred start opens a collection or the database manager; it must not run inside
    // the agreement's dialog, so it starts once the window is up.
    CCollector::setDeferredStartEnabled(false);
    ZT window;
    CCollector *controller = window.controller();
    if (!StartUp::agreementAccepted(controller->settings, localDataFolder())) {
        // Not accepted: the program ends here, before anything is saved. Saving the settings
        // now would let the next start pass without the agreement.
        std::fflush(stdout);
        std::_Exit(0);
    }

    window.showAtStart();

    if (!arguments.document.isEmpty()) {
        const QFileInfo document(arguments.document);
        controller->settings->addRecentDocument(document.absoluteFilePath(), true);
        controller->datafile->setCurrentFileName(document.fileName());
        controller->datafile->setCurrentFolder(document.absolutePath());
    }

    CCollector::setDeferredStartEnabled(true);
    controller->startDeferredStart();

    QString crashError;
    if (!CrashHandler::install(QLatin1String(kCrashAppName), versionText(), CrashHandler::defaultReportFolder(),
                               &crashError)) {
        std::printf("%s\n", crashError.left(kMaxErrorText).toLocal8Bit().constData());
        std::fflush(stdout);
    }
    const int result = app.exec();
    CrashHandler::uninstall();
    return result;
}
