#include "CWebPage.h"

#include <QByteArray>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace {

const char kFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
const char kNoDirectWebRtc[] = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";

const char kNoWebRtcScriptName[] = "zt-no-webrtc";

// Everything through which a document's script starts or drives a peer connection, the
// prefixed names included. Each is replaced on the window by an undefined value that the page
// can neither write nor redefine nor delete.
const char kNoWebRtcScript[] = R"JS((function() {
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'mozRTCPeerConnection',
    'RTCDataChannel', 'RTCIceTransport', 'RTCDtlsTransport', 'RTCSctpTransport', 'RTCIceCandidate',
    'RTCSessionDescription', 'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver', 'RTCCertificate',
    'RTCQuicTransport', 'RTCQuicStream', 'RTCDTMFSender', 'RTCStatsReport', 'RTCError',
    'RTCPeerConnectionIceEvent', 'RTCDataChannelEvent', 'RTCTrackEvent'];
  for (var i = 0; i < names.length; ++i) {
    try {
      Object.defineProperty(window, names[i], {value: undefined, writable: false, enumerable: false, configurable: false});
    } catch (e) {}
  }
})();)JS";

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

QString CWebPage::noWebRtcScript()
{
    return QString::fromLatin1(kNoWebRtcScript);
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
