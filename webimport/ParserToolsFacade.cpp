/*
 * Passes calls on to one CParserTools, m_tools, once ParserHostLimits has let their texts through.
 * Text that is only worked on is put to takes(), text for a field or a collection to keeps(), and
 * calls that make a collection grow also ask mayKeep() with its present size. A refused call
 * returns an empty text, 0, false or nothing, and the work is not handed to m_tools. The field
 * setters each bind one method to one fixed label of setValue(), so their caller picks a field by
 * method and not by label.
 */
#include "ParserToolsFacade.h"

#include "CParserTools.h"
#include "ParserHostLimits.h"

// The tools are also the QObject parent, so the facade is deleted with them and has to be created
// on the heap. That deletion happens in ~QObject, after the CParserTools part is gone, so a
// destructor added here could not use m_tools.
ParserToolsFacade::ParserToolsFacade(CParserTools *tools) : QObject(tools), m_tools(tools)
{}

// No text comes in, so there is nothing to check. The other methods that take no argument, or only
// numbers, go straight to the tools as well.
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
    if (!ParserHostLimits::keeps("setUrlScr", url))
        return;
    m_tools->setUrlScr(url);
}

// The size given to mayKeep() is that of ahrefi before the append. keeps() stands first, so the
// count is not asked when the text is already refused.
void ParserToolsFacade::appendToAhrefi(const QString &val)
{
    if (!ParserHostLimits::keeps("appendToAhrefi", val) || !ParserHostLimits::mayKeep("appendToAhrefi", m_tools->ahrefi.size()))
        return;
    m_tools->appendToAhrefi(val);
}

// Counted against ahreftext alone: the sizes of ahrefi and ahref play no part, so one list may be
// refused an entry while another still takes one.
void ParserToolsFacade::appendToAhreftext(const QString &val)
{
    if (!ParserHostLimits::keeps("appendToAhreftext", val) || !ParserHostLimits::mayKeep("appendToAhreftext", m_tools->ahreftext.size()))
        return;
    m_tools->appendToAhreftext(val);
}

void ParserToolsFacade::appendToAhref(const QString &val)
{
    if (!ParserHostLimits::keeps("appendToAhref", val) || !ParserHostLimits::mayKeep("appendToAhref", m_tools->ahref.size()))
        return;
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

// Only the text is checked; isLower goes on as it came. To the caller, the empty text of a refusal
// looks like an attribute that came back empty.
QString ParserToolsFacade::getAttribute(const QString &tag, int isLower)
{
    if (!ParserHostLimits::takes("getAttribute", tag))
        return QString();
    return m_tools->getAttribute(tag, isLower);
}

QString ParserToolsFacade::getPlainText(int mode)
{
    return m_tools->getPlainText(mode);
}

// The level is not clamped here; whatever range it needs is for CParserTools to keep. The same
// goes for getPWebTagName() and getPAttribute().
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
    if (!ParserHostLimits::takes("getPAttribute", tag))
        return QString();
    return m_tools->getPAttribute(tag, level);
}

// Both texts are checked in one call. A refusal answers false, which the caller cannot tell from a
// false of the tools.
bool ParserToolsFacade::isAddVal(const QString &key, const QString &val, int CaseSensitivity)
{
    if (!ParserHostLimits::takes("isAddVal", key, val))
        return false;
    return m_tools->isAddVal(key, val, CaseSensitivity);
}

void ParserToolsFacade::addCheckVal(const QString &key, const QString &val)
{
    // Three limits are asked in turn: the texts, the number of keys, and the number of values
    // under this key. With 5 keys stored, a new key asks for 5 and 1 more, a known one for 5 and 0
    // more, so a known key can still gain values when no new key is allowed. value() gives an
    // empty default for a missing key without inserting it, so a refused call leaves checkValues
    // as it was.
    if (!ParserHostLimits::keeps("addCheckVal", key, val)
        || !ParserHostLimits::mayKeep("addCheckVal", m_tools->checkValues.size(), m_tools->checkValues.contains(key) ? 0 : 1)
        || !ParserHostLimits::mayKeep("addCheckVal", m_tools->checkValues.value(key).size()))
        return;
    m_tools->addCheckVal(key, val);
}

