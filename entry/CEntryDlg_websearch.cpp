/*
 * Runs the entry form's web page: picture searches on eBay, Amazon and Delcampe, plain browsing,
 * and taking pictures from the web into the item. A search loads the site's result page into
 * hiddenPage, runs a jQuery script there and shows the picture addresses it returns as a table in
 * m_webView. Control passes from startSearch to startRequest, then to pageFinished or, on a
 * timeout, to pageTimeout; a loaded page ends in searchResultsArrived. requestSerial ties each
 * asynchronous script answer to its request, so that late ones are dropped. A picture clicked or
 * captured goes into the storage first and then to mainImageManager.
 */
#include "CEntryDlg.h"

#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CImageManager.h"
#include "CStorage.h"
#include "CWView.h"
#include "CWebPage.h"
#include "EntryLogging.h"
#include "InfoBoxes.h"
#include "MyQWebEnginePage.h"
#include "Translation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QWebEngineScript>

namespace {

// The three numbers of eBay's tracking parameter are drawn anew for each request.
constexpr quint32 kTrackingBound = 9999;     // A and C: 0..9998
constexpr quint32 kTrackingMiddleBound = 999; // B: 0..998

// Amazon's result pictures are small renditions; their last 14 characters name the size.
constexpr int kAmazonSizeSuffixLength = 14;

const char *siteSetting(int kind)
{
    // eBay is the default here as in resultScript, searchAddress and startSearch. A new site needs
    // its own case in each of them, or it is searched as eBay.
    switch (kind) {
    case CEntryDlg::amazonKind:
        return CAppSettings::kFormAmazonAddress;
    case CEntryDlg::delcampeKind:
        return CAppSettings::kFormDelcampeAddress;
    default:
        return CAppSettings::kFormEBayAddress;
    }
}

// The scripts run in the program's own script world: the result page's scripts can neither
// see qt.jQuery nor replace what the extraction calls (JSON.stringify among them). Addresses
// are read resolved against the result page, since the image table has no base of its own.
QString resultScript(int kind)
{
    switch (kind) {
    case CEntryDlg::amazonKind:
        // The last 14 characters of each address give way to a fixed ending: an address of 60
        // characters keeps its first 46. Math.max keeps the cut at 0 for a shorter one, which
        // leaves the ending alone. The script text passes through arg(), so a further "%" followed
        // by a digit would be taken for a placeholder.
        return QStringLiteral(
                   "function ztResults() { var $ = qt.jQuery; var r = { ahrefi: [] };\n"
                   " $(\"img[srcset][data-search-image-load]\").each(function() {\n"
                   "  var s = this.src || \"\"; r.ahrefi.push(s.substring(0, Math.max(0, s.length - %1)) + "
                   "\"AC_US218_.jpg\"); });\n"
                   " return JSON.stringify(r); }\nztResults();\n")
            .arg(kAmazonSizeSuffixLength);
    case CEntryDlg::delcampeKind:
        // The address comes from the link around the picture, not from the picture's own src.
        return QStringLiteral("function ztResults() { var $ = qt.jQuery; var r = { ahrefi: [] };\n"
                              " $(\"a.img-view.btn-zoom[data-item-id][data-zoom]\").each(function() {"
                              " r.ahrefi.push(this.href); });\n"
                              " return JSON.stringify(r); }\nztResults();\n");
    default:
        // An img may lack a src, so it is tested before indexOf. ahref and ahreftext are filled in
        // the same pass and match index by index; ahrefi comes from a separate pass and need not
        // line up with them.
        return QStringLiteral("function ztResults() { var $ = qt.jQuery; var r = { ahrefi: [], ahref: [], ahreftext: [] };\n"
                              " $(\"img\").each(function() { var s = $(this).attr(\"src\");"
                              " if (s && s.indexOf(\"thumbs\") > 0) r.ahrefi.push(this.src); });\n"
                              " $(\"div[itemprop='name'] a\").each(function() {"
                              " r.ahref.push(this.href); r.ahreftext.push(this.innerHTML); });\n"
                              " return JSON.stringify(r); }\nztResults();\n");
    }
}

QStringList jsonStrings(const QJsonObject &object, const char *key)
{
    // A missing key or a value that is no array gives an empty list, so an answer without the key
    // needs no check by the caller. Elements that are not strings are skipped, which moves the
    // later ones up.
    QStringList out;
    const QJsonArray array = object.value(QLatin1String(key)).toArray();
    for (const QJsonValue &v : array) {
        if (v.isString())
            out.append(v.toString());
    }
    return out;
}

// The body goes in as markup, unescaped. Text from the item or the web must pass through
// toHtmlEscaped() first, as startRequest does with the phrase.
QString messagePage(const QString &body)
{
    return QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>");
}

} // namespace

