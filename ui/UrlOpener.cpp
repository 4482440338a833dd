#include "UrlOpener.h"

#include <QDesktopServices>

namespace {

UrlOpener::Handler &currentHandler()
{
    static UrlOpener::Handler handler;
    return handler;
}

} // namespace

UrlOpener::Handler UrlOpener::install(Handler handler)
{
    Handler previous = currentHandler();
    currentHandler() = std::move(handler);
    return previous;
}

bool UrlOpener::open(const QUrl &url)
{
    if (url.isEmpty() || !url.isValid())
        return false;
    const Handler &h = currentHandler();
    return h ? h(url) : QDesktopServices::openUrl(url);
}
