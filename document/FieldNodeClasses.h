#pragma once

#include "CDataFile.h"

#include <new>

// The node class of each field type code, for the code that makes, copies, places and
// frees nodes as the class of their type.
namespace FieldNodeClasses {

// Calls F<Class>()(args...) for the node class of a type code; false for a code without one.
template <template <typename> class F, typename... Args>
bool dispatchOnType(int type, Args &&...args)
{
    using D = CDataFile;
    switch (type) {
    // clang-format off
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
    // clang-format on
    }
}

// Builds at `place` a node of class T with `key` and the defaults of a new field.
template <typename T>
T *construct(void *place, const QString &key)
{
    return new (place) T(key);
}

// A new Formula holds empty texts, not null ones (its createEmpty form).
template <>
inline CDataFile::sfieldFormula *construct<CDataFile::sfieldFormula>(void *place, const QString &key)
{
    return new (place) CDataFile::sfieldFormula(0.0, QString(""), QString(""), QString(""), 0, QString(""), key);
}

} // namespace FieldNodeClasses