// Zero is also what a refused call returns, so a 0 alone does not prove that the search ran.
int ParserToolsFacade::indexOf(const QString &str, const QString &val, int m)
{
    if (!ParserHostLimits::takes("indexOf", str, val))
        return 0;
    return m_tools->indexOf(str, val, m);
}

// A refused text comes back as an empty one; it is not shortened to fit the limit.
QString ParserToolsFacade::truncate(const QString &str, int pos)
{
    if (!ParserHostLimits::takes("truncate", str))
        return QString();
    return m_tools->truncate(str, pos);
}

// Returns 0 for a refused text, so a script that loops up to strSize() and reads strAt() makes no
// turn at all over such a text.
int ParserToolsFacade::strSize(const QString &str)
{
    if (!ParserHostLimits::takes("strSize", str))
        return 0;
    return m_tools->strSize(str);
}

// The whole text comes in for one position, so the check on it runs again for each turn of a
// script's loop.
QString ParserToolsFacade::strAt(const QString &str, int i)
{
    if (!ParserHostLimits::takes("strAt", str))
        return QString();
    return m_tools->strAt(str, i);
}

// Only the input is checked. mayMake() is asked in replace() and strLower(), where the result can
// be longer than the input.
QString ParserToolsFacade::simplified(const QString &str)
{
    if (!ParserHostLimits::takes("simplified", str))
        return QString();
    return m_tools->simplified(str);
}

// Both texts are checked, so a short text with an oversized prefix can be refused too; the answer
// is then 0. endsWith() works alike.
int ParserToolsFacade::startsWith(const QString &str, const QString &with)
{
    if (!ParserHostLimits::takes("startsWith", str, with))
        return 0;
    return m_tools->startsWith(str, with);
}

int ParserToolsFacade::endsWith(const QString &str, const QString &with)
{
    if (!ParserHostLimits::takes("endsWith", str, with))
        return 0;
    return m_tools->endsWith(str, with);
}

// A refusal gives 0 pieces, so a loop up to splitSize() that reads splitAt() stops before its
// first turn. Mind the parameter names: they stand as val, str here and as str, val in splitAt(),
// and each method passes them on in its own declared order.
int ParserToolsFacade::splitSize(const QString &val, const QString &str, int mode)
{
    if (!ParserHostLimits::takes("splitSize", val, str))
        return 0;
    return m_tools->splitSize(val, str, mode);
}

// Nothing is kept here between calls: each piece is asked for with the full text again, which is
// checked each time.
QString ParserToolsFacade::splitAt(const QString &str, const QString &val, int i, int mode)
{
    if (!ParserHostLimits::takes("splitAt", str, val))
        return QString();
    return m_tools->splitAt(str, val, i, mode);
}

QString ParserToolsFacade::replace(const QString &str, const QString &before, const QString &after)
{
    // The length of the result is worked out before the replacement is made, since modest
    // arguments can give a huge text: 1000 times "a", each replaced by 1000 characters, makes
    // 1000000. takes() stands first, so oversized inputs are refused before replacedSize() has to
    // go through them.
    if (!ParserHostLimits::takes("replace", str, before, after)
        || !ParserHostLimits::mayMake("replace", CParserTools::replacedSize(str, before, after, ParserHostLimits::kMaxResultChars)))
        return QString();
    return m_tools->replace(str, before, after);
}

int ParserToolsFacade::chrIsDigit(const QString &str)
{
    if (!ParserHostLimits::takes("chrIsDigit", str))
        return 0;
    return m_tools->chrIsDigit(str);
}

