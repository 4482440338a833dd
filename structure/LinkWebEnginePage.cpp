/*
 * Swaps link clicks, in subframes as well as the main frame, for a signal, refusing the load.
 */
#include "LinkWebEnginePage.h"

LinkWebEnginePage::LinkWebEnginePage(QObject *parent) : CWebPage(parent) {}

bool LinkWebEnginePage::acceptNavigationRequest(const QUrl &url, QWebEnginePage::NavigationType type, bool)
{
    if (type != QWebEnginePage::NavigationTypeLinkClicked)
        return true;
    emit linkClicked(url);
    return false;
}
