#pragma once

#include "CDataFile.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Makes `d` an open collection (file name, folder, template record) of fields of the given
// types, keyed "f0", "f1", ..., every one listed in the grid in field order; Tags fields name
// the values "red", "blue" and "green". The records are the caller's.
inline void makeListedCollection(CDataFile &d, const QList<int> &types)
{
    d.clear();
    for (int i = 0; i < types.size(); ++i) {
        CDataFile::sheaderdata h;
        h.type = types.at(i);
        h.key = QStringLiteral("f%1").arg(i);
        h.caption = QStringLiteral("Field %1").arg(i);
        h.listKind = 1;
        h.gridPosition = i + 1;
        if (h.type == CDataFile::FT_TAGS)
            h.values = QStringList{"red", "blue", "green"};
        d.doc.docHeader.append(h);
    }
    d.deleteRecordFields(d.doc.templateRecord);
    d.initRecordFields(d.doc.templateRecord);
    d.doc.picture = QImage(16, 16, QImage::Format_ARGB32);
    d.doc.picture.fill(Qt::white);
    d.setCurrentFolder(QStringLiteral("/collections"));
    d.setCurrentFileName(QStringLiteral("grid.znt"));
    d.updateDocumentState();
}

// A new record of `d`, appended, its nodes built.
inline CDataFile::slinedata *appendRecord(CDataFile &d)
{
    auto *r = new CDataFile::slinedata;
    d.initRecordFields(r);
    d.doc.records.append(r);
    return r;
}

// One record per name, appended, with the name in field 0 (a String field).
inline void appendNamedRecords(CDataFile &d, const QStringList &names)
{
    for (const QString &name : names)
        appendRecord(d)->setStringValue(0, name, CDataFile::FT_STRING);
}
