#include "CDataFile.h"

#include "CNodeBlock.h"
#include "CStorage.h"
#include "PlatformMemory.h"
#include "CZntReader.h"
#include "CZntStringPool.h"
#include "CZntWriter.h"
#include "SearchFolding.h"
#include "ThreadCheckerHints.h"
#include "ZntFormat.h"

#include <QThreadPool>
#include <QVarLengthArray>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>
#include <mutex>
#include <vector>

using D = CDataFile;

namespace {

// First versions that store an item of a record or a filter.
constexpr int kRecordHeadSince = 531;
constexpr int kImageNamesSince = 534;

// Stored size of a QDateTime of stream version 12: Julian day, time and time spec.
constexpr qint64 kMinDateTime = 4 + 4 + 1;
constexpr qint64 kMinString = 4;
// One image of an Image List: id, then its name from version 534 on.
constexpr qint64 kMinImage = 4 + kMinString;
constexpr qint64 kMinImageOld = 4;
// A filter: name and condition count; a condition or sub-condition: four ints, a text
// and a count (a sub-condition's is always 0).
constexpr qint64 kMinFilter = kMinString + 4;
constexpr qint64 kMinCondition = 4 * 4 + kMinString + 4;

// The bytes a value of `type` always takes before any part of variable size.
qint64 fixedValueBytes(int type)
{
    switch (type) {
    case D::FT_NUMBER: return 8;
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_12:
    case D::FT_TIME: return 4;
    case D::FT_ICON: return 4 + 8;
    case D::FT_FORMULA: return 8;
    case D::FT_LOCATION: return 16;
    default: return 0;
    }
}

// The least a value's part of variable size can take (a text, a count); 0 for a value of
// fixed size.
qint64 minimumVariableBytes(int type)
{
    switch (type) {
    case D::FT_STRING:
    case D::FT_TEXT:
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY: return kMinString;
    case D::FT_IMAGELIST:
    case D::FT_TAGS:
    case D::FT_AUTHORS: return 4;
    case D::FT_FORMULA: return kMinString + kMinString + 4 + kMinString; // text, script, int, text
    default: return 0;
    }
}

qint64 minimumValueBytes(int type)
{
    return fixedValueBytes(type) + minimumVariableBytes(type);
}

void writeCondition(QDataStream &s, const D::sFormulaElement &c)
{
    s << qint32(c.logic) << qint32(c.op) << qint32(c.fieldIndex) << qint32(c.caseSensitive ? 0 : 1) << c.value;
}

// The folded copy follows the document: folded when both properties ask for it, else the
// value itself.
void setFoldedCopy(D::sFormulaElement &c, bool folding)
{
    if (folding)
        c.setValue(c.value);
    else
        c.foldedValue = c.value;
}

bool readCondition(CZntReader &in, D::sFormulaElement &c, bool folding)
{
    c.logic = in.readInt32();
    c.op = in.readInt32();
    c.fieldIndex = in.readInt32();
    c.caseSensitive = in.readInt32() == 0;
    c.value = in.readString();
    setFoldedCopy(c, folding);
    return in.ok();
}

} // namespace

// ---- Shared helpers ---------------------------------------------------------------------

bool ZntFormat::foldingRequested(const QMap<QString, QString> &props)
{
    return !props.value(QStringLiteral("Ignore diaeresis")).isEmpty()
        && !props.value(QStringLiteral("searchedString")).isEmpty();
}

qint64 ZntFormat::minimumRecordBytes(const QList<D::sheaderdata> &header, int version)
{
    qint64 n = version >= kRecordHeadSince ? kMinDateTime + 8 : 0;
    for (const D::sheaderdata &h : header)
        n += minimumValueBytes(h.type);
    return n;
}

// ---- Records ----------------------------------------------------------------------------

// Below this the records are read on the calling thread: handing them out would cost more
// than it saves.
int CDataFile::parallelReadMinRecords = 1024;

namespace {

const QString &emptyText()
{
    static const QString empty(QLatin1String(""));
    return empty;
}

} // namespace

