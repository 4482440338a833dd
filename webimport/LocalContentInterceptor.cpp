#include "LocalContentInterceptor.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLocalContent, "zt.webimport.localcontent")

LocalContentInterceptor::LocalContentInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void LocalContentInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    if (m_policy.allowsRequest(url))
        return;
    info.block(true);
    m_refused.fetchAndAddOrdered(1);
    // The address may carry what a page tried to send out: only its kind and host are logged.
    qCDebug(lcLocalContent) << "refused a load:" << url.scheme() << url.host();
}
