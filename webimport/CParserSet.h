#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One parser of a parser file: a name the hosts look it up by, and its scripts, numbered by
// their position from 0.
struct CParserEntry
{
    QString name;
    QStringList scripts;
};

// One parser file in memory. Copied by value: every host keeps its own.
struct CParserSet
{
    // The file head's second text; carried along, never interpreted here.
    QString headerText;
    // Compared as text to tell the newer of two copies.
    QString version;
    // The name of the file read, without folder; empty unless a file was read.
    QString fileName;
    QString extra;
    QList<CParserEntry> entries;

    // The position of the parser named `name`, or -1.
    int indexOf(const QString &name) const;

    // Magic and the one format version read; the file's only name on this system.
    static const quint32 kMagic = 0x00707273;
    static const quint32 kFormat = 2;
    static const char kFileName[];
};

// The parser file of `folder`, or a default set when there is none or it is not one. The file is
// outside input (it comes from the add-on server): counts are bounded by the bytes left, and a
// file cut short keeps the parsers read whole before the cut.
CParserSet loadParserFolder(const QString &folder);
