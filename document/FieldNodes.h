/*
 * Defines what each node stores and the value it starts with. Every constructor hands the base a
 * type code and the key, so a node's class and its code are fixed together. Classes that others
 * derive from have a protected constructor through which the derived class passes its own code.
 * Dates and times are packed into the int of the integer node, with pack() and unpack() converting
 * to and from Qt's types.
 */
#pragma once

#include "CDataFile.h"

// The value nodes of CDataFile's records, one class per field type, on the base
// CDataFile::sfielddata; FieldNodeClasses.h maps type codes to them.

struct CDataFile::sfieldNumber : CDataFile::sfielddata
{
    double value = 0.0;
    explicit sfieldNumber(const QString &k) : sfielddata(FT_NUMBER, k) {}
};

// Base of every int-valued node, so that one integer accessor serves them all.
struct CDataFile::sfieldInteger : CDataFile::sfielddata
{
    // What the number means depends on the derived class; code that reaches it through this base
    // gets the packed form of a date or time.
    int value = 0;
    explicit sfieldInteger(const QString &k) : sfielddata(FT_INTEGER, k) {}

protected:
    // Lets a derived class set its own type code and starting value in place of FT_INTEGER and 0.
    sfieldInteger(int t, int v, const QString &k) : sfielddata(t, k), value(v) {}
};

// year << 16 | month << 8 | day
struct CDataFile::sfieldDate : CDataFile::sfieldInteger
{
    // 1 January 2000, packed as 131072257.
    static constexpr int kDefault = (2000 << 16) | (1 << 8) | 1;
    explicit sfieldDate(const QString &k) : sfieldInteger(FT_DATE, kDefault, k) {}
    // Nothing is checked: month and day must each fit in 8 bits or they spill into the part above.
    // 15 March 2024 gives 132644864 + 768 + 15 = 132645647. For years from 0 on, packed dates
    // compare in calendar order.
    static int pack(int year, int month, int day) { return (year << 16) + (month << 8) + day; }
    // An invalid QDate has 0 for all three parts and packs to 0, which unpack() turns back into an
    // invalid date.
    static int pack(const QDate &d) { return pack(d.year(), d.month(), d.day()); }
    static QDate unpack(int v) { return QDate(v >> 16, (v >> 8) & 0xFF, v & 0xFF); }
    QDate date() const { return unpack(value); }
};

struct CDataFile::sfieldString : CDataFile::sfielddata
{
    QString value;
    QString searchText; // folded or plain copy used by search; never stored
    explicit sfieldString(const QString &k) : sfielddata(FT_STRING, k) {}
    void setFoldedSearchText(const QString &text);

protected:
    // Keeps the derived class's type code while sharing the value and its search copy.
    sfieldString(int t, const QString &k) : sfielddata(t, k) {}
};

// Differs from the string node in its type code alone, so code written for sfieldString serves
// both.
struct CDataFile::sfieldText : CDataFile::sfieldString
{
    explicit sfieldText(const QString &k) : sfieldString(FT_TEXT, k) {}
};

struct CDataFile::sfieldImageList : CDataFile::sfielddata
{
    QList<idNameImg> value;
    explicit sfieldImageList(const QString &k) : sfielddata(FT_IMAGELIST, k) {}
};

struct CDataFile::sfieldCategory : CDataFile::sfielddata
{
    QString value;
    explicit sfieldCategory(const QString &k) : sfielddata(FT_CATEGORY, k) {}

protected:
    sfieldCategory(int t, const QString &k) : sfielddata(t, k) {}
};

// Same layout as Category.
struct CDataFile::sfieldFixedCategory : CDataFile::sfieldCategory
{
    explicit sfieldFixedCategory(const QString &k) : sfieldCategory(FT_FIXEDCATEGORY, k) {}
};

struct CDataFile::sfieldTags : CDataFile::sfielddata
{
    QList<int> value; // tag ids
    explicit sfieldTags(const QString &k) : sfielddata(FT_TAGS, k) {}
};

// A new rating starts at 1, not at the 0 of a plain integer.
struct CDataFile::sfieldRating : CDataFile::sfieldInteger
{
    explicit sfieldRating(const QString &k) : sfieldInteger(FT_RATING, 1, k) {}
};

