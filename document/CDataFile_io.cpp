#include "CDataFile.h"

#include "CAppSettings.h"
#include "CDocHeadInfo.h"
#include "CFormulaEngine.h"
#include "CProgressDialog.h"
#include "CStorage.h"
#include "CZntReader.h"
#include "CZntStringPool.h"
#include "CZntWriter.h"
#include "CheckedFileWriter.h"
#include "DocumentLogging.h"
#include "FileUtilities.h"
#include "ItemChangeMark.h"
#include "RegularFile.h"
#include "Translation.h"
#include "ZntFormat.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>

#include <cstring>
#include <numeric>
#include <utility>

using D = CDataFile;

namespace {

// First versions that store an item of the file (older files lack it).
constexpr int kFiltersSince = 512;
constexpr int kRowHeightSince = 513;
constexpr int kPreviewPlaceSince = 514;     // definition slots [18], [19]
constexpr int kNumberFormatSince = 515;
constexpr int kSortSince = 516;             // also definition slot [20]
constexpr int kOptionBitsSince = 518;       // definition slots [21], [22]
constexpr int kDateFormatSince = 519;
constexpr int kStatSettingsSince = 520;
constexpr int kCardSettingsSince = 521;
constexpr int kCardTemplatesSince = 528;
constexpr int kPropsSince = 529;
constexpr int kLayoutsSince = 530;
constexpr int kThumbSizeSince = 531;
constexpr int kStatVersionSince = 533;
constexpr int kFieldPropsSince = 534;
constexpr int kImageSizeSince = 535;        // also definition alignment
// Files up to this version carry the old fixed field keys.
constexpr int kOldKeysUpTo = 513;
// The property that numbers the saves of a document.
const QString kSaveNumberKey = QStringLiteral("SaveNumber");
// A load's formulas that run longer than this offer Cancel in its progress window.
constexpr qint64 kOfferCancelMs = 500;

// Least stored size of one field definition of a file version.
qint64 minimumDefinitionBytes(int version)
{
    qint64 n = 4 + 3 * 4 + 4 + 13 * 4; // type, three texts, value list, slots [5]..[17]
    if (version >= kPreviewPlaceSince)
        n += 8;
    if (version >= kSortSince)
        n += 4;
    if (version >= kOptionBitsSince)
        n += 8;
    if (version >= kFieldPropsSince)
        n += 4;
    if (version >= kImageSizeSince)
        n += 1;
    return n;
}

// One form page: its name and an icon (at least the engine name).
constexpr qint64 kMinForm = 4 + 4;

const QString kSubVersion = QStringLiteral("SUBVERSION");
const QString kPreviewQuality = QStringLiteral("PREVIEW_QUALITY");
const QString kTitleFieldName = QStringLiteral("TITLE_FIELD_NAME");

// Image sizes of files that stored only a width: the square they meant.
QSize squaredImageSize(const QSize &size)
{
    switch (size.width()) {
    case 320:
    case 640:
    case 800:
    case 1024:
    case 1280:
    case 1600:
    case 2048: return QSize(size.width(), size.width());
    case 2816: return QSize(3072, 3072);
    case 4000: return QSize(4096, 4096);
    default: return size;
    }
}

struct OldKey
{
    const char *key;
    int order; // [18]
    int area;  // [19]
};

// Preview places of the fixed keys of old files.
constexpr OldKey kOldKeys[] = {
    {"cat", 2, 3},      {"country", 3, 3}, {"date", 4, 3},   {"categ", 5, 3},  {"series", 6, 3},
    {"quantity", 7, 3}, {"price", 8, 3},   {"value", 9, 3},  {"condition", 10, 3}, {"stat", 11, 3},
    {"loct", 12, 3},    {"notes", 24, 3},  {"comments", 25, 3}, {"links", 26, 3}, {"perfs", 15, 0},
    {"color", 16, 0},   {"size", 17, 0},   {"shape", 18, 0}, {"wtm", 19, 0},   {"media", 20, 0},
    {"qtyi", 21, 0},    {"adate", 22, 0},  {"images", 30, 1}, {"title", 0, 4}, {"id", 1, 5},
};

void convertOldKeys(QList<D::sheaderdata> &header)
{
    for (D::sheaderdata &h : header) {
        for (const OldKey &k : kOldKeys) {
            if (h.key == QLatin1String(k.key)) {
                h.previewOrder = k.order;
                h.previewArea = k.area;
            }
        }
        // "custom1" to "custom9"
        if (h.key.size() == 7 && h.key.startsWith(QLatin1String("custom")) && h.key.at(6) >= QLatin1Char('1')
            && h.key.at(6) <= QLatin1Char('9')) {
            h.previewOrder = 40 + (h.key.at(6).unicode() - '0');
            h.previewArea = 2;
        }
    }
}

bool readDefinition(CZntReader &in, D::sheaderdata &h, int version)
{
    h.type = in.readInt32();
    h.caption = in.readString();
    // The key comes before slot [2] in the file.
    h.key = in.readString();
    h.label = in.readString();
    h.values = in.readStringList();
    for (int slot = 5; slot <= 17; ++slot)
        *h.intSlot(slot) = in.readInt32();
    if (h.gridWidth <= 0)
        h.gridWidth = 32;
    if (version >= kPreviewPlaceSince) {
        h.previewOrder = in.readInt32();
        h.previewArea = in.readInt32();
    }
    h.previewStyle = version >= kSortSince ? in.readInt32() : 0;
    if (version >= kOptionBitsSince) {
        h.flags = in.readInt32();
        h.extraText = in.readString();
    } else {
        // Money fields were shown as currency before the option existed.
        h.flags = (h.key == QLatin1String("price") || h.key == QLatin1String("value")) ? D::sheaderdata::FLAG_CURRENCY : 0;
        h.extraText = QString("");
    }
    if (version >= kFieldPropsSince)
        h.props = in.readStringMap();
    if (version >= kImageSizeSince)
        h.align = in.readInt8();
    return in.ok();
}

void writeDefinition(QDataStream &s, const D::sheaderdata &h)
{
    s << qint32(h.type) << h.caption << h.key << h.label << h.values;
    for (int slot = D::sheaderdata::FIRST_INT_SLOT; slot <= D::sheaderdata::LAST_INT_SLOT; ++slot)
        s << qint32(*h.intSlot(slot));
    s << h.extraText << h.props << qint8(h.align);
}

QString withSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('/');
}

