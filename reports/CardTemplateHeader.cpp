#include "CardTemplateHeader.h"

#include "CAppSettings.h"
#include "CTemplateInfo.h"
#include "RegularFile.h"
#include "TemplateStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QString>

bool readCardTemplateHeader(QIODevice *device, CTemplateInfo *info, const CAppSettings *settings)
{
    if (!device || !info || !device->isReadable())
        return false;
    QDataStream stream(device);
    TemplateStream::prepare(stream);
    qint32 version = 0;
    if (!TemplateStream::readHead(stream, version))
        return false;
    QString title;
    qint32 unused = 0;
    QImage preview;
    stream >> title >> unused;
    if (stream.status() != QDataStream::Ok)
        return false;
    // The preview's chunks are walked first; only a whole one is decoded, and only when the
    // budget allows (readPicture checks its declared size before any pixel is allocated).
    const qint64 start = device->pos();
    if (!TemplateStream::skipPicture(stream) || !device->seek(start))
        return false;
    if (!TemplateStream::readPicture(stream, preview)) {
        // A picture refused by its own declared size is damage and refuses the template; one
        // refused for want of pixels in the list's budget only leaves the template without it.
        if (stream.status() == QDataStream::Ok)
            return false;
        preview = QImage();
    }
    if (preview.isNull() && settings)
        preview = readRegularImage(settings->imagesFolder + QStringLiteral("noimage.png"));
    info->title = title;
    info->path.clear();
    info->preview = preview;
    return true;
}

bool readCardTemplateHeader(const QByteArray &bytes, CTemplateInfo *info, const CAppSettings *settings)
{
    QByteArray copy(bytes);
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    return readCardTemplateHeader(&buffer, info, settings);
}

bool readCardTemplateTitle(const QByteArray &bytes, QString *title)
{
    if (!title)
        return false;
    QDataStream stream(bytes);
    TemplateStream::prepare(stream);
    qint32 version = 0;
    if (!TemplateStream::readHead(stream, version))
        return false;
    QString stored;
    qint32 unused = 0;
    stream >> stored >> unused;
    if (stream.status() != QDataStream::Ok || !TemplateStream::skipPicture(stream))
        return false;
    *title = stored;
    return true;
}
