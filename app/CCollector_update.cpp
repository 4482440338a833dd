#include "CCollector.h"

#include "AppLogging.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CProgressDialog.h"
#include "FileUtilities.h"
#include "InfoBoxes.h"
#include "InstallerFile.h"
#include "NetworkOnDemand.h"
#include "ReplyLimits.h"
#include "Translation.h"
#include "UpdateCheckDue.h"
#include "UrlOpener.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>

#include <climits>

namespace {

// The update request and the server-message request are the same plain GET with exactly
// these two headers.
const char kUserAgent[] = "Check for updates";
const char kAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// Pieces of an update reply: the newest version, one piece the program does not use, then
// the server messages.
const int kVersionPiece = 0;
const int kMinReplyPieces = 2;
const int kFirstMessagePiece = 2;

const char kOpenWebMessage[] = "#OPENWEB";
const char kOpenWebMarkPrefix[] = "#OPENWEB_CODE_";
const char kOpenWebShown[] = "showing";
const int kOpenWebMinParts = 3;

// The update box's answers.
const int kManualDownloadAnswer = 0;
const int kUpdateNowAnswer = 1;

// The installer's progress dialog and its own Cancel button.
const int kCollectorUpdateDialogWidth = 250;
const int kDialogHeight = 80;
const QRect kCancelButtonRect(160, 55, 80, 20);

// Only web addresses are asked; an empty one keeps its feature quiet.
bool isUpdateServerAddress(const QUrl &url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The reply as the server means it: UTF-8 text split at ";" without empty pieces.
QStringList replyPieces(QNetworkReply *reply)
{
    return QString::fromUtf8(reply->readAll()).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

int narrowed(qint64 value)
{
    return int(qBound<qint64>(0, value, INT_MAX));
}

// A reply the server finished and meant: a success status with a non-empty body of the
// announced length. Qt decompresses a compressed body itself, and its length then differs
// from the announced one, so the length is compared only for a plain body.
bool installerBodyComplete(QNetworkReply *reply, qint64 bodySize)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299 || bodySize <= 0)
        return false;
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if ((encoding.isEmpty() || encoding == "identity") && announced.isValid())
        return announced.toLongLong() == bodySize;
    return true;
}

} // namespace

void CCollector::startUpdateRequests()
{
    if (updateCheckDue(settings->updateInterval, settings->lastUpdateCheck, QDateTime::currentDateTime())) {
        silentUpdateCheck = true;
        requestUpdateCheck();
    }
    requestServerMessages();
}

bool CCollector::sendServerRequest(NetworkOnDemand *manager, const QString &address)
{
    if (address.isEmpty())
        return false;
    const QUrl url(address);
    if (!isUpdateServerAddress(url)) {
        qCDebug(ztApp) << "not a web address:" << address;
        return false;
    }
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kUserAgent);
    request.setRawHeader("Accept", kAccept);
    // A few lines of text, at once: anything larger or slower is not the server meant.
    ReplyLimits::guard(manager->get(request), ReplyLimits::kServerTextBytes, serverReplyTimeoutMs);
    return true;
}

bool CCollector::requestUpdateCheck()
{
    return sendServerRequest(updateManager, settings->updateCheckUrl());
}

void CCollector::requestServerMessages()
{
    sendServerRequest(messageManager, settings->address(QLatin1String(CAppSettings::kServerMessagesAddress)));
}

void CCollector::onUpdate()
{
    silentUpdateCheck = false;
    // The user asked: an empty address (the default) is said, as Contact Us says it.
    if (!requestUpdateCheck())
        UrlOpener::sayNoAddress(settings, this);
}

void CCollector::replyFinished(QNetworkReply *reply)
{
    if (!reply)
        return;
    stopAutoSave();
    handleUpdateReply(reply);
    restartAutoSave();
    reply->deleteLater();
}

void CCollector::handleUpdateReply(QNetworkReply *reply)
{
    if (reply->error() != QNetworkReply::NoError)
        return;
    const QStringList pieces = replyPieces(reply);
    if (pieces.size() < kMinReplyPieces)
        return;
    settings->lastUpdateCheck = QDateTime::currentDateTime();

    bool parsed = false;
    const qulonglong newest = pieces.at(kVersionPiece).trimmed().toULongLong(&parsed, 16);
    if (parsed && newest > appVersion()) {
        const QString title = QStringLiteral("Orvane Zentari ") + translateText(QStringLiteral("Update"));
        const QString text = translateText(QStringLiteral("New version of Orvane Zentari available for download")) +
                             QStringLiteral("\r\n") + translateText(QStringLiteral("Would you like to update?"));
        const int answer = showUpdateAvailable(title, text, settings, this);
        if (answer == kManualDownloadAnswer)
            UrlOpener::open(QUrl(settings->address(QLatin1String(CAppSettings::kManualDownloadAddress))));
        else if (answer == kUpdateNowAnswer)
            OnDownloadUpdate();
        return;
    }
    if (!silentUpdateCheck)
        showInfoBox(translateText(QStringLiteral("Update")), translateText(QStringLiteral("Your software is up to date")),
                    settings, this);
}

void CCollector::replyFinishedBan(QNetworkReply *reply)
{
    if (!reply)
        return;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return;
    const QStringList pieces = replyPieces(reply);
    for (int i = kFirstMessagePiece; i < pieces.size(); ++i)
        tryOpenWeb(pieces.at(i));
}

