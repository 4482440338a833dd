/*
 * Resets, frees, indexes and derives state for the collection held in memory. clear() empties
 * everything and leaves fresh indexes, while updateDocumentState() recomputes what is derived from
 * the records and field definitions. Lookups by key or id go through two hash maps that are
 * rebuilt on demand: a changed list size triggers a rebuild, and a hit is checked against the live
 * list before it is returned. Records and the template record are raw pointers owned here, and
 * their fields are released before the records themselves. The image part compares the files on
 * disk with the ids that records still use.
 */
#include "CDataFile.h"

#include "CAppSettings.h"
#include "CFormulaEngine.h"
#include "CScriptOrigin.h"
#include "CStorage.h"
#include "DocumentLogging.h"
#include "SearchFolding.h"

#include <QDir>
#include <QFile>
#include <QSet>

// ---- Structure ------------------------------------------------------------------------

int *CDataFile::sheaderdata::intSlot(int slot)
{
    // The cast to const selects the other overload; without it this function would call itself
    // without end. Casting the result back is sound because the object is not const here.
    return const_cast<int *>(static_cast<const sheaderdata *>(this)->intSlot(slot));
}

// Maps slot numbers 5 to 21 to the integer members, so that code can address them by number. A
// number outside that range gives a null pointer, which the caller has to test before reading or
// writing.
const int *CDataFile::sheaderdata::intSlot(int slot) const
{
    switch (slot) {
    // clang-format off
    case 5: return &gridPosition;
    case 6: return &auxCode;
    case 7: return &page;
    case 8: return &titlePos;
    case 9: return &editPos;
    case 10: return &pos10;
    case 11: return &pos11;
    case 12: return &titleSize;
    case 13: return &editSize;
    case 14: return &size14;
    case 15: return &size15;
    case 16: return &gridWidth;
    case 17: return &listKind;
    case 18: return &previewOrder;
    case 19: return &previewArea;
    case 20: return &previewStyle;
    case 21: return &flags;
    default: return nullptr;
    // clang-format on
    }
}

void CDataFile::sFieldSummary::setGridPosition(int position)
{
    // Zero is not remembered as a previous position. Going from 3 to 0 stores 3 as the previous
    // one, and going on from 0 to 5 leaves that 3 in place.
    if (gridPosition != 0)
        previousGridPosition = gridPosition;
    gridPosition = position;
}

void CDataFile::sFormulaElement::setValue(const QString &text)
{
    // Folding once here spares the filter from folding the condition again for each record it
    // tests.
    foldedValue = text;
    foldSearchText(foldedValue);
}

QString CDataFile::sdocdata::headerKey(int index) const
{
    // An index of -1 from a failed lookup may be passed straight in and gives an empty key.
    if (index < 0 || index >= docHeader.size())
        return QString("");
    return docHeader.at(index).key;
}

void CDataFile::sdocdata::debugDump() const
{
    qCDebug(ztDocument).nospace().noquote() << "accessMode" << accessMode;
    qCDebug(ztDocument).nospace().noquote() << "cfuid: " << cfuid;
    qCDebug(ztDocument).nospace().noquote() << "docName: " << docName;
    qCDebug(ztDocument).nospace().noquote() << "docType: " << docType;
    qCDebug(ztDocument).nospace().noquote() << "curTempl: " << curTempl;
    qCDebug(ztDocument).nospace().noquote() << "statVersion: " << statVersion;
}

// ---- Construction and lifecycle ---------------------------------------------------------

CDataFile::CDataFile(CStorage *storage_, CAppSettings *settings_, bool light_)
    : storage(storage_), settings(settings_), light(light_)
{
    // A light object drops both pointers and skips the template record and clear(), so it works
    // without storage or settings.
    if (light) {
        storage = nullptr;
        settings = nullptr;
        return;
    }
    // Allocated once for the life of the object: clear() releases the fields of the template
    // record but keeps the record itself.
    doc.templateRecord = new slinedata;
    if (settings)
        documentFolder = settings->documentsFolder();
    clear();
}

CDataFile::~CDataFile()
{
    // This also releases the template's fields, so it has to run before the template record is
    // deleted.
    freeRecords();
    delete doc.templateRecord;
    doc.templateRecord = nullptr;
}

