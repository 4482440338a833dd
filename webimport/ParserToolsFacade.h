/*
 * Gives parser scripts a narrow object to call in place of the whole CParserTools widget. Each
 * Q_INVOKABLE method is registered with Qt's meta-object system, which is how an engine finds it
 * by name at run time, and the call goes on to the tools through one stored pointer. The class
 * declares no signals, slots or properties of its own, so what it offers scripts is the list of
 * invokable methods. Their names and parameter order are therefore a contract with script text: a
 * rename still compiles here and fails only when a script makes the call.
 */
#pragma once

#include <QObject>
#include <QString>

// A forward declaration is enough for a pointer, so users of this header do not pull in the
// widget's own; code that calls through the pointer needs the full type.
class CParserTools;

// "PTools" in the parser tools' engine: the text functions, link lists, saved strings,
// duplicate checks, picture downloads and value setters of CParserTools, each passed on. Nothing
// else of the widget (its slots such as close, its network managers and reply handlers) is
// within a script's reach, and neither is the deletion of this object: the tools own it. The
// tools' loadedImage is not passed on either: a script's handler of it would run outside the
// watchdog, when the downloads end.
class ParserToolsFacade : public QObject
{
    Q_OBJECT
public:
    // Takes the tools as a plain pointer, which must stay valid for as long as scripts can call
    // this object.
    explicit ParserToolsFacade(CParserTools *tools);

    Q_INVOKABLE QString getRecName();
    Q_INVOKABLE QString getRecCode();
    Q_INVOKABLE void setUrlScr(const QString &url);
    Q_INVOKABLE void appendToAhrefi(const QString &val);
    Q_INVOKABLE void appendToAhreftext(const QString &val);
    Q_INVOKABLE void appendToAhref(const QString &val);
    Q_INVOKABLE void appendToAhrefpx();
    Q_INVOKABLE QString getWebTagName();
    // The default gives the meta-object two signatures, so getAttribute("href") equals
    // getAttribute("href", 1). The second number is isLower here but level in getPAttribute: the
    // same 2 means different things to the two.
    Q_INVOKABLE QString getAttribute(const QString &tag, int isLower = 1);
    Q_INVOKABLE QString getPlainText(int mode = 1);
    Q_INVOKABLE int elementIsNull(int level);
    Q_INVOKABLE QString getPWebTagName(int level);
    Q_INVOKABLE QString getPAttribute(const QString &tag, int level);
    Q_INVOKABLE bool isAddVal(const QString &key, const QString &val, int CaseSensitivity = 0);
    Q_INVOKABLE void addCheckVal(const QString &key, const QString &val);
    Q_INVOKABLE int indexOf(const QString &str, const QString &val, int m = 0);
    // Hands back the text as its result, unlike QString::truncate, which changes the string in
    // place; a script has to use what is returned.
    Q_INVOKABLE QString truncate(const QString &str, int pos);
    Q_INVOKABLE int strSize(const QString &str);
    Q_INVOKABLE QString strAt(const QString &str, int i);
    Q_INVOKABLE QString simplified(const QString &str);
    // The answer is an int, so a script gets a number: a strict comparison with true fails even
    // for 1. isAddVal and strContains return a real bool.
    Q_INVOKABLE int startsWith(const QString &str, const QString &with);
    Q_INVOKABLE int endsWith(const QString &str, const QString &with);
    Q_INVOKABLE int splitSize(const QString &val, const QString &str, int mode = 1);
    Q_INVOKABLE QString splitAt(const QString &str, const QString &val, int i, int mode = 1);
    Q_INVOKABLE QString replace(const QString &str, const QString &before, const QString &after);
    Q_INVOKABLE int chrIsDigit(const QString &str);
    Q_INVOKABLE QString strLower(const QString &str);
    Q_INVOKABLE QString strLeft(const QString &str, int val);
    Q_INVOKABLE QString strRight(const QString &str, int val);
    Q_INVOKABLE QString strChop(const QString &str, int val);
    Q_INVOKABLE QString strNumOnly(const QString &str);
    // The default matches QString::mid, where -1 means everything from i on: "abcdef" from 2 gives
    // "cdef".
    Q_INVOKABLE QString strMid(const QString &str, int i, int len = -1);
    Q_INVOKABLE bool strContains(const QString &str, const QString &val, int CaseSensitivity = 0);
    Q_INVOKABLE void strSave(int num, const QString &str);
    Q_INVOKABLE QString strGet(int num);
    Q_INVOKABLE void outDebug(const QString &str);
    // Shares its name with the text overload; the engine chooses between them by the argument a
    // script passes.
    Q_INVOKABLE void outDebug(int number);
    // Returns nothing, so a script cannot tell from the call whether a picture came.
    Q_INVOKABLE void getImg(const QString &url);
    Q_INVOKABLE void getImg2(const QString &url);

