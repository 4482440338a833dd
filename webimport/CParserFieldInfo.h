#pragma once

#include <QString>

// One value a parser set can deliver; the field mapping of a collection is a list of them.
struct CParserFieldInfo
{
    // 0 number or year, 1 rating, 2 string, 3 image, 4 string list, 5 category, 7 date,
    // -1 unknown.
    int type = -1;
    // The parser's key of the value.
    QString idName;
    // Its display name.
    QString name;
    bool isHide = false;
};
