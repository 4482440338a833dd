// The card view at 20,000 and 100,000 stamps: a list view set up as the list pane sets up its
// card view (icon mode, static movement, adjusting, spacing 2, uniform item sizes) over the card
// model and delegate, 1280 x 800, with thumbnail and picture files on disk, a few hundred of them
// shared between the stamps. For each collection size, card (the default card and a rich one
// with an Image List picture and a Code 128 barcode) and card scale (100 % and 50 %):
//   T1      one warm card painted through the delegate, mean over the cards on screen (the
//           best of three passes), median over ten scroll positions;
//   T_view  a warm paint of the whole viewport (the best of three), median over the same ten
//           positions, and the paint after scrolling down by one row;
// and the ratio T_view / (T1 x cards on screen), which should stay at or below 1.3 and within
// 10 % between the two sizes. Then the change of the card scale from 100 % to 150 % (relayout
// and first paint) and the peak memory of the process.
//
//   bash tools/bench.sh bench_cards             # 20,000 and 100,000 stamps
//   build/bench/bench_cards 5000                # other sizes

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QLoggingCategory>
#include <QPainter>
#include <QScrollBar>
#include <QVector>

#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "CStorage.h"
#include "DocumentFixture.h"
#include "ZtTestEnvironment.h"
#include "viewItemDelegate.h"
#include "viewListItemData.h"
#include "viewListItemWidget.h"
#include "viewListModel.h"

using D = CDataFile;

namespace {

constexpr int kSharedPictures = 300;
const QSize kViewport(1280, 800);

QImage generatedPicture(int n)
{
    QImage img(480, 360, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 480, 360);
    g.setColorAt(0, QColor::fromHsv((n * 37) % 360, 180, 230));
    g.setColorAt(1, QColor::fromHsv((n * 37 + 120) % 360, 200, 90));
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 120));
    for (int i = 0; i < 40; ++i)
        p.drawLine((i * 53 + n) % 480, 0, (i * 97 + n * 3) % 480, 360);
    return img;
}

double ms(qint64 ns)
{
    return ns / 1e6;
}

long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

CREPageItem *addElement(CREPage *page, int kind, const QRectF &rect, const QString &key)
{
    auto *frame = new CREPageItem(page->doc);
    frame->setKind(REKindFrame);
    auto *content = new CREPageItem(page->doc);
    content->setKind(kind);
    content->key = key;
    frame->setPartner(content);
    frame->fitToRect(rect, true);
    frame->lockedContent = true;
    page->addItem(frame);
    return content;
}

// The built-in card: the title and the thumbnails on a 150 x 150 page.
void defaultCard(CReportPE &report)
{
    report.clearReport();
    CREPage *page = report.addPage(QSizeF(150, 150), QStringLiteral("Cards"));
    addElement(page, REKindIconField, QRectF(10, 5, 130, 95), QStringLiteral("f2"));
    addElement(page, REKindField, QRectF(5, 105, 140, 40), QStringLiteral("f0"))->alignment = Qt::AlignHCenter;
    report.setCurrentPage(page);
}

// A rich card: title, country, the first Image List picture, the thumbnails and a Code 128 symbol.
void richCard(CReportPE &report)
{
    report.clearReport();
    CREPage *page = report.addPage(QSizeF(300, 200), QStringLiteral("Rich"));
    addElement(page, REKindField, QRectF(5, 5, 190, 40), QStringLiteral("f0"));
    addElement(page, REKindField, QRectF(5, 45, 190, 30), QStringLiteral("f3"));
    addElement(page, REKindImageField, QRectF(200, 5, 95, 95), QStringLiteral("f1"));
    addElement(page, REKindIconField, QRectF(5, 80, 120, 110), QStringLiteral("f2"));
    CREPageItem *code = addElement(page, REKindBarcode, QRectF(130, 110, 165, 80), QStringLiteral("f4"));
    code->barcodeType = Code128;
    report.setCurrentPage(page);
}

struct Collection
{
    QTemporaryDir dir;
    CAppSettings settings;
    CStorage store{nullptr, CStorage::sImageSettings()};
    D doc{&store, &settings};