// Every value as the record's typed getter gives it, a missing node as the getter's neutral
// value, read from the node in place rather than through a copy.
void CDataFile::writeRecord(CZntWriter &w, const slinedata *r) const
{
    w.writeDateTime(r->dateTime);
    w.writeUInt64(r->uid);
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        const int type = doc.docHeader.at(i).type;
        const QString &key = doc.docHeader.at(i).key;
        switch (type) {
        case FT_NUMBER: {
            const auto *n = r->findFieldAs<sfieldNumber>(i, type, key);
            w.writeDouble(n ? n->value : 0.0);
            break;
        }
        case FT_INTEGER:
        case FT_DATE:
        case FT_RATING:
        case FT_12:
        case FT_TIME: {
            const auto *n = r->findFieldAs<sfieldInteger>(i, type, key);
            w.writeInt32(n ? n->value : 0);
            break;
        }
        case FT_STRING:
        case FT_TEXT: {
            const auto *n = r->findFieldAs<sfieldString>(i, type, key);
            w.writeString(n ? n->value : emptyText());
            break;
        }
        case FT_CATEGORY:
        case FT_FIXEDCATEGORY: {
            const auto *n = r->findFieldAs<sfieldCategory>(i, type, key);
            w.writeString(n ? n->value : emptyText());
            break;
        }
        case FT_IMAGELIST: {
            const auto *n = r->findFieldAs<sfieldImageList>(i, type, key);
            const int count = n ? n->value.size() : 0;
            w.writeInt32(count);
            for (int k = 0; k < count; ++k) {
                w.writeInt32(n->value.at(k).id);
                w.writeString(n->value.at(k).name);
            }
            break;
        }
        case FT_TAGS: {
            const auto *n = r->findFieldAs<sfieldTags>(i, type, key);
            const int count = n ? n->value.size() : 0;
            w.writeInt32(count);
            for (int k = 0; k < count; ++k)
                w.writeInt32(n->value.at(k));
            break;
        }
        case FT_ICON: {
            const auto *n = r->findFieldAs<sfieldIcon>(i, type, key);
            w.writeInt32(n ? n->value : 0);
            w.writeInt64(n ? n->uid : 0);
            break;
        }
        case FT_AUTHORS: {
            const auto *n = r->findFieldAs<sfieldAuthors>(i, type, key);
            const int count = n ? n->value.size() : 0;
            w.writeInt32(count);
            for (int k = 0; k < count; ++k)
                w.writeString(n->value.at(k));
            break;
        }
        case FT_FORMULA: {
            // Written only where the record holds a node at the field's place.
            if (!r->hasFieldAt(i))
                break;
            const auto *n = r->findFieldAs<sfieldFormula>(i, type, key);
            w.writeDouble(n ? n->value : 0.0);
            w.writeString(n ? n->textValue : emptyText());
            w.writeString(n ? n->script : emptyText());
            w.writeInt32(n ? n->auxInt : 0);
            w.writeString(n ? n->auxText : emptyText());
            break;
        }
        case FT_LOCATION: {
            const auto *n = r->findFieldAs<sfieldLocation>(i, type, key);
            w.writeDouble(n ? n->latitude : 0.0);
            w.writeDouble(n ? n->longitude : 0.0);
            break;
        }
        default:
            break;
        }
    }
}

void CDataFile::writeRecord(QDataStream &s, const slinedata *r) const
{
    CZntWriter w(s);
    writeRecord(w, r);
}

namespace {

// Pool slots: the texts of each field, and the members of a Formula value, are pooled apart.
int poolSlot(int index, int member = 0)
{
    return index * 4 + member;
}

} // namespace

void ZntFormat::initRecord(D::slinedata *r, const RecordShape &shape, int id, const QDateTime &readingTime)
{
    CNodeBlock::build(shape.types, shape.keys, r->fields);
    r->id = id;
    r->uid = 0;
    r->dateTime = readingTime;
}

