/*
 * Creates, copies and frees field nodes by type code, and turns type codes and dates into display
 * text. The node functions hand an operation template to dispatchOnType, which runs it for the
 * class that belongs to the code. Nodes come either from a heap allocation of their own or from a
 * shared block, and m_blockOffset tells which way they must be freed. Date text is built in two
 * steps: the format is split into three parts, then each part is written in that order.
 */
#include "CDataFile.h"

#include "CNodeBlock.h"
#include "FieldNodeClasses.h"
#include "SearchFolding.h"

void CDataFile::sfieldString::setFoldedSearchText(const QString &text)
{
    searchText = text;
    foldSearchText(searchText);
}

QString fieldTypeName(int code)
{
    switch (code) {
    case CDataFile::FT_NUMBER: return QStringLiteral("Number");
    case CDataFile::FT_INTEGER: return QStringLiteral("Integer");
    case CDataFile::FT_DATE: return QStringLiteral("Date");
    case CDataFile::FT_STRING: return QStringLiteral("String");
    case CDataFile::FT_TEXT: return QStringLiteral("Text");
    case CDataFile::FT_IMAGELIST: return QStringLiteral("Image List");
    case CDataFile::FT_CATEGORY: return QStringLiteral("Category");
    case CDataFile::FT_FIXEDCATEGORY: return QStringLiteral("Fixed Category");
    case CDataFile::FT_TAGS: return QStringLiteral("Tags");
    case CDataFile::FT_RATING: return QStringLiteral("Rating");
    case CDataFile::FT_ICON: return QStringLiteral("Icon");
    case CDataFile::FT_AUTHORS: return QStringLiteral("Authors");
    case CDataFile::FT_FORMULA: return QStringLiteral("Formula");
    case CDataFile::FT_LOCATION: return QStringLiteral("Location");
    case CDataFile::FT_TIME: return QStringLiteral("Time");
    default: return QStringLiteral("-");
    }
}

namespace {

template<typename T>
CDataFile::sfielddata *copyAs(const CDataFile::sfielddata *n)
{
    // The cast is unchecked, so T must be the node's real class; cloneField() ensures this by
    // dispatching on the node's own type.
    return new T(*static_cast<const T *>(n));
}

template<typename T>
void deleteAs(CDataFile::sfielddata *n)
{
    // Read before the destructor runs, since the node's members may not be read afterwards. Zero
    // means the node has its own allocation; otherwise it is destroyed in place and its memory is
    // handed back to the block.
    const quint32 blockOffset = n->m_blockOffset;
    T *node = static_cast<T *>(n);
    if (!blockOffset) {
        delete node;
        return;
    }
    node->~T();
    CNodeBlock::release(n, blockOffset);
}

using FieldNodeClasses::dispatchOnType;

// A new node on the heap of its own; deleteAs frees it with `delete`, which pairs with this.
template<typename T>
struct CreateOp
{
    void operator()(const QString &key, CDataFile::sfielddata **out) const
    {
        *out = FieldNodeClasses::construct<T>(::operator new(sizeof(T)), key);
    }
};

template<typename T>
struct CopyOp
{
    void operator()(const CDataFile::sfielddata *n, CDataFile::sfielddata **out) const { *out = copyAs<T>(n); }
};

template<typename T>
struct DeleteOp
{
    void operator()(CDataFile::sfielddata *n) const { deleteAs<T>(n); }
};

} // namespace

CDataFile::sfielddata *CDataFile::createField(int type, const QString &key)
{
    // Stays null if the dispatch runs no operation, so callers must be ready for a null result.
    sfielddata *out = nullptr;
    dispatchOnType<CreateOp>(type, key, &out);
    return out;
}

CDataFile::sfielddata *CDataFile::cloneField(const sfielddata *node)
{
    if (!node)
        return nullptr;
    sfielddata *out = nullptr;
    dispatchOnType<CopyOp>(node->type, node, &out);
    return out;
}

bool CDataFile::deleteFieldNode(sfielddata *node, int type, const QString &key)
{
    // The type must match because it picks the class that deleteAs casts to. A false result from
    // these checks leaves the node untouched and still owned by the caller.
    if (!node || node->type != type)
        return false;
    // An empty key skips the key comparison.
    if (!key.isEmpty() && key != node->m_key)
        return false;
    return dispatchOnType<DeleteOp>(type, node);
}

QStringList dateFormatParts(const QString &format)
{
    QStringList parts = format.toUpper().split(QLatin1Char('/'));
    // "dd/MM/yyyy" gives DD, MM, YYYY, while "yyyy-MM-dd" has no slash, forms one part and falls
    // back to the default order.
    if (parts.size() != 3)
        parts = QStringList{QStringLiteral("YYYY"), QStringLiteral("MM"), QStringLiteral("DD")};
    return parts;
}

namespace {

// A date part: "-" for 0, else the digits zero-padded to the width, a minus in front.
void appendDatePart(QString &out, int v, int width)
{
    if (v == 0) {
        out += QLatin1Char('-');
        return;
    }
    if (v < 0)
        out += QLatin1Char('-');
    char digits[24];
    int n = 0;
    // Widening to 64 bits before qAbs keeps the smallest int from overflowing. Digits come out
    // last first and are reversed below: -5 at width 2 becomes "-05".
    for (quint64 rest = quint64(qAbs(qint64(v))); rest > 0; rest /= 10)
        digits[n++] = char('0' + rest % 10);
    for (int pad = n; pad < width; ++pad)
        out += QLatin1Char('0');
    while (n > 0)
        out += QLatin1Char(digits[--n]);
}

} // namespace

QString formatDateText(int year, int month, int day, const QStringList &parts)
{
    QString out;
    out.reserve(10); // "dd/MM/yyyy"
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        const QString &p = parts.at(i);
        // Skips the part and its slash: day 5 of 2024 with DD, MMM, YYYY gives "05/2024".
        if (p.size() != 2 && p.size() != 4)
            continue;
        if (i > 0)
            out += QLatin1Char('/');
        if (p == QLatin1String("YYYY"))
            appendDatePart(out, year, 4);
        else if (p == QLatin1String("MM"))
            appendDatePart(out, month, 2);
        else if (p == QLatin1String("DD"))
            appendDatePart(out, day, 2);
    }
    return out;
}

QString formatDateText(int year, int month, int day, const QString &format)
{
    // Splits the format on each call; for many dates, split once and use the other overload.
    return formatDateText(year, month, day, dateFormatParts(format));
}
