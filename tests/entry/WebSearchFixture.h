#pragma once

#include <QtTest>

#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCamWidget.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CImageManager.h"
#include "CWView.h"
#include "CWebPage.h"
#include "DocumentEnv.h"
#include "LocalHttpServer.h"
#include "ModalSeam.h"
#include "MyQWebEnginePage.h"
#include "WebTestSupport.h"

#include <QDirIterator>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>

// The entry form on its web-search page against the test's own server, shared by the web-search
// tests.
namespace WebSearchTest {


// One form with a title, an id and the item's main pictures at header position 2, where
// picked and captured pictures go.
struct SearchFixture
{
    using D = CDataFile;
    enum Field { title, idField, mainImages, fieldCount };

    DocumentEnv env;
    D &doc = env.doc;
    D::slinedata *record = nullptr;

    SearchFixture()
    {
        doc.doc.forms = {D::sForm{QStringLiteral("Stamp"), QIcon()}};
        const int types[fieldCount] = {D::FT_STRING, D::FT_STRING, D::FT_IMAGELIST};
        for (int i = 0; i < fieldCount; ++i) {
            D::sheaderdata h;
            h.type = types[i];
            h.key = QStringLiteral("f%1").arg(i);
            h.caption = QStringLiteral("Field %1").arg(i);
            h.page = 1;
            h.titlePos = ((i * 4) << 8) | 1;
            h.titleSize = (2 << 8) | 10;
            h.editPos = ((i * 4) << 8) | 12;
            h.editSize = (3 << 8) | 30;
            doc.doc.docHeader.append(h);
        }
        doc.initRecordFields(doc.doc.templateRecord);
        record = new D::slinedata;
        doc.initRecordFields(record);
        doc.doc.records.append(record);
        doc.updateDocumentState();
    }

    int storedFiles() const
    {
        int n = 0;
        QDirIterator it(env.folder() + "coll/", QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }
};

// The form in its window on the web-search page, every site and the search engine on the
// test's own server.
struct SearchForm
{
    std::unique_ptr<CEntryDlgWin> win;
    CEntryDlg *form = nullptr;

    SearchForm(SearchFixture &f, const QString &origin)
    {
        CAppSettings &s = f.env.settings;
        s.setAddress(CAppSettings::kFormEBayAddress, origin);
        s.setAddress(CAppSettings::kFormAmazonAddress, origin + "/");
        s.setAddress(CAppSettings::kFormDelcampeAddress, origin);
        s.setAddress(CAppSettings::kSearchEngineHomeAddress, origin + "/home.html");
        win.reset(new CEntryDlgWin(nullptr, &f.env.store, &f.env.settings, false));
        form = win->body;
        form->buildPages(&f.doc, true);
        form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
        win->resize(900, 640);
        win->show();
        form->tabList->setCurrentRow(form->pageWidgets.size() - 2);
        // The form's own limit of a search is for a site on the network; a page of the test's
        // own server on a busy machine may take longer, and is no site that stopped answering.
        // The tests of that limit set theirs.
        form->requestTimeoutMs = 2 * WebTest::ceilingMs;
    }

