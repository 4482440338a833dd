#pragma once

class CAppSettings;
struct CTemplateInfo;
class QByteArray;
class QIODevice;
class QString;

// Reads the head of a report or card template: the stored length (ignored), the magic with its
// zero byte, a version of at most the newest, the title, an unused number and the preview.
// True when the whole head is there and passes; `info` then holds the title and the preview
// ("noimage.png" of the program's image folder when none is stored) and an empty path, which
// the report listing sets itself. A head cut short fails like a wrong magic, so no entry without
// a title is ever listed. A whole preview that the picture budget in force (TemplateStream::
// PictureBudget) refuses is not decoded: the entry gets "noimage.png" instead. `device` is read from its current position, opened by the caller.
bool readCardTemplateHeader(QIODevice *device, CTemplateInfo *info, const CAppSettings *settings);
// The same over a card template the document keeps.
bool readCardTemplateHeader(const QByteArray &bytes, CTemplateInfo *info, const CAppSettings *settings);
// The title alone, for lists that show no preview: the stored preview is passed over, its
// chunks walked but not one pixel decoded. False when the head (preview included) is damaged.
bool readCardTemplateTitle(const QByteArray &bytes, QString *title);
