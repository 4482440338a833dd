#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Writes parser files as the add-on server delivers them: a stream of version 12 with magic,
// format version, version text, header text, a parser count and each parser's name and scripts.
// The count and format are the writer's to choose, so tests can make the damaged kinds too.
class ParserFileWriter
{
public:
    using Parser = QPair<QString, QStringList>;

    QString version = QStringLiteral("v1");
    QString header = QStringLiteral("header");
    QList<Parser> parsers;
    quint32 magic = 0x00707273;
    quint32 format = 2;
    // The count written; the number of parsers when negative.
    qint64 count = -1;

    ParserFileWriter &add(const QString &name, const QStringList &scripts)
    {
        parsers.append(Parser(name, scripts));
        return *this;
    }

    QByteArray bytes() const
    {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_6);
        s << magic << format << version << header << quint32(count < 0 ? parsers.size() : count);
        for (const Parser &p : parsers)
            s << p.first << p.second;
        return out;
    }

    // Writes `content` as `name` in `folder` (made when missing).
    static bool write(const QString &folder, const QByteArray &content, const QString &name = QStringLiteral("parser.prs"))
    {
        QDir().mkpath(folder);
        QFile f(folder + QLatin1Char('/') + name);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }

    bool write(const QString &folder) const { return write(folder, bytes()); }
};