    QWebEnginePage *viewPage() const { return form->webView()->page(); }
    QString viewText() const
    {
        return WebTest::evalJs(viewPage(), "document.body ? document.body.innerText : ''").toString();
    }
    QPushButton *site(const QString &name) const
    {
        if (name == "eBay")
            return form->ebayButton;
        if (name == "Amazon")
            return form->amazonButton;
        return form->delcampeButton;
    }
    // The buttons a request turns off, then the two it leaves alone.
    QList<bool> buttonsEnabled() const
    {
        QList<bool> out;
        for (QAbstractButton *b : {static_cast<QAbstractButton *>(form->ebayButton),
                                   static_cast<QAbstractButton *>(form->amazonButton),
                                   static_cast<QAbstractButton *>(form->delcampeButton),
                                   static_cast<QAbstractButton *>(form->openUrlButton),
                                   static_cast<QAbstractButton *>(form->webBackButton),
                                   static_cast<QAbstractButton *>(form->webCaptureButton)})
            out << b->isEnabled();
        return out;
    }
    // The image table is in the view, loaded whole, and its pictures answer a pick.
    bool tableReady() const
    {
        return WebTest::evalJs(viewPage(), "!!document.querySelector('table') && document.readyState === 'complete'"
                                           " && typeof theClick === 'function'"
                                           " && !!(qt.jQuery._data(document, 'events') || {}).contextmenu")
            .toBool();
    }
};

inline const QList<bool> kAllEnabled{true, true, true, true, true, true};
inline const QList<bool> kDuringRequest{false, false, false, false, true, true};

// The answers of the collector's dialogs, remembered as "title|text".
struct Boxes
{
    QStringList shown;
    ModalSeam::Handler previous;
    Boxes()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            shown << r.title + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
    }
    ~Boxes() { ModalSeam::install(previous); }
};

// Entries up to the list's maximum, standing for pictures stored earlier.
inline void fillUp(CImageManager *images)
{
    for (int i = images->entries.size(); i < images->maxImages; ++i)
        images->entries.append(idNameImg(1000 + i, QString()));
}

inline const char kEBayPath[] = "/sch/i.html";
inline const char kAmazonPath[] = "/s/ref=nb_sb_noss";
inline const char kDelcampePath[] = "/items";

// A result page of the site with n results; the expected extracted picture addresses are
// returned through `pictures`. Each page also holds pictures and links the site's script must
// pass over.
inline QByteArray resultPage(const QString &site, int n, const QString &origin, QStringList &pictures)
{
    QString body;
    pictures.clear();
    for (int i = 0; i < n; ++i) {
        if (site == "eBay") {
            body += QString("<img src='/thumbs/%1.png'><div itemprop='name'><a href='/itm/%1'>Item <b>%1</b></a></div>")
                        .arg(i);
            pictures << origin + QString("/thumbs/%1.png").arg(i);
        }
        else if (site == "Amazon") {
            body += QString("<img srcset='x 1x' data-search-image-load src='/amz/%1._AC_UL320_.jpg'>").arg(i);
            pictures << origin + QString("/amz/%1.AC_US218_.jpg").arg(i);
        }
        else {
            body += QString("<a class='img-view btn-zoom' data-item-id='%1' data-zoom='z' href='/dc/%1.jpg'>x</a>")
                        .arg(i);
            pictures << origin + QString("/dc/%1.jpg").arg(i);
        }
    }
    body += "<img src='thumbs-first.png'><img src='/pics/logo.png' srcset='y 1x'>"
            "<a class='img-view' data-item-id='9' data-zoom='z' href='/dc/no.jpg'>no</a>"
            "<div><a href='/not/a/result'>other</a></div>";
    return ("<html><head><title>results</title></head><body>" + body + "</body></html>").toUtf8();
}

inline QString sitePath(const QString &site)
{
    return site == "eBay" ? kEBayPath : site == "Amazon" ? kAmazonPath : kDelcampePath;
}

// The pages every web-search test case can reach: the search engine's home, a plain page and a
// thumbnail. The browser's own icon requests are left out of the log.
inline void serveFixedPages(LocalHttpServer &server)
{
    server.unrecordedPaths << QStringLiteral("/favicon.ico");
    server.setFile("/home.html", "text/html", "<html><head><title>home</title></head><body>home</body></html>");
    server.setFile("/page.html", "text/html", "<html><head><title>page</title></head><body>page</body></html>");
    server.setFile("/thumbs/0.png", "image/png", LocalHttpServer::png(12, 8));
}

// Each site answers with an empty result page; the request log starts empty.
inline void serveEmptyResults(LocalHttpServer &server)
{
    QStringList unused;
    for (const QString site : {"eBay", "Amazon", "Delcampe"})
        server.setFile(sitePath(site), "text/html", resultPage(site, 0, server.origin(), unused));
    server.clearRequests();
}

} // namespace WebSearchTest
