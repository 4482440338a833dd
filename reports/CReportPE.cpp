/*
 * Holds a report template as groups of pages plus a list of blocks that items on the pages can
 * refer to, and moves it to and from a binary stream. The view owns the pages and blocks;
 * clearReport deletes them, and newReport builds on it to leave one empty page as the current one.
 * While a report is open, a reference holds a pointer to its block; in a stream it holds the
 * block's position, so save turns pointers into positions and resolveBlockReferences turns them
 * back after loading. A load that fails ends in a new report, and refusalReason then words the
 * cause from flags kept by load.
 */
#include "CReportPE.h"

#include "CAppSettings.h"
#include "CDrawMode.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CStyle.h"
#include "GeometryNote.h"
#include "StylePictures.h"
#include "TemplateStream.h"
#include "Translation.h"

#include <QDataStream>
#include <QImage>
#include <QWidget>

using namespace TemplateStream;

namespace {

// The fewest bytes of a page record (its size and item count, before version 258) and of a
// group (its page count); used to bound stored counts.
constexpr qint64 kMinPageBytes = 20;
constexpr qint64 kMinGroupBytes = 4;

constexpr double kDefaultGridStep = 10.0;

// Snapping divides by the grid steps.
double usableGridStep(double value)
{
    // A stored step of 0, a negative one or one that is no sane length becomes 10, so the divisor
    // stays above zero.
    return isSaneLength(value) && value > 0 ? value : kDefaultGridStep;
}

} // namespace