void CDataFile::freeRecords()
{
    for (slinedata *r : qAsConst(doc.records)) {
        deleteRecordFields(r);
        delete r;
    }
    doc.records.clear();
    if (doc.templateRecord)
        deleteRecordFields(doc.templateRecord);
}

void CDataFile::clear()
{
    // No process that ran this collection's scripts serves the next one.
    if (m_scriptOrigin)
        m_scriptOrigin->end();
    doc.filters.clear();
    freeRecords();
    doc.docHeader.clear();
    doc.forms.clear();

    doc.nextItemId = 0;
    doc.accessMode = 0;
    doc.rowHeight = 0;
    doc.dateFormat.currencyPosition = 0;
    doc.dateFormat.numberMode = 0;
    doc.sortState = 0;
    doc.viewAction = 0;
    doc.categorySelectionOn = false;
    doc.password.clear();
    doc.curTempl.clear();
    doc.dateFormat.currencySymbol.clear();

    if (storage) {
        // The collection in memory goes unsaved: what was stored for it alone goes with it.
        storage->dropUnsavedImages();
        storage->resetImages();
    }

    m_currentFolder.clear();
    m_currentFileName.clear();
    modified = false;
    recalcAllFormulas = false;
    // Id 0 selects no filter, 1 the search filter, and 2 upwards an entry of doc.filters. That
    // list was emptied above, so an id kept from the old collection would have nothing to refer
    // to.
    filterId = 0;
    lastFilterId = 0;

    doc.statSettings.clear();
    doc.cardSettings.clear();
    doc.cardTemplates.clear();
    doc.props.clear();
    doc.layouts.clear();
    doc.currentLayout = 0;
    doc.thumbSize = 1;

    // Done last, when both lists are empty, so that the maps hold no old positions and the
    // remembered counts are 0.
    rebuildLookupIndexes();
}

bool CDataFile::isEmpty() const
{
    // The number of records plays no part: a collection with a folder, a file name and at least
    // one template field is not empty even with no records.
    return m_currentFolder.isEmpty() || m_currentFileName.isEmpty() || !doc.templateRecord
        || doc.templateRecord->fieldCount() == 0;
}

// ---- Lookups ----------------------------------------------------------------------------

void CDataFile::rebuildLookupIndexes() const
{
    m_recordIndexOfId.clear();
    m_recordIndexOfId.reserve(doc.records.size());
    // Walking backwards lets the first of several equal ids win.
    for (int i = doc.records.size() - 1; i >= 0; --i) {
        if (const slinedata *r = doc.records.at(i))
            m_recordIndexOfId.insert(r->id, i);
    }
    m_headerIndexOfKey.clear();
    m_headerIndexOfKey.reserve(doc.docHeader.size());
    // Walking backwards here too makes the first of several equal keys win, which agrees with
    // headerIndexByKeyInList().
    for (int i = doc.docHeader.size() - 1; i >= 0; --i)
        m_headerIndexOfKey.insert(doc.docHeader.at(i).key, i);
    m_indexedRecordCount = doc.records.size();
    m_indexedHeaderCount = doc.docHeader.size();
}

bool CDataFile::lookupIndexesStale() const
{
    // Only the sizes are compared, which is cheap enough for each lookup. A swap or replacement at
    // equal size passes this test, so the lookups also verify the entry they find.
    return m_indexedRecordCount != doc.records.size() || m_indexedHeaderCount != doc.docHeader.size();
}

int CDataFile::headerIndexByKey(const QString &key) const
{
    if (lookupIndexesStale())
        rebuildLookupIndexes();
    // Suppose keys a and b at 0 and 1 trade places. The map still sends a to 0, where b now
    // stands, so the maps are rebuilt and the second attempt returns 1.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = m_headerIndexOfKey.constFind(key);
        if (it == m_headerIndexOfKey.constEnd())
            return -1;
        const int i = it.value();
        if (i < doc.docHeader.size() && doc.docHeader.at(i).key == key)
            return i;
        // A definition was changed in place since the last rebuild.
        rebuildLookupIndexes();
    }
    return headerIndexByKeyInList(doc.docHeader, key);
}