bool ZntFormat::readRecordValues(CZntReader &in, const RecordShape &shape, D::slinedata *r, CZntStringPool &pool)
{
    const int version = shape.version;
    const bool foldText = shape.foldText;
    r->uid = 0;
    if (version >= kRecordHeadSince) {
        const QDateTime when = in.readDateTime();
        const quint64 uid = in.readUInt64();
        if (in.failed())
            return false;
        r->dateTime = when;
        r->uid = uid;
    }
    for (int i = 0; i < shape.types.size() && in.ok(); ++i) {
        const int type = shape.types.at(i);
        const QString &key = shape.keys.at(i);
        switch (type) {
        case D::FT_NUMBER: {
            const double v = in.readDouble();
            if (auto *n = r->findFieldAs<D::sfieldNumber>(i, type, key))
                n->value = v;
            break;
        }
        case D::FT_INTEGER:
        case D::FT_DATE:
        case D::FT_RATING:
        case D::FT_12:
        case D::FT_TIME: {
            const qint32 v = in.readInt32();
            if (auto *n = r->findFieldAs<D::sfieldInteger>(i, type, key))
                n->value = v;
            break;
        }
        case D::FT_STRING:
        case D::FT_TEXT: {
            const QString v = in.readString(pool, poolSlot(i));
            if (auto *n = r->findFieldAs<D::sfieldString>(i, type, key)) {
                n->value = v;
                n->searchText = v;
                // Text values are folded only when the document asks for it.
                if (type == D::FT_STRING || foldText)
                    foldSearchText(n->searchText);
            }
            break;
        }
        case D::FT_CATEGORY:
        case D::FT_FIXEDCATEGORY: {
            const QString v = in.readString(pool, poolSlot(i));
            if (auto *n = r->findFieldAs<D::sfieldCategory>(i, type, key))
                n->value = v;
            break;
        }
        case D::FT_IMAGELIST: {
            const bool named = version >= kImageNamesSince;
            const qint32 count = in.readInt32();
            if (!in.countFits(count, named ? kMinImage : kMinImageOld))
                break;
            auto *n = r->findFieldAs<D::sfieldImageList>(i, type, key);
            for (qint32 k = 0; k < count && in.ok(); ++k) {
                const int id = in.readInt32();
                const QString name = named ? in.readString(pool, poolSlot(i)) : QString::number(id);
                if (in.ok() && n)
                    n->value.append(idNameImg(id, name));
            }
            break;
        }
        case D::FT_TAGS: {
            const qint32 count = in.readInt32();
            if (!in.countFits(count, 4))
                break;
            auto *n = r->findFieldAs<D::sfieldTags>(i, type, key);
            if (n)
                n->value.reserve(n->value.size() + count);
            for (qint32 k = 0; k < count && in.ok(); ++k) {
                const int id = in.readInt32();
                if (in.ok() && n)
                    n->value.append(id);
            }
            break;
        }
        case D::FT_ICON: {
            const int v = in.readInt32();
            const qint64 uid = in.readInt64();
            if (auto *n = r->findFieldAs<D::sfieldIcon>(i, type, key)) {
                n->value = v;
                n->uid = uid;
                n->icons.clear();
            }
            break;
        }
        case D::FT_AUTHORS: {
            const qint32 count = in.readInt32();
            if (!in.countFits(count, kMinString))
                break;
            auto *n = r->findFieldAs<D::sfieldAuthors>(i, type, key);
            for (qint32 k = 0; k < count && in.ok(); ++k) {
                const QString name = in.readString(pool, poolSlot(i));
                if (in.ok() && n)
                    n->value.append(name);
            }
            break;
        }
        case D::FT_FORMULA: {
            const double value = in.readDouble();
            const QString text = in.readString(pool, poolSlot(i, 1));
            const QString script = in.readString(pool, poolSlot(i, 2));
            const int aux = in.readInt32();
            const QString auxText = in.readString(pool, poolSlot(i, 3));
            if (auto *n = r->findFieldAs<D::sfieldFormula>(i, type, key)) {
                n->value = value;
                n->resultText = QString("");
                n->textValue = text;
                n->script = script;
                n->auxInt = aux;
                n->auxText = auxText;
            }
            break;
        }
        case D::FT_LOCATION: {
            const double latitude = in.readDouble();
            const double longitude = in.readDouble();
            if (auto *n = r->findFieldAs<D::sfieldLocation>(i, type, key)) {
                n->latitude = latitude;
                n->longitude = longitude;
            }
            break;
        }
        default:
            break;
        }
    }
    return in.ok();
}