// Checks both ends of the work. U+0130, one character, lowers to "i" and a combining dot, two
// characters, so the input check alone does not bound the result. A result that is too long is
// dropped whole, not cut.
QString ParserToolsFacade::strLower(const QString &str)
{
    if (!ParserHostLimits::takes("strLower", str))
        return QString();
    // A few characters lower to two: the length is known once it is made.
    const QString lower = m_tools->strLower(str);
    return ParserHostLimits::mayMake("strLower", lower.size()) ? lower : QString();
}

// The number is handed on as it came, so a negative one or one past the end is for CParserTools to
// settle. strRight(), strChop() and strMid() treat their numbers in the same way.
QString ParserToolsFacade::strLeft(const QString &str, int val)
{
    if (!ParserHostLimits::takes("strLeft", str))
        return QString();
    return m_tools->strLeft(str, val);
}

QString ParserToolsFacade::strRight(const QString &str, int val)
{
    if (!ParserHostLimits::takes("strRight", str))
        return QString();
    return m_tools->strRight(str, val);
}

QString ParserToolsFacade::strChop(const QString &str, int val)
{
    if (!ParserHostLimits::takes("strChop", str))
        return QString();
    return m_tools->strChop(str, val);
}

QString ParserToolsFacade::strNumOnly(const QString &str)
{
    if (!ParserHostLimits::takes("strNumOnly", str))
        return QString();
    return m_tools->strNumOnly(str);
}

QString ParserToolsFacade::strMid(const QString &str, int i, int len)
{
    if (!ParserHostLimits::takes("strMid", str))
        return QString();
    return m_tools->strMid(str, i, len);
}

// CaseSensitivity is the name of an int parameter here, not Qt's enum. A false means either the
// answer of the tools or a refused text.
bool ParserToolsFacade::strContains(const QString &str, const QString &val, int CaseSensitivity)
{
    if (!ParserHostLimits::takes("strContains", str, val))
        return false;
    return m_tools->strContains(str, val, CaseSensitivity);
}

void ParserToolsFacade::strSave(int num, const QString &str)
{
    // A number already in use adds 0 entries, a new one adds 1, so a script can go on saving under
    // its old numbers when no new one is allowed.
    if (!ParserHostLimits::keeps("strSave", str)
        || !ParserHostLimits::mayKeep("strSave", m_tools->savedStrings.size(), m_tools->savedStrings.contains(num) ? 0 : 1))
        return;
    m_tools->strSave(num, str);
}

QString ParserToolsFacade::strGet(int num)
{
    return m_tools->strGet(num);
}

// Of a refused text the tools get nothing, not even its start.
void ParserToolsFacade::outDebug(const QString &str)
{
    if (!ParserHostLimits::takes("outDebug", str))
        return;
    m_tools->outDebug(str);
}

void ParserToolsFacade::outDebug(int number)
{
    m_tools->outDebug(number);
}

// This check is about the text of the address only and says nothing about where it leads.
void ParserToolsFacade::getImg(const QString &url)
{
    if (!ParserHostLimits::takes("getImg", url))
        return;
    m_tools->getImg(url);
}

void ParserToolsFacade::getImg2(const QString &url)
{
    if (!ParserHostLimits::takes("getImg2", url))
        return;
    m_tools->getImg2(url);
}

// Goes to a method of its own in the tools, not to setValue() as the fields from setTitle() on do.
void ParserToolsFacade::setRating(const QString &rating)
{
    if (!ParserHostLimits::keeps("setRating", rating))
        return;
    m_tools->setRating(rating);
}

void ParserToolsFacade::setAddAuthor(const QString &author, bool checkAdd)
{
    // Besides the text, the values already stored under "Author" in checkValues are counted; a
    // missing key counts as 0. checkAdd plays no part in this, so the limit is asked before the
    // tools decide whether the author is added.
    if (!ParserHostLimits::keeps("setAddAuthor", author)
        || !ParserHostLimits::mayKeep("setAddAuthor", m_tools->checkValues.value(QStringLiteral("Author")).size()))
        return;
    m_tools->setAddAuthor(author, checkAdd);
}