// Needs no index and works on a list that belongs to no document. The first match wins, and -1
// means the key is absent.
int headerIndexByKeyInList(const QList<CDataFile::sheaderdata> &header, const QString &key)
{
    for (int i = 0; i < header.size(); ++i) {
        if (header.at(i).key == key)
            return i;
    }
    return -1;
}

int CDataFile::headerIndexByType(int type) const
{
    // The structure holds a few dozen fields at most; a walk is as fast as any index.
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        if (doc.docHeader.at(i).type == type)
            return i;
    }
    return -1;
}

int CDataFile::recordIndexById(int id) const
{
    if (lookupIndexesStale())
        rebuildLookupIndexes();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto it = m_recordIndexOfId.constFind(id);
        if (it == m_recordIndexOfId.constEnd())
            return -1;
        const int i = it.value();
        // The range test comes before the access, and a null entry counts as a mismatch, so an
        // outdated position leads to a rebuild instead of a bad read.
        const slinedata *r = i < doc.records.size() ? doc.records.at(i) : nullptr;
        if (r && r->id == id)
            return i;
        // Records were reordered or replaced since the last rebuild.
        rebuildLookupIndexes();
    }
    for (int i = 0; i < doc.records.size(); ++i) {
        if (doc.records.at(i) && doc.records.at(i)->id == id)
            return i;
    }
    return -1;
}

// ---- Derived state ----------------------------------------------------------------------

void CDataFile::updateDocumentState()
{
    // Rebuilt unconditionally and before the early return, which also covers changes that left the
    // list sizes alone.
    rebuildLookupIndexes();
    fieldSummaries.clear();
    icon16 = QImage();
    if (isEmpty())
        return;
    // Most collections have no picture; scaling nothing would only complain of it.
    if (!doc.picture.isNull())
        icon16 = doc.picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        const sheaderdata &h = doc.docHeader.at(i);
        if (h.listKind != 1 && h.type != FT_ICON)
            continue;
        sFieldSummary s;
        s.caption = h.caption;
        s.key = h.key;
        s.label = h.label;
        s.values = h.values;
        // Skipped fields make positions in the two lists differ, so the summary keeps its way
        // back. If only fields 0 and 2 qualify, the second summary holds headerIndex 2.
        s.headerIndex = i;
        s.width = h.gridWidth;
        s.type = h.type;
        s.listKind = h.listKind;
        s.gridPosition = h.gridPosition;
        fieldSummaries.append(s);
    }
}

// ---- Image files ------------------------------------------------------------------------

QStringList CDataFile::unusedImageFiles() const
{
    if (!storage)
        return {};
    // Gathers the image ids in use from the image list fields of the records and the template,
    // then reports the files whose id is not among them.
    QSet<int> used;
    auto collect = [&used](const slinedata *r) {
        if (!r)
            return;
        for (int i = 0; i < r->fieldCount(); ++i) {
            const sfielddata *f = r->fieldAt(i);
            if (!f || f->type != FT_IMAGELIST)
                continue;
            for (const idNameImg &img : static_cast<const sfieldImageList *>(f)->value)
                used.insert(img.id);
        }
    };
    for (const slinedata *r : doc.records)
        collect(r);
    // The default values may hold images too; their files are not spare.
    collect(doc.templateRecord);

    const QString folder = storage->imageFilePath(0, true);
    const QStringList names = QDir(folder).entryList({QStringLiteral("img*.jpg")},
                                                     QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    QStringList unused;
    for (const QString &name : names) {
        bool ok = false;
        // Eight hexadecimal digits after "img"; anything else reads as id 0.
        int id = int(name.mid(3, 8).toUInt(&ok, 16));
        if (!ok)
            id = 0;
        // For example, img0000001f.jpg reads as id 31 and is listed if no field holds image 31.
        // The folder and name are joined as they stand, so the folder text must end with a
        // separator.
        if (!used.contains(id))
            unused.append(folder + name);
    }
    return unused;
}

void CDataFile::removeFiles(const QStringList &paths)
{
    // A file that cannot be removed does not stop the loop.
    for (const QString &p : paths)
        QFile::remove(p);
}
