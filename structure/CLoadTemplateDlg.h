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
    bool downloading = false;
};
