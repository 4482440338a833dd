#include "MyQWebEnginePage.h"

#include "ConsoleMessage.h"
#include "LinkPolicy.h"
#include "LocalContentInterceptor.h"
#include "PlatformFolders.h"
#include "PreviewViewHook.h"
#include "RegularFile.h"

#include <QFile>
#include <QLoggingCategory>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

Q_LOGGING_CATEGORY(lcWebPage, "zt.webimport.page")

namespace {

const char jQueryFile[] = "/jquery/jquery-3.1.0.min.js";
const char privateJQueryLine[] = "\nvar qt = { 'jQuery': jQuery.noConflict(true) };\n\n";

// The name of the page script that instruments the documents of a text loaded with loadHtml.
const char instrumentScriptName[] = "zt-instrument";

// Milliseconds of quiet in the body before pictures added later are bound again.
constexpr int rebindDelayMs = 100;

QString jsString(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Port of a web address as the document's location.host shows it: none for the scheme's own.
QString shownPort(const QUrl &url)
{
    const int port = url.port();
    const QString scheme = url.scheme().toLower();
    if (port < 0 || (scheme == QLatin1String("http") && port == 80) || (scheme == QLatin1String("https") && port == 443))
        return QString();
    return QLatin1Char(':') + QString::number(port);
}

QString clickBody(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral(
            "var origin = ztOrigin(); toDataUrl(qt.jQuery(this).attr(\"src\"), function(dataUrl) {"
            " console.log(\"ClckImgSrcdomain \" + origin + \" ClckImgSrc \" + dataUrl); });");
    case 1:
        return QStringLiteral(
            "console.log(\"ClckImgSrcdomain \" + ztOrigin() + \" ClckImgSrc \" + qt.jQuery(this).attr(\"src\"));");
    case 2:
        return QStringLiteral(
            "console.log(\"ClckImgSrcdomain ClckImgSrc \" + ztOrigin() + qt.jQuery(this).attr(\"data-srcFull\"));");
    default:
        return QString();
    }
}

} // namespace

MyQWebEnginePage::MyQWebEnginePage(QObject *parent)
    : CWebPage(parent)
    , injectPrefix(readInjectPrefix())
{
    clock.start();
}

QString MyQWebEnginePage::readInjectPrefix()
{
    QString text;
    QFile file(PlatformFolders::programDataFolder() + QLatin1String(jQueryFile));
    if (openRegularFile(file))
        text = QString::fromUtf8(file.readAll());
    else
        qCDebug(lcWebPage) << "cannot read" << file.fileName();
    return text + QLatin1String(privateJQueryLine);
}

void MyQWebEnginePage::loadHtml(const QString &html, const QUrl &baseUrl)
{
    dropPendingInjection();
    // The engine runs the instrumentation in the text's document as soon as that is ready. The
    // finish signal cannot be trusted with it: the finish of the load this one replaces can
    // arrive after this load started and be taken for it, and then the engine may report no
    // finish for this load at all.
    instrumentedBase = baseUrl;
    QWebEngineScript script;
    script.setName(QLatin1String(instrumentScriptName));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(ownScriptWorld());
    script.setRunsOnSubFrames(false);
    script.setSourceCode(injectionScript());
    scripts().insert(script);
    if (guard) {
        pageLinks = LocalContentPolicy::writtenLinks(html);
        setHtml(LocalContentPolicy::withContentPolicy(html), baseUrl);
    } else {
        setHtml(html, baseUrl);
    }
    // Every finished load of the text asks the preview for its size again; the injection it
    // repeats finds the document instrumented already.
    pendingInjection = connect(this, &QWebEnginePage::loadFinished, this,
                               qOverload<bool>(&MyQWebEnginePage::htmlSetted));
}

void MyQWebEnginePage::setUrl(const QUrl &url)
{
    qCDebug(lcWebPage) << "setUrl::load";
    // A load started by loadHtml and not finished yet must not instrument this page instead.
    dropPendingInjection();
    pageLinks.clear();
    QWebEnginePage::setUrl(url);
}