    // The value setters.
    Q_INVOKABLE void setTitle(const QString &value);
    Q_INVOKABLE void setFormat(const QString &value);
    Q_INVOKABLE void setRating(const QString &rating);
    // Alone among these setters it takes a second argument; a script that leaves it out gets
    // checkAdd as true.
    Q_INVOKABLE void setAddAuthor(const QString &author, bool checkAdd = true);
    // Numeric-looking values such as pages, year and price are taken as text too, so this
    // interface does not force them into a number.
    Q_INVOKABLE void setPages(const QString &value);
    Q_INVOKABLE void setPublisher(const QString &value);
    Q_INVOKABLE void setEdition(const QString &value);
    Q_INVOKABLE void setYear(const QString &value);
    Q_INVOKABLE void setDate(const QString &value);
    Q_INVOKABLE void setLang(const QString &value);
    Q_INVOKABLE void setIsbn(const QString &value);
    Q_INVOKABLE void setDescr(const QString &value);
    Q_INVOKABLE void setPrice(const QString &value);
    Q_INVOKABLE void setCountry(const QString &value);
    Q_INVOKABLE void setWeight(const QString &value);
    Q_INVOKABLE void setSize(const QString &value);
    Q_INVOKABLE void setCode(const QString &value);
    Q_INVOKABLE void setSeries(const QString &value);
    Q_INVOKABLE void setPerforations(const QString &value);
    Q_INVOKABLE void setDenomination(const QString &value);
    Q_INVOKABLE void setColor(const QString &value);
    Q_INVOKABLE void setEmission(const QString &value);
    Q_INVOKABLE void setPrinting(const QString &value);
    Q_INVOKABLE void setPrintRun(const QString &value);
    Q_INVOKABLE void setFaceValue(const QString &value);
    Q_INVOKABLE void setThemes(const QString &value);
    Q_INVOKABLE void setIssuedOn(const QString &value);
    Q_INVOKABLE void setLastIssueDate(const QString &value);
    Q_INVOKABLE void setDistribution(const QString &value);
    Q_INVOKABLE void setCompositions(const QString &value);
    Q_INVOKABLE void setMintage(const QString &value);
    Q_INVOKABLE void setEdgeVariety(const QString &value);
    Q_INVOKABLE void setCompositionDetails(const QString &value);
    Q_INVOKABLE void setVariants(const QString &value);
    Q_INVOKABLE void setUsage(const QString &value);
    Q_INVOKABLE void setParts(const QString &value);
    Q_INVOKABLE void setMinifigures(const QString &value);
    Q_INVOKABLE void setCompany(const QString &value);
    Q_INVOKABLE void setManufacturer(const QString &value);
    Q_INVOKABLE void setLocation(const QString &value);
    Q_INVOKABLE void setArtist(const QString &value);
    Q_INVOKABLE void setSubtype(const QString &value);
    Q_INVOKABLE void setType(const QString &value);
    Q_INVOKABLE void setRarity(const QString &value);
    Q_INVOKABLE void setSet(const QString &value);
    Q_INVOKABLE void setGame(const QString &value);
    Q_INVOKABLE void setNumber(const QString &value);
    Q_INVOKABLE void setSubject(const QString &value);
    Q_INVOKABLE void setBrand(const QString &value);
    Q_INVOKABLE void setBeverage(const QString &value);
    // Separate from setUsage: a script has to pick the exact name, as the two are different
    // methods.
    Q_INVOKABLE void setUse(const QString &value);
    Q_INVOKABLE void setProductLine(const QString &value);

private:
    // Not owned, and a raw pointer does not turn null when its target is deleted. Being private
    // and no property, it stays out of a script's sight.
    CParserTools *m_tools;
};
