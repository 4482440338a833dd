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
    m_host->setParserLangColnect(firstLang, listLang);
}

void ScriptTools::setParserLangAmazon(const QVariant &langAmazon)
{
    m_host->setParserLangAmazon(langAmazon);
}

void ScriptTools::setParserLang(const QVariant &listLang, const QVariant &firstLang)
{
    m_host->setParserLang(listLang, firstLang);
}

void ScriptTools::setParserLang(const QVariant &listLang)
{
    m_host->setParserLang(listLang);
}

void ScriptTools::setParserList(const QVariant &list)
{
    m_host->setParserList(list);
}

void ScriptTools::setParserIndex(const QVariant &listIndex)
{
    m_host->setParserIndex(listIndex);
}

void ScriptTools::setParserListColnect(const QVariant &listIndex)
{
    m_host->setParserListColnect(listIndex);
}

void ScriptTools::setParserListAmazon(const QVariant &listIndex)
{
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
    m_host->setFields(field, imgUrl, imgUrl2);
}

void ScriptTools::setSearchResult(const QVariant &images, const QVariant &names, const QVariant &ids)
{
    m_host->setSearchResult(ParserScriptEngine::texts(images), ParserScriptEngine::texts(names),
                            ParserScriptEngine::texts(ids));
}

QString ScriptTools::toBase64(const QString &data) const
{
    return m_host->toBase64(data);
}

void ScriptTools::setParserSel(const QVariant &data)
{
    m_host->setParserSel(ParserScriptEngine::texts(data));
}

void ScriptTools::setFieldsSetTmp(const QVariant &data)
{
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
    m_host->setCountry(country);
}

void ScriptTools::setTheme(const QVariant &theme)
{
    m_host->setTheme(theme);
}

void ScriptTools::setDescription(const QVariant &des)
{
    m_host->setDescription(des);
}

void ScriptTools::setWatermark(const QVariant &wat)
{
    m_host->setWatermark(wat);
}

void ScriptTools::setFieldsRequest(const QString &url)
{
    m_host->setFieldsRequest(url);
}

void ScriptTools::scriptLog(const QVariant &str) const
{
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
    m_host->setDetailDataValue(value);
}

QVariant ScriptTools::listFields() const
{
    return m_host->listFields;
}

void ScriptTools::setListFields(const QVariant &data)
{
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