CReportPE::CReportPE(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QAbstractScrollArea(parent)
    , doc(doc)
    , settings(settings)
    , style(new CStyle)
    , drawMode(new CDrawMode(doc))
{
    drawMode->boundaries = true;
    if (settings && settings->appstyle)
        fillStylePictures(*style, *settings->appstyle);

    // The page, its frame and the fill cover every pixel.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);

    // Needs style and drawMode, which the initializer list has already created: the first page is
    // built with the style, and the boundaries flag is set on the draw mode.
    newReport();

    repaintTimer.setSingleShot(true);
    connect(&repaintTimer, &QTimer::timeout, viewport(), QOverload<>::of(&QWidget::update));
}

CReportPE::~CReportPE()
{
    // Runs before the style is deleted, because the pages and blocks were constructed with a
    // pointer to it.
    clearReport();
    delete style;
    delete drawMode;
}

void CReportPE::clearReport()
{
    // The current page is let go before the pages are deleted, so the view is not left pointing at
    // a freed one.
    setCurrentPage(nullptr);
    for (QList<CREPage *> &group : pageGroups) {
        qDeleteAll(group);
        group.clear();
    }
    pageGroups.clear();
    qDeleteAll(blocks);
    blocks.clear();
    // With no blocks left, numbering can restart; the next block added gets identity 1.
    lastBlockIdentity = 0;
}

void CReportPE::newReport()
{
    clearReport();
    auto *page = new CREPage(style, doc);
    pageGroups.append(QList<CREPage *>{page});
    setCurrentPage(page);
    title = translateText(QStringLiteral("New report"));
    fileName = QStringLiteral("untitled.ztr");
    page->name = translateText(QStringLiteral("Untitled"));
    showGrid = 1;
    snapToGrid = 1;
    drawMode->boundaries = true;
    gridStepX = kDefaultGridStep;
    gridStepY = kDefaultGridStep;
    OnZoomNormal();
}

CREPage *CReportPE::addPage(QSizeF size, QString name)
{
    auto *page = new CREPage(style, doc);
    page->setSize(size);
    page->name = name;
    // first() needs a group to exist, and after clearReport there is none.
    if (pageGroups.isEmpty())
        pageGroups.append(QList<CREPage *>());
    pageGroups.first().append(page);
    return page;
}

CREPage *CReportPE::addBlock(QSizeF size, QString name)
{
    auto *block = new CREPage(style, doc);
    block->setSize(size);
    block->name = name;
    block->blockIdentity = ++lastBlockIdentity;
    blocks.append(block);
    return block;
}

// Gives the text that references use as their key. A block without a number gets the next one
// here, so 0 or less means not numbered yet; repeated calls then return the same text.
QString CReportPE::blockIdentity(CREPage *block)
{
    if (!block)
        return QString();
    if (block->blockIdentity <= 0)
        block->blockIdentity = ++lastBlockIdentity;
    return QString::number(block->blockIdentity);
}

// Writes the fields in the order readReport takes them back, so a change here needs a matching,
// version-gated change there. Returns 0 on success and -1 when there is no device, no first page
// or a failed stream.
int CReportPE::save(QDataStream &stream)
{
    prepare(stream);
    // A stream without a device takes every write silently.
    if (!stream.device() || pageGroups.isEmpty() || pageGroups.first().isEmpty())
        return -1;
    CREPage *first = pageGroups.first().first();
    first->updatePreview(true);
    stream << kMagic;
    // A missing preview is written as an empty image, which keeps the field in place for the
    // reader. The constant 1 before it is read back and ignored.
    stream << qint32(kVersion) << title << qint32(1) << (first->preview ? *first->preview : QImage());
    first->updatePreview(false);
    stream << qint32(showGrid) << qint32(snapToGrid) << qint32(drawMode->boundaries ? 1 : 0) << gridStepX
           << gridStepY;

    // References on pages are stored by the position of their block; references inside blocks
    // keep what they hold.
    for (CREPageItem *reference : pageBlockReferences()) {
        // A reference to the third block gets listIndex 2, whatever that block's identity is.
        const int position = blocks.indexOf(reference->block);
        if (position >= 0)
            reference->listIndex = position;
    }

    stream << qint32(blocks.size());
    for (const CREPage *block : qAsConst(blocks))
        block->write(stream);
    stream << qint32(pageGroups.size());
    for (const QList<CREPage *> &group : qAsConst(pageGroups)) {
        stream << qint32(group.size());
        for (const CREPage *page : group)
            page->write(stream);
    }
    return stream.status() == QDataStream::Ok ? 0 : -1;
}

int CReportPE::load(QDataStream &stream)
{
    // A template is a few pages: its pictures together get one bounded budget of pixels.
    PictureBudget pixels(kMaxTemplatePixels);
    // Like the pixel budget, this has to live across loadWithin, since its verdict is asked for
    // afterwards.
    GeometryNote geometry;
    const int result = loadWithin(stream);
    pictureBudgetExceeded = pixels.exceeded();
    geometryRefused = geometry.refused();
    loadRefused = result != 0;
    return result;
}

// The more specific causes are tested first; damage is the answer when neither flag is set.
// Without a refused load the text is empty.
QString CReportPE::refusalReason() const
{
    if (!loadRefused)
        return QString();
    if (geometryRefused)
        return translateText(QStringLiteral("An element is placed, scaled or sized beyond what a page can show."));
    if (pictureBudgetExceeded)
        return translateText(QStringLiteral("Its pictures are too large."));
    return translateText(QStringLiteral("The file is damaged or holds no report template."));
}

int CReportPE::loadWithin(QDataStream &stream)
{
    prepare(stream);
    setCurrentPage(nullptr);
    qint32 version = 0;
    if (!readHead(stream, version)) {
        newReport();
        return -1;
    }
    clearReport();
    if (!readReport(stream, version)) {
        // Part of a template is not handed on as if it were the template.
        newReport();
        return -1;
    }
    resolveBlockReferences();
    // A well-formed template without a page in its first group counts as loaded, but a new report
    // takes its place so that there is a current page.
    if (pageGroups.isEmpty() || pageGroups.first().isEmpty()) {
        newReport();
        return 0;
    }
    setCurrentPage(pageGroups.first().first());
    if (version < 258)
        currentPage_->name = translateText(QStringLiteral("Pages"));
    OnZoomNormal();
    return 0;
}

// Each version gate adds fields: a version 257 stream has the grid settings but no boundaries flag
// and no blocks, 258 adds the blocks, 262 the flag. On false, the caller discards what was read so
// far.
bool CReportPE::readReport(QDataStream &stream, int version)
{
    qint32 constant = 0;
    QImage ignoredPreview;
    stream >> title >> constant;
    // The preview is not used, but it must be read to bring the stream to the next field.
    if (!readPicture(stream, ignoredPreview))
        return false;
    if (version >= 257) {
        qint32 grid = 0;
        qint32 snap = 0;
        double stepX = 0;
        double stepY = 0;
        stream >> grid >> snap;
        if (version >= 262) {
            qint32 boundaries = 0;
            stream >> boundaries;
            drawMode->boundaries = boundaries != 0;
        }
        stream >> stepX >> stepY;
        if (stream.status() != QDataStream::Ok)
            return false;
        showGrid = grid;
        snapToGrid = snap;
        gridStepX = usableGridStep(stepX);
        gridStepY = usableGridStep(stepY);
    }
    if (version >= 258) {
        qint32 count = 0;
        stream >> count;
        if (!countFits(stream, count, kMinPageBytes))
            return false;
        for (qint32 i = 0; i < count; ++i) {
            auto *block = new CREPage(style, doc);
            // Appended before it is read, so that clearReport finds and deletes it if the read
            // fails. Pages below are handled the same way.
            blocks.append(block);
            block->blockIdentity = i + 1;
            if (!block->read(stream, version))
                return false;
            // Made now because resolveBlockReferences hands this preview to the references.
            block->updatePreview(false);
        }
        lastBlockIdentity = count;
    }
    qint32 groups = 0;
    stream >> groups;
    if (!countFits(stream, groups, kMinGroupBytes))
        return false;
    for (qint32 g = 0; g < groups; ++g) {
        pageGroups.append(QList<CREPage *>());
        qint32 pages = 0;
        stream >> pages;
        if (!countFits(stream, pages, kMinPageBytes))
            return false;
        for (qint32 p = 0; p < pages; ++p) {
            auto *page = new CREPage(style, doc);
            pageGroups.last().append(page);
            if (!page->read(stream, version))
                return false;
        }
    }
    return stream.status() == QDataStream::Ok;
}

// Looks through the pages, not the blocks, so a reference nested in a block is not in the result.
QList<CREPageItem *> CReportPE::pageBlockReferences() const
{
    QList<CREPageItem *> found;
    for (const QList<CREPage *> &group : pageGroups) {
        for (const CREPage *page : group) {
            for (const CREPageItem *frame : page->items) {
                if (frame->partner && frame->partner->kind == REKindBlock)
                    found.append(frame->partner);
            }
        }
    }
    return found;
}

// Turns stored positions into live links: with three blocks loaded, listIndex 2 gives the last
// block and key "3", while 3 or -1 gives no block. The preview pointer is shared with the block,
// not copied.
void CReportPE::resolveBlockReferences()
{
    for (CREPageItem *reference : pageBlockReferences()) {
        if (reference->listIndex >= 0 && reference->listIndex < blocks.size()) {
            CREPage *block = blocks.at(reference->listIndex);
            reference->key = blockIdentity(block);
            reference->block = block;
            reference->blockPreview = block->preview;
        } else {
            // No block to show; a key left from the file could name another block.
            reference->key.clear();
            reference->block = nullptr;
            reference->blockPreview = nullptr;
        }
    }
    // Page previews come last, once the references on them have their blocks.
    for (const QList<CREPage *> &group : qAsConst(pageGroups)) {
        for (CREPage *page : group)
            page->updatePreview(false);
    }
}
