/*
 * Stands between the parser scripts and the Script host that runs them. A call that carries
 * arguments first puts them to ParserHostLimits under a label; when they are refused it returns at
 * once, the host is left unchanged, and a call with a result gives an empty string. Accepted
 * values go on to the host's method of the same purpose or, for a few properties, straight into
 * its members. The getters hand back the host's current state without a check, so what a script
 * reads depends on what the host and earlier scripts have set. In the other direction, the host's
 * signals are repeated here.
 */
#include "ScriptTools.h"

#include "ParserHostLimits.h"
#include "ParserScriptEngine.h"
#include "Script.h"


// The host is also the QObject parent, so this object is deleted with it at the latest and m_host
// needs no ownership of its own.
ScriptTools::ScriptTools(Script *host) : QObject(host), m_host(host)
{
    // Each connection joins a signal to a signal: when the host emits, this object emits the same
    // arguments again, without a slot in between. A signal added to the host stays invisible on
    // this object until it gets a line here too.
    connect(host, &Script::searchResult, this, &ScriptTools::searchResult);
    connect(host, &Script::blockInterface, this, &ScriptTools::blockInterface);
    connect(host, &Script::statusMes, this, &ScriptTools::statusMes);
    connect(host, &Script::progress, this, &ScriptTools::progress);
    connect(host, &Script::decimalSpacesChanged, this, &ScriptTools::decimalSpacesChanged);
    connect(host, &Script::fieldsClose, this, &ScriptTools::fieldsClose);
    connect(host, &Script::messageSuccessful, this, &ScriptTools::messageSuccessful);
    connect(host, &Script::finishParserFieldColnect, this, &ScriptTools::finishParserFieldColnect);
    connect(host, &Script::error, this, &ScriptTools::error);
    connect(host, &Script::checkLinks, this, &ScriptTools::checkLinks);
}

// Only the inputs are measured: an HMAC-SHA256 digest has 32 bytes however long the text is.
QString ScriptTools::cryptoHMacSHA256(const QString &baseStr, const QString &keyStr) const
{
    if (!ParserHostLimits::takes("cryptoHMacSHA256", baseStr, keyStr))
        return QString();
    return m_host->cryptoHMacSHA256(baseStr, keyStr);
}

// Checked on both sides: the text before the conversion, and the converted string through gives
// before the script receives it.
QString ScriptTools::utf16ToString(const QString &text) const
{
    if (!ParserHostLimits::takes("utf16ToString", text))
        return QString();
    return ParserHostLimits::gives("utf16ToString", m_host->utf16ToString(text));
}

// Two checks in order: the values themselves, then the size of the language table. The second adds
// one for firstLang to the entries of listLang, so with 3 languages held and a map of 5 it asks
// about 3 and 6. A code already in the table still counts as incoming. A listLang that does not
// convert to a map counts as 0 entries.
void ScriptTools::setParserLangColnect(const QVariant &firstLang, const QVariant &listLang)
{
    if (!ParserHostLimits::keeps("setParserLangColnect", firstLang, listLang)
        || !ParserHostLimits::mayKeep("setParserLangColnect", m_host->langCodes.size(), listLang.toMap().size() + 1))
        return;
    m_host->setParserLangColnect(firstLang, listLang);
}

void ScriptTools::setParserLangAmazon(const QVariant &langAmazon)
{
    if (!ParserHostLimits::keeps("setParserLangAmazon", langAmazon))
        return;
    m_host->setParserLangAmazon(langAmazon);
}

void ScriptTools::setParserLang(const QVariant &listLang, const QVariant &firstLang)
{
    if (!ParserHostLimits::keeps("setParserLang", listLang, firstLang)
        || !ParserHostLimits::mayKeep("setParserLang", m_host->langCodes.size(), listLang.toMap().size() + 1))
        return;
    m_host->setParserLang(listLang, firstLang);
}

// Without a first language there is no extra entry to count, so the map's own size is used. The
// host then receives its default for firstLang, an invalid QVariant.
void ScriptTools::setParserLang(const QVariant &listLang)
{
    if (!ParserHostLimits::keeps("setParserLang", listLang)
        || !ParserHostLimits::mayKeep("setParserLang", m_host->langCodes.size(), listLang.toMap().size()))
        return;
    m_host->setParserLang(listLang);
}

void ScriptTools::setParserList(const QVariant &list)
{
    if (!ParserHostLimits::keeps("setParserList", list))
        return;
    m_host->setParserList(list);
}