// ---- Addresses and pages ------------------------------------------------------------------

QString CEntryDlg::searchAddress(int kind, const QString &site, const QString &phrase)
{
    QString base = site;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);

    // A blank or a "#", "&" or "+" inside a word would otherwise end the query parameter or
    // the whole query.
    const QStringList words = phrase.split(QLatin1Char(' '));
    // split() returns at least one element even for an empty phrase, so first() is valid. Double
    // blanks give empty words, which the loop skips: "red  stamp & co" becomes "red+stamp+%26+co".
    QString w = QString::fromLatin1(QUrl::toPercentEncoding(words.first()));
    for (int i = 1; i < words.size(); ++i) {
        if (!words.at(i).isEmpty())
            w += QLatin1Char('+') + QString::fromLatin1(QUrl::toPercentEncoding(words.at(i)));
    }

    switch (kind) {
    case amazonKind:
        // The "%3D" is an already encoded "=". It stays intact because arg() is not called on this
        // string.
        return base + QStringLiteral("/s/ref=nb_sb_noss?url=search-alias%3Daps&field-keywords=") + w;
    case delcampeKind:
        return base + QStringLiteral("/items?searchString=") + w;
    default: {
        QRandomGenerator *random = QRandomGenerator::global();
        // The arg() calls bind to the last literal alone. Called on the joined string, they would
        // take escapes of the phrase such as "%26" for placeholders.
        return base + QStringLiteral("/sch/i.html?_nkw=") + w + QStringLiteral("&_sacat=See-All-Categories")
               + QStringLiteral("&_trksid=p%1.c0.m%2.l%3")
                     .arg(random->bounded(kTrackingBound))
                     .arg(random->bounded(kTrackingMiddleBound))
                     .arg(random->bounded(kTrackingBound));
    }
    }
}

QString CEntryDlg::imageTableHtml(const QStringList &images)
{
    const int n = images.size();
    // Rounds the count up to a multiple of five and then caps it: 7 images give (7 + 4) / 5 * 5 =
    // 10 cells, three of them empty, and 0 images give none. Images beyond mostTableCells are not
    // shown.
    const int cells = qMin((n + 4) / 5 * 5, int(mostTableCells));
    QString html = QStringLiteral("<html><body oncontextmenu=\"return false;\"><table><tr>");
    for (int i = 0; i < cells; ++i) {
        // The first row is already open, so a break at cell 0 would leave an empty row before it.
        if (i > 0 && i % tableCellsPerRow == 0)
            html += QStringLiteral("</tr><tr>");
        html += QStringLiteral("<td width=\"140px\" align=\"center\">");
        if (i < n) {
            // The addresses come from a page on the web; as attribute values they must not be
            // able to close the attribute and write markup into the program's page.
            html += QStringLiteral("<img class=\"img  img_click_really_catch\" width=\"220px\" src=\"")
                    + images.at(i).toHtmlEscaped()
                    + QStringLiteral("\" alt=\"Item image\" i=\"i\" itemprop=\"image\"></img><br />");
        }
        html += QStringLiteral("</td>");
    }
    html += QStringLiteral("</tr></table></body>") + QStringLiteral("</html>");
    return html;
}

QString CEntryDlg::openUrlAddress(const QString &text, const QString &home)
{
    if (text.isEmpty())
        return home;
    for (const char *scheme : {"http://", "https://", "file:///"}) {
        if (text.startsWith(QLatin1String(scheme)))
            return text;
    }
    return QStringLiteral("http://") + text;
}

QString CEntryDlg::searchEngineHome() const
{
    const QString name = QLatin1String(CAppSettings::kSearchEngineHomeAddress);
    return settings ? settings->address(name) : CAppSettings::defaultAddress(name);
}

void CEntryDlg::showInView(const QString &html)
{
    if (m_webView)
        m_webView->setHtml(html);
}

QString CEntryDlg::nothingAskedText()
{
    return translateText(QStringLiteral(
        "Nothing is shown here yet: type a search phrase and choose a site, or press Open URL to open the address."));
}

