#include "CDataFile.h"

#include "CStorage.h"
#include "CZntReader.h"
#include "SearchFolding.h"
#include "ZntFormat.h"

using D = CDataFile;

namespace {

// First versions that store an item of a record or a filter.
constexpr int kRecordHeadSince = 531;
constexpr int kImageNamesSince = 534;

// Least stored size of a QDateTime of stream version 12: date, time and time spec.
constexpr qint64 kMinDateTime = 8 + 4 + 1;
constexpr qint64 kMinString = 4;
// One image of an Image List: id, then its name from version 534 on.
constexpr qint64 kMinImage = 4 + kMinString;
constexpr qint64 kMinImageOld = 4;
// A filter: name and condition count; a condition or sub-condition: four ints, a text
// and a count (a sub-condition's is always 0).
constexpr qint64 kMinFilter = kMinString + 4;
constexpr qint64 kMinCondition = 4 * 4 + kMinString + 4;

qint64 minimumValueBytes(int type)
{
    switch (type) {
    case D::FT_NUMBER: return 8;
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_12:
    case D::FT_TIME: return 4;
    case D::FT_STRING:
    case D::FT_TEXT:
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY: return kMinString;
    case D::FT_IMAGELIST:
    case D::FT_TAGS:
    case D::FT_AUTHORS: return 4;
    case D::FT_ICON: return 4 + 8;
    case D::FT_FORMULA: return 8 + kMinString + kMinString + 4 + kMinString;
    case D::FT_LOCATION: return 16;
    default: return 0;
    }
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

void CDataFile::writeRecord(QDataStream &s, const slinedata *r) const
{
    s << r->dateTime << quint64(r->uid);
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        const int type = doc.docHeader.at(i).type;
        const QString &key = doc.docHeader.at(i).key;
        switch (type) {
        case FT_NUMBER:
            s << r->numberValue(i, FT_NUMBER, key);
            break;
        case FT_INTEGER:
        case FT_DATE:
        case FT_RATING:
        case FT_12:
        case FT_TIME:
            s << qint32(r->intValue(i, type, key));
            break;
        case FT_STRING:
        case FT_TEXT:
        case FT_CATEGORY:
        case FT_FIXEDCATEGORY:
            s << r->stringValue(i, type, key);
            break;
        case FT_IMAGELIST: {
            const QList<idNameImg> images = r->imageList(i, key);
            s << qint32(images.size());
            for (const idNameImg &img : images)
                s << qint32(img.id) << img.name;
            break;
        }
        case FT_TAGS: {
            const QList<int> tags = r->intList(i, FT_TAGS, key);
            s << qint32(tags.size());
            for (int t : tags)
                s << qint32(t);
            break;
        }
        case FT_ICON:
            s << qint32(r->intValue(i, FT_ICON, key)) << qint64(r->iconField(i, key).uid);
            break;
        case FT_AUTHORS: {
            const QStringList names = r->authors(i, key);
            s << qint32(names.size());
            for (const QString &n : names)
                s << n;
            break;
        }
        case FT_FORMULA: {
            bool hasNode = false;
            const sfieldFormula f = r->formulaField(i, &hasNode, key);
            if (hasNode)
                s << f.value << f.textValue << f.script << qint32(f.auxInt) << f.auxText;
            break;
        }
        case FT_LOCATION: {
            const sfieldLocation p = r->locationField(i, key);
            s << p.latitude << p.longitude;
            break;
        }
        default:
            break;
        }
    }
}

bool ZntFormat::readRecordValues(CZntReader &in, const D::sdocdata &data, D::slinedata *r, int version)
{
    const QList<D::sheaderdata> &header = data.docHeader;
    const bool foldText = foldingRequested(data.props);
    r->uid = 0;
    if (version >= kRecordHeadSince) {
        QDateTime when;
        in.stream() >> when;
        const quint64 uid = in.readUInt64();
        if (in.failed())
            return false;
        r->dateTime = when;
        r->uid = uid;
    }
    for (int i = 0; i < header.size() && in.ok(); ++i) {
        const int type = header.at(i).type;
        const QString &key = header.at(i).key;
        switch (type) {
        case D::FT_NUMBER:
            r->setNumberValue(i, in.readDouble(), key);
            break;
        case D::FT_INTEGER:
        case D::FT_DATE:
        case D::FT_RATING:
        case D::FT_12:
        case D::FT_TIME:
            r->setIntValue(i, in.readInt32(), type, key);
            break;
        case D::FT_STRING: {
            const QString v = in.readString();
            r->setStringValue(i, v, type, key);
            r->setSearchTextFolded(i, v, type, key);
            break;
        }
        case D::FT_TEXT: {
            const QString v = in.readString();
            r->setStringValue(i, v, type, key);
            if (foldText)
                r->setSearchTextFolded(i, v, type, key);
            else
                r->setSearchText(i, v, type, key);
            break;
        }
        case D::FT_CATEGORY:
        case D::FT_FIXEDCATEGORY:
            r->setStringValue(i, in.readString(), type, key);
            break;
        case D::FT_IMAGELIST: {
            const bool named = version >= kImageNamesSince;
            const qint32 n = in.readInt32();
            if (!in.countFits(n, named ? kMinImage : kMinImageOld))
                break;
            for (qint32 k = 0; k < n && in.ok(); ++k) {
                const int id = in.readInt32();
                const QString name = named ? in.readString() : QString::number(id);
                if (in.ok())
                    r->appendImage(i, idNameImg(id, name), key);
            }
            break;
        }
        case D::FT_TAGS: {
            const qint32 n = in.readInt32();
            if (!in.countFits(n, 4))
                break;
            for (qint32 k = 0; k < n && in.ok(); ++k) {
                const int id = in.readInt32();
                if (in.ok())
                    r->addTag(i, id, key);
            }
            break;
        }
        case D::FT_ICON: {
            const int v = in.readInt32();
            const qint64 uid = in.readInt64();
            r->setIntValue(i, v, D::FT_ICON, key);
            r->setIconUid(i, uid, key);
            if (auto *icon = static_cast<D::sfieldIcon *>(r->findField(i, D::FT_ICON, key)))
                icon->icons.clear();
            break;
        }
        case D::FT_AUTHORS: {
            const qint32 n = in.readInt32();
            if (!in.countFits(n, kMinString))
                break;
            for (qint32 k = 0; k < n && in.ok(); ++k) {
                const QString name = in.readString();
                if (in.ok())
                    r->appendAuthor(i, name, key);
            }
            break;
        }
        case D::FT_FORMULA: {
            const double value = in.readDouble();
            const QString text = in.readString();
            const QString script = in.readString();
            const int aux = in.readInt32();
            const QString auxText = in.readString();
            r->setFormulaField(i, D::sfieldFormula(value, QString(""), text, script, aux, auxText, key), key);
            break;
        }
        case D::FT_LOCATION: {
            const double latitude = in.readDouble();
            const double longitude = in.readDouble();
            r->setLocation(i, latitude, longitude, key);
            break;
        }
        default:
            break;
        }
    }
    return in.ok();
}

bool CDataFile::readRecord(QDataStream &stream, slinedata *record, int version, int position, int thumbnailId)
{
    ZntFormat::prepareStream(stream);
    CZntReader in(stream);
    if (!ZntFormat::readRecordValues(in, doc, record, version))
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
    QList<sfieldIcon *> icons;
    QList<const sfieldImageList *> lists;
    for (sfielddata *f : qAsConst(record->fields)) {
        if (!f)
            continue;
        if (f->type == FT_ICON)
            icons.append(static_cast<sfieldIcon *>(f));
        else if (f->type == FT_IMAGELIST)
            lists.append(static_cast<const sfieldImageList *>(f));
    }
    for (int k = 0; k < icons.size(); ++k) {
        const QList<idNameImg> images = k < lists.size() ? lists.at(k)->value : QList<idNameImg>();
        storage->loadThumbIcon(thumbnailId, icons[k]->icons, icons.at(k)->uid, images, false, true, -1);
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
