#include "Script.h"

#include "BoundedRegExp.h"
#include "CScriptOrigin.h"
#include "HtmlText.h"
#include "ParserHtml.h"
#include "ParserRequest.h"
#include "ParserScriptEngine.h"
#include "ScriptTools.h"
#include "Translation.h"
#include "XmlSaxHandler.h"

#include <QDialog>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QRegExp>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <cmath>

Q_LOGGING_CATEGORY(lcScript, "zt.webimport.script")

namespace {

const QString kInit = QStringLiteral("Init");
const QString kParserXml = QStringLiteral("ParserXml");
const QString kAmazon = QStringLiteral("Amazon");
const QString kColnect = QStringLiteral("Colnect");
// How long a wait for the field list lasts past the list's own time limit.
constexpr int kScriptFieldWaitSlackMs = 5000;

QString &colnectHost()
{
    static QString host;
    return host;
}

QString &colnectSite()
{
    static QString host;
    return host;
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

QString documentText(const QString &html)
{
    TextOnlyDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// The most elements that markup may have for the document to read it as such. The document's
// time grows with the square of the elements open at once or listed in one list, and with the
// rules of a style sheet times the elements; an entry of an item page has a few.
constexpr int kDocumentTagsMax = 256;

// Whether `name` opens the tag at html[at] (just past its "<" or "</").
bool tagNamed(const QString &html, int at, QLatin1String name)
{
    if (html.midRef(at, name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return false;
    const int after = at + name.size();
    return after >= html.size() || !html.at(after).isLetterOrNumber();
}

// Whether html[at] opens a tag (or a comment, or a declaration) as a browser reads one.
bool opensTag(const QString &html, int at)
{
    if (at + 1 >= html.size())
        return false;
    const QChar next = html.at(at + 1);
    return next.isLetter() || next == QLatin1Char('/') || next == QLatin1Char('!') || next == QLatin1Char('?');
}

bool readsQuickly(const QString &html)
{
    int tags = 0;
    for (int at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
        if (!opensTag(html, at))
            continue;
        if (++tags > kDocumentTagsMax || tagNamed(html, at + 1, QLatin1String("style")))
            return false;
    }
    return true;
}

// The text of markup in one pass: tags and comments dropped, the contents of style sheets and
// scripts too, a line between blocks; entities and white space then as the document reads them
// (in time that grows with the length alone, as no tag is left).
QString markupTextInOnePass(const QString &html)
{
    static const QLatin1String blocks[] = {
        QLatin1String("br"), QLatin1String("p"), QLatin1String("div"), QLatin1String("li"), QLatin1String("tr"),
        QLatin1String("td"), QLatin1String("th"), QLatin1String("dd"), QLatin1String("dt"), QLatin1String("ul"),
        QLatin1String("ol"), QLatin1String("dl"), QLatin1String("table"), QLatin1String("blockquote"),
        QLatin1String("pre"), QLatin1String("hr"), QLatin1String("h1"), QLatin1String("h2"), QLatin1String("h3"),
        QLatin1String("h4"), QLatin1String("h5"), QLatin1String("h6")};
    // Stands for a line while the document reads the rest; taken out of the markup first.
    const QChar line(0xE000);
    QString text;
    text.reserve(html.size());
    const int size = html.size();
    int at = 0;
    while (at < size) {
        const QChar c = html.at(at);
        if (c == line) {
            ++at;
            continue;
        }
        if (c != QLatin1Char('<')) {
            text.append(c);
            ++at;
            continue;
        }
        if (!opensTag(html, at)) {
            text.append(QLatin1String("&lt;"));
            ++at;
            continue;
        }
        if (html.midRef(at, 4) == QLatin1String("<!--")) {
            const int end = htmlCommentEnd(html, at);
            at = end < 0 ? size : end;
            continue;
        }
        const int name = html.at(at + 1) == QLatin1Char('/') ? at + 2 : at + 1;
        const bool raw = name == at + 1
                         && (tagNamed(html, name, QLatin1String("style")) || tagNamed(html, name, QLatin1String("script")));
        for (const QLatin1String &block : blocks) {
            if (tagNamed(html, name, block)) {
                text.append(line);
                break;
            }
        }
        const int end = html.indexOf(QLatin1Char('>'), at);
        at = end < 0 ? size : end + 1;
        if (raw) {
            const int close = html.indexOf(tagNamed(html, name, QLatin1String("style")) ? QLatin1String("</style")
                                                                                        : QLatin1String("</script"),
                                           at, Qt::CaseInsensitive);
            at = close < 0 ? size : close;
        }
    }
    QString plain = documentText(text);
    // The lines, without the spaces around them and without empty ones.
    QStringList lines = plain.split(line);
    QStringList kept;
    for (QString &l : lines) {
        l = l.trimmed();
        if (!l.isEmpty())
            kept.append(l);
    }
    return kept.join(QLatin1Char('\n'));
}

// Markup read for its text, in time that grows with its length: the document reads what has
// few elements and no style sheet (all that item pages give), the rest is read in one pass.
QString htmlAsPlainText(const QString &html)
{
    return readsQuickly(html) ? documentText(html) : markupTextInOnePass(html);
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

Script::Script(CDataFile *doc, QObject *parent)
    : QObject(parent), scriptLimitMs(ParserScriptEngine::kScriptLimitMs), requestTimeoutMs(ParserRequest::kTimeoutMs)
{
    owner = doc;
    construct(true);
}

Script::Script()
    : QObject(nullptr), scriptLimitMs(ParserScriptEngine::kScriptLimitMs), requestTimeoutMs(ParserRequest::kTimeoutMs)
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
    scriptOrigin = std::make_unique<CScriptOrigin>();
    engine->setOrigin(scriptOrigin.get());
    xmlHandler->setScriptOrigin(scriptOrigin.get());
    if (htmlParser)
        htmlParser->setScriptOrigin(scriptOrigin.get());
    engine->publish(new ScriptTools(this));
    operation = QStringLiteral("ItemSearch");
    responseGroup = QStringLiteral("Small%2CImages");
    importMode = false;
    aborted = false;
    utcNow = [] { return QDateTime::currentDateTimeUtc(); };
    connect(xmlHandler.get(), &XmlSaxHandler::finishParserCommon, this, &Script::finishParserCommon);
    connect(xmlHandler.get(), &XmlSaxHandler::finishParserDetail, this, &Script::finishParserDetail);
    if (htmlParser) {
        connect(htmlParser.get(), &ParserHtml::finishParserCommon, this, [this](QList<QMap<QString, QString>> data) {
            htmlRun = HtmlIdle;
            finishParserCommon(data);
        });
        connect(htmlParser.get(), &ParserHtml::finishParserDetail, this, [this](QMap<QString, QString> data) {
            htmlRun = HtmlIdle;
            finishParserDetail(data);
        });
        connect(htmlParser.get(), &ParserHtml::finishParserNone, this, &Script::htmlRunEnded);
    }
}

QString Script::scriptStoppedMessage()
{
    return translateText(QStringLiteral("The parser script ran too long and was stopped."));
}

QString Script::patternStoppedMessage()
{
    return translateText(QStringLiteral("A pattern of the parser ran too long and was stopped."));
}

QString Script::tooLargeMessage(const QString &parser)
{
    return translateText(QStringLiteral("The parser \"%1\" was not run: its script is too large.")).arg(parser);
}

QString Script::refusedMessage(const QString &parser)
{
    return translateText(QStringLiteral("The parser \"%1\" was stopped: its script tried to connect to a signal of the "
                                        "program."))
        .arg(parser);
}

QString Script::oversizedMessage(const QString &parser)
{
    return translateText(QStringLiteral("The parser \"%1\" was stopped: it handed over a value larger than the program "
                                        "takes."))
        .arg(parser);
}

QString Script::stopMessage() const
{
    return stopText.isEmpty() ? scriptStoppedMessage() : stopText;
}

bool Script::tooLarge(const QString &parser, int script) const
{
    const auto it = parserIndex.constFind(parser);
    if (it == parserIndex.constEnd())
        return false;
    const QStringList &scripts = parsers.entries.at(it.value()).scripts;
    return script >= 0 && script < scripts.size() && ParserScriptEngine::isTooLarge(scripts.at(script));
}

void Script::noteStop(const QString &message)
{
    if (!stopped)
        stopText = message;
    stopped = true;
}

void Script::setParsers(const CParserSet &set)
{
    const CScriptAction action;
    parsers = set;
    initRan = false;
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
    const bool isInit = name == kInit && script == 0;
    if (!isInit && initRan) {
        // A process due for retirement goes now, not at the start of this run, where its
        // replacement would run the script without what "Init" set up.
        engine->retireIfDue();
        if (!engine->holdsGlobals()) {
            initRan = false;
            runParserScript(kInit, 0);
        }
    }
    // The parser and the number only: the scripts hold the services' keys.
    qCDebug(lcScript).noquote() << "runParserScript:" << name << "script" << script;
    ++nesting;
    // Held from "Init" run again above (which may have used up what the fresh process had
    // left) to the end of this run.
    engine->holdRetirement();
    const ParserScriptEngine::Outcome outcome = engine->run(text, scriptLimitMs);
    engine->releaseRetirement();
    --nesting;
    if (outcome == ParserScriptEngine::Stopped)
        noteStop(scriptStoppedMessage());
    else if (outcome == ParserScriptEngine::TooLarge)
        noteStop(tooLargeMessage(name));
    else if (outcome == ParserScriptEngine::Refused)
        noteStop(refusedMessage(name));
    else if (outcome == ParserScriptEngine::Oversized)
        noteStop(oversizedMessage(name));
    if (isInit)
        initRan = outcome == ParserScriptEngine::Finished || outcome == ParserScriptEngine::Threw;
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
    const CScriptAction action;
    if (!parserIndex.contains(kInit))
        return QString();
    if (name == kAmazon)
        runParserScript(kAmazon, 3);
    else if (name != kColnect)
        runParserScript(name, 1);
    return parserSel;
}

void Script::waitForFieldList(QDialog *window)
{
    QPointer<QNetworkReply> pending = fieldsReply;
    if (!pending || pending->isFinished())
        return;
    QEventLoop loop;
    // Queued: the answer has been taken by the time the wait ends.
    connect(pending, &QNetworkReply::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    connect(pending, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (window)
        connect(window, &QDialog::finished, &loop, &QEventLoop::quit);
    // Past the list's own time limit, in case its end never comes.
    QTimer::singleShot(requestTimeoutMs + kScriptFieldWaitSlackMs, &loop, &QEventLoop::quit);
    loop.exec();
}

QList<CParserFieldInfo> Script::parserFields()
{
    const CScriptAction action;
    runParserScript(kInit, 1);
    return fieldInfos;
}

void Script::setTypeOperation(const QString &type)
{
    const CScriptAction action;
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
    const CScriptAction action;
    lang = language;
    // The field names come in the chosen language.
    if (!searchIndex.isEmpty() && currentParser == kColnect)
        setFieldsColnect(searchIndex);
}

void Script::abort()
{
    aborted = true;
    if (!importMode)
        return;
    // The request under way goes: a list that came now would start a run nobody waits for, an
    // item that came would be added after the user stopped.
    dropListRequest();
    if (itemWait)
        itemWait->abort();
    if (importItem == ItemWaiting) {
        ParserRequest::dropCurrent(detailReply, this);
        importItem = ItemStopped;
        emit fieldsClose();
    }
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

void Script::setFields(const QVariant &field, const QString &imgUrl, const QString &imgUrl2)
{
    ++fieldsReports;
    // The item page and the pictures are the host's waits, which the script process does not spend.
    if (resultWorkSeam)
        resultWorkSeam();
    item.fields.clear();
    item.images.clear();
    const QVariantMap map = mapOf(field);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        item.fields.insert(it.key(), it.value().toString().remove(QLatin1Char('\\')));
    item.fields.insert(QStringLiteral("Links"), makeLink(QString()));

    const QString kCountry = QStringLiteral("Country");
    const QString kThemes = QStringLiteral("Themes");
    const QString kDescription = QStringLiteral("Description");
    const QString kWatermark = QStringLiteral("Watermark");
    const bool needPage = item.fields.value(kCountry).isEmpty() || item.fields.value(kThemes).isEmpty()
                          || item.fields.contains(kDescription) || item.fields.contains(kWatermark);
    if (needPage && !stoppedItem()) {
        fetchItemPage(urlRequest2 + itemId);
        if (item.fields.value(kCountry).isEmpty() && !country.isEmpty())
            item.fields.insert(kCountry, country);
        if (item.fields.value(kThemes).isEmpty() && !theme.isEmpty())
            item.fields.insert(kThemes, theme);
        if (item.fields.contains(kDescription) && item.fields.value(kDescription).isEmpty() && !description.isEmpty())
            item.fields.insert(kDescription, description);
        if (item.fields.contains(kWatermark) && item.fields.value(kWatermark).isEmpty() && !watermark.isEmpty())
            item.fields.insert(kWatermark, watermark);
    }
    if (!item.fields.contains(kCountry))
        item.fields.insert(kCountry, QString());
    if (!item.fields.contains(kThemes))
        item.fields.insert(kThemes, QString());
    if (!stoppedItem())
        fetchImage(imgUrl);
    if (!stoppedItem())
        fetchImage2(imgUrl2);
    if (importMode) {
        // An item whose run was stopped meanwhile is not handed on.
        if (stoppedItem()) {
            item = CParserItemData();
            return;
        }
        if (importItem == ItemWaiting)
            importItem = ItemDone;
        emit fieldsClose();
        emit blockInterface(false);
    } else {
        emit blockInterface(false);
    }
}

void Script::setSearchResult(const QStringList &images, const QStringList &names, const QStringList &ids)
{
    ++resultReports;
    if (resultWorkSeam)
        resultWorkSeam();
    if (importMode) {
        // The sync removes every record whose number is not in the list: a list the script
        // read as empty must not look like a collection that has nothing.
        if (ids.isEmpty()) {
            importListEnded(translateText(QStringLiteral("List is empty")));
            return;
        }
        totalCount = ids.size();
        emitProgressFunc(0, QStringLiteral("0/%1").arg(totalCount));
        // The import runs its items one by one, each with scripts and downloads of its own:
        // after the list's script, whose time and waits would otherwise be the whole import's.
        QPointer<Script> alive(this);
        CScriptAction::afterAction([alive, ids] {
            if (alive)
                emit alive->checkLinks(ids);
        });
        return;
    }
    emit searchResult(images, names, ids);
    emit statusMes(images.isEmpty() ? translateText(QStringLiteral("Not found")) : QString());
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

// The roads of a look-up ------------------------------------------------------------------

namespace {

// Waits for a reply of a synchronous fetch; its limits end it.
void waitFor(QNetworkReply *reply, int timeoutMs)
{
    if (!reply || reply->isFinished())
        return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

// A Colnect answer is a JSON-like text: its brackets and outer quotes go, the rest is split.
QString colnectInner(const QString &answer)
{
    return answer.size() < 4 ? QString() : answer.mid(2, answer.size() - 4);
}

const QString kQuoteCommaQuote = QStringLiteral("\",\"");

} // namespace

void Script::dropListRequest()
{
    ParserRequest::dropCurrent(searchReply, this);
    if (htmlParser && htmlRun != HtmlIdle)
        htmlParser->stop();
    htmlRun = HtmlIdle;
}

void Script::search(const QString &text, const QString &code, const QString &parserName, const QString &category,
                    const QString &language)
{
    importMode = false;
    aborted = false;
    if (!parserIndex.contains(kInit))
        return;
    // The selection and address scripts, the request and the scripts of its answer: one action.
    const CScriptAction action;
    searchName = text;
    searchCode = code;
    lang = language;
    searchType = parserName;
    searchIndex = category;
    dropListRequest();
    // An address script that fails must not send the previous search again.
    urlRequest.clear();
    clearScriptStopped();
    setTypeOperation(parserName);

    if (currentParser == kAmazon) {
        if (code.isEmpty()) {
            runParserScript(kAmazon, 1);
        } else {
            idType = QStringLiteral("ISBN");
            itemId = code;
            runParserScript(kAmazon, 2);
        }
    } else if (currentParser == kColnect) {
        runParserScript(kColnect, 1);
    } else {
        if (!parserIndex.contains(currentParser)) {
            searchFailed(ParserRequest::noAddressMessage());
            return;
        }
        if (!code.isEmpty() && text.isEmpty())
            searchName = code;
        runParserScript(currentParser, 2);
        const QString failure = loadScriptPage(urlRequest, HtmlSearch, 0, 3);
        if (!failure.isEmpty())
            searchFailed(failure);
        return;
    }
    sendListRequest();
}

void Script::sendListRequest()
{
    if (scriptStopped()) {
        searchFailed(stopMessage());
        return;
    }
    if (urlRequest.isEmpty()) {
        searchFailed(ParserRequest::noAddressMessage());
        return;
    }
    QNetworkReply *reply = ParserScriptEngine::mayRequest()
                               ? ParserRequest::send(&manager, ParserRequest::scriptAddress(urlRequest),
                                                     ParserRequest::Text, requestTimeoutMs)
                               : nullptr;
    if (!reply) {
        searchFailed(ParserRequest::message(ParserRequest::Refused));
        return;
    }
    searchReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, action = CScriptAction::current()] {
        const CScriptAction answer(action);
        onFinishedSearchRec(reply);
    });
}

void Script::importCollection(const QString &parserName, const QString &category, const QString &language,
                              const QString &userLogin, bool wishList)
{
    typeCollect = wishList ? QStringLiteral("wish_list") : QStringLiteral("collection");
    importMode = true;
    // The catalogue's road without its selection script; a stop asked for earlier stays.
    currentParser = kColnect;
    lang = language;
    searchType = parserName;
    searchIndex = category;
    login = userLogin;
    const CScriptAction action;
    dropListRequest();
    // A list script that fails must not fetch the previous list again.
    urlRequest.clear();
    clearScriptStopped();
    runParserScript(kColnect, 5);
    sendListRequest();
}

bool Script::takeCurrentReply(QNetworkReply *reply, QPointer<QNetworkReply> &current)
{
    return ParserRequest::takeCurrent(reply, current, this);
}

void Script::onFinishedSearchRec(QNetworkReply *reply)
{
    if (!takeCurrentReply(reply, searchReply))
        return;
    if (!owner)
        return;
    const ParserRequest::Failure failure = ParserRequest::failureOf(reply);
    if (failure != ParserRequest::NoFailure) {
        searchFailed(ParserRequest::message(failure));
        return;
    }
    resImage = QString::fromUtf8(reply->readAll());
    clearScriptStopped();
    if (currentParser == kAmazon) {
        // The XML host runs its script for every piece of the answer.
        if (tooLarge(kParserXml, 0))
            searchFailed(tooLargeMessage(kParserXml));
        else if (!xmlHandler->parse(resImage.toUtf8(), 0))
            searchFailed(xmlFailure());
        return;
    }
    const bool empty = resImage.isEmpty()
                       || (currentParser == kColnect
                           && (resImage.startsWith(QLatin1String("No"))
                               || resImage.startsWith(QLatin1String("Collector Not Found"))
                               || resImage == QLatin1String("[]")));
    if (empty) {
        searchEmpty();
        return;
    }
    const quint64 before = resultReports;
    runParserScript(currentParser, 2);
    if (scriptStopped())
        searchFailed(stopMessage());
    else if (resultReports == before)
        searchFailed(ParserRequest::message(ParserRequest::Unreadable));
}

void Script::finishParserCommon(QList<QMap<QString, QString>> data)
{
    if (importMode)
        return;
    QStringList images;
    QStringList names;
    QStringList ids;
    for (const QMap<QString, QString> &map : qAsConst(data)) {
        images << map.value(QStringLiteral("image"));
        names << map.value(QStringLiteral("name"));
        ids << map.value(QStringLiteral("id"));
    }
    emit searchResult(images, names, ids);
    emit statusMes(images.isEmpty() ? translateText(QStringLiteral("Not found")) : QString());
}

QString Script::xmlFailure()
{
    if (!xmlHandler->scriptStopped())
        return ParserRequest::message(ParserRequest::Unreadable);
    noteStop(scriptStoppedMessage());
    return stopMessage();
}

void Script::searchFailed(const QString &message)
{
    qCDebug(lcScript).noquote() << "search ended:" << message;
    emit searchResult(QStringList(), QStringList(), QStringList());
    emit statusMes(message);
    // The import's list failed for this reason, not for the login.
    if (importMode)
        emit error(message);
}

void Script::searchEmpty()
{
    emit searchResult(QStringList(), QStringList(), QStringList());
    emit statusMes(translateText(QStringLiteral("Not found")));
    if (importMode)
        emit error(resImage == QLatin1String("[]") ? translateText(QStringLiteral("List is empty"))
                                                   : translateText(QStringLiteral("Wrong login")));
}

void Script::importListEnded(const QString &message)
{
    emit searchResult(QStringList(), QStringList(), QStringList());
    emit statusMes(translateText(QStringLiteral("Not found")));
    emit error(message);
}

void Script::emitProgressFunc(double val, const QString &mes)
{
    qCDebug(lcScript).noquote() << "val: " << val << "   mes: " << mes;
    emit progress(val, mes);
}

void Script::htmlRunEnded()
{
    const HtmlRun run = htmlRun;
    htmlRun = HtmlIdle;
    if (htmlParser && htmlParser->scriptStopped()) {
        noteStop(scriptStoppedMessage());
        if (run == HtmlSearch)
            searchFailed(stopMessage());
        else if (run == HtmlDetail)
            detailFailed(stopMessage());
        return;
    }
    // The script runs after a failed load too; when it reported nothing, the load's failure is
    // what the user needs to hear.
    ParserRequest::Failure failure = htmlParser ? htmlParser->lastFailure() : ParserRequest::NoFailure;
    if (failure == ParserRequest::NoFailure)
        failure = ParserRequest::Unreadable;
    if (run == HtmlSearch)
        searchFailed(ParserRequest::message(failure));
    else if (run == HtmlDetail)
        detailFailed(ParserRequest::message(failure));
}

void Script::addWebId(const QString &id)
{
    // The detail scripts, its request and the scripts of its answer: one action.
    const CScriptAction action;
    if (currentParser == kAmazon || currentParser == kColnect) {
        getDetailDataAmazon(id, QStringLiteral("ASIN"));
        return;
    }
    itemId = id;
    if (!parserIndex.contains(currentParser)) {
        detailFailed(ParserRequest::noAddressMessage());
        return;
    }
    requestDetail.clear();
    clearScriptStopped();
    runParserScript(currentParser, 4);
    const QString failure = loadScriptPage(requestDetail, HtmlDetail, 1, 5);
    if (!failure.isEmpty())
        detailFailed(failure);
}

QString Script::loadScriptPage(const QString &address, HtmlRun run, int mode, int script)
{
    if (scriptStopped())
        return stopMessage();
    if (!htmlParser)
        return QString();
    // The page host would refuse it only once the page has come.
    if (tooLarge(currentParser, script))
        return tooLargeMessage(currentParser);
    if (address.isEmpty())
        return ParserRequest::noAddressMessage();
    if (!ParserRequest::isAllowed(ParserRequest::scriptAddress(address)) || !ParserScriptEngine::mayRequest())
        return ParserRequest::message(ParserRequest::Refused);
    htmlRun = run;
    htmlParser->setMode(mode);
    htmlParser->loadPage(address, parsers, parserIndex.value(currentParser), script);
    return QString();
}

void Script::getDetailDataAmazon(const QString &id, const QString &type)
{
    const CScriptAction action;
    if (!parserIndex.contains(kInit)) {
        // The import waits for each item: without parsers this one ends at once.
        if (importMode)
            detailFailed(ParserRequest::noAddressMessage());
        return;
    }
    itemId = id;
    if (!importMode)
        emit blockInterface(true);
    ParserRequest::dropCurrent(detailReply, this);
    QUrl address;
    if (currentParser == kAmazon) {
        idType = type;
        urlRequest.clear();
        clearScriptStopped();
        runParserScript(kAmazon, 2);
        if (scriptStopped()) {
            detailFailed(stopMessage());
            return;
        }
        if (urlRequest.isEmpty()) {
            detailFailed(ParserRequest::noAddressMessage());
            return;
        }
        address = ParserRequest::scriptAddress(urlRequest);
    } else {
        if (urlRequest3.isEmpty()) {
            detailFailed(ParserRequest::noAddressMessage());
            return;
        }
        // Built by the host: an id that does not make a valid address is refused.
        address = QUrl(urlRequest3 + id, QUrl::StrictMode);
    }
    QNetworkReply *reply = ParserScriptEngine::mayRequest()
                               ? ParserRequest::send(&manager, address, ParserRequest::Text, requestTimeoutMs)
                               : nullptr;
    if (!reply) {
        detailFailed(ParserRequest::message(ParserRequest::Refused));
        return;
    }
    detailReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, action = CScriptAction::current()] {
        const CScriptAction answer(action);
        parseAndAddF(reply);
    });
}

void Script::parseAndAddF(QNetworkReply *reply)
{
    if (!takeCurrentReply(reply, detailReply))
        return;
    const ParserRequest::Failure failure = ParserRequest::failureOf(reply);
    if (failure != ParserRequest::NoFailure) {
        detailFailed(ParserRequest::message(failure));
        return;
    }
    const QString answer = QString::fromUtf8(reply->readAll());
    clearScriptStopped();
    if (currentParser == kAmazon) {
        if (tooLarge(kParserXml, 1))
            detailFailed(tooLargeMessage(kParserXml));
        else if (!xmlHandler->parse(answer.toUtf8(), 1))
            detailFailed(xmlFailure());
        return;
    }
    if (currentParser != kColnect)
        return;
    const QStringList groups = colnectInner(answer).split(QStringLiteral("\",null,\""));
    rowsData.clear();
    for (int i = 0; i < groups.size(); ++i) {
        if (i > 0)
            rowsData << QString();
        rowsData << groups.at(i).split(kQuoteCommaQuote);
    }
    const quint64 before = fieldsReports;
    runParserScript(kColnect, 3);
    if (scriptStopped())
        detailFailed(stopMessage());
    else if (fieldsReports == before)
        detailFailed(ParserRequest::message(ParserRequest::Unreadable));
}

void Script::detailFailed(const QString &message)
{
    qCDebug(lcScript).noquote() << "detail ended:" << message;
    if (importMode) {
        // The import waits for each item: this one ends at once, without values. The dialog
        // writes an item on blockInterface(false): a failed one is not written.
        item = CParserItemData();
        if (importItem == ItemWaiting)
            importItem = ItemFailed;
        emit fieldsClose();
        return;
    }
    emit statusMes(message);
    emit blockInterface(false);
}

void Script::finishParserDetail(QMap<QString, QString> data)
{
    // The answer may list any number of pictures: their downloads count against the action's
    // waits and requests (one of their own when the answer came outside any).
    const CScriptAction action;
    qCDebug(lcScript).noquote() << "detail Data: " << data.keys();
    if (currentParser == kAmazon) {
        if (!finishDetailAmazon(data)) {
            // No item with a value its pattern did not find.
            item = CParserItemData();
            detailFailed(stopMessage());
            return;
        }
    } else {
        finishDetailGeneric(data);
    }
    emit blockInterface(false);
    emit fieldsClose();
}

bool Script::finishDetailAmazon(QMap<QString, QString> map)
{
    item.fields.clear();
    item.images.clear();
    if (map.isEmpty())
        return true;
    runParserScript(kAmazon, 4);
    qCDebug(lcScript).noquote() << "DETAIL_DATA:" << detailData.size();
    for (auto it = detailData.cbegin(); it != detailData.cend(); ++it)
        map.insert(it.key(), it.value());
    if (map.value(QStringLiteral("HasReviews")) == QLatin1String("true")) {
        const QString rating = ratingFromReviews(map.value(QStringLiteral("IFrameURL")));
        if (rating.isEmpty())
            return false;
        map.insert(QStringLiteral("Rating"), rating);
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString &key = it.key();
        QString value = it.value();
        if (key.contains(QLatin1String("imgUrl"))) {
            fetchImage(value);
            continue;
        }
        if (key == QLatin1String("Links")) {
            const int cut = value.indexOf(QLatin1String("%3F"));
            if (cut >= 0)
                value = value.left(cut);
            if (searchIndex.isEmpty() || searchIndex == QLatin1String("All"))
                value = QStringLiteral("Amazon(%1):%2").arg(lang, value);
            else
                value = QStringLiteral("Amazon(%1)(%2):%3").arg(searchIndex, lang, value);
        } else if (key == QLatin1String("Description")) {
            value = htmlAsPlainText(value);
        }
        item.fields.insert(key, value);
    }
    return true;
}

void Script::finishDetailGeneric(QMap<QString, QString> map)
{
    detailData = map;
    runParserScript(currentParser, 6);
    map = detailData;
    item.fields.clear();
    item.images.clear();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() == QLatin1String("imgUrl"))
            fetchImage(it.value());
        else
            item.fields.insert(it.key(), it.value());
    }
}

QString Script::makeLink(const QString &id) const
{
    const QString address = urlRequest2 + (id.isEmpty() ? itemId : id);
    return QStringLiteral("%1(%2)(%3):%4").arg(searchType, searchIndex, lang, address);
}

void Script::fetchItemPage(const QString &address)
{
    if (address.isEmpty())
        return;
    htmlPage.clear();
    const QUrl first = ParserRequest::scriptAddress(address);
    const ParserRequest::Result answer = fetchStoppable(first, ParserRequest::Text, /*redirectExpected=*/true);
    if (answer.failure == ParserRequest::NoFailure && !answer.location.isEmpty() && !stoppedItem()) {
        // The one hop the page takes, checked like any address: a relative one is the site's own.
        const QUrl target = first.resolved(QUrl::fromEncoded(answer.location, QUrl::TolerantMode));
        const ParserRequest::Result page = fetchStoppable(target, ParserRequest::Text, false);
        if (page.failure == ParserRequest::NoFailure)
            htmlPage = QString::fromUtf8(page.body);
    }
    runParserScript(kColnect, 6);
}

ParserRequest::Result Script::fetchStoppable(const QUrl &url, ParserRequest::Kind kind, bool redirectExpected)
{
    ParserRequest::Result result;
    // Inside an action the wait is the action's too.
    const ParserScriptEngine::ChainWait wait(requestTimeoutMs);
    if (wait.refused() || !ParserScriptEngine::mayRequest())
        return result;
    // The manager owns the reply: leaving this function ends a download still running.
    QNetworkAccessManager own;
    QNetworkReply *reply = ParserRequest::send(&own, url, kind, wait.allowedMs());
    if (!reply)
        return result;
    itemWait = reply;
    waitFor(reply, wait.allowedMs());
    itemWait = nullptr;
    result.failure = reply->isFinished() ? ParserRequest::failureOf(reply, redirectExpected) : ParserRequest::Unreachable;
    if (result.failure == ParserRequest::NoFailure) {
        result.body = reply->readAll();
        result.location = reply->rawHeader("Location");
    }
    return result;
}

QString Script::ratingFromReviews(const QString &address)
{
    if (address.isEmpty())
        return QStringLiteral("1");
    const bool stoppedBefore = stopped;
    runParserScript(QStringLiteral("Other"), 0);
    if (stopped && !stoppedBefore)
        return QString();
    if (!ParserScriptEngine::mayRequest())
        return QStringLiteral("1");
    const ParserRequest::Result answer =
        ParserRequest::fetch(ParserRequest::scriptAddress(address), ParserRequest::Text, requestTimeoutMs);
    const QString page = answer.failure == ParserRequest::NoFailure ? QString::fromUtf8(answer.body) : QString();
    if (answer.failure != ParserRequest::NoFailure)
        return QStringLiteral("1");
    // The patterns are the script's: each is bounded as a script is, and one that was stopped
    // is the script's error, not a page without a rating.
    const BoundedRegExp::Match first = BoundedRegExp::indexIn(reg, page, scriptLimitMs);
    if (first.stopped) {
        noteStop(patternStoppedMessage());
        return QString();
    }
    if (first.position < 0)
        return QStringLiteral("1");
    const QString firstText = page.mid(first.position, first.length);
    const BoundedRegExp::Match second = BoundedRegExp::indexIn(reg2, firstText, scriptLimitMs);
    if (second.stopped) {
        noteStop(patternStoppedMessage());
        return QString();
    }
    double value = 0;
    if (second.position >= 0) {
        bool ok = false;
        value = firstText.mid(second.position, second.length).toDouble(&ok);
        if (!ok)
            value = 0;
    }
    const double whole = std::floor(value);
    const double rounded = value - whole >= 0.5 ? whole + 1 : whole;
    return QString::number(rounded, 'g', 6);
}

void Script::fetchImage(const QString &address)
{
    fetchPicture(address, false);
}

void Script::fetchImage2(const QString &address)
{
    fetchPicture(address, true);
}

void Script::fetchPicture(const QString &address, bool second)
{
    QString text = address;
    text.replace(QLatin1String("\\/"), QLatin1String("-"));
    if (text.isEmpty())
        return;
    const ParserScriptEngine::ChainWait wait(requestTimeoutMs);
    if (wait.refused() || !ParserScriptEngine::mayRequest())
        return;
    // The manager owns the reply: leaving this function ends a download still running.
    QNetworkAccessManager pictures;
    QNetworkReply *reply = ParserRequest::send(&pictures, ParserRequest::scriptAddress(text), ParserRequest::Picture,
                                               wait.allowedMs());
    if (!reply)
        return;
    itemWait = reply;
    waitFor(reply, wait.allowedMs());
    itemWait = nullptr;
    if (second)
        imreplyFinished2(reply);
    else
        imreplyFinished(reply);
}

void Script::imreplyFinished(QNetworkReply *reply)
{
    appendImage(reply);
}

void Script::imreplyFinished2(QNetworkReply *reply)
{
    appendImage(reply);
}

void Script::appendImage(QNetworkReply *reply)
{
    if (!reply)
        return;
    reply->deleteLater();
    if (ParserRequest::failureOf(reply) != ParserRequest::NoFailure)
        return;
    const QImage image = ParserRequest::decodePicture(reply->readAll());
    if (!image.isNull())
        item.images.append(image);
}

void Script::setFieldsColnect(const QString &index)
{
    // The field-list script, its request and the script of its answer: one action, or part of
    // the one under way (a field list asked for again from its own answer is the same action).
    const CScriptAction action;
    searchIndex = index;
    listFields.clear();
    parserSel.clear();
    urlFields.clear();
    ParserRequest::dropCurrent(fieldsReply, this);
    runParserScript(kColnect, 4);
    // The field list fails silently: the dialog keeps the list it has.
    if (urlFields.isEmpty())
        return;
    if (!ParserScriptEngine::mayRequest())
        return;
    QNetworkReply *reply = ParserRequest::send(&managerFields, ParserRequest::scriptAddress(urlFields),
                                               ParserRequest::Text, requestTimeoutMs);
    if (!reply)
        return;
    fieldsReply = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply, action = CScriptAction::current()] {
        const CScriptAction answer(action);
        onFieldsColnect(reply);
    });
}

void Script::onFieldsColnect(QNetworkReply *reply)
{
    qCDebug(lcScript).noquote() << "onFieldsColnect";
    if (!takeCurrentReply(reply, fieldsReply))
        return;
    if (ParserRequest::failureOf(reply) != ParserRequest::NoFailure)
        return;
    const QString answer = QString::fromUtf8(reply->readAll());
    if (answer.size() < 4)
        return;
    listFields = colnectInner(answer).split(kQuoteCommaQuote);
    runParserScript(kColnect, 7);
    if (!lang.isEmpty() && lang != QLatin1String("English"))
        listFields.removeOne(QStringLiteral("Name En"));
    setParserSel(listFields);
    emit finishParserFieldColnect();
}

void Script::onSyncColnect(QNetworkReply *reply)
{
    if (!reply)
        return;
    qCDebug(lcScript).noquote() << "onSyncColnect: " << QString::fromUtf8(reply->readAll());
}

int Script::decimalPlacesFor(int count)
{
    double x = count / 100.0;
    int places = 0;
    while (x > 1) {
        x /= 10;
        ++places;
    }
    return places;
}

void Script::setCheckedLink(const QStringList &ids)
{
    const double step = 100.0 / totalCount;
    const int already = totalCount - ids.size();
    failedCount = 0;
    emit decimalSpacesChanged(decimalPlacesFor(ids.size()));
    double done = already * step;
    emitProgressFunc(done, QStringLiteral("%1/%2").arg(already).arg(totalCount));
    fetchingItems = true;
    for (int i = 0; i < ids.size(); ++i) {
        // A stop asked for between two items (while the progress was shown) ends the run here.
        if (aborted)
            break;
        importItem = ItemWaiting;
        addWebId(ids.at(i));
        if (importItem == ItemWaiting) {
            QEventLoop loop;
            connect(this, &Script::fieldsClose, &loop, &QEventLoop::quit);
            QTimer::singleShot(importItemWaitMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (importItem == ItemWaiting) {
            // Out of time and no answer taken yet: the request goes, so that a late answer
            // cannot fill the next item.
            ParserRequest::dropCurrent(detailReply, this);
            qCDebug(lcScript).noquote() << "item not received in time:" << ids.at(i);
            importItem = ItemFailed;
        }
        if (importItem == ItemFailed)
            ++failedCount;
        importItem = ItemIdle;
        if (aborted)
            break;
        done += step;
        if (done > 0 && done < 100)
            emitProgressFunc(done, QStringLiteral("%1/%2").arg(i + already + 1).arg(totalCount));
    }
    fetchingItems = false;
    emitProgressFunc(100, QStringLiteral("%1/%2").arg(ids.size() + already).arg(totalCount));
    emit messageSuccessful(translateText(QStringLiteral("Synchronization was successful")));
}

QString Script::colnectIdFromLink(const QString &link) const
{
    const QString code = categoryCodes.value(searchIndex);
    const QString singular = code.left(code.size() - 1);
    const QString tail = QStringLiteral("/\\w\\w/") + QRegExp::escape(code) + QLatin1Char('/')
                         + QRegExp::escape(singular) + QStringLiteral("/\\d+");
    for (const QString &scheme : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        QRegExp pattern(QRegExp::escape(scheme + colnectSite()) + tail);
        if (pattern.indexIn(link) < 0)
            continue;
        const QString match = pattern.cap(0);
        return match.mid(match.lastIndexOf(QLatin1Char('/')) + 1);
    }
    return QString();
}

void Script::setColnectSiteHost(const QString &host)
{
    QString text = host;
    for (const QString &scheme : {QStringLiteral("https://"), QStringLiteral("http://")}) {
        if (text.startsWith(scheme))
            text = text.mid(scheme.size());
    }
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    colnectSite() = text;
    ParserRequest::setConfiguredHost(ParserRequest::CatalogueSite, text);
}

QString Script::colnectSiteHost()
{
    return colnectSite();
}

void Script::setColnectImageHost(const QString &host)
{
    colnectHost() = host;
    ParserRequest::setConfiguredHost(ParserRequest::PictureHost, host);
}

QString Script::colnectImageHost()
{
    return colnectHost();
}

QPixmap Script::getImagePixmap(const QString &address, int timeoutMs, bool anyHost)
{
    QString text = address;
    const QString host = colnectHost();
    if (!host.isEmpty())
        text.replace(host + QStringLiteral("/images"), host);
    const QUrl url(text, QUrl::TolerantMode);
    // Data URLs: the pictures a page's own markup holds, picked in the web view.
    const ParserRequest::Result answer =
        ParserRequest::fetch(url, ParserRequest::Picture, timeoutMs, /*browserHeaders=*/false, /*dataToo=*/true,
                             /*redirectExpected=*/false, anyHost);
    if (answer.failure != ParserRequest::NoFailure) {
        qCDebug(lcScript).noquote() << "Script::getImagePixmap ERROR: " << ParserRequest::message(answer.failure)
                                    << withoutQuery(text).left(200);
        return QPixmap();
    }
    return QPixmap::fromImage(ParserRequest::decodePicture(answer.body));
}
