#include "CCollector.h"

#include "AddOnFiles.h"
#include "AddOnLists.h"
#include "AppLogging.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CParserSet.h"
#include "CParserTools.h"
#include "CProgressDialog.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "FileUtilities.h"
#include "NetworkOnDemand.h"
#include "ReplyLimits.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

const char kParserPath[] = "/znt/desk-parsers/2/";
const char kTemplatePath[] = "/znt/layouts2/";
const char kListName[] = "index.php";

const char kUserFolder[] = "/OrvaneZT";
const char kTemplateFolder[] = "/templatePreview3.znt";

// What the template pages are asked with: the server answers as it would a browser.
const char kBrowserAgent[] = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                             "Chrome/52.0.2743.116 Safari/537.36";
const char kBrowserAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// Progress of a run: the parser file takes the first half; templates alone start at 10.
const int kParserDone = 50;
const int kTemplatesOnlyStart = 10;
const int kTemplatesOnlyShare = 100;
const int kRunEnd = 99;

// What the user's parser file says of its version.
AddOnLists::ParserVersion readParserVersion(const QString &folder)
{
    const CParserSet set = loadParserFolder(folder);
    return AddOnLists::ParserVersion{set.version, set.headerText};
}

CCollector::ParserSetReader &parserSetReader()
{
    static CCollector::ParserSetReader reader = readParserVersion;
    return reader;
}

// Only web addresses are asked.
bool isServerAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A server name as one segment of an address.
QString segment(const QString &name)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

} // namespace

void CCollector::setParserSetReader(ParserSetReader reader)
{
    parserSetReader() = reader ? std::move(reader) : CCollector::ParserSetReader(readParserVersion);
}

QString CCollector::addOnBase() const
{
    QString base = settings->address(QLatin1String(CAppSettings::kAddOnsAddress)).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        return QString();
    if (!isServerAddress(QUrl(base))) {
        qCDebug(ztApp) << "add-on address is not a web address:" << base;
        return QString();
    }
    return base;
}

QString CCollector::userAddOnFolder() const
{
    return settings->localDataPath() + QLatin1String(kUserFolder);
}

QString CCollector::addOnTemplateFolder() const
{
    return userAddOnFolder() + QLatin1String(kTemplateFolder);
}

void CCollector::setAddOnHandler(void (CCollector::*handler)(QNetworkReply *))
{
    disconnect(addOnManager, &NetworkOnDemand::finished, this, &CCollector::slotRepFinPars);
    disconnect(addOnManager, &NetworkOnDemand::finished, this, &CCollector::slotLoadParsersList);
    disconnect(addOnManager, &NetworkOnDemand::finished, this, &CCollector::slotLoadItemTemplates);
    if (handler)
        connect(addOnManager, &NetworkOnDemand::finished, this, handler);
}

void CCollector::dropAddOnRequest()
{
    downloadCloseTimer->stop();
    QNetworkReply *pending = addOnReply;
    addOnReply = nullptr;
    if (!pending)
        return;
    // Unhooked first: an aborted reply reports itself finished at once, and no handler may
    // take it for an answer.
    setAddOnHandler(nullptr);
    pending->abort();
    pending->deleteLater();
}

void CCollector::requestAddOn(const QString &address, void (CCollector::*handler)(QNetworkReply *), qint64 maxBytes)
{
    setAddOnHandler(handler);
    addOnReply = nullptr;
    if (addOnClosed)
        return;
    downloadCloseTimer->start(addOnGuardMs);
    addOnReply = addOnManager->get(QNetworkRequest(QUrl(address)));
    // The guard timer waits for the answer to start; a file that then never ends, or grows
    // past what such a file is, is cut off as well.
    ReplyLimits::guard(addOnReply, maxBytes, addOnFileTimeoutMs);
}

bool CCollector::takeAddOnReply(QNetworkReply *reply, QByteArray *body)
{
    if (!reply)
        return false;
    reply->deleteLater();
    // A reply of an earlier run that was dropped is no answer to this one.
    if (reply != addOnReply)
        return false;
    addOnReply = nullptr;
    if (!ReplyLimits::succeeded(reply))
        return false;
    *body = reply->readAll();
    return true;
}

void CCollector::releaseUpdateScriptsButton()
{
    if (ribbon && ribbon->updateScriptsButton())
        ribbon->updateScriptsButton()->setDown(false);
}

void CCollector::onForcedUpdate()
{
    forcedAddOnUpdate = true;
    onUpdateAddOns();
}