// The pattern of the field setters that follow: keeps() gets the method's own name and the value,
// then setValue() gets the field's label. A refused value leaves the field as it was and does not
// clear it. A new setter made by copying needs three changes: the method name, the name given to
// keeps(), and the label.
void ParserToolsFacade::setTitle(const QString &value)
{
    if (!ParserHostLimits::keeps("setTitle", value))
        return;
    m_tools->setValue(QStringLiteral("Title"), value);
}

void ParserToolsFacade::setFormat(const QString &value)
{
    if (!ParserHostLimits::keeps("setFormat", value))
        return;
    m_tools->setValue(QStringLiteral("Format"), value);
}

void ParserToolsFacade::setPages(const QString &value)
{
    if (!ParserHostLimits::keeps("setPages", value))
        return;
    m_tools->setValue(QStringLiteral("Pages"), value);
}

void ParserToolsFacade::setPublisher(const QString &value)
{
    if (!ParserHostLimits::keeps("setPublisher", value))
        return;
    m_tools->setValue(QStringLiteral("Publisher"), value);
}

void ParserToolsFacade::setEdition(const QString &value)
{
    if (!ParserHostLimits::keeps("setEdition", value))
        return;
    m_tools->setValue(QStringLiteral("Edition"), value);
}

// The year stays a text: nothing here turns it into a number. The same holds for pages, price,
// weight and the other fields that usually hold figures.
void ParserToolsFacade::setYear(const QString &value)
{
    if (!ParserHostLimits::keeps("setYear", value))
        return;
    m_tools->setValue(QStringLiteral("Year"), value);
}

// Writes the "Date" label alone; no year is derived from it here.
void ParserToolsFacade::setDate(const QString &value)
{
    if (!ParserHostLimits::keeps("setDate", value))
        return;
    m_tools->setValue(QStringLiteral("Date"), value);
}

// The label is the full word "Language", not the short form in the method name.
void ParserToolsFacade::setLang(const QString &value)
{
    if (!ParserHostLimits::keeps("setLang", value))
        return;
    m_tools->setValue(QStringLiteral("Language"), value);
}

// One label, "ISBN / ID", serves books and other items, so the value is not tested for the form of
// an ISBN here.
void ParserToolsFacade::setIsbn(const QString &value)
{
    if (!ParserHostLimits::keeps("setIsbn", value))
        return;
    m_tools->setValue(QStringLiteral("ISBN / ID"), value);
}

// A description that is refused is dropped whole, not shortened to fit.
void ParserToolsFacade::setDescr(const QString &value)
{
    if (!ParserHostLimits::keeps("setDescr", value))
        return;
    m_tools->setValue(QStringLiteral("Description"), value);
}

void ParserToolsFacade::setPrice(const QString &value)
{
    if (!ParserHostLimits::keeps("setPrice", value))
        return;
    m_tools->setValue(QStringLiteral("Price"), value);
}

void ParserToolsFacade::setCountry(const QString &value)
{
    if (!ParserHostLimits::keeps("setCountry", value))
        return;
    m_tools->setValue(QStringLiteral("Country"), value);
}

void ParserToolsFacade::setWeight(const QString &value)
{
    if (!ParserHostLimits::keeps("setWeight", value))
        return;
    m_tools->setValue(QStringLiteral("Weight"), value);
}

// Sets a field of the item; it has nothing to do with strSize() or splitSize(), which measure
// texts.
void ParserToolsFacade::setSize(const QString &value)
{
    if (!ParserHostLimits::keeps("setSize", value))
        return;
    m_tools->setValue(QStringLiteral("Size"), value);
}

void ParserToolsFacade::setCode(const QString &value)
{
    if (!ParserHostLimits::keeps("setCode", value))
        return;
    m_tools->setValue(QStringLiteral("Code"), value);
}

void ParserToolsFacade::setSeries(const QString &value)
{
    if (!ParserHostLimits::keeps("setSeries", value))
        return;
    m_tools->setValue(QStringLiteral("Series"), value);
}

