#include "UrlOpener.h"

#include "InfoBoxes.h"
#include "Translation.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QThread>

namespace {

UrlOpener::Handler &currentOpener()
{
    static UrlOpener::Handler handler;
    return handler;
}

// Qt's desktop services print a warning when nothing on the system can take an address
// ("Unable to detect a launcher for ..."); the program tells the user in its own words instead.
// Only this thread's messages during the call are held back; other threads print as before.
QtMessageHandler g_previousHandler = nullptr;
QThread *g_quietThread = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QThread::currentThread() == g_quietThread)
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

bool openQuietly(const QUrl &url)
{
    // A nested call (a handler that opens again) keeps the outer call's arrangement.
    if (g_quietThread)
        return QDesktopServices::openUrl(url);
    g_quietThread = QThread::currentThread();
    g_previousHandler = qInstallMessageHandler(quietHandler);
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(g_previousHandler);
    g_previousHandler = nullptr;
    g_quietThread = nullptr;
    return opened;
}

} // namespace

UrlOpener::Handler UrlOpener::install(Handler handler)
{
    Handler previous = currentOpener();
    currentOpener() = std::move(handler);
    return previous;
}

bool UrlOpener::open(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    const Handler &h = currentOpener();
    return h ? h(url) : openQuietly(url);
}

bool UrlOpener::openForUser(const QUrl &url, CAppSettings *settings, QWidget *parent)
{
    const bool unset = url.isEmpty() || !url.isValid() || (url.scheme() == QLatin1String("mailto") && url.path().isEmpty());
    const bool missing = !unset && url.isLocalFile() && !QFileInfo::exists(url.toLocalFile());
    if (!unset && !missing && open(url))
        return true;
    if (unset) {
        sayNoAddress(settings, parent);
        return false;
    }
    QString text;
    if (missing) {
        text = translateText(QStringLiteral("This file is missing:")) + QStringLiteral("\r\n") + url.toLocalFile();
    } else {
        text = translateText(QStringLiteral("Nothing on this system could open")) + QStringLiteral("\r\n")
            + (url.isLocalFile() ? url.toLocalFile() : url.toDisplayString());
    }
    showInfoBox(translateText(QStringLiteral("Message")), text, settings, parent);
    return false;
}

void UrlOpener::sayNoAddress(CAppSettings *settings, QWidget *parent)
{
    // The collector cannot set an address; naming a setting would only puzzle.
    showInfoBox(translateText(QStringLiteral("Message")),
                translateText(QStringLiteral("No address is configured for this command.")), settings, parent);
}
