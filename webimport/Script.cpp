#include "Script.h"

#include "HtmlText.h"
#include "ParserHtml.h"
#include "ParserScriptEngine.h"
#include "ScriptTools.h"
#include "Translation.h"
#include "XmlSaxHandler.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcScript, "zt.webimport.script")

namespace {

// No picture the program shows comes near this; a larger answer is dropped unread.
constexpr qint64 maxImageBytes = 64 * 1024 * 1024;

const QString kInit = QStringLiteral("Init");
const QString kParserXml = QStringLiteral("ParserXml");
const QString kAmazon = QStringLiteral("Amazon");
const QString kColnect = QStringLiteral("Colnect");

QString &colnectHost()
{
    static QString host;
    return host;
}

bool isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
           || scheme == QLatin1String("data");
}

// Base64 as the web services take it inside a query.
QString escapedBase64(const QByteArray &bytes)
{
    QString text = QString::fromLatin1(bytes.toBase64());
    text.replace(QLatin1Char('+'), QLatin1String("%2B"));
    text.replace(QLatin1Char('='), QLatin1String("%3D"));
    text.replace(QLatin1Char('/'), QLatin1String("%2F"));
    return text;
}

// A map a script passed: a JS object, or nothing when it passed anything else.
QVariantMap mapOf(const QVariant &value)
{
    const QVariant v = ParserScriptEngine::plainValue(value);
    const int type = v.userType();
    if (type == QMetaType::QVariantMap)
        return v.toMap();
    if (type == QMetaType::QVariantHash) {
        QVariantMap map;
        const QVariantHash hash = v.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        return map;
    }
    return QVariantMap();
}

// A list a script passed, or nothing when it passed anything else.
QVariantList listOf(const QVariant &value)
{
    const QVariant v = ParserScriptEngine::plainValue(value);
    const int type = v.userType();
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList)
        return v.toList();
    return QVariantList();
}

QStringList textsOf(const QVariant &value)
{
    QStringList texts;
    for (const QVariant &v : listOf(value))
        texts << v.toString();
    return texts;
}

// Markup from web pages: read for its text only. Whatever it links to (style sheets, pictures)
// stays unread, local files above all.
class TextOnlyDocument : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

QString htmlAsPlainText(const QString &html)
{
    TextOnlyDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// Item pages list these with a line of markup each.
QString listEntryText(const QVariant &value, bool *ok)
{
    *ok = false;
    const QVariant v = ParserScriptEngine::plainValue(value);
    if (!v.isValid())
        return QString();
    const QStringList entries = textsOf(v);
    if (entries.isEmpty())
        return QString();
    QString text = entries.first();
    text.remove(QLatin1String("<dd>"));
    text.remove(QLatin1String("</dd>"));
    text.remove(QLatin1Char('\n'));
    *ok = true;
    return text.split(QLatin1String("<br />")).join(QLatin1Char('\n'));
}

// Service addresses carry the scripts' keys and signatures in their query.
QString withoutQuery(const QString &url)
{
    int end = url.indexOf(QLatin1Char('?'));
    const int hash = url.indexOf(QLatin1Char('#'));
    if (hash >= 0 && (end < 0 || hash < end))
        end = hash;
    return end < 0 ? url : url.left(end);
}

void fillNamedCodes(const QVariantMap &map, QStringList &names, QMap<QString, QString> &codes)
{
    // A map's keys come in ascending order.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        names << it.key();
        codes.insert(it.key(), it.value().toString());
    }
}

} // namespace

Script::Script(CDataFile *doc, QObject *parent) : QObject(parent), scriptLimitMs(ParserScriptEngine::kScriptLimitMs)
{
    owner = doc;
    construct(true);
}

Script::Script() : QObject(nullptr), scriptLimitMs(ParserScriptEngine::kScriptLimitMs)
{
    construct(false);
}

Script::~Script() = default;

void Script::construct(bool withHtmlHost)
{
    engine = std::make_unique<ParserScriptEngine>();
    xmlHandler = std::make_unique<XmlSaxHandler>();
    // The HTML host makes its web page only when it first loads one.
    if (withHtmlHost)
        htmlParser = std::make_unique<ParserHtml>();
    engine->publish(new ScriptTools(this));
    operation = QStringLiteral("ItemSearch");
    responseGroup = QStringLiteral("Small%2CImages");
    importMode = false;
    aborted = false;
    utcNow = [] { return QDateTime::currentDateTimeUtc(); };
}

QString Script::scriptStoppedMessage()
{
    return translateText(QStringLiteral("The parser script ran too long and was stopped."));
}

