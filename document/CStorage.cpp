#include "CStorage.h"

#include <QFileInfo>
#include <QImage>

CStorage::CStorage(QObject *parent, sImageSettings settings)
    : QObject(parent), m_settings(settings)
{
}

QString CStorage::imageFilePath(int id, bool folderOnly) const
{
    if (folderOnly)
        return m_settings.imagesPath();
    return m_settings.imagesPath() + QStringLiteral("img%1.jpg").arg(uint(id), 8, 16, QLatin1Char('0'));
}

QString CStorage::newImageFilePath(const QString &sourceName, int &id) const
{
    const QFileInfo src(sourceName);
    for (int i = id; i != -1; ++i) {
        const QString candidate = m_settings.imagesPath() + src.completeBaseName()
            + QStringLiteral("%1").arg(uint(i), 8, 16, QLatin1Char('0')) + QLatin1Char('.') + src.suffix();
        if (!QFileInfo::exists(candidate)) {
            id = i;
            return QFileInfo(candidate).absoluteFilePath();
        }
    }
    return QString();
}

idNameImg CStorage::addImageFile(const QString &path)
{
    QImage image(path);
    if (image.isNull())
        return idNameImg(-1, QString());
    const QString target = newImageFilePath(QStringLiteral("img.jpg"), m_nextImageId);
    if (target.isEmpty())
        return idNameImg(-1, QString());
    const idNameImg result(m_nextImageId, QFileInfo(path).fileName());
    image.save(target, "JPG", 100);
    ++m_nextImageId;
    return result;
}

void CStorage::resetImages()
{
    m_nextImageId = 1;
}
