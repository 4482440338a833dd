#include "ScriptTools.h"

#include "ParserScriptEngine.h"
#include "Script.h"


ScriptTools::ScriptTools(Script *host) : QObject(host), m_host(host)
{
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

QString ScriptTools::cryptoHMacSHA256(const QString &baseStr, const QString &keyStr) const
{
    return m_host->cryptoHMacSHA256(baseStr, keyStr);
}

QString ScriptTools::utf16ToString(const QString &text) const
{
    return m_host->utf16ToString(text);
}

void ScriptTools::setParserLangColnect(const QVariant &firstLang, const QVariant &listLang)
{
    if (ParserScriptEngine::refused(firstLang, "setParserLangColnect") || ParserScriptEngine::refused(listLang, "setParserLangColnect"))
        return;
    m_host->setParserLangColnect(firstLang, listLang);
}

void ScriptTools::setParserLangAmazon(const QVariant &langAmazon)
{
    if (ParserScriptEngine::refused(langAmazon, "setParserLangAmazon"))
        return;
    m_host->setParserLangAmazon(langAmazon);
}

void ScriptTools::setParserLang(const QVariant &listLang, const QVariant &firstLang)
{
    if (ParserScriptEngine::refused(listLang, "setParserLang") || ParserScriptEngine::refused(firstLang, "setParserLang"))
        return;
    m_host->setParserLang(listLang, firstLang);
}

void ScriptTools::setParserLang(const QVariant &listLang)
{
    if (ParserScriptEngine::refused(listLang, "setParserLang"))
        return;
    m_host->setParserLang(listLang);
}

void ScriptTools::setParserList(const QVariant &list)
{
    if (ParserScriptEngine::refused(list, "setParserList"))
        return;
    m_host->setParserList(list);
}

void ScriptTools::setParserIndex(const QVariant &listIndex)
{
    if (ParserScriptEngine::refused(listIndex, "setParserIndex"))
        return;
    m_host->setParserIndex(listIndex);
}

void ScriptTools::setParserListColnect(const QVariant &listIndex)
{
    if (ParserScriptEngine::refused(listIndex, "setParserListColnect"))
        return;
    m_host->setParserListColnect(listIndex);
}

void ScriptTools::setParserListAmazon(const QVariant &listIndex)
{
    if (ParserScriptEngine::refused(listIndex, "setParserListAmazon"))
        return;
    m_host->setParserListAmazon(listIndex);
}

void ScriptTools::setRequest(const QString &url, const QString &url2, const QString &url3)
{
    m_host->setRequest(url, url2, url3);
}

void ScriptTools::setRequest(const QString &url, const QString &url2)
{
    m_host->setRequest(url, url2);
}

void ScriptTools::setRequest(const QString &url)
{
    m_host->setRequest(url);
}

void ScriptTools::setRequestAmazonCommon(const QString &url)
{
    m_host->setRequestAmazonCommon(url);
}

void ScriptTools::setRequestAmazonDetail(const QString &url)
{
    m_host->setRequestAmazonDetail(url);
}

void ScriptTools::setFields(const QVariant &field, const QString &imgUrl, const QString &imgUrl2)
{
    if (ParserScriptEngine::refused(field, "setFields"))
        return;
    m_host->setFields(field, imgUrl, imgUrl2);
}

void ScriptTools::setSearchResult(const QVariant &images, const QVariant &names, const QVariant &ids)
{
    bool refused = false;
    const QStringList imageList = ParserScriptEngine::texts(images, "setSearchResult", &refused);
    const QStringList nameList = refused ? QStringList() : ParserScriptEngine::texts(names, "setSearchResult", &refused);
    const QStringList idList = refused ? QStringList() : ParserScriptEngine::texts(ids, "setSearchResult", &refused);
    if (!refused)
        m_host->setSearchResult(imageList, nameList, idList);
}

QString ScriptTools::toBase64(const QString &data) const
{
    return m_host->toBase64(data);
}

void ScriptTools::setParserSel(const QVariant &data)
{
    bool refused = false;
    const QStringList list = ParserScriptEngine::texts(data, "setParserSel", &refused);
    if (!refused)
        m_host->setParserSel(list);
}

void ScriptTools::setFieldsSetTmp(const QVariant &data)
{
    if (ParserScriptEngine::refused(data, "setFieldsSetTmp"))
        return;
    m_host->setFieldsSetTmp(data);
}

void ScriptTools::setReg(const QString &reg, const QString &reg2)
{
    m_host->setReg(reg, reg2);
}

QString ScriptTools::getHtmlPage() const
{
    return m_host->getHtmlPage();
}

void ScriptTools::setCountry(const QVariant &country)
{
    if (ParserScriptEngine::refused(country, "setCountry"))
        return;
    m_host->setCountry(country);
}

void ScriptTools::setTheme(const QVariant &theme)
{
    if (ParserScriptEngine::refused(theme, "setTheme"))
        return;
    m_host->setTheme(theme);
}

void ScriptTools::setDescription(const QVariant &des)
{
    if (ParserScriptEngine::refused(des, "setDescription"))
        return;
    m_host->setDescription(des);
}

void ScriptTools::setWatermark(const QVariant &wat)
{
    if (ParserScriptEngine::refused(wat, "setWatermark"))
        return;
    m_host->setWatermark(wat);
}

void ScriptTools::setFieldsRequest(const QString &url)
{
    m_host->setFieldsRequest(url);
}

void ScriptTools::scriptLog(const QVariant &str) const
{
    if (ParserScriptEngine::refused(str, "scriptLog"))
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

void ScriptTools::setDetailData(const QVariant &value)
{
    if (ParserScriptEngine::refused(value, "setDetailData"))
        return;
    m_host->setDetailDataValue(value);
}

QVariant ScriptTools::listFields() const
{
    return m_host->listFields;
}

void ScriptTools::setListFields(const QVariant &data)
{
    bool refused = false;
    const QStringList value = ParserScriptEngine::texts(data, "listFields", &refused);
    if (!refused && m_host->listFields != value)
        m_host->listFields = value;
}

QVariant ScriptTools::extraKeys() const
{
    return m_host->extraKeys;
}

void ScriptTools::setExtraKeys(const QVariant &data)
{
    bool refused = false;
    const QStringList value = ParserScriptEngine::texts(data, "extraKeys", &refused);
    if (!refused && m_host->extraKeys != value)
        m_host->extraKeys = value;
}

QString ScriptTools::requestDetail() const
{
    return m_host->requestDetail;
}

void ScriptTools::setRequestDetail(const QString &value)
{
    if (m_host->requestDetail != value)
        m_host->requestDetail = value;
}

void ScriptTools::setFieldsColnect(const QString &index)
{
    m_host->setFieldsColnect(index);
}

void ScriptTools::setTypeOperation(const QString &type)
{
    m_host->setTypeOperation(type);
}

void ScriptTools::setLang(const QString &lang)
{
    m_host->setLang(lang);
}

void ScriptTools::abort()
{
    m_host->abort();
}