void Script::setParsers(const CParserSet &set)
{
    parsers = set;
    parserIndex.clear();
    for (int i = 0; i < parsers.entries.size(); ++i)
        parserIndex.insert(parsers.entries.at(i).name, i);
    if (parserIndex.contains(kInit))
        runParserScript(kInit, 0);
    const auto xml = parserIndex.constFind(kParserXml);
    if (xml != parserIndex.constEnd())
        xmlHandler->setParsers(parsers, xml.value());
}

bool Script::runParserScript(int parser, int script)
{
    if (parser < 0 || parser >= parsers.entries.size())
        return false;
    if (script < 0 || script >= parsers.entries.at(parser).scripts.size())
        return false;
    // Copies: a script may make the host take another set before it ends.
    const QString name = parsers.entries.at(parser).name;
    const QString text = parsers.entries.at(parser).scripts.at(script);
    if (nesting >= kMaxNesting) {
        qCDebug(lcScript).noquote() << "Script error: scripts nested too deeply, not run:" << name << "script" << script;
        return false;
    }
    // The parser and the number only: the scripts hold the services' keys.
    qCDebug(lcScript).noquote() << "runParserScript:" << name << "script" << script;
    ++nesting;
    const ParserScriptEngine::Outcome outcome = engine->run(text, scriptLimitMs);
    --nesting;
    if (outcome == ParserScriptEngine::Stopped)
        stopped = true;
    return true;
}

bool Script::runParserScript(const QString &name, int script)
{
    const auto it = parserIndex.constFind(name);
    if (it == parserIndex.constEnd())
        return false;
    return runParserScript(it.value(), script);
}

QString Script::parserSelection(const QString &name)
{
    if (!parserIndex.contains(kInit))
        return QString();
    if (name == kAmazon)
        runParserScript(kAmazon, 3);
    else if (name != kColnect)
        runParserScript(name, 1);
    return parserSel;
}

QList<CParserFieldInfo> Script::parserFields()
{
    runParserScript(kInit, 1);
    return fieldInfos;
}

void Script::setTypeOperation(const QString &type)
{
    if (!parserIndex.contains(type)) {
        currentParser = QStringLiteral("ERROR");
        return;
    }
    currentParser = type;
    runParserScript(type, 0);
}

void Script::setLang(const QString &language)
{
    qCDebug(lcScript).noquote() << "setLang: " << language;
    lang = language;
}

void Script::abort()
{
    aborted = true;
}

void Script::whileScriptPaused(const std::function<void()> &work)
{
    engine->pause();
    work();
    engine->resume();
}

QString Script::cryptoHMacSHA256(const QString &baseStr, const QString &keyStr) const
{
    return escapedBase64(
        QMessageAuthenticationCode::hash(baseStr.toUtf8(), keyStr.toUtf8(), QCryptographicHash::Sha256));
}

QString Script::utf16ToString(const QString &text) const
{
    return unescapeUnicode(text);
}

void Script::setParserLangColnect(const QVariant &firstLang, const QVariant &listLang)
{
    langList.clear();
    fillNamedCodes(mapOf(listLang), langList, langCodes);
    const QVariantMap first = mapOf(firstLang);
    if (first.size() == 1) {
        langList.prepend(first.firstKey());
        langCodes.insert(first.firstKey(), first.first().toString());
    }
}

void Script::setParserLangAmazon(const QVariant &langAmazon)
{
    langList.clear();
    langCodes.clear();
    fillNamedCodes(mapOf(langAmazon), langList, langCodes);
}

void Script::setParserLang(const QVariant &listLang, const QVariant &firstLang)
{
    setParserLangColnect(firstLang, listLang);
}

void Script::setParserList(const QVariant &list)
{
    parserList = textsOf(list);
}

void Script::setParserIndex(const QVariant &listIndex)
{
    categoryList.clear();
    categoryCodes.clear();
    fillNamedCodes(mapOf(listIndex), categoryList, categoryCodes);
}

void Script::setParserListColnect(const QVariant &listIndex)
{
    setParserIndex(listIndex);
}

void Script::setParserListAmazon(const QVariant &listIndex)
{
    setParserIndex(listIndex);
}

void Script::setRequest(const QString &url, const QString &url2, const QString &url3)
{
    urlRequest = url;
    urlRequest2 = url2;
    urlRequest3 = url3;
}

void Script::setRequestAmazonCommon(const QString &url)
{
    qCDebug(lcScript).noquote() << "setRequestAmazonCommon: " << withoutQuery(url);
    urlRequest = url;
}

void Script::setRequestAmazonDetail(const QString &url)
{
    qCDebug(lcScript).noquote() << "setRequestAmazonDetail: " << withoutQuery(url);
    urlRequest = url;
}

void Script::setFields(const QVariant &, const QString &, const QString &)
{
    whileScriptPaused([this] {
        if (resultWorkSeam)
            resultWorkSeam();
    });
}