// Folders of the document: its own, the image folder beside the file and the thumbnail
// cache folder. The writer creates both store folders, the reader the cache folder only.
void applyDocumentPaths(D &d, const QString &folder, const QString &filePath, bool writing,
                        const QString &linkedFile = QString())
{
    const QFileInfo info(filePath);
    d.documentFolder = folder;
    d.doc.fileName = info.baseName();
    if (!d.storage)
        return;
    QString images = withSlash(folder) + d.doc.fileName + QLatin1Char('/');
    if (!linkedFile.isEmpty()) {
        const QFileInfo linked(linkedFile);
        images = linked.path() + QLatin1Char('/') + linked.baseName() + QLatin1Char('/');
    } else if (info.isSymLink()) {
        images = D::imageFolderOf(filePath) + QLatin1Char('/');
    }
    const QString cache = d.thumbnailCacheFolder();
    d.storage->imageSettings.setImagesPath(images);
    d.storage->imageSettings.setCachePath(cache);
    if (writing)
        QDir().mkpath(images);
    QDir().mkpath(cache);
}

// The store's sizes follow the document: stored image size and thumbnail class from the
// preview quality (both 1..3). Every picture of a record gets its thumbnail: the file's
// thumbnail size byte cannot count them, since every save writes the grid's row height into
// it. Read as a count, a collection not yet saved by the program (the shipped sample) showed
// one picture per item until a save and a new start showed them all.
void applyStorageSettings(D &d)
{
    if (!d.storage)
        return;
    CStorage::sImageSettings &s = d.storage->imageSettings;
    s.maxImageSize = d.doc.imageSize;
    s.thumbSizeClass = qBound(1, int(d.doc.previewQuality), 3);
    s.thumbsPerRecord = CStorage::kEveryPicture;
    s.docValue = d.doc.titleField;
}

} // namespace

// ---- Stream basics ----------------------------------------------------------------------