void CEntryDlg::showWebNotice(const QString &text)
{
    if (!webNoticeLabel)
        return;
    // An empty text hides the label, which is how startSearch and OnGoogleSearch take the notice
    // away.
    webNoticeLabel->setText(text);
    webNoticeLabel->setVisible(!text.isEmpty());
    if (!text.isEmpty())
        webNoticeLabel->raise();
}

// ---- Wiring -------------------------------------------------------------------------------

void CEntryDlg::connectWebSearchPage()
{
    connect(ebayButton, &QPushButton::clicked, this, &CEntryDlg::OnEBaySearch);
    connect(amazonButton, &QPushButton::clicked, this, &CEntryDlg::OnAmazonSearch);
    connect(delcampeButton, &QPushButton::clicked, this, &CEntryDlg::OnDelcampe);
    connect(openUrlButton, &QPushButton::clicked, this, &CEntryDlg::OnGoogleSearch);
    connect(webBackButton, &QPushButton::clicked, this, &CEntryDlg::OnWebBack);
    connect(webCaptureButton, &QPushButton::clicked, this, &CEntryDlg::OnWebCaptured);
    addressEdit->setText(searchEngineHome());

    // A repeated call replaces the timer instead of adding a second one that would repaint as
    // well.
    delete webUpdateTimer;
    // The proxied view does not always tell its scene that it painted. Repainting it is
    // needed only while it can be seen: a form kept hidden (the embedded one) or on another
    // page would otherwise repaint forty times a second for nobody.
    webUpdateTimer = new QTimer(this);
    webUpdateTimer->setInterval(webUpdateIntervalMs);
    connect(webUpdateTimer, &QTimer::timeout, this, &CEntryDlg::wviewUpdateTimerOut);
    // The filter sees only later show and hide events, so a view that is already visible has to
    // start the timer here.
    if (graphicsView) {
        graphicsView->installEventFilter(this);
        if (graphicsView->isVisible())
            webUpdateTimer->start();
    }
}

bool CEntryDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == graphicsView && webUpdateTimer) {
        if (event->type() == QEvent::Show)
            webUpdateTimer->start();
        else if (event->type() == QEvent::Hide)
            webUpdateTimer->stop();
    }
    // Show and hide are only observed: the event goes on to the view as usual.
    return QWidget::eventFilter(watched, event);
}

void CEntryDlg::connectWebView()
{
    // OnWebClick has a QPixmap and a QImage overload, so the one meant must be named. The unique
    // connections allow a repeated call for the same view without doubling the slots.
    connect(m_webView, &CWView::imageClicked, this, qOverload<QPixmap>(&CEntryDlg::OnWebClick), Qt::UniqueConnection);
    connect(m_webView, &QWebEngineView::loadFinished, this, &CEntryDlg::wviewLoadFinished, Qt::UniqueConnection);
}

void CEntryDlg::wviewLoadFinished(bool)
{
    qCDebug(ztEntry) << "wviewLoadFinished   !!!!!";
}

void CEntryDlg::wviewUpdateTimerOut()
{
    if (graphicsView)
        graphicsView->viewport()->update();
}

void CEntryDlg::reinitGscene(bool)
{
    if (!graphicsView)
        return;
    graphicsView->setFrameShape(QFrame::NoFrame);
    graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setDragMode(QGraphicsView::NoDrag);
    if (m_webView && scene)
        scene->setSceneRect(0, 0, m_webView->width(), m_webView->height());
}

void CEntryDlg::fitWebView()
{
    if (!m_webView || !graphicsView || !areaKnown)
        return;
    // With formScale 1, an area of 662 by 512 leaves w = 640 and h = 512 - (128 + 112) = 272.
    const int w = areaSize.width() - 22;
    const int h = int(areaSize.height() - (128 * formScale + 112));
    // A form still too small gives zero or negative sizes; w is also the divisor below.
    if (w < 1 || h < 1)
        return;
    // The page keeps a fixed width and takes the area's proportions through its height; the
    // transform then does the scaling. The multiplication comes first because the integer division
    // 272 / 640 alone would be 0.
    m_webView->resize(webFitWidth, webFitWidth * h / w);
    const double k = w * webSceneScale / 640;
    graphicsView->setTransform(QTransform::fromScale(k, k));
    graphicsView->centerOn(webProxy ? webProxy->pos() : QPointF());
}

// ---- Requests -----------------------------------------------------------------------------

void CEntryDlg::setSearchButtonsDisabled(bool disabled)
{
    // Back and capture are left out, so they stay usable while a request runs.
    for (QPushButton *b : {amazonButton, ebayButton, delcampeButton, openUrlButton}) {
        if (b)
            b->setDisabled(disabled);
    }
}

