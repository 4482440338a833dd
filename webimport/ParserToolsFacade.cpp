#include "ParserToolsFacade.h"

#include "CParserTools.h"

ParserToolsFacade::ParserToolsFacade(CParserTools *tools) : QObject(tools), m_tools(tools)
{}

QString ParserToolsFacade::getRecName()
{
    return m_tools->getRecName();
}

QString ParserToolsFacade::getRecCode()
{
    return m_tools->getRecCode();
}

void ParserToolsFacade::setUrlScr(const QString &url)
{
    m_tools->setUrlScr(url);
}

void ParserToolsFacade::appendToAhrefi(const QString &val)
{
    m_tools->appendToAhrefi(val);
}

void ParserToolsFacade::appendToAhreftext(const QString &val)
{
    m_tools->appendToAhreftext(val);
}

void ParserToolsFacade::appendToAhref(const QString &val)
{
    m_tools->appendToAhref(val);
}

void ParserToolsFacade::appendToAhrefpx()
{
    m_tools->appendToAhrefpx();
}

QString ParserToolsFacade::getWebTagName()
{
    return m_tools->getWebTagName();
}

QString ParserToolsFacade::getAttribute(const QString &tag, int isLower)
{
    return m_tools->getAttribute(tag, isLower);
}

QString ParserToolsFacade::getPlainText(int mode)
{
    return m_tools->getPlainText(mode);
}

int ParserToolsFacade::elementIsNull(int level)
{
    return m_tools->elementIsNull(level);
}

QString ParserToolsFacade::getPWebTagName(int level)
{
    return m_tools->getPWebTagName(level);
}

QString ParserToolsFacade::getPAttribute(const QString &tag, int level)
{
    return m_tools->getPAttribute(tag, level);
}

bool ParserToolsFacade::isAddVal(const QString &key, const QString &val, int CaseSensitivity)
{
    return m_tools->isAddVal(key, val, CaseSensitivity);
}

void ParserToolsFacade::addCheckVal(const QString &key, const QString &val)
{
    m_tools->addCheckVal(key, val);
}

int ParserToolsFacade::indexOf(const QString &str, const QString &val, int m)
{
    return m_tools->indexOf(str, val, m);
}

QString ParserToolsFacade::truncate(const QString &str, int pos)
{
    return m_tools->truncate(str, pos);
}

int ParserToolsFacade::strSize(const QString &str)
{
    return m_tools->strSize(str);
}

QString ParserToolsFacade::strAt(const QString &str, int i)
{
    return m_tools->strAt(str, i);
}

QString ParserToolsFacade::simplified(const QString &str)
{
    return m_tools->simplified(str);
}

int ParserToolsFacade::startsWith(const QString &str, const QString &with)
{
    return m_tools->startsWith(str, with);
}

int ParserToolsFacade::endsWith(const QString &str, const QString &with)
{
    return m_tools->endsWith(str, with);
}

int ParserToolsFacade::splitSize(const QString &val, const QString &str, int mode)
{
    return m_tools->splitSize(val, str, mode);
}

QString ParserToolsFacade::splitAt(const QString &str, const QString &val, int i, int mode)
{
    return m_tools->splitAt(str, val, i, mode);
}

QString ParserToolsFacade::replace(const QString &str, const QString &before, const QString &after)
{
    return m_tools->replace(str, before, after);
}

int ParserToolsFacade::chrIsDigit(const QString &str)
{
    return m_tools->chrIsDigit(str);
}

QString ParserToolsFacade::strLower(const QString &str)
{
    return m_tools->strLower(str);
}

QString ParserToolsFacade::strLeft(const QString &str, int val)
{
    return m_tools->strLeft(str, val);
}

QString ParserToolsFacade::strRight(const QString &str, int val)
{
    return m_tools->strRight(str, val);
}

QString ParserToolsFacade::strChop(const QString &str, int val)
{
    return m_tools->strChop(str, val);
}

QString ParserToolsFacade::strNumOnly(const QString &str)
{
    return m_tools->strNumOnly(str);
}

