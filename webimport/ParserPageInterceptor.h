#pragma once

#include <QAtomicInt>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

// The reach of the page the HTML parser host shows: the page comes from a site a downloaded
// parser chose, and whatever it loads (pictures, style sheets, frames, a refresh) would leave
// from the user's machine. Those loads keep to the parsers' rule: nothing of the local network
// (loopback, link-local, private, shared, unique local, unspecified), except the configured
// catalogue and picture hosts.
//
// The engine resolves a name itself, and again for each connection, so an answer checked here
// could differ from the one it connects to; and the check runs on the GUI thread, where a
// lookup would hold the window. A name is therefore let through only when it is a configured
// host; an address is checked as it stands.
class ParserPageInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit ParserPageInterceptor(QObject *parent = nullptr);

    // data:, blob: and about: (nothing leaves the machine); http and https by the rule above;
    // nothing else.
    static bool allowsRequest(const QUrl &url);

    // How many loads were refused so far.
    int refusedCount() const { return m_refused.loadAcquire(); }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QAtomicInt m_refused;
};