void CEntryDlg::OnEBaySearch()
{
    startSearch(eBayKind);
}

void CEntryDlg::OnAmazonSearch()
{
    startSearch(amazonKind);
}

void CEntryDlg::OnDelcampe()
{
    startSearch(delcampeKind);
}

void CEntryDlg::startSearch(int kind)
{
    const QString phrase = phraseEdit ? phraseEdit->text() : QString();
    showWebNotice(QString());
    // Nothing to look up: a request for an empty phrase would only fetch a site's front page.
    if (phrase.isEmpty())
        showInView(messagePage(translateText(QStringLiteral("Type a search phrase to search for."))));
    else {
        if (m_webView) {
            // The factor is computed from baseZoom each time, so repeated searches do not add up.
            // OnGoogleSearch sets the plain baseZoom again.
            m_webView->setZoomFactor(m_webView->baseZoom * searchZoom);
            if (m_webView->webPage())
                m_webView->webPage()->setImageClickMode(1);
        }
        if (kind == amazonKind)
            searchAmazon(phrase);
        else if (kind == delcampeKind)
            searchDelcampe(phrase);
        else
            searchEBay(phrase);
    }
    reinitGscene();
}

void CEntryDlg::searchEBay(const QString &phrase)
{
    startRequest(eBayKind, phrase);
}

void CEntryDlg::searchAmazon(const QString &phrase)
{
    startRequest(amazonKind, phrase);
}

void CEntryDlg::searchDelcampe(const QString &phrase)
{
    startRequest(delcampeKind, phrase);
}

void CEntryDlg::startRequest(int kind, const QString &phrase)
{
    // Leaving before the buttons are disabled matters: without a page to load, no pageFinished
    // would enable them again.
    if (!hiddenPage)
        return;
    if (m_webView) {
        if (kind == eBayKind)
            m_webView->setFocus();
        // The phrase comes from the item; it is shown, never read as markup.
        const QString font = kind == amazonKind ? QStringLiteral("<font style=\"font-size: 15pt\">")
                                                : QStringLiteral("<font size=\"5\">");
        showInView(QStringLiteral("<html><body>") + font + translateText(QStringLiteral("Processing request"))
                   + QStringLiteral(": \"") + phrase.toHtmlEscaped() + QStringLiteral("\"</font></body></html>"));
        if (kind == eBayKind)
            m_webView->show();
    }
    searchResultImages.clear();
    searchResultLinks.clear();
    searchResultTexts.clear();

    const QString site = settings ? settings->address(QLatin1String(siteSetting(kind)))
                                  : CAppSettings::defaultAddress(QLatin1String(siteSetting(kind)));
    const QString address = searchAddress(kind, site, phrase);
    if (kind == delcampeKind)
        qCDebug(ztEntry) << "Decakmple requrl: " << address;

    setSearchButtonsDisabled(true);
    searchKind = kind;
    // A script answer of the previous request may still be under way. With a new serial,
    // searchResultsArrived drops it instead of showing it as the result of this search.
    ++requestSerial;
    // The old connection goes first, so that one loadFinished does not call pageFinished twice.
    // The new one is made before load(), so that the end of the load cannot be missed.
    disconnect(requestConnection);
    requestConnection = connect(hiddenPage, &QWebEnginePage::loadFinished, this, &CEntryDlg::pageFinished);
    hiddenPage->load(QUrl(address));
    requestTimer->start(requestTimeoutMs);
}

void CEntryDlg::pageFinished(bool ok)
{
    requestTimer->stop();
    // One load answers one request; a further loadFinished of the same page must not run the
    // script again.
    disconnect(requestConnection);
    setSearchButtonsDisabled(false);
    if (ok) {
        searchResultImages.clear();
        searchResultLinks.clear();
        searchResultTexts.clear();
        runSearchScript(hiddenPage);
    }
    else {
        showInView(messagePage(translateText(QStringLiteral("Unable to complete request!"))));
    }
}

void CEntryDlg::pageTimeout()
{
    // Disconnected before the Stop below, since stopping can itself end the load with a
    // loadFinished, which would reach pageFinished.
    disconnect(requestConnection);
    // A result that still comes belongs to no request.
    ++requestSerial;
    if (hiddenPage)
        hiddenPage->triggerAction(QWebEnginePage::Stop);
    showInView(messagePage(translateText(QStringLiteral("Unable to complete request!"))));
    setSearchButtonsDisabled(false);
}

