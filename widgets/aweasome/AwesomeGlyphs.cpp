#include "AwesomeGlyphs.h"

#include "PlatformFolders.h"
#include "WidgetsLogging.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace {

const QString kIconFontFile = QStringLiteral("/fonts/fontawesome-4.7.0.ttf");
// The address-card glyph; any code will do, only the loading matters.
constexpr int kLoadOnlyGlyph = 0xF2B9;

// Family the icon font was registered under; empty until a load succeeded, so a
// failed load is retried on the next call.
QString &awesomeFamily()
{
    static QString family;
    return family;
}

bool loadIconFont()
{
    // The font database needs a GUI application; without one there is nothing to draw with.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QString path = PlatformFolders::programDataFolder() + kIconFontFile;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(ztWidgets).noquote() << QStringLiteral("Font awesome font could not be loaded!  ") + path;
        return false;
    }
    const QByteArray data = file.readAll();
    file.close();
    const int id = QFontDatabase::addApplicationFontFromData(data);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return false;
    awesomeFamily() = families.first();
    return true;
}

} // namespace

QString awesomeGlyph(int code)
{
    if (awesomeFamily().isEmpty() && !loadIconFont())
        return QString();
    return QString(QChar(ushort(code & 0xFFFF)));
}

QFont awesomeFont()
{
    if (awesomeFamily().isEmpty())
        awesomeGlyph(kLoadOnlyGlyph);
    if (awesomeFamily().isEmpty())
        return QFont();
    return QFont(awesomeFamily());
}

QString awesomeFontFamily()
{
    return awesomeFamily();
}