void CCollector::onUpdateAddOns()
{
    // The pages are fetched inside a handler of the previous run, under a modal dialog; a
    // start from there would empty the folder that run is writing into.
    if (downloadingTemplates) {
        releaseUpdateScriptsButton();
        return;
    }
    dropAddOnRequest();
    setAddOnHandler(nullptr);
    remoteParserFiles.clear();
    parserFetchedThisRun = false;

    const QString base = addOnBase();
    if (base.isEmpty()) {
        releaseUpdateScriptsButton();
        // The run at every start stays quiet; "Update Scripts" is the user's and says why
        // nothing came.
        if (forcedAddOnUpdate) {
            forcedAddOnUpdate = false;
            UrlOpener::sayNoAddress(settings, this);
        }
        return;
    }
    setAddOnHandler(&CCollector::slotRepFinPars);
    // The program's own parser file replaces the user's when it is not older.
    scanParserFolders(settings);

    localTemplateNames = QDir(addOnTemplateFolder()).entryList({QStringLiteral("*.html")}, QDir::Files);

    // Nothing is shown while the first request waits; it waits no longer than a list takes.
    addOnReply = addOnManager->get(
        QNetworkRequest(QUrl(base + QLatin1String(kParserPath) + QLatin1String(kListName))));
    ReplyLimits::guard(addOnReply, ReplyLimits::kAddOnListBytes, addOnGuardMs);
}

void CCollector::slotRepFinPars(QNetworkReply *reply)
{
    downloadCloseTimer->stop();
    addOnClosed = false;
    QByteArray body;
    const bool answered = takeAddOnReply(reply, &body);
    // Every way out below but the download ends the run here, templates included.
    setAddOnHandler(nullptr);
    if (!answered || AddOnLists::isEmptyOffer(body)) {
        // A list that failed or broke off is no offer of nothing.
        reportAddOnEnd(answered);
        return;
    }

    const QStringList line = AddOnLists::parserListFirstLine(body);
    // A list without a line offers as little as the empty page.
    if (line.size() < AddOnLists::minParserFields) {
        reportAddOnEnd(false);
        return;
    }
    const QString fileName = line.at(AddOnLists::fileNameField);
    // The name goes into an address on the server; one that is not a plain name is no offer.
    if (!AddOnLists::isPlainName(fileName)) {
        qCDebug(ztApp) << "parser list names no plain file:" << fileName;
        reportAddOnEnd(false);
        return;
    }
    remoteParserFiles = QStringList{fileName};

    const AddOnLists::ParserVersion user = parserSetReader()(userAddOnFolder());
    if (AddOnLists::parserCurrent(line, user, forcedAddOnUpdate)) {
        remoteParserFiles.clear();
        requestAddOn(addOnBase() + QLatin1String(kTemplatePath) + QLatin1String(kListName),
                     &CCollector::slotLoadItemTemplates, ReplyLimits::kAddOnListBytes);
        return;
    }

    showAddOnDialog();
    loadingBarData->setValue(0);
    slotLoadParsersList(nullptr);
}

void CCollector::showAddOnDialog()
{
    const QString title = translateText(QStringLiteral("Updating")) + QStringLiteral("...");
    loadingBarData->setWindowTitle(title);
    loadingBarData->setLabelText(title);
    loadingBarData->setRange(0, 100);
    loadingBarData->show();
}

void CCollector::slotLoadParsersList(QNetworkReply *reply)
{
    downloadCloseTimer->stop();
    if (reply) {
        QByteArray body;
        const bool answered = takeAddOnReply(reply, &body);
        if (addOnClosed)
            return;
        // Only the newest is ever installed, and only a parser file: an error page or junk
        // with a success status replaces nothing.
        if (answered && AddOnFiles::isParserFile(body)) {
            downloadedParserFiles = QList<QByteArray>{body};
            parserFetchedThisRun = true;
        }
    } else if (addOnClosed) {
        return;
    }

    if (!remoteParserFiles.isEmpty()) {
        const QString address = addOnBase() + QLatin1String(kParserPath) + segment(remoteParserFiles.first());
        remoteParserFiles.clear();
        requestAddOn(address, &CCollector::slotLoadParsersList, ReplyLimits::kParserFileBytes);
        return;
    }

    loadingBarData->setValue(kParserDone);
    QCoreApplication::processEvents();

    // A parser file that did not come this time leaves the user's file as it is.
    if (parserFetchedThisRun && !AddOnFiles::installParser(userAddOnFolder(), downloadedParserFiles.last()))
        qCDebug(ztApp) << "parser file not installed in" << userAddOnFolder();

    if (addOnClosed)
        return;
    requestAddOn(addOnBase() + QLatin1String(kTemplatePath) + QLatin1String(kListName),
                 &CCollector::slotLoadItemTemplates, ReplyLimits::kAddOnListBytes);
}

void CCollector::slotLoadItemTemplates(QNetworkReply *reply)
{
    downloadCloseTimer->stop();
    QByteArray body;
    const bool answered = takeAddOnReply(reply, &body);
    setAddOnHandler(nullptr);
    if (addOnClosed)
        return;

    // A page that is not a plain ".html" name is no entry: nothing of it is fetched, written
    // or deleted.
    QList<AddOnLists::TemplateEntry> entries;
    if (answered) {
        for (const AddOnLists::TemplateEntry &entry : AddOnLists::templateList(body)) {
            if (AddOnLists::isPageName(entry.page))
                entries.append(entry);
            else
                qCDebug(ztApp) << "template list entry skipped:" << entry.page;
        }
    }

    // A forced update fetches every listed page again. Nothing is deleted for it: each page
    // that arrives whole replaces its old file, and what the list does not name (the user's
    // own templates) stays.
    if (forcedAddOnUpdate)
        localTemplateNames.clear();

    // One new page means the whole list is fetched.
    bool anyNew = false;
    for (const AddOnLists::TemplateEntry &entry : qAsConst(entries))
        anyNew = anyNew || !localTemplateNames.contains(entry.page);
    if (anyNew)
        downloadTemplates(entries);

    if (addOnClosed)
        return;
    if (loadingBarData->isVisible()) {
        loadingBarData->setValue(kRunEnd);
        loadingBarData->hide();
    }
    OnUpdateTemplatesSet();
    reportAddOnEnd(answered);
}