void CEntryDlg::runSearchScript(QWebEnginePage *page)
{
    if (!page)
        return;
    // jQuery must be loaded first and into the same world, because the result script reads
    // qt.jQuery there.
    page->runJavaScript(jQueryScript, QWebEngineScript::ApplicationWorld);
    // The answer comes later, when the members may belong to another search, so kind and serial
    // are captured by value. The QPointer covers a form destroyed in the meantime.
    const int kind = searchKind;
    const int serial = requestSerial;
    QPointer<CEntryDlg> self(this);
    page->runJavaScript(resultScript(kind), QWebEngineScript::ApplicationWorld,
                        [self, kind, serial](const QVariant &value) {
                            if (self)
                                self->searchResultsArrived(kind, serial, value);
                        });
}

void CEntryDlg::searchResultsArrived(int kind, int serial, const QVariant &value)
{
    if (serial != requestSerial)
        return;
    // A script that failed gives no valid JSON and so an empty object. The picture list is then
    // empty and the user sees the message that no pictures were found.
    const QJsonObject result = QJsonDocument::fromJson(value.toString().toUtf8()).object();
    searchResultImages = jsonStrings(result, "ahrefi");
    if (kind == eBayKind) {
        searchResultLinks = jsonStrings(result, "ahref");
        searchResultTexts = jsonStrings(result, "ahreftext");
    }
    pageFinishedProcess();
}

void CEntryDlg::pageFinishedProcess(bool)
{
    pageFinishedProcess();
}

void CEntryDlg::pageFinishedProcess()
{
    // An empty table would be a blank page.
    if (searchResultImages.isEmpty())
        showInView(messagePage(translateText(QStringLiteral("No pictures were found for this search."))));
    else
        showInView(imageTableHtml(searchResultImages));
}

// ---- Browsing -----------------------------------------------------------------------------

void CEntryDlg::OnGoogleSearch()
{
    reinitGscene();
    const QString text = addressEdit ? addressEdit->text() : QString();
    if (!m_webView)
        return;
    showWebNotice(QString());
    m_webView->setZoomFactor(m_webView->baseZoom * 1.0);
    // Must come before webPage() is used, which is dereferenced here without a check.
    m_webView->ensurePage();
    m_webView->webPage()->setImageClickMode(1);
    const QString address = openUrlAddress(text, searchEngineHome());
    // No address typed and no search engine set: there is nothing to open.
    if (address.isEmpty()) {
        showInView(messagePage(translateText(QStringLiteral("There is no address to open."))));
        return;
    }
    m_webView->setUrl(QUrl(address));
}

void CEntryDlg::OnWebBack()
{
    if (m_webView)
        m_webView->back();
}

// ---- Pictures into the item ---------------------------------------------------------------

bool CEntryDlg::mainImagesFull() const
{
    // Dereferences mainImageManager, so callers test the pointer first; OnWebCaptured relies on
    // the order of its conditions for this.
    return mainImageManager->entries.size() >= mainImageManager->maxImages;
}

void CEntryDlg::addPictureToItem(const QImage &image)
{
    if (mainImagesFull()) {
        showInfoBox(translateText(QStringLiteral("Error")),
                    translateText(QStringLiteral("You have added max number of images!")), settings, this);
        return;
    }
    // The picture is stored first because the list entry needs the id it gets; a negative id means
    // that it was not stored, and the list stays as it was.
    const idNameImg stored = storage->addImage(image, QString());
    if (stored.id < 0) {
        // Translated as written: the catalogue holds the text with its placeholder.
        showInfoBox(QCoreApplication::applicationName(),
                    translateText(QStringLiteral("The file %1 corrupted or is too large!")).arg(QString()), settings,
                    this);
        return;
    }
    // Nothing here writes the record: writeField copies an image manager's entries into it when
    // the field is written.
    mainImageManager->addEntry(stored);
}

void CEntryDlg::OnWebClick(QPixmap pixmap)
{
    qCDebug(ztEntry) << "void CEntryDlg::OnWebClick( QPixmap pix) {";
    OnWebClick(pixmap.toImage());
}

void CEntryDlg::OnWebClick(QImage image)
{
    if (!mainImageManager || !storage)
        return;
    addPictureToItem(image);
}

void CEntryDlg::OnWebCaptured()
{
    // A full list takes nothing, and a capture is no reason for a box.
    if (!m_webView || !mainImageManager || !storage || mainImagesFull())
        return;
    addPictureToItem(m_webView->grab().toImage());
}