void MyQWebEnginePage::setImageClickMode(int mode)
{
    imageClickMode = mode;
}

void MyQWebEnginePage::setPreviewView(PreviewViewHook *view)
{
    previewView = view;
}

void MyQWebEnginePage::setDocument(const CDataFile *document_)
{
    document = document_;
}

void MyQWebEnginePage::guardLocalContent()
{
    if (guard)
        return;
    guard = new LocalContentInterceptor(this);
    setUrlRequestInterceptor(guard);
    // The text shown is written from downloaded templates and collection values: none of its
    // scripts runs (what a script may reach, WebRTC above all, no interceptor sees).
    runNoPageScripts();
}

void MyQWebEnginePage::setLocalFolders(const QStringList &folders)
{
    if (guard)
        guard->policy().setFolders(folders);
}

void MyQWebEnginePage::noteUserClick()
{
    // A handful is more than any user clicks within the moment a report may take.
    constexpr int kept = 4;
    userClicks.append(clock.elapsed());
    while (userClicks.size() > kept)
        userClicks.removeFirst();
}

bool MyQWebEnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    if (!guard)
        return CWebPage::acceptNavigationRequest(url, type, isMainFrame);
    // Only the program's own loads (setHtml, setUrl) come as typed; a page's script, links,
    // forms, refreshes, reloads and history all come otherwise.
    if (isMainFrame) {
        if (type != NavigationTypeTyped)
            qCDebug(lcWebPage) << "kept the page: refused a navigation of type" << type;
        return type == NavigationTypeTyped;
    }
    // Frames may only be the empty ones a page makes itself (they keep its content policy).
    return url.scheme() == QLatin1String("about");
}

void MyQWebEnginePage::dropPendingInjection()
{
    if (pendingInjection)
        disconnect(pendingInjection);
    pendingInjection = QMetaObject::Connection();
    const QList<QWebEngineScript> installed = scripts().findScripts(QLatin1String(instrumentScriptName));
    for (const QWebEngineScript &s : installed)
        scripts().remove(s);
}

void MyQWebEnginePage::htmlSetted(bool ok)
{
    // A load replaced by a newer loadHtml or setUrl ends unsuccessfully; the injection waits
    // for the load that shows the text.
    if (!ok)
        return;
    htmlSetted();
}

void MyQWebEnginePage::htmlSetted()
{
    qCDebug(lcWebPage) << "void MyQWebEnginePage::htmlSetted()";
    if (previewView && previewView->isPreviewView())
        previewView->requestSizeUpdate();
    runJavaScript(injectionScript(), ownScriptWorld());
}