QString ParserToolsFacade::strMid(const QString &str, int i, int len)
{
    return m_tools->strMid(str, i, len);
}

bool ParserToolsFacade::strContains(const QString &str, const QString &val, int CaseSensitivity)
{
    return m_tools->strContains(str, val, CaseSensitivity);
}

void ParserToolsFacade::strSave(int num, const QString &str)
{
    m_tools->strSave(num, str);
}

QString ParserToolsFacade::strGet(int num)
{
    return m_tools->strGet(num);
}

void ParserToolsFacade::outDebug(const QString &str)
{
    m_tools->outDebug(str);
}

void ParserToolsFacade::outDebug(int number)
{
    m_tools->outDebug(number);
}

void ParserToolsFacade::getImg(const QString &url)
{
    m_tools->getImg(url);
}

void ParserToolsFacade::getImg2(const QString &url)
{
    m_tools->getImg2(url);
}

void ParserToolsFacade::setRating(const QString &rating)
{
    m_tools->setRating(rating);
}

void ParserToolsFacade::setAddAuthor(const QString &author, bool checkAdd)
{
    m_tools->setAddAuthor(author, checkAdd);
}

void ParserToolsFacade::setTitle(const QString &value)
{
    m_tools->setValue(QStringLiteral("Title"), value);
}

void ParserToolsFacade::setFormat(const QString &value)
{
    m_tools->setValue(QStringLiteral("Format"), value);
}

void ParserToolsFacade::setPages(const QString &value)
{
    m_tools->setValue(QStringLiteral("Pages"), value);
}

void ParserToolsFacade::setPublisher(const QString &value)
{
    m_tools->setValue(QStringLiteral("Publisher"), value);
}

void ParserToolsFacade::setEdition(const QString &value)
{
    m_tools->setValue(QStringLiteral("Edition"), value);
}

void ParserToolsFacade::setYear(const QString &value)
{
    m_tools->setValue(QStringLiteral("Year"), value);
}

void ParserToolsFacade::setDate(const QString &value)
{
    m_tools->setValue(QStringLiteral("Date"), value);
}

void ParserToolsFacade::setLang(const QString &value)
{
    m_tools->setValue(QStringLiteral("Language"), value);
}

void ParserToolsFacade::setIsbn(const QString &value)
{
    m_tools->setValue(QStringLiteral("ISBN / ID"), value);
}

void ParserToolsFacade::setDescr(const QString &value)
{
    m_tools->setValue(QStringLiteral("Description"), value);
}

void ParserToolsFacade::setPrice(const QString &value)
{
    m_tools->setValue(QStringLiteral("Price"), value);
}

void ParserToolsFacade::setCountry(const QString &value)
{
    m_tools->setValue(QStringLiteral("Country"), value);
}

void ParserToolsFacade::setWeight(const QString &value)
{
    m_tools->setValue(QStringLiteral("Weight"), value);
}

void ParserToolsFacade::setSize(const QString &value)
{
    m_tools->setValue(QStringLiteral("Size"), value);
}

void ParserToolsFacade::setCode(const QString &value)
{
    m_tools->setValue(QStringLiteral("Code"), value);
}

void ParserToolsFacade::setSeries(const QString &value)
{
    m_tools->setValue(QStringLiteral("Series"), value);
}

void ParserToolsFacade::setPerforations(const QString &value)
{
    m_tools->setValue(QStringLiteral("Perforations"), value);
}

void ParserToolsFacade::setDenomination(const QString &value)
{
    m_tools->setValue(QStringLiteral("Denomination"), value);
}

void ParserToolsFacade::setColor(const QString &value)
{
    m_tools->setValue(QStringLiteral("Color"), value);
}

void ParserToolsFacade::setEmission(const QString &value)
{
    m_tools->setValue(QStringLiteral("Emission"), value);
}

void ParserToolsFacade::setPrinting(const QString &value)
{
    m_tools->setValue(QStringLiteral("Printing"), value);
}

