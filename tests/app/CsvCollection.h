#pragma once

#include "CDataFile.h"

#include <QList>
#include <QString>
#include <QStringList>

// A field of the small collections the CSV tests export and import.
struct Field
{
    int type;
    const char *key;
    const char *caption;
};

// The collection "<folder>/coll.znt" of the given fields, every one listed in the grid in the
// given order, Tags fields with the values red, green and blue; the template record is built,
// no items yet.
inline void makeCsvCollection(CDataFile &doc, const QString &folder, const QList<Field> &fields)
{
    for (const Field &f : fields) {
        CDataFile::sheaderdata h;
        h.type = f.type;
        h.key = QString::fromLatin1(f.key);
        h.caption = QString::fromUtf8(f.caption);
        h.listKind = 1;
        h.gridPosition = doc.doc.docHeader.size() + 1;
        if (h.type == CDataFile::FT_TAGS)
            h.values = QStringList{"red", "green", "blue"};
        doc.doc.docHeader.append(h);
    }
    doc.initRecordFields(doc.doc.templateRecord);
    doc.setCurrentFolder(folder);
    doc.setCurrentFileName(QStringLiteral("coll.znt"));
    doc.updateDocumentState();
}