void ScriptTools::setParserIndex(const QVariant &listIndex)
{
    if (!ParserHostLimits::keeps("setParserIndex", listIndex))
        return;
    m_host->setParserIndex(listIndex);
}

void ScriptTools::setParserListColnect(const QVariant &listIndex)
{
    if (!ParserHostLimits::keeps("setParserListColnect", listIndex))
        return;
    m_host->setParserListColnect(listIndex);
}

void ScriptTools::setParserListAmazon(const QVariant &listIndex)
{
    if (!ParserHostLimits::keeps("setParserListAmazon", listIndex))
        return;
    m_host->setParserListAmazon(listIndex);
}

void ScriptTools::setRequest(const QString &url, const QString &url2, const QString &url3)
{
    if (!ParserHostLimits::keeps("setRequest", url, url2, url3))
        return;
    m_host->setRequest(url, url2, url3);
}

// The shorter forms measure only the addresses given; the host fills the others with empty
// strings.
void ScriptTools::setRequest(const QString &url, const QString &url2)
{
    if (!ParserHostLimits::keeps("setRequest", url, url2))
        return;
    m_host->setRequest(url, url2);
}

void ScriptTools::setRequest(const QString &url)
{
    if (!ParserHostLimits::keeps("setRequest", url))
        return;
    m_host->setRequest(url);
}

void ScriptTools::setRequestAmazonCommon(const QString &url)
{
    if (!ParserHostLimits::keeps("setRequestAmazonCommon", url))
        return;
    m_host->setRequestAmazonCommon(url);
}

void ScriptTools::setRequestAmazonDetail(const QString &url)
{
    if (!ParserHostLimits::keeps("setRequestAmazonDetail", url))
        return;
    m_host->setRequestAmazonDetail(url);
}

void ScriptTools::setFields(const QVariant &field, const QString &imgUrl, const QString &imgUrl2)
{
    if (!ParserHostLimits::keeps("setFields", field, imgUrl, imgUrl2))
        return;
    m_host->setFields(field, imgUrl, imgUrl2);
}

// The raw values are measured before texts turns them into string lists, so a refused result costs
// no conversion.
void ScriptTools::setSearchResult(const QVariant &images, const QVariant &names, const QVariant &ids)
{
    if (!ParserHostLimits::keeps("setSearchResult", images, names, ids))
        return;
    m_host->setSearchResult(ParserScriptEngine::texts(images), ParserScriptEngine::texts(names),
                            ParserScriptEngine::texts(ids));
}

// The size of the result is worked out before anything is encoded. For 8 digits: 4 bytes, (4 + 2)
// / 3 = 2 groups, 8 characters, 24 when each is escaped. Adding 2 before the division rounds a
// partial group up, and the qint64 cast keeps the arithmetic in 64 bits.
QString ScriptTools::toBase64(const QString &data) const
{
    // Two digits a byte, four characters for three bytes, three for each escaped one at most.
    if (!ParserHostLimits::takes("toBase64", data)
        || !ParserHostLimits::mayMake("toBase64", (qint64(data.size()) / 2 + 2) / 3 * 4 * 3))
        return QString();
    return m_host->toBase64(data);
}

void ScriptTools::setParserSel(const QVariant &data)
{
    if (!ParserHostLimits::keeps("setParserSel", data))
        return;
    m_host->setParserSel(ParserScriptEngine::texts(data));
}

void ScriptTools::setFieldsSetTmp(const QVariant &data)
{
    if (!ParserHostLimits::keeps("setFieldsSetTmp", data))
        return;
    m_host->setFieldsSetTmp(data);
}

void ScriptTools::setReg(const QString &reg, const QString &reg2)
{
    if (!ParserHostLimits::keeps("setReg", reg, reg2))
        return;
    m_host->setReg(reg, reg2);
}

QString ScriptTools::getHtmlPage() const
{
    return m_host->getHtmlPage();
}

// Besides the usual check, the number of characters goes to mayRead. It is counted only once keeps
// has accepted the value, because || stops at the first refusal. setTheme works the same way,
// while the description and watermark need keeps alone.
void ScriptTools::setCountry(const QVariant &country)
{
    if (!ParserHostLimits::keeps("setCountry", country)
        || !ParserHostLimits::mayRead("setCountry", ParserHostLimits::charsOf(country)))
        return;
    m_host->setCountry(country);
}

void ScriptTools::setTheme(const QVariant &theme)
{
    if (!ParserHostLimits::keeps("setTheme", theme)
        || !ParserHostLimits::mayRead("setTheme", ParserHostLimits::charsOf(theme)))
        return;
    m_host->setTheme(theme);
}