bool CCollector::tryOpenWeb(QString data)
{
    if (data.isEmpty())
        return false;
    const QStringList parts = data.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() < kOpenWebMinParts || parts.at(0) != QLatin1String(kOpenWebMessage))
        return false;
    const QString mark = QLatin1String(kOpenWebMarkPrefix) + parts.at(1);
    if (settings->storedAnswers.value(mark) == QLatin1String(kOpenWebShown))
        return true;
    // Marked and kept before the page opens, so that no later start opens it again.
    settings->storedAnswers.insert(mark, QLatin1String(kOpenWebShown));
    settings->saveSettings();
    // A server message is data from outside: only a secure web page is opened.
    const QUrl page(parts.at(2).trimmed());
    if (page.isValid() && page.scheme() == QLatin1String("https") && !page.host().isEmpty())
        UrlOpener::open(page);
    else
        qCDebug(ztApp) << "server message page not opened:" << parts.at(2);
    return true;
}

void CCollector::setValueUpdateRpogress(qlonglong bytes, qlonglong bytesTotal)
{
    installerTimer->stop();
    // An unknown total (-1) gives the maximum 0, which turns the bar into a busy indicator.
    emit updateSize(narrowed(bytesTotal + 1));
    emit loadedBytes(narrowed(bytes));
}

void CCollector::OnDownloadUpdate()
{
    const QString errorTitle = translateText(QStringLiteral("Error"));
    const QString errorText = translateText(QStringLiteral("Update error"));
    const QUrl address(settings->installerUrl());
    if (!isUpdateServerAddress(address)) {
        showInfoBox(errorTitle, errorText, settings, this);
        return;
    }

    const QString label = translateText(QStringLiteral("Downloading")) + QStringLiteral("...");
    CProgressDialog dialog(label, translateText(QStringLiteral("Cancel")), 0, 100, this);
    dialog.setWindowTitle(label);
    dialog.setModal(true);
    dialog.setStyleSheet(settings->appstyle->progressBarSheet);
    dialog.hideCancelButton();
    auto *cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), &dialog);
    settings->appstyle->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
    cancelButton->setFixedSize(kCancelButtonRect.size());
    cancelButton->move(kCancelButtonRect.topLeft());
    dialog.setFixedSize(kCollectorUpdateDialogWidth, kDialogHeight);
    connect(cancelButton, &QPushButton::clicked, &dialog, &CProgressDialog::cancel);
    dialog.show();
    connect(this, &CCollector::updateSize, &dialog, &CProgressDialog::setMaximum);
    connect(this, &CCollector::loadedBytes, &dialog, qOverload<int>(&CProgressDialog::setValue));

    // The body goes straight into a staging file in the private download folder; only a
    // complete one is given an installer's name.
    const QString folder = InstallerFile::folder(settings->localDataPath());
    QTemporaryFile staging(folder + QStringLiteral("/.download-XXXXXX"));
    if (folder.isEmpty() || !staging.open()) {
        dialog.hide();
        showInfoBox(errorTitle, errorText, settings, this);
        return;
    }

    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    // Download servers hand the file out from elsewhere; never from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = manager.get(request);
    if (!reply) {
        dialog.hide();
        showInfoBox(errorTitle, errorText, settings, this);
        return;
    }
    // The first data has installerGuardMs; after that a download may be slow, but not stop.
    ReplyLimits::guard(reply, installerMaxBytes, 0, installerStallMs);
    qint64 written = 0;
    bool writeFailed = false;
    const auto takeBody = [&]() {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || writeFailed)
            return;
        writeFailed = staging.write(chunk) != chunk.size();
        written += chunk.size();
    };
    connect(reply, &QNetworkReply::readyRead, &staging, takeBody);
    connect(reply, &QNetworkReply::downloadProgress, this, &CCollector::setValueUpdateRpogress);
    // Qt holds progress reports back for a moment after the request: data arriving within
    // that moment and then a pause would otherwise leave the guard running although the
    // server has answered.
    connect(reply, &QNetworkReply::readyRead, installerTimer, &QTimer::stop);

    QEventLoop loop;
    connect(&dialog, &CProgressDialog::canceled, &loop, &QEventLoop::quit);
    connect(cancelButton, &QPushButton::clicked, &loop, &QEventLoop::quit);
    connect(installerTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    installerTimer->start(installerGuardMs);
    if (!reply->isFinished())
        loop.exec();

    const bool cancelled = dialog.wasCanceled;
    QString saved;
    if (!cancelled && reply->isFinished() && reply->error() == QNetworkReply::NoError) {
        takeBody();
        if (!writeFailed && staging.flush() && installerBodyComplete(reply, written))
            saved = InstallerFile::adopt(folder, InstallerFile::suffixFor(address), &staging);
    }
    disconnect(reply, &QNetworkReply::readyRead, &staging, nullptr);
    disconnect(reply, &QNetworkReply::downloadProgress, this, &CCollector::setValueUpdateRpogress);
    disconnect(reply, &QNetworkReply::readyRead, installerTimer, &QTimer::stop);
    reply->abort();
    installerTimer->stop();
    dialog.hide();

    // The installer is kept, not started: the user runs it.
    if (!saved.isEmpty())
        showInfoBox(translateText(QStringLiteral("Update")),
                    translateText(QStringLiteral("The update was saved to:")) + QStringLiteral("\r\n") +
                        QDir::toNativeSeparators(saved),
                    settings, this);
    else if (!cancelled)
        showInfoBox(errorTitle, errorText, settings, this);
}
