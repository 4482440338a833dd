// Writes the seed templates of the template reader's fuzz target (fuzz/corpus/reporttemplate/):
// small ".ztr" files written by the program itself, so that the fuzzer starts past the magic
// and spends its time in pages, elements, outlines and pictures. Each file is loaded back
// before it is written; a seed that no longer loads is refused, and so is a seed of a template
// the reader must refuse that it takes. Run it again when the format moves:
//   cmake --build build --target zt_make_template_seeds
//   build/tools/templateseeds/zt_make_template_seeds fuzz/corpus/reporttemplate
#include "CDataFile.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainterPath>
#include <QSaveFile>

#include <cstdio>

namespace {

CREPageItem *addElement(CDataFile *doc, CREPage *page, int kind, const QRectF &rect)
{
    auto *frame = new CREPageItem(doc);
    frame->kind = REKindFrame;
    QPainterPath outline;
    outline.addRect(0, 0, rect.width(), rect.height());
    frame->setOutline(outline);
    frame->setSize(rect.size());
    frame->moveBy(rect.x(), rect.y());
    auto *content = new CREPageItem(doc);
    content->kind = kind;
    content->setSize(rect.size());
    frame->setPartner(content);
    page->addItem(frame);
    return content;
}

// One page with an element of every kind, a block referenced from it and a background picture.
void buildEveryKind(CReportPE &view, CDataFile *doc)
{
    view.clearReport();
    view.title = QStringLiteral("Every kind");
    CREPage *block = view.addBlock(QSizeF(400, 100), QStringLiteral("Block"));
    addElement(doc, block, REKindLabel, QRectF(0, 0, 200, 40))->key = QStringLiteral("#pagenumber");
    CREPage *page = view.addPage(QSizeF(340, 216), QStringLiteral("Card"));
    QImage picture(6, 4, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    page->pageBackground = background{QColor(240, 240, 200), picture, 1};
    for (int kind = REKindImage; kind <= REKindBarcode; ++kind) {
        CREPageItem *item = addElement(doc, page, kind, QRectF(10 + kind * 20, 10 + kind * 15, 60, 30));
        item->key = QStringLiteral("f%1").arg(kind % 4);
        item->setText(QStringLiteral("Text %1").arg(kind));
        if (kind == REKindImage)
            item->image = picture;
        if (kind == REKindShape) {
            QPainterPath ellipse;
            ellipse.addEllipse(0, 0, 60, 30);
            item->setOutline(ellipse);
        }
        if (kind == REKindBlock) {
            item->block = block;
            item->key = view.blockIdentity(block);
        }
    }
    view.setCurrentPage(page);
}

// The template of every kind whose field picture is drawn under a transform that stretches it
// five thousand times one way and shrinks it two thousand times the other: the kind of file a
// fuzzer found, whose placeholder number the font engine could not render as its previews were
// drawn, which ended the program. The same file is the report tests' fixture
// (tests/reports/data/).
void buildStretchedPicture(CReportPE &view, CDataFile *doc)
{
    buildEveryKind(view, doc);
    for (CREPageItem *frame : view.currentPage()->items) {
        if (frame->partner && frame->partner->kind == REKindImageField)
            frame->setTransform(QTransform(5000, 0, 0, 0.0005, 40, 60));
    }
}

QByteArray saved(CReportPE &view)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    return view.save(out) == 0 ? bytes : QByteArray();
}

bool loads(CDataFile *doc, const QByteArray &bytes)
{
    CReportPE view(doc, nullptr);
    QDataStream in(bytes);
    return view.load(in) == 0;
}

bool refusedAsGeometry(CDataFile *doc, const QByteArray &bytes)
{
    CReportPE view(doc, nullptr);
    QDataStream in(bytes);
    return view.load(in) != 0 && view.geometryRefused;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    CDataFile doc(nullptr, nullptr, true);
    CReportPE view(&doc, nullptr);

    QList<QPair<QString, QByteArray>> seeds;
    seeds << qMakePair(QStringLiteral("new.ztr"), saved(view));
    buildEveryKind(view, &doc);
    seeds << qMakePair(QStringLiteral("every-kind.ztr"), saved(view));
    // Written by the writer, which writes what it holds; the reader refuses it.
    const QString refused = QStringLiteral("picture-under-a-stretched-transform.ztr");
    buildStretchedPicture(view, &doc);
    seeds << qMakePair(refused, saved(view));

    for (const auto &seed : seeds) {
        if (seed.first == refused) {
            if (seed.second.isEmpty() || !refusedAsGeometry(&doc, seed.second)) {
                std::fprintf(stderr, "%s is not refused for its geometry\n", qPrintable(seed.first));
                return 1;
            }
        } else if (seed.second.isEmpty() || !loads(&doc, seed.second)) {
            std::fprintf(stderr, "%s does not load back\n", qPrintable(seed.first));
            return 1;
        }
        QSaveFile file(folder + QLatin1Char('/') + seed.first);
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.second) != seed.second.size() || !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
