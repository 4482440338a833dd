// Deletes k of n items the way the Delete command does (the store forgets their thumbnails, the
// document frees their records, both in one batch) for two values of k in the same run, on a
// fresh collection each time, and prints the time of each.
#include "BenchSupport.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTextStream>

using D = CDataFile;

namespace {

struct Collection
{
    CAppSettings settings;
    CStorage store;
    D document;

    Collection(const CStorage::sImageSettings &folders, int count)
        : store(nullptr, folders)
        , document(&store, &settings)
    {
        for (int type : {D::FT_STRING, D::FT_IMAGELIST, D::FT_ICON}) {
            D::sheaderdata h;
            h.type = type;
            h.key = QStringLiteral("f%1").arg(type);
            document.doc.docHeader.append(h);
        }
        // Every record shows the same picture, so each one's thumbnail file is known to the
        // store without writing a file per record.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        const QList<idNameImg> images{store.addImage(picture, QStringLiteral("p"))};
        QList<QImage> icons;
        store.loadThumbIcon(0, icons, 0, images, false, false, -1);
        for (int i = 0; i < count; ++i) {
            auto *r = new D::slinedata;
            document.initRecordFields(r);
            r->setStringValue(0, QStringLiteral("Item %1").arg(i), D::FT_STRING);
            r->setImageList(1, images);
            document.doc.records.append(r);
            store.loadThumbIcon(i, icons, 0, images, false, true, -1);
        }
        document.updateDocumentState();
    }
};

// Milliseconds to delete `k` records spread evenly over a collection of `n`.
double deleteSpread(const CStorage::sImageSettings &images, int n, int k)
{
    Collection c(images, n);
    QList<int> positions;
    for (int i = 0; i < k; ++i)
        positions << int(qint64(i) * n / k);
    QElapsedTimer t;
    t.start();
    c.store.removeItems(positions);
    c.document.removeRecords(positions);
    const double ms = t.nsecsElapsed() / 1e6;
    if (c.document.doc.records.size() != n - k || c.store.thumbnailFiles(n - k - 1).isEmpty())
        qFatal("the deletion left the wrong records");
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    // The store traces every thumbnail call; a hundred thousand of them would drown the figures.
    QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false\ndefault.debug=false"));
    QTextStream out(stdout);
    const QList<int> sizes = collectionSizes(argc, argv, {100000});
    const int n = sizes.first();

    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/images");
    QDir().mkpath(dir.path() + "/cache");
    CStorage::sImageSettings images;
    images.setImagesPath(dir.path() + "/images/");
    images.setCachePath(dir.path() + "/cache/");

    const int rounds = 3;
    QVector<double> small;
    QVector<double> large;
    const int fewer = qMax(1, n / 100);
    const int more = qMax(1, n / 10);
    for (int r = 0; r < rounds; ++r) {
        small << deleteSpread(images, n, fewer);
        large << deleteSpread(images, n, more);
    }
    const double a = median(small);
    const double b = median(large);
    out << "delete " << fewer << " of " << n << " items: " << a << " ms (median of " << rounds << ")\n";
    out << "delete " << more << " of " << n << " items: " << b << " ms (median of " << rounds << ")\n";
    out << "ratio: " << (a > 0 ? b / a : 0.0) << " (target: at most 2)\n";
    return 0;
}