void ScriptTools::setDescription(const QVariant &des)
{
    if (!ParserHostLimits::keeps("setDescription", des))
        return;
    m_host->setDescription(des);
}

void ScriptTools::setWatermark(const QVariant &wat)
{
    if (!ParserHostLimits::keeps("setWatermark", wat))
        return;
    m_host->setWatermark(wat);
}

void ScriptTools::setFieldsRequest(const QString &url)
{
    if (!ParserHostLimits::keeps("setFieldsRequest", url))
        return;
    m_host->setFieldsRequest(url);
}

// Uses takes, like the other calls that are const on the host; the calls that may change the host
// use keeps.
void ScriptTools::scriptLog(const QVariant &str) const
{
    if (!ParserHostLimits::takes("scriptLog", str))
        return;
    m_host->scriptLog(str);
}

QString ScriptTools::searchName() const
{
    return m_host->searchName;
}

QString ScriptTools::searchCode() const
{
    return m_host->searchCode;
}

// Looks up the current search index in the host's category codes; an index without a code gives an
// empty string. langCode does the same with the current language.
QString ScriptTools::catName() const
{
    return m_host->catName();
}

QString ScriptTools::langCode() const
{
    return m_host->langCode();
}

QStringList ScriptTools::rowsData() const
{
    return m_host->rowsData;
}

QString ScriptTools::resImage() const
{
    return m_host->resImage;
}

QString ScriptTools::operation() const
{
    return m_host->operation;
}

QString ScriptTools::responseGroup() const
{
    return m_host->responseGroup;
}

QString ScriptTools::searchIndex() const
{
    return m_host->searchIndex;
}

QString ScriptTools::service() const
{
    return m_host->service;
}

// Goes through a host method that is not const, so unlike a plain member read this one may change
// the host. The const here protects only the pointer.
QString ScriptTools::timestamp() const
{
    return m_host->readTimestamp();
}

QString ScriptTools::version() const
{
    return m_host->version;
}

QString ScriptTools::idType() const
{
    return m_host->idType;
}

QString ScriptTools::itemId() const
{
    return m_host->itemId;
}

QString ScriptTools::login() const
{
    return m_host->login;
}

QString ScriptTools::typeCollect() const
{
    return m_host->typeCollect;
}

QVariant ScriptTools::detailData() const
{
    return m_host->detailDataValue();
}

// The label is the property's name, not the setter's, as in the other property setters below.
void ScriptTools::setDetailData(const QVariant &value)
{
    if (!ParserHostLimits::keeps("detailData", value))
        return;
    m_host->setDetailDataValue(value);
}

// The variant holds its own copy of the list: changing it does not alter the host's, which takes a
// new list only through setListFields.
QVariant ScriptTools::listFields() const
{
    return m_host->listFields;
}

// The comparison is between string lists, element by element, so the same names in another order
// count as a change and are stored.
void ScriptTools::setListFields(const QVariant &data)
{
    if (!ParserHostLimits::keeps("listFields", data))
        return;
    const QStringList value = ParserScriptEngine::texts(data);
    if (m_host->listFields != value)
        m_host->listFields = value;
}

QVariant ScriptTools::extraKeys() const
{
    return m_host->extraKeys;
}

void ScriptTools::setExtraKeys(const QVariant &data)
{
    if (!ParserHostLimits::keeps("extraKeys", data))
        return;
    const QStringList value = ParserScriptEngine::texts(data);
    if (m_host->extraKeys != value)
        m_host->extraKeys = value;
}

QString ScriptTools::requestDetail() const
{
    return m_host->requestDetail;
}

void ScriptTools::setRequestDetail(const QString &value)
{
    if (!ParserHostLimits::keeps("requestDetail", value))
        return;
    if (m_host->requestDetail != value)
        m_host->requestDetail = value;
}

void ScriptTools::setFieldsColnect(const QString &index)
{
    if (!ParserHostLimits::keeps("setFieldsColnect", index))
        return;
    m_host->setFieldsColnect(index);
}

void ScriptTools::setTypeOperation(const QString &type)
{
    if (!ParserHostLimits::keeps("setTypeOperation", type))
        return;
    m_host->setTypeOperation(type);
}

void ScriptTools::setLang(const QString &lang)
{
    if (!ParserHostLimits::keeps("setLang", lang))
        return;
    m_host->setLang(lang);
}

// Carries no value to measure, so it reaches the host unconditionally; the host also ends an item
// page or picture request it is waiting for.
void ScriptTools::abort()
{
    m_host->abort();
}
