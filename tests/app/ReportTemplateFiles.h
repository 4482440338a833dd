// Report template files for the report manager's tests: whole templates written by the
// template view itself, and bare heads for the ones the manager must refuse.
#pragma once

#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QSizeF>

#include <functional>

// Places an element (a frame and its content of `kind`) over `rect` and returns the content.
inline CREPageItem *placeElement(CREPage *page, int kind, const QRectF &rect)
{
    auto *frame = new CREPageItem(page->doc);
    frame->setKind(REKindFrame);
    auto *content = new CREPageItem(page->doc);
    content->setKind(kind);
    frame->setPartner(content);
    frame->fitToRect(rect, true);
    frame->lockedContent = true;
    page->addItem(frame);
    return content;
}

// Writes a template titled `title` with one page of `pageSize` units to `path`; `build` may put
// elements on the page first. False when the file was not written.
inline bool writeReportTemplate(const QString &path, CDataFile *doc, CAppSettings *settings, const QString &title,
                                const QSizeF &pageSize = QSizeF(840, 1188),
                                const std::function<void(CREPage *)> &build = {})
{
    CReportPE view(doc, settings);
    view.title = title;
    CREPage *page = view.currentPage();
    if (!page)
        return false;
    page->setSize(pageSize);
    if (build)
        build(page);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    if (view.save(stream) != 0 || stream.status() != QDataStream::Ok)
        return false;
    return file.commit();
}

// A bare template head: the length, the magic with its zero byte, the version, the title, the
// unused number and the preview.
inline QByteArray templateHead(const QByteArray &magic, qint32 version, const QString &title, const QImage &preview)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_6);
    out << quint32(magic.size() + 1);
    out.writeRawData(magic.constData(), magic.size());
    out.writeRawData("", 1);
    out << version << title << qint32(1) << preview;
    return bytes;
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
