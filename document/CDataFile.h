#pragma once

#include <QDate>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include "idNameImg.h"

class CStorage;
class CAppSettings;

// The open collection document: its structure of typed fields, its records, and
// everything stored with them. A plain class: no virtual functions, no QObject.
class CDataFile
{
public:
    // Field type codes. Code 5 has no value node; code 12 holds one integer and has no name.
    enum FIELD_TYPE {
        FT_NUMBER = 0,
        FT_INTEGER = 1,
        FT_DATE = 2,
        FT_STRING = 3,
        FT_TEXT = 4,
        FT_NONE5 = 5,
        FT_IMAGELIST = 6,
        FT_CATEGORY = 7,
        FT_FIXEDCATEGORY = 8,
        FT_TAGS = 9,
        FT_RATING = 10,
        FT_ICON = 11,
        FT_12 = 12,
        FT_AUTHORS = 13,
        FT_FORMULA = 14,
        FT_LOCATION = 15,
        FT_TIME = 16
    };

    // ---- Field value nodes ------------------------------------------------------
    // Nodes have no virtual functions: code reads `type` and treats the node as the
    // class of that type. They are freed only through deleteFieldNode, which destroys
    // each as the class of its type.

    struct sfielddata
    {
        int type;
        QString m_key;

        sfielddata(int t, const QString &k) : type(t), m_key(k) {}
        QString key() const { return m_key; }
        void setKey(const QString &k) { m_key = k; }
    };

    struct sfieldNumber : sfielddata
    {
        double value = 0.0;
        explicit sfieldNumber(const QString &k) : sfielddata(FT_NUMBER, k) {}
    };

    // Base of every int-valued node, so that one integer accessor serves them all.
    struct sfieldInteger : sfielddata
    {
        int value = 0;
        explicit sfieldInteger(const QString &k) : sfielddata(FT_INTEGER, k) {}

    protected:
        sfieldInteger(int t, int v, const QString &k) : sfielddata(t, k), value(v) {}
    };

    // year << 16 | month << 8 | day
    struct sfieldDate : sfieldInteger
    {
        static constexpr int kDefault = (2000 << 16) | (1 << 8) | 1;
        explicit sfieldDate(const QString &k) : sfieldInteger(FT_DATE, kDefault, k) {}
        static int pack(int year, int month, int day) { return (year << 16) + (month << 8) + day; }
        static int pack(const QDate &d) { return pack(d.year(), d.month(), d.day()); }
        static QDate unpack(int v) { return QDate(v >> 16, (v >> 8) & 0xFF, v & 0xFF); }
        QDate date() const { return unpack(value); }
    };

    struct sfieldString : sfielddata
    {
        QString value;
        QString searchText; // folded or plain copy used by search; never stored
        explicit sfieldString(const QString &k) : sfielddata(FT_STRING, k) {}
        void setFoldedSearchText(const QString &text);

    protected:
        sfieldString(int t, const QString &k) : sfielddata(t, k) {}
    };

    struct sfieldText : sfieldString
    {
        explicit sfieldText(const QString &k) : sfieldString(FT_TEXT, k) {}
    };

    struct sfieldImageList : sfielddata
    {
        QList<idNameImg> value;
        explicit sfieldImageList(const QString &k) : sfielddata(FT_IMAGELIST, k) {}
    };

    struct sfieldCategory : sfielddata
    {
        QString value;
        explicit sfieldCategory(const QString &k) : sfielddata(FT_CATEGORY, k) {}

    protected:
        sfieldCategory(int t, const QString &k) : sfielddata(t, k) {}
    };

    // Same layout as Category.
    struct sfieldFixedCategory : sfieldCategory
    {
        explicit sfieldFixedCategory(const QString &k) : sfieldCategory(FT_FIXEDCATEGORY, k) {}
    };

    struct sfieldTags : sfielddata
    {
        QList<int> value; // tag ids
        explicit sfieldTags(const QString &k) : sfielddata(FT_TAGS, k) {}
    };

