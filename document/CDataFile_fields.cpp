#include "CDataFile.h"

#include "CNodeBlock.h"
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

CDataFile::sfielddata *CDataFile::createField(int type, const QString &key)
{
    switch (type) {
    case FT_NUMBER: return new sfieldNumber(key);
    case FT_INTEGER: return new sfieldInteger(key);
    case FT_DATE: return new sfieldDate(key);
    case FT_STRING: return new sfieldString(key);
    case FT_TEXT: return new sfieldText(key);
    case FT_IMAGELIST: return new sfieldImageList(key);
    case FT_CATEGORY: return new sfieldCategory(key);
    case FT_FIXEDCATEGORY: return new sfieldFixedCategory(key);
    case FT_TAGS: return new sfieldTags(key);
    case FT_RATING: return new sfieldRating(key);
    case FT_ICON: return sfieldIcon::createEmpty(key);
    case FT_12: return new sfield12(key);
    case FT_AUTHORS: return new sfieldAuthors(key);
    case FT_FORMULA: return sfieldFormula::createEmpty(key);
    case FT_LOCATION: return sfieldLocation::createEmpty(key);
    case FT_TIME: return new sfieldTime(key);
    default: return nullptr;
    }
}

namespace {

template<typename T>
CDataFile::sfielddata *copyAs(const CDataFile::sfielddata *n)
{
    return new T(*static_cast<const T *>(n));
}

template<typename T>
void deleteAs(CDataFile::sfielddata *n)
{
    const quint32 blockOffset = n->m_blockOffset;
    T *node = static_cast<T *>(n);
    if (!blockOffset) {
        delete node;
        return;
    }
    node->~T();
    CNodeBlock::release(n, blockOffset);
}

// Calls F<Class>(args) for the node class of a type code; returns false for a code without one.
template<template<typename> class F, typename... Args>
bool dispatchOnType(int type, Args &&...args)
{
    using D = CDataFile;
    switch (type) {
    case D::FT_NUMBER: F<D::sfieldNumber>()(args...); return true;
    case D::FT_INTEGER: F<D::sfieldInteger>()(args...); return true;
    case D::FT_DATE: F<D::sfieldDate>()(args...); return true;
    case D::FT_STRING: F<D::sfieldString>()(args...); return true;
    case D::FT_TEXT: F<D::sfieldText>()(args...); return true;
    case D::FT_IMAGELIST: F<D::sfieldImageList>()(args...); return true;
    case D::FT_CATEGORY: F<D::sfieldCategory>()(args...); return true;
    case D::FT_FIXEDCATEGORY: F<D::sfieldFixedCategory>()(args...); return true;
    case D::FT_TAGS: F<D::sfieldTags>()(args...); return true;
    case D::FT_RATING: F<D::sfieldRating>()(args...); return true;
    case D::FT_ICON: F<D::sfieldIcon>()(args...); return true;
    case D::FT_12: F<D::sfield12>()(args...); return true;
    case D::FT_AUTHORS: F<D::sfieldAuthors>()(args...); return true;
    case D::FT_FORMULA: F<D::sfieldFormula>()(args...); return true;
    case D::FT_LOCATION: F<D::sfieldLocation>()(args...); return true;
    case D::FT_TIME: F<D::sfieldTime>()(args...); return true;
    default: return false;
    }
}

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
    if (!node || node->type != type)
        return false;
    if (!key.isEmpty() && key != node->m_key)
        return false;
    return dispatchOnType<DeleteOp>(type, node);
}

QString formatDateText(int year, int month, int day, const QString &format)
{
    QStringList parts = format.toUpper().split(QLatin1Char('/'));
    if (parts.size() != 3)
        parts = QStringList{QStringLiteral("YYYY"), QStringLiteral("MM"), QStringLiteral("DD")};

    const auto padded = [](int v, int width) {
        if (v == 0)
            return QStringLiteral("-");
        const QString digits = QString::number(qAbs(qint64(v))).rightJustified(width, QLatin1Char('0'));
        return v < 0 ? QStringLiteral("-") + digits : digits;
    };

    QString out;
    for (int i = 0; i < 3; ++i) {
        const QString &p = parts.at(i);
        if (p.size() != 2 && p.size() != 4)
            continue;
        if (i > 0)
            out += QLatin1Char('/');
        if (p == QLatin1String("YYYY"))
            out += padded(year, 4);
        else if (p == QLatin1String("MM"))
            out += padded(month, 2);
        else if (p == QLatin1String("DD"))
            out += padded(day, 2);
    }
    return out;
}
