#pragma once

#include "TemplateImageFile.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

class CAppSettings;
class CDataFile;
class CProgressDialog;
class LinkWebEnginePage;
class QPushButton;
class QTimer;
class QWebEngineView;
class TemplateDownloader;

// The "Load Template" window's body: the template site in a small browser. Ordinary links
// load inside the view; a template link downloads the template into the caller's template
// members and asks for the new collection through templateReady(). Lives in
// CLoadTemplateDlgWin.
class CLoadTemplateDlg : public QWidget
{
    Q_OBJECT
public:
    CLoadTemplateDlg(CDataFile *doc, QWidget *parent);

    // The template site's address of the settings, invalid when none is configured.
    static QUrl siteAddress(const CAppSettings *settings);
    // True when a template site is configured; otherwise says so in a box over `parent`.
    static bool checkSiteAddress(CAppSettings *settings, QWidget *parent);

    CDataFile *doc;
    CAppSettings *settings;
    // Where a download puts the collection file and its images (the controller's members,
    // borrowed; set by the caller before the window runs).
    QByteArray *templateFileData = nullptr;
    QList<TemplateImageFile> *templateImages = nullptr;

    QStringList fileList; // the entries of the template being downloaded
    CProgressDialog *progress;
    QPushButton *cancelButton;
    QWebEngineView *view;
    LinkWebEnginePage *page;
    TemplateDownloader *downloader;
    // How long the site's first page may take before the window says that the site does not
    // answer, in milliseconds.
    int siteAnswerLimitMs = 30000;

signals:
    // The collection file and its images are in the template members: the caller makes the
    // new collection from them.
    void templateReady();

public slots:
    void downloadTeplate(QUrl url);
    void loadPage(QUrl url);
    // The collection file's bytes, empty when the download failed.
    void slotLoadFinished(const QByteArray &data);
    void slotExit();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The site's first page: it is asked for once the "Loading Page..." text is up, and a
    // failure or no answer within siteAnswerLimitMs is reported and closes the window.
    enum class SitePhase { placeholder, asking, answered };
    void onViewLoaded(bool ok);
    void siteUnreachable();

    bool downloading = false;
    SitePhase sitePhase = SitePhase::placeholder;
    QTimer *siteTimer;
};
