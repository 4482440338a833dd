#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

// The item a parser host gathers: its pictures in the order they were fetched, and its values
// by the names the parser gives them ("Links", "Country", "Themes", "Description", "Watermark"
// and "Rating" among them where filled).
struct CParserItemData
{
    QList<QImage> images;
    QMap<QString, QString> fields;
};
