/*
 * Judges the page's own loads one by one, without any name lookup, and blocks and counts those
 * that fail.
 */
#include "ParserPageInterceptor.h"

#include "ParserLogging.h"
#include "ParserRequest.h"

#include <QHostAddress>

ParserPageInterceptor::ParserPageInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

bool ParserPageInterceptor::allowsRequest(const QUrl &url)
{
    if (!url.isValid())
        return false;
    // These schemes come first because isAllowed() would refuse them.
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") || scheme == QLatin1String("about"))
        return true;
    if (!ParserRequest::isAllowed(url))
        return false;
    const QString host = url.host();
    // The scheme's usual port stands in for a missing one, so a host configured with port 443
    // matches a plain https address.
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    if (ParserRequest::isConfiguredHost(host, port))
        return true;
    // A name does not parse as an address and gives a null one.
    const QHostAddress address(host);
    if (address.isNull())
        return false;
    return !ParserRequest::isLocalAddress(address) || ParserRequest::isConfiguredHost(address, port);
}

void ParserPageInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (allowsRequest(info.requestUrl()))
        return;
    info.block(true);
    m_refused.fetchAndAddOrdered(1);
    qCDebug(lcParser).noquote() << "the parser page's load was refused:" << info.requestUrl().host().left(200);
}
