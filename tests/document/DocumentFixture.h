#pragma once

#include "CDataFile.h"

#include <QList>

// Field definitions of the given types, keyed "f0", "f1", ... in order.
inline QList<CDataFile::sheaderdata> makeHeader(const QList<int> &types)
{
    QList<CDataFile::sheaderdata> header;
    for (int i = 0; i < types.size(); ++i) {
        CDataFile::sheaderdata h;
        h.type = types.at(i);
        h.key = QStringLiteral("f%1").arg(i);
        h.caption = QStringLiteral("Field %1").arg(i);
        header.append(h);
    }
    return header;
}

// One field of every type that has a node, plus the node-less type 5.
inline QList<int> everyFieldType()
{
    return {CDataFile::FT_NUMBER, CDataFile::FT_INTEGER, CDataFile::FT_DATE, CDataFile::FT_STRING,
            CDataFile::FT_TEXT, CDataFile::FT_NONE5, CDataFile::FT_IMAGELIST, CDataFile::FT_CATEGORY,
            CDataFile::FT_FIXEDCATEGORY, CDataFile::FT_TAGS, CDataFile::FT_RATING, CDataFile::FT_ICON,
            CDataFile::FT_12, CDataFile::FT_AUTHORS, CDataFile::FT_FORMULA, CDataFile::FT_LOCATION,
            CDataFile::FT_TIME};
}

// One condition of a search filter, its value parsed as the filter editor stores it.
inline CDataFile::sFormulaElement filterCondition(int logic, int field, int op, const QString &text,
                                                  bool caseSensitive = false)
{
    CDataFile::sFormulaElement c;
    c.logic = logic;
    c.fieldIndex = field;
    c.op = op;
    c.value = text;
    c.setValue(text);
    c.caseSensitive = caseSensitive;
    return c;
}

// A record that frees its nodes when the test ends, whatever the outcome.
struct ScopedRecord
{
    CDataFile::slinedata rec;
    ~ScopedRecord()
    {
        for (CDataFile::sfielddata *f : rec.fields) {
            if (f)
                CDataFile::deleteFieldNode(f, f->type, QString());
        }
    }
    CDataFile::slinedata *operator->() { return &rec; }
    CDataFile::slinedata *get() { return &rec; }
};
