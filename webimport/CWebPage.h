#pragma once

#include <QWebEnginePage>

// The program's page class: the settings every page of the program runs with.
//
// Each page has its own settings instead of switching web security off for the whole
// engine: local content may read local files (a preview's pictures) but not remote
// addresses, and no script opens windows.
class CWebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    explicit CWebPage(QObject *parent = nullptr);
    ~CWebPage() override;

    // What no page can set for itself and the engine reads once, before the application object
    // exists: WebRTC sends nothing but through a proxy (there is none), so a page's script
    // cannot reach a server by STUN or TURN, which no request interceptor sees.
    static void prepareEngine();
};
