#include "CLoadTemplateDlg.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CProgressDialog.h"
#include "InfoBoxes.h"
#include "LinkWebEnginePage.h"
#include "TemplateDownloader.h"
#include "Translation.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

const int kProgressWidth = 250;
const int kProgressHeight = 80;
// One past 100, so that the last step (99) never shows a finished bar before the wizard.
const int kProgressMaximum = 101;

} // namespace

CLoadTemplateDlg::CLoadTemplateDlg(CDataFile *doc, QWidget *parent)
    : QWidget(parent), doc(doc), settings(doc ? doc->settings : nullptr)
{
    progress = new CProgressDialog(translateText(QStringLiteral("Loading Template...")), QString(), 0, kProgressMaximum,
                                   this, Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    progress->setModal(true);
    progress->setFixedSize(kProgressWidth, kProgressHeight);
    progress->hideCancelButton();
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), progress);
    cancelButton->setFixedSize(80, 20);
    cancelButton->move(160, 55);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        progress->setStyleSheet(style->progressBarSheet);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
    }
    progress->hide();

    downloader = new TemplateDownloader(this);
    downloader->setBaseAddress(siteAddress(settings));

    view = new QWebEngineView(this);
    page = new LinkWebEnginePage(view);
    QWebEngineSettings *web = page->settings();
    web->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    web->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    view->setPage(page);
    view->setHtml(translateText(QStringLiteral("Loading Page...")));

    connect(progress, &CProgressDialog::canceled, this, &CLoadTemplateDlg::slotExit);
    connect(cancelButton, &QPushButton::clicked, progress, &CProgressDialog::cancel);
    // Escape in the progress window cancels as its button does, rather than hiding it.
    connect(progress, &QDialog::rejected, this, &CLoadTemplateDlg::slotExit);
    // Queued: the page asks from inside the engine's navigation, and a download waits in local
    // event loops, which must not run inside it.
    connect(page, &LinkWebEnginePage::linkClicked, this, &CLoadTemplateDlg::loadPage, Qt::QueuedConnection);
    connect(downloader, &TemplateDownloader::progressChanged, progress,
            static_cast<void (CProgressDialog::*)(int)>(&CProgressDialog::setValue));
    connect(downloader, &TemplateDownloader::finished, this, &CLoadTemplateDlg::slotLoadFinished);

    siteTimer = new QTimer(this);
    siteTimer->setSingleShot(true);
    connect(siteTimer, &QTimer::timeout, this, &CLoadTemplateDlg::siteUnreachable);
    // Without a site address there is nothing to ask for. The site is asked once the text is
    // up, so that the end of that load is never taken for the site's answer. Queued: the box of
    // a failure waits in a local event loop, which must not run inside the engine's report.
    if (downloader->baseAddress().isValid())
        connect(view, &QWebEngineView::loadFinished, this, &CLoadTemplateDlg::onViewLoaded, Qt::QueuedConnection);
}

QUrl CLoadTemplateDlg::siteAddress(const CAppSettings *settings)
{
    return settings
        ? TemplateDownloader::baseAddress(settings->address(QLatin1String(CAppSettings::kOnlineTemplatesAddress)))
        : QUrl();
}

bool CLoadTemplateDlg::checkSiteAddress(CAppSettings *settings, QWidget *parent)
{
    if (siteAddress(settings).isValid())
        return true;
    showInfoBox(translateText(QStringLiteral("Message")),
                translateText(QStringLiteral("No address is configured for the on-line templates.")), settings,
                parent);
    return false;
}

void CLoadTemplateDlg::onViewLoaded(bool ok)
{
    switch (sitePhase) {
    case SitePhase::placeholder:
        sitePhase = SitePhase::asking;
        siteTimer->start(siteAnswerLimitMs);
        view->load(downloader->baseAddress());
        break;
    case SitePhase::asking:
        sitePhase = SitePhase::answered;
        siteTimer->stop();
        if (!ok)
            siteUnreachable();
        break;
    case SitePhase::answered:
        break;
    }
}

void CLoadTemplateDlg::siteUnreachable()
{
    sitePhase = SitePhase::answered;
    siteTimer->stop();
    view->stop();
    showInfoBox(translateText(QStringLiteral("Error")),
                translateText(QStringLiteral("The on-line templates can't be reached:")) + QStringLiteral("\r\n")
                    + downloader->baseAddress().toDisplayString(),
                settings, this);
    slotExit();
}

void CLoadTemplateDlg::loadPage(QUrl url)
{
    // A link on the site: it answered, and what follows is the user's browsing.
    if (sitePhase == SitePhase::asking) {
        sitePhase = SitePhase::answered;
        siteTimer->stop();
    }
    if (TemplateDownloader::isTemplateLink(url)) {
        downloadTeplate(url);
        return;
    }
    // The page decides what is clicked; only web addresses are browsed to, never a local file.
    if (TemplateDownloader::isWebAddress(url))
        view->load(url);
}

void CLoadTemplateDlg::downloadTeplate(QUrl url)
{
    if (downloading || !TemplateDownloader::isTemplateLink(url))
        return;
    downloading = true;
    // From here the download decides what follows the window, not its closing.
    QWidget *window = parentWidget();
    if (window && window->parent())
        disconnect(window, &QObject::destroyed, window->parent(), nullptr);
    if (templateImages)
        templateImages->clear();
    progress->setValue(0);
    fileList = TemplateDownloader::fileList(url);
    progress->show();
    downloader->start(url, templateImages);
}

void CLoadTemplateDlg::slotLoadFinished(const QByteArray &data)
{
    progress->hide();
    if (QWidget *window = parentWidget())
        window->hide();
    if (data.isEmpty() || !templateFileData) {
        showInfoBox(translateText(QStringLiteral("Error")), translateText(QStringLiteral("Template load ERROR!")),
                    settings, this);
        if (templateImages)
            templateImages->clear();
        slotExit();
        return;
    }
    *templateFileData = data;
    emit templateReady();
    slotExit();
}

void CLoadTemplateDlg::slotExit()
{
    downloader->cancel();
    progress->hide();
    if (QWidget *window = parentWidget())
        window->close();
}

void CLoadTemplateDlg::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    view->resize(event->size());
}