    explicit Collection(int count)
    {
        store.imageSettings.setImagesPath(dir.path() + "/coll/");
        store.imageSettings.setCachePath(dir.path() + "/cache/");
        QDir().mkpath(dir.path() + "/coll/");
        QDir().mkpath(dir.path() + "/cache/");
        settings.uiScale = 1.0;
        doc.doc.docHeader = makeHeader({D::FT_STRING, D::FT_IMAGELIST, D::FT_ICON, D::FT_STRING, D::FT_STRING});
        QList<idNameImg> pictures;
        for (int i = 0; i < kSharedPictures; ++i)
            pictures << store.addImage(generatedPicture(i), QStringLiteral("stamp.jpg"));
        const QStringList countries{"Great Britain", "United States", "Mauritius", "Sweden", "Canada"};
        for (int r = 0; r < count; ++r) {
            auto *record = new D::slinedata;
            doc.initRecordFields(record);
            const QString name = QStringLiteral("Stamp %1 of the definitive series").arg(r);
            record->setStringValue(0, name, D::FT_STRING);
            record->setSearchText(0, name, D::FT_STRING);
            record->setStringValue(3, countries.at(r % countries.size()), D::FT_STRING);
            record->setStringValue(4, QStringLiteral("ZT-%1").arg(r, 6, 10, QLatin1Char('0')), D::FT_STRING);
            const idNameImg picture = pictures.at(r % kSharedPictures);
            record->appendImage(1, picture);
            doc.doc.records.append(record);
            // The first use of a picture writes its thumbnail file; later ones only look it up.
            QList<QImage> unused;
            store.loadThumbIcon(r, unused, 0, QList<idNameImg>{picture}, false, r >= kSharedPictures);
        }
        doc.updateDocumentState();
    }
};

struct Figures
{
    double t1 = 0;
    double view = 0;
    double rowScroll = 0;
    int visible = 0;
};

int visibleCards(QListView &view)
{
    int n = 0;
    const QRect port = view.viewport()->rect();
    const QModelIndex top = view.indexAt(QPoint(1, 1));
    for (int row = std::max(0, top.row() - 1); row < view.model()->rowCount(); ++row) {
        const QRect r = view.visualRect(view.model()->index(row, 0));
        if (r.top() > port.bottom())
            break;
        n += r.intersects(port) ? 1 : 0;
    }
    return n;
}

qint64 timedPaint(QListView &view, QImage &target)
{
    QElapsedTimer t;
    t.start();
    view.viewport()->render(&target);
    return t.nsecsElapsed();
}

