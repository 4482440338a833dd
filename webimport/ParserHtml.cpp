#include "ParserHtml.h"

#include "CWebPage.h"
#include "ParserHtmlTools.h"
#include "ParserLogging.h"
#include "ParserScriptEngine.h"

#include <QTimer>
#include <QUrl>
#include <QWebEngineSettings>

namespace {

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
    loadGuard = new QTimer(this);
    loadGuard->setSingleShot(true);
    connect(loadGuard, &QTimer::timeout, this, &ParserHtml::loadTimedOut);
}

ParserHtml::~ParserHtml() = default;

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
    connect(page, &QWebEnginePage::loadStarted, this, &ParserHtml::loadStart);
    connect(page, &QWebEnginePage::loadFinished, this, &ParserHtml::loadFinish);
}

void ParserHtml::dropPage()
{
    if (!page)
        return;
    // A stopped load may still report its end later; the page goes with all it would say.
    disconnect(page, nullptr, this, nullptr);
    page->triggerAction(QWebEnginePage::Stop);
    page->deleteLater();
    page = nullptr;
}

void ParserHtml::loadPage(const QString &url, const CParserSet &set, int parser, int script)
{
    if (mode == -1)
        return;
    parsers = set;
    parserNo = parser;
    scriptNo = script;

    const QUrl address = QUrl::fromEncoded(url.toUtf8(), QUrl::TolerantMode);
    const QString scheme = address.scheme();
    // The address comes from a downloaded script: it may reach the web, not the user's files.
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qCDebug(lcParser).noquote() << "address refused:" << url.left(200);
        // Later, as the end of a load would come: the caller is still setting up its wait.
        QTimer::singleShot(0, this, &ParserHtml::finishParserNone);
        return;
    }
    if (!page)
        makePage();
    loadGuard->start(loadGuardMs);
    page->load(address);
}

void ParserHtml::loadStart()
{
    qCDebug(lcParser).noquote() << "start";
    // The page may also navigate by itself; that load is bounded too.
    if (!loadGuard->isActive())
        loadGuard->start(loadGuardMs);
}

void ParserHtml::loadFinish(bool ok)
{
    qCDebug(lcParser).noquote() << "finish: " << ok;
    loadGuard->stop();
    runScript();
}

void ParserHtml::loadTimedOut()
{
    qCDebug(lcParser).noquote() << "load stopped after" << loadGuardMs << "ms";
    dropPage();
    loadFinish(false);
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
    engine->run(script, scriptLimitMs);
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
    // The receivers' work is not the script's: its time stands still meanwhile.
    engine->pause();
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
    engine->resume();
}

void ParserHtml::arrRemoveLast()
{
    qCDebug(lcParser).noquote() << "qt5 not support ParserHtml::arrRemoveLast()";
}