void ParserToolsFacade::setPerforations(const QString &value)
{
    if (!ParserHostLimits::keeps("setPerforations", value))
        return;
    m_tools->setValue(QStringLiteral("Perforations"), value);
}

void ParserToolsFacade::setDenomination(const QString &value)
{
    if (!ParserHostLimits::keeps("setDenomination", value))
        return;
    m_tools->setValue(QStringLiteral("Denomination"), value);
}

void ParserToolsFacade::setColor(const QString &value)
{
    if (!ParserHostLimits::keeps("setColor", value))
        return;
    m_tools->setValue(QStringLiteral("Color"), value);
}

void ParserToolsFacade::setEmission(const QString &value)
{
    if (!ParserHostLimits::keeps("setEmission", value))
        return;
    m_tools->setValue(QStringLiteral("Emission"), value);
}

void ParserToolsFacade::setPrinting(const QString &value)
{
    if (!ParserHostLimits::keeps("setPrinting", value))
        return;
    m_tools->setValue(QStringLiteral("Printing"), value);
}

// The label is "Print run" with a small r, while setProductLine() uses "Product Line". Labels
// follow no common rule, so they cannot be built from the method names.
void ParserToolsFacade::setPrintRun(const QString &value)
{
    if (!ParserHostLimits::keeps("setPrintRun", value))
        return;
    m_tools->setValue(QStringLiteral("Print run"), value);
}

// "Face value" and the "Denomination" of setDenomination() are separate labels, and neither setter
// fills the other.
void ParserToolsFacade::setFaceValue(const QString &value)
{
    if (!ParserHostLimits::keeps("setFaceValue", value))
        return;
    m_tools->setValue(QStringLiteral("Face value"), value);
}

// The value goes on as one text and is not split into single themes here.
void ParserToolsFacade::setThemes(const QString &value)
{
    if (!ParserHostLimits::keeps("setThemes", value))
        return;
    m_tools->setValue(QStringLiteral("Themes"), value);
}

void ParserToolsFacade::setIssuedOn(const QString &value)
{
    if (!ParserHostLimits::keeps("setIssuedOn", value))
        return;
    m_tools->setValue(QStringLiteral("Issued on"), value);
}

void ParserToolsFacade::setLastIssueDate(const QString &value)
{
    if (!ParserHostLimits::keeps("setLastIssueDate", value))
        return;
    m_tools->setValue(QStringLiteral("Last issue date"), value);
}

void ParserToolsFacade::setDistribution(const QString &value)
{
    if (!ParserHostLimits::keeps("setDistribution", value))
        return;
    m_tools->setValue(QStringLiteral("Distribution"), value);
}

// The method name is plural, the label "Composition" singular.
void ParserToolsFacade::setCompositions(const QString &value)
{
    if (!ParserHostLimits::keeps("setCompositions", value))
        return;
    m_tools->setValue(QStringLiteral("Composition"), value);
}

void ParserToolsFacade::setMintage(const QString &value)
{
    if (!ParserHostLimits::keeps("setMintage", value))
        return;
    m_tools->setValue(QStringLiteral("Mintage"), value);
}

void ParserToolsFacade::setEdgeVariety(const QString &value)
{
    if (!ParserHostLimits::keeps("setEdgeVariety", value))
        return;
    m_tools->setValue(QStringLiteral("Edge Variety"), value);
}

// Written under a label of its own, not appended to what setCompositions() set.
void ParserToolsFacade::setCompositionDetails(const QString &value)
{
    if (!ParserHostLimits::keeps("setCompositionDetails", value))
        return;
    m_tools->setValue(QStringLiteral("Composition Details"), value);
}

void ParserToolsFacade::setVariants(const QString &value)
{
    if (!ParserHostLimits::keeps("setVariants", value))
        return;
    m_tools->setValue(QStringLiteral("Variants"), value);
}

// "Usage" here and "Use" in setUse() are two different labels, so the setters cannot stand in for
// each other.
void ParserToolsFacade::setUsage(const QString &value)
{
    if (!ParserHostLimits::keeps("setUsage", value))
        return;
    m_tools->setValue(QStringLiteral("Usage"), value);
}