QString MyQWebEnginePage::injectionScript() const
{
    // Only a document of the text's own origin, and each only once: the script runs again at
    // every finish of the load, and a page the text links to is none of the program's.
    QString origin;
    if (instrumentedBase.isEmpty()) {
        origin = QStringLiteral("location.protocol === \"data:\"");
    }
    else {
        origin = QStringLiteral("location.protocol === %1 && location.host === %2")
                     .arg(jsString(instrumentedBase.scheme().toLower() + QLatin1Char(':')),
                          jsString(instrumentedBase.host(QUrl::FullyEncoded).toLower() + shownPort(instrumentedBase)));
    }
    QString script = QStringLiteral("if (window.ztInstrumented !== true && ") + origin
                     + QStringLiteral(") {\nwindow.ztInstrumented = true;\n") + injectPrefix;
    script += QStringLiteral(
        "function ztOrigin() {"
        " return location.protocol + \"//\" + location.hostname + (location.port ? \":\" + location.port : \"\"); }\n");
    script += QStringLiteral("function theClick() {") + clickBody(imageClickMode) + QStringLiteral("  };   \n");
    if (handleLinks)
        script += QStringLiteral(
            "function linkClick() { console.log(\"ClickLink \" + qt.jQuery(this).attr(\"href\")); return false; }\n");
    script += QStringLiteral(
        "function toDataUrl(url, callback) {"
        " console.log(\"AAAAAAAAA toDataUrl\");"
        " var xhr = new XMLHttpRequest();"
        " xhr.onload = function() {"
        "  var reader = new FileReader();"
        "  reader.onloadend = function() { callback(reader.result); };"
        "  reader.readAsDataURL(xhr.response); };"
        " xhr.open(\"GET\", url); xhr.responseType = \"blob\"; xhr.send(); }\n");
    const QString selector = jsString(imageSelector);
    // The text's document is parsed whenever this runs (at its ready point or after its load),
    // so the handlers are bound at once: jQuery's ready callback comes through a timer, and
    // timers do not fire in a page that runs no script of its own, whatever the world.
    script += QStringLiteral("(function() {\n var $ = qt.jQuery;\n");
    script += QStringLiteral(" $(%1).on(\"contextmenu\", theClick).on(\"dblclick\", theClick);\n").arg(selector);
    if (handleLinks)
        script += QStringLiteral(" $(\"a[href]\").off(\"click\").on(\"click\", linkClick);\n");
    script += QStringLiteral(" $(document).on(\"contextmenu\", function(e) { e.preventDefault(); });\n");
    const QString bind =
        QStringLiteral(
            "$(%1).off(\"dblclick\").off(\"contextmenu\").on(\"contextmenu\", theClick).on(\"dblclick\", theClick);")
            .arg(selector);
    if (runsPageScripts()) {
        script += QStringLiteral(" var rebind = null;\n"
                                 " $(\"body\").on(\"DOMSubtreeModified\", function() {\n"
                                 "  if (rebind !== null) clearTimeout(rebind);\n"
                                 "  rebind = setTimeout(function() {\n"
                                 "   rebind = null;\n"
                                 "   %1\n"
                                 "  }, %2);\n"
                                 " });\n")
                      .arg(bind)
                      .arg(rebindDelayMs);
    } else {
        // Without timers: once at the end of the task that changed the body.
        script += QStringLiteral(" var rebind = false;\n"
                                 " $(\"body\").on(\"DOMSubtreeModified\", function() {\n"
                                 "  if (rebind) return;\n"
                                 "  rebind = true;\n"
                                 "  Promise.resolve().then(function() {\n"
                                 "   rebind = false;\n"
                                 "   %1\n"
                                 "  });\n"
                                 " });\n")
                      .arg(bind);
    }
    script += QStringLiteral("})();\n");
    script += QStringLiteral("}\n");
    return script;
}

void MyQWebEnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                                int lineNumber, const QString &sourceID)
{
    Q_UNUSED(level)
    Q_UNUSED(lineNumber)
    Q_UNUSED(sourceID)
    qCDebug(lcWebPage) << "message   " << message;
    const ConsoleMessage m = ConsoleMessage::parse(message, handleLinks, absoluteImageSources, imageClickMode);
    switch (m.kind) {
    case ConsoleMessage::Link:
        if (guard) {
            // Any script of the page can write the line: it counts only as the answer to a
            // real click, once, and only for an address the loaded text holds.
            const qint64 now = clock.elapsed();
            while (!userClicks.isEmpty() && now - userClicks.first() > userClickWindowMs)
                userClicks.removeFirst();
            const bool clicked = !userClicks.isEmpty();
            if (!clicked || !pageLinks.contains(m.link)) {
                qCDebug(lcWebPage) << "ignored a link report"
                                   << (clicked ? "for an address not in the page" : "without a click");
                break;
            }
            userClicks.removeFirst();
        }
        LinkPolicy::openLink(m.link, document, view());
        break;
    case ConsoleMessage::Image:
        emit imageClicked(m.hostName, m.src);
        break;
    case ConsoleMessage::Ignored:
        break;
    }
}
