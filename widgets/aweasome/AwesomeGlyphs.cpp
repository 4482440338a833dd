#include "AwesomeGlyphs.h"

#include "PlatformFolders.h"

#include <QFile>
#include <QFontDatabase>

namespace {
QString awesomeFamily;
}

QString awesomeGlyph(int code)
{
    if (awesomeFamily.isEmpty()) {
        QFile f(PlatformFolders::programDataFolder() + QStringLiteral("/fonts/fontawesome-4.7.0.ttf"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        const int id = QFontDatabase::addApplicationFontFromData(f.readAll());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            return QString();
        awesomeFamily = families.first();
    }
    return QString(QChar(ushort(code & 0xFFFF)));
}

QFont awesomeFont()
{
    if (awesomeFamily.isEmpty())
        awesomeGlyph(0xF2B9);
    return QFont(awesomeFamily);
}

QString awesomeFontFamily()
{
    return awesomeFamily;
}