void ParserToolsFacade::setParts(const QString &value)
{
    if (!ParserHostLimits::keeps("setParts", value))
        return;
    m_tools->setValue(QStringLiteral("Parts"), value);
}

void ParserToolsFacade::setMinifigures(const QString &value)
{
    if (!ParserHostLimits::keeps("setMinifigures", value))
        return;
    m_tools->setValue(QStringLiteral("Minifigures"), value);
}

void ParserToolsFacade::setCompany(const QString &value)
{
    if (!ParserHostLimits::keeps("setCompany", value))
        return;
    m_tools->setValue(QStringLiteral("Company"), value);
}

// "Manufacturer", "Company", "Publisher" and "Brand" are four separate labels; a value for one is
// not copied to the others here.
void ParserToolsFacade::setManufacturer(const QString &value)
{
    if (!ParserHostLimits::keeps("setManufacturer", value))
        return;
    m_tools->setValue(QStringLiteral("Manufacturer"), value);
}

void ParserToolsFacade::setLocation(const QString &value)
{
    if (!ParserHostLimits::keeps("setLocation", value))
        return;
    m_tools->setValue(QStringLiteral("Location"), value);
}

void ParserToolsFacade::setArtist(const QString &value)
{
    if (!ParserHostLimits::keeps("setArtist", value))
        return;
    m_tools->setValue(QStringLiteral("Artist"), value);
}

// Neither this setter nor setType() looks at the other's field, so nothing here asks for an order
// between them.
void ParserToolsFacade::setSubtype(const QString &value)
{
    if (!ParserHostLimits::keeps("setSubtype", value))
        return;
    m_tools->setValue(QStringLiteral("Subtype"), value);
}

void ParserToolsFacade::setType(const QString &value)
{
    if (!ParserHostLimits::keeps("setType", value))
        return;
    m_tools->setValue(QStringLiteral("Type"), value);
}

void ParserToolsFacade::setRarity(const QString &value)
{
    if (!ParserHostLimits::keeps("setRarity", value))
        return;
    m_tools->setValue(QStringLiteral("Rarity"), value);
}

void ParserToolsFacade::setSet(const QString &value)
{
    if (!ParserHostLimits::keeps("setSet", value))
        return;
    m_tools->setValue(QStringLiteral("Set"), value);
}

void ParserToolsFacade::setGame(const QString &value)
{
    if (!ParserHostLimits::keeps("setGame", value))
        return;
    m_tools->setValue(QStringLiteral("Game"), value);
}

// Takes a text, so a value such as "007" is passed on with its zeros.
void ParserToolsFacade::setNumber(const QString &value)
{
    if (!ParserHostLimits::keeps("setNumber", value))
        return;
    m_tools->setValue(QStringLiteral("Number"), value);
}

void ParserToolsFacade::setSubject(const QString &value)
{
    if (!ParserHostLimits::keeps("setSubject", value))
        return;
    m_tools->setValue(QStringLiteral("Subject"), value);
}

void ParserToolsFacade::setBrand(const QString &value)
{
    if (!ParserHostLimits::keeps("setBrand", value))
        return;
    m_tools->setValue(QStringLiteral("Brand"), value);
}

void ParserToolsFacade::setBeverage(const QString &value)
{
    if (!ParserHostLimits::keeps("setBeverage", value))
        return;
    m_tools->setValue(QStringLiteral("Beverage"), value);
}

void ParserToolsFacade::setUse(const QString &value)
{
    if (!ParserHostLimits::keeps("setUse", value))
        return;
    m_tools->setValue(QStringLiteral("Use"), value);
}

// Both words of the label have a capital, as in "Edge Variety" and "Composition Details".
void ParserToolsFacade::setProductLine(const QString &value)
{
    if (!ParserHostLimits::keeps("setProductLine", value))
        return;
    m_tools->setValue(QStringLiteral("Product Line"), value);
}