bool ZntFormat::skipRecord(CZntReader &in, const RecordShape &shape)
{
    const bool named = shape.version >= kImageNamesSince;
    for (const RecordShape::SkipStep &step : shape.skipSteps) {
        if (!in.skip(step.fixed))
            return false;
        switch (step.type) {
        case D::FT_STRING:
        case D::FT_TEXT:
        case D::FT_CATEGORY:
        case D::FT_FIXEDCATEGORY:
            in.skipString();
            break;
        case D::FT_IMAGELIST: {
            const qint32 count = in.readInt32();
            if (!in.countFits(count, named ? kMinImage : kMinImageOld))
                break;
            for (qint32 k = 0; k < count && in.ok(); ++k) {
                in.skip(4);
                if (named)
                    in.skipString();
            }
            break;
        }
        case D::FT_TAGS: {
            const qint32 count = in.readInt32();
            if (in.countFits(count, 4))
                in.skip(qint64(count) * 4);
            break;
        }
        case D::FT_AUTHORS: {
            const qint32 count = in.readInt32();
            if (!in.countFits(count, kMinString))
                break;
            for (qint32 k = 0; k < count && in.ok(); ++k)
                in.skipString();
            break;
        }
        case D::FT_FORMULA:
            // The value (8 bytes) is in `fixed`; then text, script, an int and a text.
            in.skipString();
            in.skipString();
            in.skip(4);
            in.skipString();
            break;
        default:
            break;
        }
        if (in.failed())
            return false;
    }
    return in.ok();
}

ZntFormat::RecordShape ZntFormat::recordShape(const D::sdocdata &data, int version)
{
    RecordShape shape;
    shape.types.reserve(data.docHeader.size());
    shape.keys.reserve(data.docHeader.size());
    for (const D::sheaderdata &h : data.docHeader) {
        shape.types.append(h.type);
        shape.keys.append(h.key);
    }
    shape.foldText = foldingRequested(data.props);
    shape.version = version;
    qint64 fixed = version >= kRecordHeadSince ? kMinDateTime + 8 : 0;
    for (int type : qAsConst(shape.types)) {
        fixed += fixedValueBytes(type);
        if (minimumVariableBytes(type) > 0) {
            shape.skipSteps.append({fixed, type});
            fixed = 0;
        }
    }
    if (fixed > 0)
        shape.skipSteps.append({fixed, -1});
    return shape;
}

ZntFormat::RecordShape ZntFormat::detachedShape(const RecordShape &shape)
{
    RecordShape copy = shape;
    for (QString &key : copy.keys)
        key = QString(key.constData(), key.size());
    return copy;
}

namespace {

// Whole records handed to a reading thread: their bytes, and their place among the records.
struct RecordBatch
{
    QByteArray bytes;
    int first = 0;
    int count = 0;
    bool good = false; // set by the reading thread: exactly `count` whole records
};

// A batch is cut once it holds this many bytes or records: small enough that its bytes come
// from memory the heap gives again (not a fresh mapping each time), large enough that
// handing it over costs little beside reading it.
constexpr qint64 kBatchBytes = 96 * 1024;
constexpr int kBatchRecords = 2048;

// What a reading thread works with: a shape of its own and its own pool of repeated texts.
// Contexts go from one batch to the next, so that a pool learns which fields repeat.
struct ReadingContext
{
    ZntFormat::RecordShape shape;
    CZntStringPool pool;
    QDateTime readingTime;
};

class ReadingContexts
{
public:
    ReadingContexts(const ZntFormat::RecordShape &shape, const QDateTime &readingTime, qint64 heapPerThread)
        : m_shape(shape), m_readingTime(readingTime), m_heapPerThread(heapPerThread)
    {
    }
    qint64 heapPerThread() const { return m_heapPerThread; }
    ~ReadingContexts() { qDeleteAll(m_idle); }
    ReadingContexts(const ReadingContexts &) = delete;
    ReadingContexts &operator=(const ReadingContexts &) = delete;

    ReadingContext *take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idle.isEmpty())
            return m_idle.takeLast();
        auto *c = new ReadingContext;
        c->shape = ZntFormat::detachedShape(m_shape);
        c->readingTime = m_readingTime;
        return c;
    }
    void give(ReadingContext *c)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_idle.append(c);
    }