void ParserToolsFacade::setPrintRun(const QString &value)
{
    m_tools->setValue(QStringLiteral("Print run"), value);
}

void ParserToolsFacade::setFaceValue(const QString &value)
{
    m_tools->setValue(QStringLiteral("Face value"), value);
}

void ParserToolsFacade::setThemes(const QString &value)
{
    m_tools->setValue(QStringLiteral("Themes"), value);
}

void ParserToolsFacade::setIssuedOn(const QString &value)
{
    m_tools->setValue(QStringLiteral("Issued on"), value);
}

void ParserToolsFacade::setLastIssueDate(const QString &value)
{
    m_tools->setValue(QStringLiteral("Last issue date"), value);
}

void ParserToolsFacade::setDistribution(const QString &value)
{
    m_tools->setValue(QStringLiteral("Distribution"), value);
}

void ParserToolsFacade::setCompositions(const QString &value)
{
    m_tools->setValue(QStringLiteral("Composition"), value);
}

void ParserToolsFacade::setMintage(const QString &value)
{
    m_tools->setValue(QStringLiteral("Mintage"), value);
}

void ParserToolsFacade::setEdgeVariety(const QString &value)
{
    m_tools->setValue(QStringLiteral("Edge Variety"), value);
}

void ParserToolsFacade::setCompositionDetails(const QString &value)
{
    m_tools->setValue(QStringLiteral("Composition Details"), value);
}

void ParserToolsFacade::setVariants(const QString &value)
{
    m_tools->setValue(QStringLiteral("Variants"), value);
}

void ParserToolsFacade::setUsage(const QString &value)
{
    m_tools->setValue(QStringLiteral("Usage"), value);
}

void ParserToolsFacade::setParts(const QString &value)
{
    m_tools->setValue(QStringLiteral("Parts"), value);
}

void ParserToolsFacade::setMinifigures(const QString &value)
{
    m_tools->setValue(QStringLiteral("Minifigures"), value);
}

void ParserToolsFacade::setCompany(const QString &value)
{
    m_tools->setValue(QStringLiteral("Company"), value);
}

void ParserToolsFacade::setManufacturer(const QString &value)
{
    m_tools->setValue(QStringLiteral("Manufacturer"), value);
}

void ParserToolsFacade::setLocation(const QString &value)
{
    m_tools->setValue(QStringLiteral("Location"), value);
}

void ParserToolsFacade::setArtist(const QString &value)
{
    m_tools->setValue(QStringLiteral("Artist"), value);
}

void ParserToolsFacade::setSubtype(const QString &value)
{
    m_tools->setValue(QStringLiteral("Subtype"), value);
}

void ParserToolsFacade::setType(const QString &value)
{
    m_tools->setValue(QStringLiteral("Type"), value);
}

void ParserToolsFacade::setRarity(const QString &value)
{
    m_tools->setValue(QStringLiteral("Rarity"), value);
}

void ParserToolsFacade::setSet(const QString &value)
{
    m_tools->setValue(QStringLiteral("Set"), value);
}

void ParserToolsFacade::setGame(const QString &value)
{
    m_tools->setValue(QStringLiteral("Game"), value);
}

void ParserToolsFacade::setNumber(const QString &value)
{
    m_tools->setValue(QStringLiteral("Number"), value);
}

void ParserToolsFacade::setSubject(const QString &value)
{
    m_tools->setValue(QStringLiteral("Subject"), value);
}

void ParserToolsFacade::setBrand(const QString &value)
{
    m_tools->setValue(QStringLiteral("Brand"), value);
}

void ParserToolsFacade::setBeverage(const QString &value)
{
    m_tools->setValue(QStringLiteral("Beverage"), value);
}

void ParserToolsFacade::setUse(const QString &value)
{
    m_tools->setValue(QStringLiteral("Use"), value);
}

void ParserToolsFacade::setProductLine(const QString &value)
{
    m_tools->setValue(QStringLiteral("Product Line"), value);
}
