#include "UrlOpener.h"

#include "CAppSettings.h"
#include "InfoBoxes.h"
#include "Translation.h"

#include <QDesktopServices>

namespace {

UrlOpener::Handler &currentOpener()
{
    static UrlOpener::Handler handler;
    return handler;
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
    return h ? h(url) : QDesktopServices::openUrl(url);
}

bool UrlOpener::openForUser(const QUrl &url, const QString &setting, CAppSettings *settings, QWidget *parent)
{
    const bool unset = url.isEmpty() || !url.isValid() || (url.scheme() == QLatin1String("mailto") && url.path().isEmpty());
    if (!unset && open(url))
        return true;
    QString text;
    if (unset) {
        text = translateText(QStringLiteral("No address is set for this command."));
        if (!setting.isEmpty())
            text += QStringLiteral("\r\n") + translateText(QStringLiteral("Its setting is")) + QStringLiteral(" \"")
                + QLatin1String(CAppSettings::kAddressKeyPrefix) + setting + QStringLiteral("\" (zntset.cfg).");
    } else {
        text = translateText(QStringLiteral("Nothing on this system could open")) + QStringLiteral("\r\n")
            + (url.isLocalFile() ? url.toLocalFile() : url.toDisplayString());
    }
    showInfoBox(translateText(QStringLiteral("Message")), text, settings, parent);
    return false;
}
