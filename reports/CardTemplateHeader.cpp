#include "CardTemplateHeader.h"

#include "CAppSettings.h"
#include "CTemplateInfo.h"
#include "TemplateStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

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
    // readPicture checks the picture's declared size before any pixel is allocated.
    if (!TemplateStream::readPicture(stream, preview) || stream.status() != QDataStream::Ok)
        return false;
    if (preview.isNull() && settings)
        preview.load(settings->imagesFolder + QStringLiteral("noimage.png"));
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
