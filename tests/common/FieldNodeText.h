/*
 * Turns a field node into one line of text, so that a mismatch shows up as two readable strings.
 * The node's type tag picks the class it is read as, and texts and lists pass through the quoting
 * helpers on their way into the line. Nothing is kept between calls and the node is only read.
 */
#pragma once

#include "CDataFile.h"
#include "FieldNodes.h"

#include <QString>
#include <QStringList>

// Field value nodes as text, for tests that compare nodes whole.

inline QString quoted(const QString &s)
{
    // A null text gives the bare word null, an empty one gives "", and a text that spells null
    // gets quotes, so the three differ.
    return s.isNull() ? QStringLiteral("null") : QLatin1Char('"') + s + QLatin1Char('"');
}

// Each item is quoted on its own before joining: "a" and a null text give ["a",null]. An empty
// list gives [], a list of one empty text [""].
inline QString quoted(const QStringList &list)
{
    QStringList items;
    for (const QString &s : list)
        items.append(quoted(s));
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Everything a node holds, its type, key and every member of its class, so that two nodes
// can be compared whole (null and empty texts kept distinct).
inline QString describe(const CDataFile::sfielddata *f)
{
    if (!f)
        return QStringLiteral("no node");
    QString out = QStringLiteral("type %1, key %2:").arg(f->type).arg(quoted(f->key()));
    // The casts are unchecked, so each case must name the class that nodes of its type really
    // have.
    switch (f->type) {
    case CDataFile::FT_NUMBER:
        // 17 significant digits tell any two different finite doubles apart; 0.1 reads
        // 0.10000000000000001.
        out += QString::number(static_cast<const CDataFile::sfieldNumber *>(f)->value, 'g', 17);
        break;
    case CDataFile::FT_INTEGER:
    case CDataFile::FT_DATE:
    case CDataFile::FT_RATING:
    case CDataFile::FT_12:
    case CDataFile::FT_TIME:
        out += QString::number(static_cast<const CDataFile::sfieldInteger *>(f)->value);
        break;
    case CDataFile::FT_ICON: {
        const auto *n = static_cast<const CDataFile::sfieldIcon *>(f);
        out += QStringLiteral("%1 uid %2 icons %3").arg(n->value).arg(n->uid).arg(n->icons.size());
        break;
    }
    case CDataFile::FT_STRING:
    case CDataFile::FT_TEXT: {
        const auto *n = static_cast<const CDataFile::sfieldString *>(f);
        out += quoted(n->value) + QStringLiteral(" search ") + quoted(n->searchText);
        break;
    }
    case CDataFile::FT_IMAGELIST:
        // Images follow in list order, so the same images reordered give another text; an empty
        // list adds nothing.
        for (const idNameImg &img : static_cast<const CDataFile::sfieldImageList *>(f)->value)
            out += QStringLiteral(" %1=%2").arg(img.id).arg(quoted(img.name));
        break;
    case CDataFile::FT_CATEGORY:
    case CDataFile::FT_FIXEDCATEGORY:
        out += quoted(static_cast<const CDataFile::sfieldCategory *>(f)->value);
        break;
    case CDataFile::FT_TAGS:
        for (int id : static_cast<const CDataFile::sfieldTags *>(f)->value)
            out += QStringLiteral(" %1").arg(id);
        break;
    case CDataFile::FT_AUTHORS:
        out += quoted(static_cast<const CDataFile::sfieldAuthors *>(f)->value);
        break;
    case CDataFile::FT_FORMULA: {
        const auto *n = static_cast<const CDataFile::sfieldFormula *>(f);
        out += QStringLiteral("%1 result %2 text %3 script %4 aux %5 %6")
                   .arg(QString::number(n->value, 'g', 17), quoted(n->resultText), quoted(n->textValue),
                        quoted(n->script))
                   .arg(n->auxInt)
                   .arg(quoted(n->auxText));
        break;
    }
    case CDataFile::FT_LOCATION: {
        const auto *n = static_cast<const CDataFile::sfieldLocation *>(f);
        out += QStringLiteral("%1,%2").arg(n->latitude, 0, 'g', 17).arg(n->longitude, 0, 'g', 17);
        break;
    }
    default:
        // A type without a case shows only its type and key before this mark.
        out += QStringLiteral("?");
    }
    return out;
}
