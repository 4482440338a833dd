#pragma once

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QTextStream>

// Shared by the style tests: whitespace-insensitive sheet comparison and the expected sheets.

// Whitespace between tokens is not significant: runs collapse to one space and vanish next to
// braces and semicolons.
inline QString normalizedSheet(QString sheet)
{
    sheet = sheet.simplified();
    static const QRegularExpression aroundPunct(QStringLiteral("\\s*([{};])\\s*"));
    sheet.replace(aroundPunct, QStringLiteral("\\1"));
    return sheet;
}

// Reads "[name]" sections of rules; "#" lines are comments; "@IMAGES@" becomes imagesFolder.
inline QMap<QString, QString> readExpectedSheets(const QString &path, const QString &imagesFolder)
{
    QMap<QString, QString> sheets;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return sheets;
    QTextStream in(&f);
    in.setCodec("UTF-8");
    QString current;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith(QLatin1Char('#')) || line.trimmed().isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2);
            sheets[current];
            continue;
        }
        QString rule = line;
        rule.replace(QStringLiteral("@IMAGES@"), imagesFolder);
        sheets[current] += rule + QLatin1Char('\n');
    }
    return sheets;
}
