#pragma once

#include <QString>

// One image of an Image List value: the number of the image file
// ("img" + 8 hexadecimal digits + ".jpg" in the collection's image folder)
// and the name shown for it.
struct idNameImg
{
    int id = 0;
    QString name;

    idNameImg() = default;
    idNameImg(int i, const QString &n) : id(i), name(n) {}
    bool operator==(const idNameImg &o) const { return id == o.id && name == o.name; }
};
