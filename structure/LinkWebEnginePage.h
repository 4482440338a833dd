#pragma once

#include "CWebPage.h"

#include <QUrl>

// The template site's page: a clicked link is not followed but reported, so that the window
// decides between browsing on and downloading a template. Every other navigation (typed
// address, form, history, reload, redirection) goes ahead.
class LinkWebEnginePage : public CWebPage
{
    Q_OBJECT
public:
    explicit LinkWebEnginePage(QObject *parent = nullptr);

signals:
    void linkClicked(const QUrl &url);

protected:
    bool acceptNavigationRequest(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame) override;
};