struct CDataFile::sfieldIcon : CDataFile::sfieldInteger
{
    qint64 uid = 0;       // key of the record's cached thumbnail
    QList<QImage> icons;  // loaded at run time by the image store; never stored
    // Leaves uid at 0 and the icon list empty.
    explicit sfieldIcon(const QString &k) : sfieldInteger(FT_ICON, 0, k) {}
    // The key arrives as a 32-bit int and is widened with its sign.
    sfieldIcon(int v, int u, const QList<QImage> &imgs, const QString &k)
        : sfieldInteger(FT_ICON, v, k), uid(qint64(u)), icons(imgs) {}
    // The caller owns the returned node.
    static sfieldIcon *createEmpty(const QString &k) { return new sfieldIcon(0, 0, QList<QImage>(), k); }
};

// Starts at -1, so 0 is distinct from the value of a new node.
struct CDataFile::sfield12 : CDataFile::sfieldInteger
{
    explicit sfield12(const QString &k) : sfieldInteger(FT_12, -1, k) {}
};

struct CDataFile::sfieldAuthors : CDataFile::sfielddata
{
    QStringList value;
    explicit sfieldAuthors(const QString &k) : sfielddata(FT_AUTHORS, k) {}
};

struct CDataFile::sfieldFormula : CDataFile::sfielddata
{
    double value = 0.0;
    QString resultText; // display text of the last evaluation; never stored
    QString textValue;
    QString script;
    int auxInt = 0;
    QString auxText;
    // Leaves the four texts null, unlike createEmpty(). The difference can show in written data:
    // CZntWriter stores a null string as 0xFFFFFFFF but an empty one as a byte count of 0.
    explicit sfieldFormula(const QString &k) : sfielddata(FT_FORMULA, k) {}
    sfieldFormula(double v, const QString &result, const QString &text, const QString &src, int aux,
                  const QString &auxT, const QString &k)
        : sfielddata(FT_FORMULA, k), value(v), resultText(result), textValue(text), script(src), auxInt(aux),
          auxText(auxT) {}
    // The texts are empty but not null; the caller owns the node.
    static sfieldFormula *createEmpty(const QString &k)
    {
        return new sfieldFormula(0.0, QString(""), QString(""), QString(""), 0, QString(""), k);
    }
};

struct CDataFile::sfieldLocation : CDataFile::sfielddata
{
    double latitude = 0.0;
    double longitude = 0.0;
    explicit sfieldLocation(const QString &k) : sfielddata(FT_LOCATION, k) {}
    sfieldLocation(double lat, double lon, const QString &k) : sfielddata(FT_LOCATION, k), latitude(lat), longitude(lon) {}
    // Gives the same 0, 0 point as the constructor that takes only a key, on the heap and owned by
    // the caller.
    static sfieldLocation *createEmpty(const QString &k) { return new sfieldLocation(0.0, 0.0, k); }
};

// hour << 16 | minute << 8 | second
struct CDataFile::sfieldTime : CDataFile::sfieldInteger
{
    // The starting value 0 is midnight, a valid time, so a new node can't be told from one set to
    // 00:00:00.
    explicit sfieldTime(const QString &k) : sfieldInteger(FT_TIME, 0, k) {}
    // Minute and second must each fit in 8 bits, or their bits mix with the part above. 13:45:30
    // gives 851968 + 11520 + 30 = 863518.
    static int pack(int h, int m, int s) { return (h << 16) | (m << 8) | s; }
    static int pack(const QTime &t) { return pack(t.hour(), t.minute(), t.second()); }
    // Parts out of range, such as a minute of 60, give an invalid QTime.
    static QTime unpack(int v) { return QTime(v >> 16, (v >> 8) & 0xFF, v & 0xFF); }
    QTime time() const { return unpack(value); }
};

// Defined here, after sfieldLocation, because a parameter passed by value needs the complete type.
inline void CDataFile::slinedata::setLocationValue(int index, sfieldLocation point, const QString &key)
{
    setLocationPoint(index, point, key);
}