private:
    // Not a QMutex: with Qt's libraries not built for the thread checker, it sees only locks
    // taken outside them.
    std::mutex m_mutex;
    QList<ReadingContext *> m_idle;
    const ZntFormat::RecordShape &m_shape;
    const QDateTime m_readingTime;
    const qint64 m_heapPerThread;
};

// Builds and reads the records of one batch into out[first .. first + count); batch->good
// tells whether its bytes were exactly that many whole records. The batch and its bytes were
// handed over at `batches`, the records and the verdict go back at `out` (see readRecords).
void readBatch(RecordBatch *batch, const void *batches, ReadingContexts *contexts, D::slinedata **out, int firstId)
{
    ThreadCheckerHints::takenOver(batches);
    // The records of a batch take a few times the bytes they are stored in, in small pieces.
    PlatformMemory::prepareThreadHeap(contexts->heapPerThread());
    ReadingContext *c = contexts->take();
    CZntReader in(batch->bytes);
    bool good = true;
    for (int k = 0; k < batch->count && good; ++k) {
        auto *r = new D::slinedata;
        ZntFormat::initRecord(r, c->shape, firstId + batch->first + k, c->readingTime);
        out[batch->first + k] = r;
        good = ZntFormat::readRecordValues(in, c->shape, r, c->pool);
    }
    batch->good = good && in.remaining() == 0;
    batch->bytes = QByteArray(); // read; only the batch's place is kept until the end
    contexts->give(c);
    ThreadCheckerHints::handedOver(out);
}

} // namespace

bool ZntFormat::readRecords(CZntReader &in, D::sdocdata &data, int count, const RecordShape &shape,
                            CZntStringPool &pool, const QDateTime &readingTime)
{
    data.records.reserve(data.records.size() + count);
    QThreadPool *threads = QThreadPool::globalInstance();
    if (count < D::parallelReadMinRecords || threads->maxThreadCount() < 2) {
        for (int i = 0; i < count; ++i) {
            auto *r = new D::slinedata;
            initRecord(r, shape, data.nextItemId++, readingTime);
            data.records.append(r); // the document's from here, whatever follows
            if (!readRecordValues(in, shape, r, pool))
                return false;
        }
        return true;
    }

    // This thread only finds where records end; the batches are read elsewhere, a few
    // ahead of it at most, so that the bytes in flight stay small.
    std::vector<D::slinedata *> out(size_t(count), nullptr);
    // Records in memory take about four times their stored bytes, spread over the threads.
    constexpr qint64 kMemoryPerStoredByte = 4;
    ReadingContexts contexts(shape, readingTime, in.remaining() / threads->maxThreadCount() * kMemoryPerStoredByte);
    const int firstId = data.nextItemId;
    const int ahead = 4 * threads->maxThreadCount();
    QList<QFuture<void>> running;
    // Batches stay where they are until every task is done: a task gets a pointer to its batch,
    // built before the hand-over mark, rather than a copy made inside Qt's pool, and leaves its
    // verdict there rather than in the future's result store. (Debian's Qt is not built for the
    // thread checker, so the pool's hand-over and the futures' completion are invisible to it;
    // the marks tell it what those guarantee.)
    std::deque<RecordBatch> batches;
    size_t settled = 0; // batches waited for and counted in `good`
    bool good = true;
    int next = 0;
    while (next < count && good) {
        batches.emplace_back();
        RecordBatch &batch = batches.back();
        batch.first = next;
        batch.bytes.reserve(int(kBatchBytes) + 4096);
        const qint64 start = in.offset();
        in.beginCapture(&batch.bytes);
        while (next < count && in.offset() - start < kBatchBytes && next - batch.first < kBatchRecords) {
            if (!skipRecord(in, shape)) {
                good = false;
                break;
            }
            ++next;
        }
        in.endCapture();
        batch.count = next - batch.first;
        if (!good || batch.count == 0) {
            batches.pop_back(); // never handed to a thread
            break;
        }
        ThreadCheckerHints::handedOver(&batches);
        running.append(QtConcurrent::run(threads, readBatch, &batch, static_cast<const void *>(&batches),
                                         &contexts, out.data(), firstId));
        while (running.size() > ahead) {
            running.takeFirst().waitForFinished();
            ThreadCheckerHints::takenOver(out.data());
            good = batches[settled++].good && good;
        }
    }
    // Every batch is waited for, also after a failure: they write into `out`.
    for (QFuture<void> &f : running)
        f.waitForFinished();
    ThreadCheckerHints::takenOver(out.data());
    for (; settled < batches.size(); ++settled)
        good = batches[settled].good && good;
    for (D::slinedata *r : out) {
        if (r)
            data.records.append(r);
    }
    data.nextItemId = firstId + count;
    return good;
}

