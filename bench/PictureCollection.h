#pragma once

// The picture collections of the thumbnail benchmarks: the start-up benchmark's stamp collection
// (OpenCollection.h) whose items each hold generated JPEG pictures in the collection's image
// folder, as a collector's scans would be. The pictures are made on all cores; they are never
// committed.
#include "OpenCollection.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>
#include <numeric>
#include <random>
#include <vector>

namespace PictureCollection {

// About 47 KB a picture at 600 x 400, what the collections these benchmarks stand for hold.
constexpr int kJpegQuality = 75;

// A photograph-like picture: a gradient, shapes, a stamp-like frame and grain, different for
// every id, so the JPEG decoder does the work a scan asks of it.
inline QImage makePicture(int id, const QSize &size)
{
    std::mt19937 dice(quint32(id) * 2654435761u);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor::fromHsv(int(dice() % 360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(int(dice() % 360), 200, 90));
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 24; ++i) {
        p.setPen(QPen(QColor::fromHsv(int(dice() % 360), 180, 200), 1 + int(dice() % 5)));
        p.setBrush(QColor::fromHsv(int(dice() % 360), int(dice() % 255), int(dice() % 255), 120));
        const int w = 20 + int(dice() % unsigned(size.width() / 3));
        const int h = 20 + int(dice() % unsigned(size.height() / 3));
        p.drawEllipse(int(dice() % unsigned(size.width())) - w / 2, int(dice() % unsigned(size.height())) - h / 2, w, h);
    }
    p.setPen(QPen(Qt::white, 8, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(image.rect().adjusted(10, 10, -10, -10));
    p.setPen(Qt::black);
    QFont font = p.font();
    font.setPixelSize(size.height() / 5);
    p.setFont(font);
    p.drawText(image.rect(), Qt::AlignCenter, QString::number(id));
    p.end();
    // Grain: what keeps a scan from compressing to nothing.
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(dice() % 25) - 12;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}


// Writes the start-up benchmark's collection of `items` items at `path` with `perItem` pictures
// of `size` each, shown in the card view at the open (or the list view), its thumbnail cache
// folder left empty: the first open makes every thumbnail.
inline bool writeCollection(const QString &path, int items, int perItem, const QSize &size, bool cards,
                            QString *error)
{
    if (!OpenCollection::writeCollection(path, items, error))
        return false;
    // Read back through the document, which sets the store's folders from the file's place.
    CAppSettings settings;
    CStorage store(nullptr, CStorage::sImageSettings());
    D doc(&store, &settings);
    const QFileInfo target(path);
    {
        QFile file(path);
        QDataStream in(&file);
        if (!file.open(QIODevice::ReadOnly) || doc.load(in, target.absolutePath() + QLatin1Char('/'), path) != 0) {
            *error = QStringLiteral("cannot read %1").arg(path);
            return false;
        }
    }
    const QString imageFolder = store.imageFilePath(0, true);
    if (!QDir().mkpath(imageFolder)) {
        *error = QStringLiteral("cannot create %1").arg(imageFolder);
        return false;
    }

    std::vector<int> ids(size_t(items) * size_t(perItem));
    std::iota(ids.begin(), ids.end(), 1);
    std::atomic<int> failed{0};
    QtConcurrent::blockingMap(ids, [&](int id) {
        QImageWriter writer(store.imageFilePath(id), "jpg");
        writer.setQuality(kJpegQuality);
        if (!writer.write(makePicture(id, size)))
            ++failed;
    });
    if (failed > 0) {
        *error = QStringLiteral("%1 pictures could not be written into %2").arg(failed).arg(imageFolder);
        return false;
    }

    const int list = doc.headerIndexByType(D::FT_IMAGELIST);
    if (list < 0) {
        *error = QStringLiteral("the collection has no Image List field");
        return false;
    }
    for (int i = 0; i < items; ++i) {
        for (int k = 0; k < perItem; ++k) {
            const int id = 1 + i * perItem + k;
            doc.doc.records.at(i)->appendImage(list, idNameImg(id, QStringLiteral("scan %1").arg(id)));
        }
    }
    // As a collection the program made: every picture's thumbnail shown in the grid's column.
    doc.doc.thumbSize = 64;
    doc.doc.props.insert(QStringLiteral("dataViewer"), cards ? QStringLiteral("Thumb") : QStringLiteral("List"));

    QSaveFile file(path);
    QDataStream out(&file);
    if (!file.open(QIODevice::WriteOnly)
        || !doc.save(out, target.absolutePath() + QLatin1Char('/'), path, false, true)
        || out.status() != QDataStream::Ok || !file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    // Whatever the read made in the cache folder goes.
    QDir(store.thumbnailFilePath(0, true)).removeRecursively();
    return true;
}

} // namespace PictureCollection
