#pragma once

#include <QWebEnginePage>

// The program's page class: the settings every page of the program runs with.
//
// Each page has its own settings instead of switching web security off for the whole
// engine: local content may read local files (a preview's pictures) but not remote
// addresses, and no script opens windows.
//
// No page of the program may make a WebRTC connection: no interceptor sees one, no content
// rule of this engine governs one, and its TURN server may be any address (over TCP, which
// the engine's WebRTC setting lets through). Every document of every frame of a page loses
// the WebRTC interfaces before its own scripts run. That cannot hold for the window of a frame
// the instant it is made (a script may reach the empty document of a frame it has just added,
// before the engine has set it up): pages that show what the program wrote from downloaded
// templates and collection values run no script of their own at all (runNoPageScripts).
class CWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit CWebPage(QObject *parent = nullptr);
    ~CWebPage() override;

    // What no page can set for itself and the engine reads once, before the application object
    // exists: WebRTC sends nothing but through a proxy (there is none), so a page's script
    // cannot reach a server by STUN over UDP, nor learn this machine's addresses.
    static void prepareEngine();

    // The page's own scripts stay off, in every frame; the program's scripts run in a world of
    // their own (ownScriptWorld), which sees the page's elements but not its script objects.
    void runNoPageScripts();
    bool runsPageScripts() const { return ownWorld == 0; }
    // The world in which the program runs its scripts in this page.
    quint32 ownScriptWorld() const { return ownWorld; }

    // The script that takes the WebRTC interfaces out of a document (for tests).
    static QString noWebRtcScript();

private:
    quint32 ownWorld = 0;
};