void Script::setSearchResult(const QStringList &, const QStringList &, const QStringList &)
{
    whileScriptPaused([this] {
        if (resultWorkSeam)
            resultWorkSeam();
    });
}

QString Script::toBase64(const QString &data) const
{
    return escapedBase64(QByteArray::fromHex(data.toLatin1()));
}

void Script::setParserSel(const QStringList &data)
{
    listFields = data;
    parserSel = QStringLiteral("NEW_SCRIPT;");
    for (const QString &field : data)
        parserSel += field + QLatin1Char(';');
    if (currentParser == kColnect) {
        for (const QString &key : qAsConst(extraKeys)) {
            if (!parserSel.contains(QLatin1Char(';') + key + QLatin1Char(';')))
                parserSel += key + QLatin1Char(';');
        }
    }
    qCDebug(lcScript).noquote() << "Parser Sel:" << parserSel;
}

void Script::setFieldsSetTmp(const QVariant &data)
{
    static const QMap<QString, int> types{
        {QStringLiteral("TYPE_NUMBER"), 0},      {QStringLiteral("TYPE_RATING"), 1},
        {QStringLiteral("TYPE_STRING"), 2},      {QStringLiteral("TYPE_IMAGE"), 3},
        {QStringLiteral("TYPE_STRING_LIST"), 4}, {QStringLiteral("TYPE_CATEGORY"), 5},
        {QStringLiteral("TYPE_YEAR"), 0},        {QStringLiteral("TYPE_DATE"), 7},
    };
    fieldInfos.clear();
    for (const QVariant &element : listOf(data)) {
        const QVariantMap map = element.toMap();
        CParserFieldInfo info;
        info.name = map.value(QStringLiteral("name")).toString();
        info.idName = map.value(QStringLiteral("idName")).toString();
        info.isHide = map.value(QStringLiteral("isHide")).toBool();
        info.type = types.value(map.value(QStringLiteral("type")).toString(), -1);
        fieldInfos.append(info);
    }
}

void Script::setReg(const QString &regText, const QString &reg2Text)
{
    reg = regText;
    reg2 = reg2Text;
}

void Script::setCountry(const QVariant &value)
{
    country = htmlAsPlainText(ParserScriptEngine::plainValue(value).toString());
}

void Script::setTheme(const QVariant &value)
{
    theme = htmlAsPlainText(textsOf(value).join(QLatin1String(", ")));
}

void Script::setDescription(const QVariant &des)
{
    bool ok = false;
    const QString text = listEntryText(des, &ok);
    if (ok)
        description = text;
}

void Script::setWatermark(const QVariant &wat)
{
    bool ok = false;
    const QString text = listEntryText(wat, &ok);
    if (ok)
        watermark = text;
}

void Script::setFieldsRequest(const QString &url)
{
    urlFields = url;
}

void Script::scriptLog(const QVariant &str) const
{
    qCDebug(lcScript).noquote() << "Log: " << ParserScriptEngine::plainValue(str);
}

QString Script::readTimestamp()
{
    timestamp = utcNow().toUTC().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1String("%3A"));
    return timestamp;
}

QVariant Script::detailDataValue() const
{
    QVariantMap map;
    for (auto it = detailData.cbegin(); it != detailData.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

void Script::setDetailDataValue(const QVariant &value)
{
    const QVariant v = ParserScriptEngine::plainValue(value);
    if (!v.isValid() || v.isNull())
        return;
    detailData.clear();
    const QVariantMap map = mapOf(v);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        detailData.insert(it.key(), it.value().toString());
}

void Script::setColnectImageHost(const QString &host)
{
    colnectHost() = host;
}

QString Script::colnectImageHost()
{
    return colnectHost();
}

QPixmap Script::getImagePixmap(const QString &address, int timeoutMs)
{
    QString text = address;
    const QString host = colnectHost();
    if (!host.isEmpty())
        text.replace(host + QStringLiteral("/images"), host);
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || !isFetchable(url)) {
        qCDebug(lcScript) << "Script::getImagePixmap ERROR: " << "not a web address:" << text.left(200);
        return QPixmap();
    }

    // The manager owns the reply: leaving this function ends a download still running.
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&tooLarge, reply](qint64 received, qint64 total) {
        if (received > maxImageBytes || total > maxImageBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();

    QPixmap pixmap;
    if (tooLarge)
        qCDebug(lcScript) << "Script::getImagePixmap ERROR: " << "answer larger than" << maxImageBytes << "bytes";
    else if (!reply->isFinished() || reply->error() != QNetworkReply::NoError)
        qCDebug(lcScript) << "Script::getImagePixmap ERROR: " << reply->errorString();
    else
        pixmap.loadFromData(reply->readAll());
    return pixmap;
}