    struct sfieldRating : sfieldInteger
    {
        explicit sfieldRating(const QString &k) : sfieldInteger(FT_RATING, 1, k) {}
    };

    struct sfieldIcon : sfieldInteger
    {
        qint64 uid = 0;       // key of the record's cached thumbnail
        QList<QImage> icons;  // loaded at run time by the image store; never stored
        explicit sfieldIcon(const QString &k) : sfieldInteger(FT_ICON, 0, k) {}
        // The key arrives as a 32-bit int and is widened with its sign.
        sfieldIcon(int v, int u, const QList<QImage> &imgs, const QString &k)
            : sfieldInteger(FT_ICON, v, k), uid(qint64(u)), icons(imgs) {}
        static sfieldIcon *createEmpty(const QString &k) { return new sfieldIcon(0, 0, QList<QImage>(), k); }
    };

    struct sfield12 : sfieldInteger
    {
        explicit sfield12(const QString &k) : sfieldInteger(FT_12, -1, k) {}
    };

    struct sfieldAuthors : sfielddata
    {
        QStringList value;
        explicit sfieldAuthors(const QString &k) : sfielddata(FT_AUTHORS, k) {}
    };

    struct sfieldFormula : sfielddata
    {
        double value = 0.0;
        QString resultText; // display text of the last evaluation; never stored
        QString textValue;
        QString script;
        int auxInt = 0;
        QString auxText;
        explicit sfieldFormula(const QString &k) : sfielddata(FT_FORMULA, k) {}
        sfieldFormula(double v, const QString &result, const QString &text, const QString &src, int aux,
                      const QString &auxT, const QString &k)
            : sfielddata(FT_FORMULA, k), value(v), resultText(result), textValue(text), script(src), auxInt(aux),
              auxText(auxT) {}
        static sfieldFormula *createEmpty(const QString &k)
        {
            return new sfieldFormula(0.0, QString(""), QString(""), QString(""), 0, QString(""), k);
        }
    };

    struct sfieldLocation : sfielddata
    {
        double latitude = 0.0;
        double longitude = 0.0;
        explicit sfieldLocation(const QString &k) : sfielddata(FT_LOCATION, k) {}
        sfieldLocation(double lat, double lon, const QString &k) : sfielddata(FT_LOCATION, k), latitude(lat), longitude(lon) {}
        static sfieldLocation *createEmpty(const QString &k) { return new sfieldLocation(0.0, 0.0, k); }
    };

    // hour << 16 | minute << 8 | second
    struct sfieldTime : sfieldInteger
    {
        explicit sfieldTime(const QString &k) : sfieldInteger(FT_TIME, 0, k) {}
        static int pack(int h, int m, int s) { return (h << 16) | (m << 8) | s; }
        static int pack(const QTime &t) { return pack(t.hour(), t.minute(), t.second()); }
        static QTime unpack(int v) { return QTime(v >> 16, (v >> 8) & 0xFF, v & 0xFF); }
        QTime time() const { return unpack(value); }
    };

    // A new node of the class of `type`, with its key set and defaults; null for 5 and unknown codes.
    static sfielddata *createField(int type, const QString &key);
    // A copy of `node` as the class of its type (null for a null node or an unknown type).
    static sfielddata *cloneField(const sfielddata *node);
    // Destroys `node` as the class of `type`. Refused (false, node untouched) when the node is
    // null, its type differs, or a non-empty `key` differs from the node's key.
    static bool deleteFieldNode(sfielddata *node, int type, const QString &key);
};

// The name of a field type code; "-" for 5, 12 and every unknown code.
QString fieldTypeName(int code);

// A possibly partial date (0 month or day allowed) in the order of a date format
// such as "dd/MM/yyyy"; a format without exactly three "/" parts reads "YYYY/MM/DD".
QString formatDateText(int year, int month, int day, const QString &format);