void ZntFormat::prepareStream(QDataStream &stream)
{
    stream.setVersion(kStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

bool ZntFormat::readMagicAndVersion(CZntReader &in, int *version, int *result)
{
    // A file shorter than the magic is ours, cut short, when what it holds after the
    // length begins the magic; anything else (an empty file too) is foreign.
    constexpr int kLeadBytes = 4 + kMagicBytes;
    const QByteArray lead = in.peek(kLeadBytes);
    if (lead.size() < kLeadBytes) {
        const QByteArray have = lead.mid(4);
        const bool prefix = !lead.isEmpty() && std::memcmp(have.constData(), kMagic, size_t(have.size())) == 0;
        *result = prefix ? D::LOAD_DAMAGED : D::LOAD_BAD_MAGIC;
        in.fail();
        return false;
    }
    in.readInt32(); // length of the C string; the bytes themselves decide
    char bytes[kMagicBytes];
    std::memset(bytes, 0, sizeof bytes);
    if (!in.readRaw(bytes, kMagicBytes)) {
        *result = D::LOAD_BAD_MAGIC;
        in.fail();
        return false;
    }
    // The bytes up to the first zero must be the magic.
    if (std::strncmp(bytes, kMagic, size_t(kMagicBytes)) != 0) {
        *result = D::LOAD_BAD_MAGIC;
        return false;
    }
    const qint32 v = in.readInt32();
    if (in.failed()) {
        *result = D::LOAD_DAMAGED;
        return false;
    }
    if (v > kVersion) {
        *result = D::LOAD_TOO_NEW;
        return false;
    }
    *version = v;
    *result = D::LOAD_OK;
    return true;
}

// ---- Paths ------------------------------------------------------------------------------

QString CDataFile::cacheFolderId(const QString &cfuid)
{
    bool plain = true;
    for (const QChar c : cfuid) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-'
            || u == '_';
        if (!ok) {
            plain = false;
            break;
        }
    }
    if (plain)
        return cfuid;
    return QString::fromLatin1(QCryptographicHash::hash(cfuid.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString CDataFile::newCollectionId()
{
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

QString CDataFile::imageFolderOf(const QString &documentPath)
{
    const QFileInfo file(QFileInfo(documentPath).isSymLink() ? CheckedFileWriter::linkedFile(documentPath) : documentPath);
    return file.path() + QLatin1Char('/') + file.baseName();
}

QString CDataFile::thumbnailCacheFolder() const
{
    const QString local = settings ? settings->localDataPath() : localDataFolder();
    return local + QStringLiteral("/OrvaneZT/") + cacheFolderId(doc.cfuid) + doc.fileName + QStringLiteral(".cch/");
}

qint64 CDataFile::saveNumber() const
{
    bool ok = false;
    const qint64 number = doc.props.value(kSaveNumberKey).toLongLong(&ok);
    return ok && number > 0 ? number : 0;
}

void CDataFile::countSave()
{
    doc.props.insert(kSaveNumberKey, QString::number(saveNumber() + 1));
}

int CDataFile::loadProgressValue(int index, int count)
{
    if (count <= 0)
        return 10;
    const qint64 step = qint64(index) * 98 / count;
    return int((step + 1) * 0.9 + 10);
}

// ---- Writing ----------------------------------------------------------------------------

bool CDataFile::save(QDataStream &s, const QString &folder, const QString &filePath, bool headOnly, bool keepThumbnails,
                     const QString &linkedFile, CProgressDialog *progress)
{
    ZntFormat::prepareStream(s);
    if (!light)
        applyDocumentPaths(*this, folder, filePath, true, linkedFile);

    const qint32 recordCount = headOnly ? 0 : qint32(doc.records.size());
    s << ZntFormat::kMagic << qint32(ZntFormat::kVersion);
    s << doc.docName << doc.cfuid << qint32(doc.accessMode) << doc.password << qint32(doc.docType) << recordCount;
    s << doc.picture << qint32(doc.docHeader.size());
    s << doc.statSettings << doc.cardSettings << doc.cardTemplates << doc.props << doc.layouts
      << quint32(doc.currentLayout) << quint8(doc.thumbSize) << doc.statVersion << doc.imageSize << headerFlag;

    for (sheaderdata &h : doc.docHeader) {
        h.props.insert(kSubVersion, QStringLiteral("1"));
        h.props.insert(kPreviewQuality, QString::number(doc.previewQuality));
        h.props.insert(kTitleFieldName, QString::number(doc.titleField));
        writeDefinition(s, h);
    }

    s << qint32(doc.forms.size());
    for (const sForm &f : qAsConst(doc.forms))
        s << f.name << f.icon;

    s << recordCount << qint32(doc.records.isEmpty() || !doc.records.first() ? 0 : doc.records.first()->fieldCount());
    {
        // The records go through a buffer of their own, handed to the device before the
        // stream writes again.
        CZntWriter w(s);
        if (doc.templateRecord) {
            writeRecord(w, doc.templateRecord);
        } else {
            const slinedata empty;
            writeRecord(w, &empty);
        }
        if (!headOnly) {
            const int count = doc.records.size();
            for (int i = 0; i < count; ++i) {
                writeRecord(w, doc.records.at(i));
                if (progress)
                    progress->setValueTurning(100.0 * double(i + 1) / double(count));
            }
        }
    }
    writeFilters(s);
    s << qint32(doc.rowHeight) << doc.curTempl << qint32(doc.dateFormat.numberMode)
      << qint32(doc.dateFormat.currencyPosition) << doc.dateFormat.currencySymbol << doc.dateFormat.dateFormat
      << qint32(doc.sortState) << qint32(doc.viewAction);

    if (!keepThumbnails)
        removeUnusedThumbnails();
    return s.status() == QDataStream::Ok;
}

void CDataFile::removeUnusedThumbnails()
{
    if (storage)
        storage->removeThumbnailFilesExcept(namedImageIds());
}

QSet<int> CDataFile::namedImageIds() const
{
    QSet<int> used;
    auto collect = [&used](const slinedata *r) {
        if (!r)
            return;
        for (const sfielddata *f : r->fields) {
            if (f && f->type == FT_IMAGELIST) {
                for (const idNameImg &img : static_cast<const sfieldImageList *>(f)->value)
                    used.insert(img.id);
            }
        }
    };
    for (const slinedata *r : qAsConst(doc.records))
        collect(r);
    collect(doc.templateRecord);
    return used;
}

// ---- Reading ----------------------------------------------------------------------------

namespace {

// The document data of a file being read: fresh document data of its own, swapped into the
// document only once the whole stream has been read. It frees whatever it still holds.
struct FreshDocument
{
    D::sdocdata doc;
    bool headerFlag = false;
    bool light = false;

    explicit FreshDocument(bool light_) : light(light_)
    {
        if (!light)
            doc.templateRecord = new D::slinedata;
    }
    ~FreshDocument()
    {
        for (D::slinedata *r : qAsConst(doc.records))
            freeRecord(r);
        freeRecord(doc.templateRecord);
    }
    FreshDocument(const FreshDocument &) = delete;
    FreshDocument &operator=(const FreshDocument &) = delete;

    static void freeRecord(D::slinedata *r)
    {
        if (!r)
            return;
        for (D::sfielddata *f : qAsConst(r->fields)) {
            if (f)
                D::deleteFieldNode(f, f->type, QString());
        }
        delete r;
    }

    CZntStringPool pool;
    const QDateTime readingTime = QDateTime::currentDateTimeUtc();
};

// Everything after the version, read into `fresh`, which touches neither the document nor
// its store. False as soon as the stream proves cut short or damaged.
bool readDocument(CZntReader &in, FreshDocument &fresh, int version)
{
    D::sdocdata &d = fresh.doc;
    d.currentLayout = 0;
    d.thumbSize = 1;
    d.statSettings.clear();
    d.cardTemplates.clear();
    d.cardSettings.clear();
    d.statVersion = QStringLiteral("0");

    d.docName = in.readString();
    d.cfuid = in.readString();
    d.accessMode = in.readInt32();
    d.password = in.readString();
    d.docType = in.readInt32();
    in.readInt32(); // record count of the head; the one before the records counts
    d.picture = in.readImage();
    if (in.failed())
        return false;
    d.debugDump();

    const qint32 definitions = in.readInt32();
    if (version >= kStatSettingsSince)
        d.statSettings = in.readStringList();
    if (version >= kCardSettingsSince)
        d.cardSettings = in.readStringList();
    if (version >= kCardTemplatesSince)
        d.cardTemplates = in.readByteArrayList();
    d.props.clear();
    if (version >= kPropsSince)
        d.props = in.readStringMap();
    d.layouts.clear();
    if (version >= kLayoutsSince) {
        d.layouts = in.readStringList();
        d.currentLayout = in.readUInt32();
    }
    if (version >= kThumbSizeSince)
        d.thumbSize = in.readUInt8();
    if (version >= kStatVersionSince)
        d.statVersion = in.readString();
    if (in.failed())
        return false;
    if (fresh.light)
        return true;

    if (version >= kImageSizeSince) {
        const qint32 w = in.readInt32();
        const qint32 h = in.readInt32();
        d.imageSize = QSize(w, h);
        fresh.headerFlag = in.readBool();
    } else {
        d.imageSize = QSize();
        fresh.headerFlag = false;
    }

    if (!in.countFits(definitions, minimumDefinitionBytes(version)))
        return false;
    for (qint32 i = 0; i < definitions; ++i) {
        D::sheaderdata h;
        if (!readDefinition(in, h, version))
            return false;
        if (h.props.value(kSubVersion) != QLatin1String("1"))
            d.imageSize = squaredImageSize(d.imageSize);
        h.props.insert(kSubVersion, QStringLiteral("1"));
        quint8 quality = quint8(h.props.value(kPreviewQuality).toInt());
        if (quality < 1 || quality > 3)
            quality = 1;
        d.previewQuality = quality;
        d.titleField = h.props.value(kTitleFieldName).toInt();
        d.docHeader.append(h);
    }

    const qint32 forms = in.readInt32();
    if (!in.countFits(forms, kMinForm))
        return false;
    for (qint32 i = 0; i < forms && in.ok(); ++i) {
        D::sForm f;
        f.name = in.readString();
        f.icon = in.readIcon();
        if (in.ok())
            d.forms.append(f);
    }

    const qint32 records = in.readInt32();
    in.readInt32(); // slots per record; the structure decides
    if (in.failed())
        return false;
    const ZntFormat::RecordShape shape = ZntFormat::recordShape(d, version);
    ZntFormat::initRecord(d.templateRecord, shape, d.nextItemId++, fresh.readingTime);
    if (!ZntFormat::readRecordValues(in, shape, d.templateRecord, fresh.pool))
        return false;

    // Slots cost memory even where the file stores nothing for them (type 5), so a record
    // is taken to need at least one byte per 16 slots as well.
    const qint64 recordBytes =
        qMax(ZntFormat::minimumRecordBytes(d.docHeader, version), qint64(d.docHeader.size() / 16));
    if (!in.countFits(records, recordBytes))
        return false;
    // The records read are owned by `fresh` from here, whatever follows.
    if (!ZntFormat::readRecords(in, d, records, shape, fresh.pool, fresh.readingTime))
        return false;

    if (version >= kFiltersSince && !ZntFormat::readFilterList(in, d))
        return false;
    if (version >= kRowHeightSince) {
        d.rowHeight = in.readInt32();
        d.curTempl = in.readString();
    }
    if (version >= kNumberFormatSince) {
        d.dateFormat.numberMode = in.readInt32();
        d.dateFormat.currencyPosition = in.readInt32();
        d.dateFormat.currencySymbol = in.readString();
    }
    if (version >= kDateFormatSince)
        d.dateFormat.dateFormat = in.readString();
    if (version >= kSortSince) {
        d.sortState = in.readInt32();
        d.viewAction = in.readInt32();
    }
    if (in.failed())
        return false;

    if (version <= kOldKeysUpTo)
        convertOldKeys(d.docHeader);
    return true;
}

} // namespace

int CDataFile::load(QDataStream &stream, const QString &folder, const QString &filePath, CProgressDialog *progress)
{
    ZntFormat::prepareStream(stream);
    if (progress)
        progress->setValueWait(0, 1);

    CZntReader in(stream);
    int version = 0;
    int result = LOAD_OK;
    if (!ZntFormat::readMagicAndVersion(in, &version, &result))
        return result;

    FreshDocument fresh(light);
    if (!readDocument(in, fresh, version))
        return LOAD_DAMAGED;

    if (!light)
        clear();
    // The old contents go to `fresh` and are freed with it. Items of the same ids may now be
    // others: whatever was made from the old ones is compared again.
    std::swap(doc, fresh.doc);
    ItemChangeMark::advance();
    oldVersion = version < FILE_VERSION;
    if (light)
        return LOAD_OK;
    headerFlag = fresh.headerFlag;

    applyDocumentPaths(*this, folder, filePath, false);
    setCurrentFolder(folder.endsWith(QLatin1Char('/')) ? folder.left(folder.size() - 1) : folder);
    setCurrentFileName(QFileInfo(filePath).fileName());
    qCDebug(ztDocument).noquote() << " doc.fileName : " + doc.fileName;
    applyStorageSettings(*this);

    // The formulas of the whole load are one pass of the engine, so that a file of endless
    // scripts is given up on after a few, not after each. It takes turns while the window shows
    // the load's progress: a long one offers Cancel, which leaves the values the file holds.
    CFormulaEngine &formulas = formulaEngine();
    const int n = doc.records.size();
    QVector<int> icons;
    QVector<int> lists;
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        if (doc.docHeader.at(i).type == FT_ICON)
            icons.append(i);
        else if (doc.docHeader.at(i).type == FT_IMAGELIST)
            lists.append(i);
    }
    const bool thumbnails = storage && !icons.isEmpty();
    const bool hasFormulas = headerIndexByType(FT_FORMULA) >= 0;
    // The bar's share of the thumbnails, the rest the formulas'.
    const int formulasFrom = thumbnails && hasFormulas ? n / 2 : thumbnails ? n : 0;
    int shown = -1;
    const auto showProgress = [&](int step) {
        const int value = loadProgressValue(step, n);
        if (!progress || value == shown)
            return;
        shown = value;
        progress->setValueWait(value, 1);
        QCoreApplication::processEvents();
    };
    QElapsedTimer formulasClock;
    const CFormulaEngine::Turn formulaTurn = [&](int done, int total) {
        if (!progress)
            return true;
        if (progress->cancelButton && progress->cancelButton->isHidden() && formulasClock.elapsed() >= kOfferCancelMs) {
            progress->setAdvStr(translateText(QStringLiteral("Calculating formulas...")));
            progress->cancelButton->show();
        }
        showProgress(formulasFrom + int(qint64(n - formulasFrom) * done / qMax(1, total)));
        QCoreApplication::processEvents();
        return !progress->wasCanceled;
    };
    CFormulaEngine::Pass formulaPass(formulas, progress ? formulaTurn : CFormulaEngine::Turn());
    loadRecordThumbnails(doc.templateRecord, 0);
    if (storage) {
        storage->clearCaches();
        // Names the items hold stay theirs even where their files are gone.
        storage->setNamedImageIds(namedImageIds());
        if (!folder.isEmpty() && !filePath.isEmpty())
            storage->cleanThumbnailCache(progress);
    }

    // Every record read holds the nodes of the structure in its order, so the Icon and Image
    // List nodes lie where the structure has those types.
    if (thumbnails) {
        for (int i = 0; i < n; ++i) {
            loadRecordThumbnails(doc.records.at(i), i, icons.constData(), icons.size(), lists.constData(), lists.size());
            showProgress(int(qint64(formulasFrom) * i / qMax(1, n)));
        }
    }
    QVector<int> positions(n);
    std::iota(positions.begin(), positions.end(), 0);
    // What the reading held back is done before the formulas start.
    showProgress(formulasFrom);
    formulasClock.start();
    // The time zone may have changed since an earlier load.
    formulas.forgetScriptDates();
    calcFormulasAfterRead(doc.templateRecord, 0);
    formulasLeftAtLoad = formulas.recalculate(positions, CFormulaEngine::Recalc::Read);
    if (progress && progress->cancelButton)
        progress->cancelButton->hide();
    // A pass too short for a turn has not moved the bar: it ends where the last record puts it.
    showProgress(qMax(0, n - 1));

    // What the engine would hold had it run the arithmetic formulas of the records itself.
    formulas.syncScriptGlobals();
    updateDocumentState();
    return LOAD_OK;
}

// ---- Heads alone --------------------------------------------------------------------------

bool readDocumentHeader(const QString &filePath, CDocHeadInfo *info, const QString &defaultPicturePath,
                        QByteArray *data)
{
    if (!info)
        return false;
    info->fileTime = QFileInfo(filePath).lastModified();

    QFile file(filePath);
    QBuffer buffer(data);
    QIODevice *device = data ? static_cast<QIODevice *>(&buffer) : &file;
    if (data ? !buffer.open(QIODevice::ReadOnly) : !openRegularFile(file))
        return false;
    QDataStream s(device);
    ZntFormat::prepareStream(s);
    CZntReader in(s);
    int version = 0;
    int result = 0;
    if (!ZntFormat::readMagicAndVersion(in, &version, &result))
        return false;

    info->filePath = filePath;
    const QString name = in.readString();
    const QString cfuid = in.readString();
    const int accessMode = in.readInt32();
    const QString password = in.readString();
    const int docType = in.readInt32();
    const int recordCount = in.readInt32();
    QImage picture = in.readImage();
    // The device closes after the reader, which gives back its read-ahead to the device when it goes.
    if (in.failed())
        return false;

    info->docName = name;
    info->cfuid = cfuid;
    info->accessMode = accessMode;
    info->password = password;
    info->docType = docType;
    info->recordCount = recordCount;
    if (picture.isNull() && !defaultPicturePath.isEmpty())
        picture = readRegularImage(defaultPicturePath);
    info->picture = picture;
    return true;
}
