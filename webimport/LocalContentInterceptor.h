#pragma once

#include "LocalContentPolicy.h"

#include <QAtomicInt>
#include <QWebEngineUrlRequestInterceptor>

// Refuses every load of its page that LocalContentPolicy does not allow: remote addresses of
// every kind, and local files outside the allowed folders (also when a page's script or a
// worker of it asks by XMLHttpRequest).
class LocalContentInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit LocalContentInterceptor(QObject *parent = nullptr);

    LocalContentPolicy &policy() { return m_policy; }
    const LocalContentPolicy &policy() const { return m_policy; }
    // How many loads were refused so far.
    int refusedCount() const { return m_refused.loadAcquire(); }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    LocalContentPolicy m_policy;
    QAtomicInt m_refused;
};
