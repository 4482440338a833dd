#include "ParserHtml.h"

#include "CWebPage.h"
#include "ParserHtmlTools.h"
#include "ParserLogging.h"
#include "ParserPageInterceptor.h"
#include "ParserScriptEngine.h"

#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QWebEngineSettings>

namespace {

// The page takes its content as a data URL, which the engine refuses above two megabytes;
// a larger page is read by the host but not shown to the page.
const qint64 kParserHtmlPageContentBytes = 2 * 1024 * 1024;

// A value of the result as text: a number 5 becomes "5".
QMap<QString, QString> textMap(const QVariant &value)
{
    QMap<QString, QString> out;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

bool isMap(const QVariant &value)
{
    const int type = value.userType();
    return type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

bool isList(const QVariant &value)
{
    const int type = value.userType();
    return type == QMetaType::QVariantList || type == QMetaType::QStringList;
}

} // namespace

ParserHtml::ParserHtml(QObject *parent)
    : QObject(parent), scriptLimitMs(ParserScriptEngine::kScriptLimitMs), engine(std::make_unique<ParserScriptEngine>())
{
    engine->publish(new ParserHtmlTools(this));
    qCDebug(lcParser).noquote() << "qt5 not support  engine.setProcessEventsInterval(5000);";
}

ParserHtml::~ParserHtml()
{
    stop();
}

void ParserHtml::setScriptOrigin(CScriptOrigin *origin)
{
    engine->setOrigin(origin);
}

void ParserHtml::setMode(int m)
{
    mode = m;
}

void ParserHtml::makePage()
{
    // Made at the first load: a host that never loads starts no web engine.
    page = new CWebPage(this);
    QWebEngineSettings *s = page->settings();
    // Pages that only feed a parser need neither plug-ins nor the user's clipboard.
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    // Nor scripts of their own (the parser reads nothing of the page): a page's script could
    // open a WebSocket, which no interceptor sees. What the page loads keeps to the parsers'
    // reach.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    page->setUrlRequestInterceptor(new ParserPageInterceptor(page));
}

void ParserHtml::refuseLater()
{
    // Later, as the end of a load would come: the caller is still setting up its wait. A load
    // started meanwhile makes this end stale.
    const quint64 serial = loads;
    QTimer::singleShot(0, this, [this, serial] {
        if (serial == loads)
            emit finishParserNone();
    });
}

void ParserHtml::stop()
{
    ++loads;
    ParserRequest::dropCurrent(pending, this);
}

void ParserHtml::loadPage(const QString &url, const CParserSet &set, int parser, int script)
{
    if (mode == -1)
        return;
    // The load under way belongs to an older search or item: its end must not run this one's script.
    stop();
    parsers = set;
    parserNo = parser;
    scriptNo = script;
    failure = ParserRequest::NoFailure;
    stopped = false;

    const QUrl address = QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode);
    // The address comes from a downloaded script: it may reach the web, not the user's files.
    if (!ParserRequest::isAllowed(address)) {
        qCDebug(lcParser).noquote() << "address refused:" << url.left(200);
        failure = ParserRequest::Refused;
        refuseLater();
        return;
    }
    if (!page)
        makePage();
    QNetworkReply *reply = ParserRequest::send(&network, address, ParserRequest::Text, loadGuardMs);
    if (!reply) {
        failure = ParserRequest::Refused;
        refuseLater();
        return;
    }
    pending = reply;
    loadStart();
    // The page's script spends what is left of the action that asked for the page.
    connect(reply, &QNetworkReply::finished, this, [this, reply, action = CScriptAction::current()] {
        const CScriptAction answer(action);
        pageFetched(reply);
    });
}

void ParserHtml::pageFetched(QNetworkReply *reply)
{
    if (!ParserRequest::takeCurrent(reply, pending, this))
        return;
    failure = ParserRequest::failureOf(reply);
    if (failure == ParserRequest::Refused)
        failure = ParserRequest::Unreachable;
    if (failure == ParserRequest::NoFailure) {
        const QByteArray body = reply->readAll();
        if (page && body.size() <= kParserHtmlPageContentBytes) {
            QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
            if (type.isEmpty())
                type = QStringLiteral("text/html");
            page->setContent(body, type, reply->url());
        }
    }
    loadFinish(failure == ParserRequest::NoFailure);
}

void ParserHtml::loadStart()
{
    qCDebug(lcParser).noquote() << "start";
}

void ParserHtml::loadFinish(bool ok)
{
    qCDebug(lcParser).noquote() << "finish: " << ok;
    runScript();
}

void ParserHtml::runScript()
{
    if (parserNo < 0 || parserNo >= parsers.entries.size() || scriptNo < 0
        || scriptNo >= parsers.entries.at(parserNo).scripts.size()) {
        emit finishParserNone();
        return;
    }
    const quint64 before = requests;
    // A copy: a receiver of the result may start the next load, which replaces the set.
    const QString script = parsers.entries.at(parserNo).scripts.at(scriptNo);
    const ParserScriptEngine::Outcome outcome = engine->run(script, scriptLimitMs);
    stopped = outcome == ParserScriptEngine::Stopped || outcome == ParserScriptEngine::Refused
              || outcome == ParserScriptEngine::Oversized;
    if (requests == before)
        emit finishParserNone();
}

QStringList ParserHtml::getElements(int, int, const QString &, const QString &, const QString &)
{
    qCDebug(lcParser).noquote()
        << "qt5 not support ParserHtml::getElements(int id, int subId, QString tag, QString atr, QString atrValue)";
    return QStringList();
}

QString ParserHtml::getAtribute(int, int, const QString &, const QString &)
{
    qCDebug(lcParser).noquote()
        << "qt5 not support ParserHtml::getAtribute(int id, int subId, QString tag, QString atr)";
    return QString();
}

int ParserHtml::findAllElements(const QString &, const QString &, const QString &)
{
    qCDebug(lcParser).noquote()
        << "qt5 not support ParserHtml::findAllElements(QString tag, QString atr, QString atrValue)";
    return 0;
}

int ParserHtml::findAllElements(int, int, const QString &, const QString &, const QString &)
{
    qCDebug(lcParser).noquote()
        << "qt5 not support ParserHtml::findAllElements(int id, int subId, QString tag, QString atr, QString atrValue)";
    return 0;
}

void ParserHtml::setRequest(const QVariant &value)
{
    ++requests;
    const QVariant v = ParserScriptEngine::plainValue(value);
    qCDebug(lcParser).noquote() << "value: " << v;
    if (mode != 0) {
        emit finishParserDetail(isMap(v) ? textMap(v) : QMap<QString, QString>());
    } else {
        QList<QMap<QString, QString>> list;
        if (isList(v)) {
            for (const QVariant &element : v.toList())
                list.append(textMap(element));
        }
        emit finishParserCommon(list);
    }
}

void ParserHtml::arrRemoveLast()
{
    qCDebug(lcParser).noquote() << "qt5 not support ParserHtml::arrRemoveLast()";
}