void CCollector::reportAddOnEnd(bool updated)
{
    releaseUpdateScriptsButton();
    // The user asked for this run and waits for its outcome; the one at start stays quiet.
    if (forcedAddOnUpdate && stat)
        stat->addMessage(updated ? translateText(QStringLiteral("Scripts updated"))
                                 : translateText(QStringLiteral("The scripts could not be updated.")));
    emit addOnUpdateEnded();
}

void CCollector::downloadTemplates(const QList<AddOnLists::TemplateEntry> &entries)
{
    const QString folder = addOnTemplateFolder();
    if (addOnClosed || entries.isEmpty() || !QDir().mkpath(folder))
        return;
    downloadingTemplates = true;

    double running;
    double step;
    if (loadingBarData->isVisible()) {
        running = kParserDone;
        step = double(kParserDone) / entries.size();
    } else {
        showAddOnDialog();
        settings->appstyle->applyStyleSheet(loadingBarData, CAppStyle::dialogRole);
        running = kTemplatesOnlyStart;
        step = double(kTemplatesOnlyShare) / entries.size();
    }
    loadingBarData->setValue(running);
    QCoreApplication::processEvents();

    for (const AddOnLists::TemplateEntry &entry : entries) {
        if (addOnClosed)
            break;
        fetchTemplate(entry, folder);
        running += step;
        // Templates alone run from 10 over a full 100: the last steps would pass the end.
        loadingBarData->setValue(qMin(running - 1, double(kRunEnd)));
        QCoreApplication::processEvents();
    }
    downloadingTemplates = false;
}

void CCollector::fetchTemplate(const AddOnLists::TemplateEntry &entry, const QString &folder)
{
    const QString pageFile = AddOnFiles::confinedTarget(folder, entry.page);
    const QString subName = AddOnLists::pageFolderName(entry.page);
    const QString subTarget = AddOnFiles::confinedTarget(folder, subName);
    if (pageFile.isEmpty() || subTarget.isEmpty()) {
        qCDebug(ztApp) << "template page would leave its folder:" << entry.page;
        return;
    }
    QDir().mkpath(subTarget);

    const QString pageAddress = addOnBase() + QLatin1String(kTemplatePath);
    const QByteArray page = httpGetSync(pageAddress + segment(entry.page));
    // A page that did not come, or came as something else than a page, keeps its old file and
    // resources.
    if (page.isEmpty() || !AddOnFiles::isHtmlDocument(page)) {
        if (!page.isEmpty())
            qCDebug(ztApp) << "template page is no HTML document:" << entry.page;
        return;
    }
    if (QFileInfo(pageFile).isDir() || !AddOnFiles::replaceFile(pageFile, page))
        return;
    for (const QString &resource : entry.resources) {
        if (addOnClosed)
            return;
        const QString resourceFile = AddOnFiles::confinedTarget(subTarget, resource);
        if (resourceFile.isEmpty() || QFileInfo(resourceFile).isDir()) {
            qCDebug(ztApp) << "template resource skipped:" << resource;
            continue;
        }
        const QByteArray content = httpGetSync(pageAddress + segment(subName) + QLatin1Char('/') + segment(resource),
                                               ReplyLimits::kResourceBytes);
        if (!content.isEmpty())
            AddOnFiles::replaceFile(resourceFile, content);
    }
}

void CCollector::slotDownloadDataClose()
{
    addOnClosed = true;
    downloadCloseTimer->stop();
    loadingBarData->hide();
    dropAddOnRequest();
    setAddOnHandler(nullptr);
    OnUpdateTemplatesSet();
    // A guard that ran out is a failure; the user's Cancel needs no word.
    if (sender() == downloadCloseTimer)
        reportAddOnEnd(false);
    else {
        releaseUpdateScriptsButton();
        emit addOnUpdateEnded();
    }
}

QByteArray CCollector::httpGetSync(QString address, qint64 maxBytes)
{
    const QUrl url(address);
    if (!isServerAddress(url))
        return QByteArray();
    QNetworkAccessManager manager;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kBrowserAgent);
    request.setRawHeader("Accept", kBrowserAccept);
    connect(&manager, &QNetworkAccessManager::finished, &loop, &QEventLoop::quit);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(syncGetGuardMs);
    QNetworkReply *reply = manager.get(request);
    ReplyLimits::guard(reply, maxBytes, 0);
    if (!reply->isFinished())
        loop.exec();
    timer.stop();
    QByteArray body;
    if (reply->isFinished() && ReplyLimits::succeeded(reply))
        body = reply->readAll();
    else
        reply->abort();
    return body;
}