bool CDataFile::readRecord(QDataStream &stream, slinedata *record, int version, int position, int thumbnailId)
{
    ZntFormat::prepareStream(stream);
    CZntReader in(stream);
    CZntStringPool pool;
    if (!ZntFormat::readRecordValues(in, ZntFormat::recordShape(doc, version), record, pool))
        return false;
    loadRecordThumbnails(record, thumbnailId);
    calcFormulasAfterRead(record, position);
    return true;
}

void CDataFile::loadRecordThumbnails(slinedata *record, int thumbnailId)
{
    if (!storage || !record)
        return;
    // The k-th Icon field shows the images of the k-th Image List field.
    QVarLengthArray<int, 4> icons;
    QVarLengthArray<int, 4> lists;
    for (int i = 0; i < record->fields.size(); ++i) {
        const sfielddata *f = record->fields.at(i);
        if (f && f->type == FT_ICON)
            icons.append(i);
        else if (f && f->type == FT_IMAGELIST)
            lists.append(i);
    }
    loadRecordThumbnails(record, thumbnailId, icons.constData(), icons.size(), lists.constData(), lists.size());
}

void CDataFile::loadRecordThumbnails(slinedata *record, int thumbnailId, const int *icons, int iconCount,
                                     const int *lists, int listCount)
{
    for (int k = 0; k < iconCount; ++k) {
        auto *icon = static_cast<sfieldIcon *>(record->fields.at(icons[k]));
        const QList<idNameImg> images =
            k < listCount ? static_cast<const sfieldImageList *>(record->fields.at(lists[k]))->value : QList<idNameImg>();
        storage->loadThumbIcon(thumbnailId, icon->icons, icon->uid, images, false, true, -1);
    }
}

// ---- Saved filters ------------------------------------------------------------------------

void CDataFile::writeFilters(QDataStream &s) const
{
    s.setVersion(ZntFormat::kStreamVersion);
    s << qint32(doc.filters.size());
    for (const sFilter &f : doc.filters) {
        s << f.name << qint32(f.conditions.size());
        for (const sFormulaElement &c : f.conditions) {
            writeCondition(s, c);
            s << qint32(c.subConditions.size());
            // Groups nest one level deep in the file: a member's own members are not kept.
            for (const sFormulaElement &sub : c.subConditions) {
                writeCondition(s, sub);
                s << qint32(0);
            }
        }
    }
}

bool ZntFormat::readFilterList(CZntReader &in, D::sdocdata &data)
{
    const bool folding = foldingRequested(data.props);
    const qint32 count = in.readInt32();
    if (!in.countFits(count, kMinFilter))
        return false;
    QList<D::sFilter> read;
    for (qint32 f = 0; f < count && in.ok(); ++f) {
        D::sFilter filter;
        filter.name = in.readString();
        const qint32 conditions = in.readInt32();
        if (!in.countFits(conditions, kMinCondition))
            break;
        for (qint32 c = 0; c < conditions && in.ok(); ++c) {
            D::sFormulaElement cond;
            readCondition(in, cond, folding);
            const qint32 subs = in.readInt32();
            if (!in.countFits(subs, kMinCondition))
                break;
            for (qint32 k = 0; k < subs && in.ok(); ++k) {
                D::sFormulaElement sub;
                readCondition(in, sub, folding);
                in.readInt32(); // a member's own member count; always 0
                if (in.ok())
                    cond.subConditions.append(sub);
            }
            if (in.ok())
                filter.conditions.append(cond);
        }
        if (in.ok())
            read.append(filter);
    }
    if (in.failed())
        return false;
    data.filters.append(read);
    return true;
}

bool CDataFile::readFilters(QDataStream &stream)
{
    stream.setVersion(ZntFormat::kStreamVersion);
    CZntReader in(stream);
    return ZntFormat::readFilterList(in, doc);
}
