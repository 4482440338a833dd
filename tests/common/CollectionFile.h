#pragma once

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <functional>

// Writes folder/name.znt through the document code: one String field and `records` items
// "item 0", "item 1", ...; `prepare` may change the document (name, picture, password) before
// it is saved. The path, or an empty text when the file could not be written.
inline QString writeStringCollection(const QString &folder, const QString &name, int records,
                                     const std::function<void(CDataFile &)> &prepare = {})
{
    CAppSettings settings;
    CStorage store(nullptr, CStorage::sImageSettings());
    CDataFile d(&store, &settings);
    CDataFile::sheaderdata field;
    field.type = CDataFile::FT_STRING;
    field.key = QStringLiteral("f0");
    field.caption = QStringLiteral("Field 0");
    d.doc.docHeader = {field};
    d.initRecordFields(d.doc.templateRecord);
    for (int i = 0; i < records; ++i) {
        auto *r = new CDataFile::slinedata;
        d.initRecordFields(r);
        r->setStringValue(0, QStringLiteral("item %1").arg(i), CDataFile::FT_STRING);
        d.doc.records.append(r);
    }
    if (prepare)
        prepare(d);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".znt");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QDataStream stream(&file);
    d.save(stream, folder + QLatin1Char('/'), path, false, true);
    if (!file.commit())
        return QString();
    return path;
}

// Reads the collection file at `path` through the document code into `into` (a document with a
// store and settings of its own): the reader's result, 0 when it read the file whole; -1 when
// the file cannot be opened.
inline int readCollectionFile(const QString &path, CDataFile &into)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    return into.load(stream, QFileInfo(path).absolutePath() + QLatin1Char('/'), path);
}
