#include "CParserSet.h"

#include "CZntReader.h"
#include "RegularFile.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>

const char CParserSet::kFileName[] = "parser.prs";

int CParserSet::indexOf(const QString &name) const
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).name == name)
            return i;
    }
    return -1;
}

CParserSet loadParserFolder(const QString &folder)
{
    QString path = folder;
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (!QFileInfo::exists(path))
        return CParserSet();

    // The exact name only: a name filter would also take "PARSER.PRS", since QDir matches
    // filters ignoring case unless told otherwise.
    const QString fileName = QLatin1String(CParserSet::kFileName);
    QFile file(path + QLatin1Char('/') + fileName);
    if (!openRegularFile(file))
        return CParserSet();
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);

    CParserSet set;
    {
        CZntReader in(stream);
        const quint32 magic = in.readUInt32();
        const quint32 format = in.readUInt32();
        if (in.failed() || magic != CParserSet::kMagic || format != CParserSet::kFormat)
            return CParserSet();
        set.version = in.readString();
        set.headerText = in.readString();
        // Stored unsigned, compared signed: from 2^31 on there are no entries.
        const qint32 count = in.readInt32();
        if (in.failed())
            return CParserSet();
        // No room is reserved for the count: entries are appended as they are read whole, so a
        // count larger than the file holds costs nothing.
        for (qint32 i = 0; i < count; ++i) {
            CParserEntry entry;
            entry.name = in.readString();
            entry.scripts = in.readStringList();
            if (in.failed())
                break;
            set.entries.append(entry);
        }
    }
    set.fileName = fileName;
    return set;
}
