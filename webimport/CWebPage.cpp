#include "CWebPage.h"

#include "ScriptResources.h"

#include <QByteArray>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {

const char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
const char kNoDirectWebRtc[] = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";

const char kNoWebRtcScriptName[] = "zt-no-webrtc";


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

// NoWebRtc.js: everything through which a document's script starts or drives a peer
// connection, the prefixed names included. Each is replaced on the window by an undefined value
// that the page can neither write nor redefine nor delete.
QString CWebPage::noWebRtcScript()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(CWebPage);
        return true;
    }();
    Q_UNUSED(registered);
    return ScriptResources::text(QStringLiteral(":/scripts/no-webrtc.js"));
}

CWebPage::CWebPage(QObject *parent)
    : QWebEnginePage(parent)
{
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);

    QWebEngineScript noWebRtc;
    noWebRtc.setName(QLatin1String(kNoWebRtcScriptName));
    noWebRtc.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noWebRtc.setWorldId(QWebEngineScript::MainWorld);
    noWebRtc.setRunsOnSubFrames(true);
    noWebRtc.setSourceCode(noWebRtcScript());
    scripts().insert(noWebRtc);
}

CWebPage::~CWebPage() = default;

void CWebPage::runNoPageScripts()
{
    // The engine's switch holds in every frame and worker of the page; scripts of another
    // world still run.
    settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    ownWorld = QWebEngineScript::ApplicationWorld;
}