Figures measure(QListView &view, viewItemDelegate &delegate, viewListModel &model)
{
    Figures f;
    QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = view.verticalScrollBar();
    QVector<double> paints;
    QVector<double> scrolls;
    QVector<double> singles;
    int visibleSum = 0;
    for (int position = 0; position < 10; ++position) {
        bar->setValue(bar->maximum() * position / 10);
        QCoreApplication::processEvents();
        timedPaint(view, target); // warms the cards of this position
        // The best of three: other processes on the machine only ever add time.
        qint64 best = timedPaint(view, target);
        for (int i = 0; i < 2; ++i)
            best = std::min(best, timedPaint(view, target));
        paints << ms(best);
        const int visible = visibleCards(view);
        visibleSum += visible;

        // Every card on screen, one at a time, through the delegate.
        QImage cell(delegate.sizeHint(QStyleOptionViewItem(), model.index(0, 0)), QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer t;
        const QRect port = view.viewport()->rect();
        double bestMean = 0;
        for (int pass = 0; pass < 3; ++pass) {
            int cards = 0;
            qint64 spent = 0;
            for (int row = std::max(0, view.indexAt(QPoint(1, 1)).row() - 1); row < model.rowCount(); ++row) {
                const QModelIndex index = model.index(row, 0);
                const QRect r = view.visualRect(index);
                if (r.top() > port.bottom())
                    break;
                if (!r.intersects(port))
                    continue;
                QStyleOptionViewItem option;
                option.rect = QRect(QPoint(0, 0), r.size());
                option.widget = &view;
                option.state = QStyle::State_Enabled;
                QPainter painter(&cell);
                t.start();
                delegate.paint(&painter, option, index);
                spent += t.nsecsElapsed();
                ++cards;
            }
            const double mean = cards ? ms(spent) / cards : 0.0;
            bestMean = pass == 0 ? mean : std::min(bestMean, mean);
        }
        singles << bestMean;

        // One row further down: a row of new cards, the rest painted before.
        const int rowHeight = view.visualRect(model.index(0, 0)).height() + 2 * view.spacing();
        bar->setValue(bar->value() + rowHeight);
        QCoreApplication::processEvents();
        scrolls << ms(timedPaint(view, target));
    }
    f.view = median(paints);
    f.rowScroll = median(scrolls);
    f.t1 = median(singles);
    f.visible = visibleSum / 10;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zt.storage.debug=false"));
    const QList<int> sizes = collectionSizes(argc, argv, {20000, 100000});

    std::printf("%-8s %-8s %-6s %8s %10s %10s %12s %8s\n", "stamps", "card", "scale", "visible", "T1 ms", "T_view ms",
                "row scroll", "ratio");
    for (int count : sizes) {
        QElapsedTimer build;
        build.start();
        Collection c(count);
        const double buildMs = ms(build.nsecsElapsed());
        for (int cardKind = 0; cardKind < 2; ++cardKind) {
            CReportPE report(&c.doc, &c.settings);
            cardKind == 0 ? defaultCard(report) : richCard(report);
            const QSizeF page = report.currentPage()->pageSize();
            int width = int(page.width() / 1.334);
            int height = int(page.height() / 1.334);
            double scale = 1.0;
            std::vector<std::unique_ptr<viewListItemData>> cards;
            cards.reserve(size_t(count));
            viewListModel model;
            for (int r = 0; r < count; ++r) {
                auto card = std::make_unique<viewListItemData>();
                card->recordIndex = r;
                card->itemId = r + 1;
                card->doc = &c.doc;
                card->loader = &report;
                card->cardWidth = &width;
                card->cardHeight = &height;
                card->cardScale = &scale;
                model.items << card.get();
                cards.push_back(std::move(card));
            }
            viewItemDelegate delegate(&c.store);
            QListView view;
            view.setViewMode(QListView::IconMode);
            view.setMovement(QListView::Static);
            view.setSelectionMode(QAbstractItemView::ExtendedSelection);
            view.setResizeMode(QListView::Adjust);
            view.setSpacing(2);
            view.setUniformItemSizes(true);
            view.setItemDelegate(&delegate);
            view.setModel(&model);
            view.resize(
                kViewport
                + QSize(view.frameWidth() * 2 + view.verticalScrollBar()->sizeHint().width(), view.frameWidth() * 2));
            view.show();
            QCoreApplication::processEvents();

            for (double s : {1.0, 0.5}) {
                scale = s;
                view.reset();
                view.doItemsLayout();
                QCoreApplication::processEvents();
                const Figures f = measure(view, delegate, model);
                const double ratio = f.t1 > 0 && f.visible > 0 ? f.view / (f.t1 * f.visible) : 0.0;
                std::printf("%-8d %-8s %5.0f%% %8d %10.3f %10.2f %12.2f %8.2f\n", count,
                            cardKind == 0 ? "default" : "rich", s * 100, f.visible, f.t1, f.view, f.rowScroll, ratio);
                std::fflush(stdout);
            }

            scale = 1.0;
            view.reset();
            view.doItemsLayout();
            QCoreApplication::processEvents();
            QImage target(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            view.viewport()->render(&target);
            QElapsedTimer t;
            t.start();
            scale = 1.5;
            view.reset();
            view.doItemsLayout();
            view.viewport()->render(&target);
            std::printf("%-8d %-8s scale 100 %% -> 150 %%: relayout and first paint %.1f ms\n", count,
                        cardKind == 0 ? "default" : "rich", ms(t.nsecsElapsed()));
        }
        std::printf("%-8d collection built in %.0f ms; peak memory so far %ld MiB\n", count, buildMs, peakKiB() / 1024);
    }
    return 0;
}
