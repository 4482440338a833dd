#include "CWebPage.h"

#include <QByteArray>
#include <QWebEngineSettings>

namespace {

const char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
const char kNoDirectWebRtc[] = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";

} // namespace

void CWebPage::prepareEngine()
{
    QByteArray flags = qgetenv(kFlagsVariable);
    if (flags.contains("--force-webrtc-ip-handling-policy"))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    qputenv(kFlagsVariable, flags + kNoDirectWebRtc);
}

CWebPage::CWebPage(QObject *parent)
    : QWebEnginePage(parent)
{
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

CWebPage::~CWebPage() = default;
