/*
 * Gives typed access to the field nodes of a record and builds, copies and removes whole records.
 * A record holds a list of node pointers lined up with the document header, and a slot may be
 * null. Getters look a node up by index, type and key and hand back a blank value when there is
 * none; setters then do nothing to the fields. Setters other than those for search text report a
 * change through noteInputChange or ItemChangeMark. Copying a record queues its pictures in
 * storage first, and finishPictureCopies later writes the new ids into the target.
 */
#include "CDataFile.h"

#include "CNodeBlock.h"
#include "CProgressDialog.h"
#include "CStorage.h"
#include "ItemChangeMark.h"
#include "MapLink.h"

#include <QFileInfo>

#include <cmath>
#include <vector>

using D = CDataFile;

namespace {

const QString kNoValue = QStringLiteral("NO_VALUE");

// Types listed here are read and written through sfieldInteger by intValue and setIntValue, so a
// type may be added only if its node can be used as one.
bool isIntValued(int type)
{
    switch (type) {
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_ICON:
    case D::FT_12:
    case D::FT_TIME:
        return true;
    default:
        return false;
    }
}

// This and the next test decide which node class a cast goes to in the string getters and setters.
// A type in the wrong group would be read through the wrong class.
bool isStringLayout(int type) { return type == D::FT_STRING || type == D::FT_TEXT; }
bool isCategoryLayout(int type) { return type == D::FT_CATEGORY || type == D::FT_FIXEDCATEGORY; }

} // namespace

// ---- Slots ------------------------------------------------------------------------

D::sfielddata *D::slinedata::findFieldAround(int start, int type, const QString &key) const
{
    // Looks through the other slots in a circle, beginning after start and leaving start itself
    // out. With 5 slots and start 3 it visits 4, 0, 1, 2. Start must lie within the list, since
    // one subtraction is all that brings i back into range. An empty key matches any key.
    const int n = fields.size();
    for (int step = 1; step < n; ++step) {
        int i = start + step;
        if (i >= n)
            i -= n;
        sfielddata *f = fields.at(i);
        if (f && f->type == type && (key.isEmpty() || f->m_key == key))
            return f;
    }
    return nullptr;
}

// A null node is appended too, which keeps later slots in line with their header positions.
void D::slinedata::appendField(sfielddata *node, const QString &key)
{
    noteInputChange();
    if (node)
        node->setKey(key);
    fields.append(node);
}

// Overwrites the pointer without deleting the node that was there, so the caller must see to the
// old one. If the slot check fails, the new node is not stored and still belongs to the caller.
void D::slinedata::setFieldAt(int index, sfielddata *node, const QString &key)
{
    noteInputChange();
    if (!hasFieldAt(index))
        return;
    fields[index] = node;
    if (node)
        node->setKey(key);
}

void D::slinedata::freeFieldAt(int index)
{
    noteInputChange();
    if (!hasFieldAt(index))
        return;
    sfielddata *f = fields.at(index);
    // The slot is emptied but not removed, so the indexes of the other fields stay valid. The
    // pointer is kept when the node was not deleted.
    if (deleteFieldNode(f, f->type, QString()))
        fields[index] = nullptr;
}

// Returns true when the slot ends up empty, including when it already was. A bad index, or a node
// that deleteFieldNode declines for this type and key, gives false and changes no slot.
bool D::slinedata::deleteField(int index, int type, const QString &key)
{
    noteInputChange();
    if (!isValidIndex(index))
        return false;
    sfielddata *f = fields.at(index);
    if (!f)
        return true;
    if (!deleteFieldNode(f, type, key))
        return false;
    fields[index] = nullptr;
    return true;
}

// ---- Typed getters ------------------------------------------------------------------

double D::slinedata::numberValue(int index, int type, const QString &key) const
{
    const sfielddata *f = findField(index, type, key);
    // The node's own type is tested before the cast. A result of 0.0 can mean a stored zero or a
    // missing node.
    return f && f->type == FT_NUMBER ? static_cast<const sfieldNumber *>(f)->value : 0.0;
}

int D::slinedata::intValue(int index, int type, const QString &key) const
{
    if (!isIntValued(type))
        return 0;
    const auto *f = findFieldAs<sfieldInteger>(index, type, key);
    return f ? f->value : 0;
}

QString D::slinedata::stringValue(int index, int type, const QString &key) const
{
    // The cast follows the type asked for, not the node's own type, so it relies on findField
    // returning a node of that type.
    const sfielddata *f = findField(index, type, key);
    if (f && isStringLayout(type))
        return static_cast<const sfieldString *>(f)->value;
    if (f && isCategoryLayout(type))
        return static_cast<const sfieldCategory *>(f)->value;
    return QString("");
}

QString D::slinedata::searchText(int index, int type, const QString &key) const
{
    if (!isStringLayout(type))
        return QString("");
    const auto *f = findFieldAs<sfieldString>(index, type, key);
    return f ? f->searchText : QString("");
}

QList<int> D::slinedata::intList(int index, int type, const QString &key) const
{
    if (type != FT_TAGS)
        return {};
    const auto *f = findFieldAs<sfieldTags>(index, type, key);
    return f ? f->value : QList<int>();
}

// Returns a copy, as the other whole-field getters do: changing it does not alter the record until
// it is passed to a setter.
D::sfieldTags D::slinedata::tagsField(int index, const QString &key) const
{
    const auto *f = findFieldAs<sfieldTags>(index, FT_TAGS, key);
    return f ? *f : sfieldTags(key);
}

D::sfieldString D::slinedata::stringField(int index, const QString &key) const
{
    const auto *f = findFieldAs<sfieldString>(index, FT_STRING, key);
    return f ? *f : sfieldString(key);
}

QList<idNameImg> D::slinedata::imageList(int index, const QString &key) const
{
    const auto *f = findFieldAs<sfieldImageList>(index, FT_IMAGELIST, key);
    return f ? f->value : QList<idNameImg>();
}

int D::slinedata::imageCount(int index, const QString &key) const
{
    const auto *f = findFieldAs<sfieldImageList>(index, FT_IMAGELIST, key);
    return f ? f->value.size() : 0;
}

idNameImg D::slinedata::imageAt(int index, int position, const QString &key) const
{
    const auto *f = findFieldAs<sfieldImageList>(index, FT_IMAGELIST, key);
    // A position outside the list is answered like a missing field, with a default image, so
    // callers need not check the count first.
    if (!f || position < 0 || position >= f->value.size())
        return idNameImg();
    return f->value.at(position);
}

QStringList D::slinedata::authors(int index, const QString &key) const
{
    const auto *f = findFieldAs<sfieldAuthors>(index, FT_AUTHORS, key);
    return f ? f->value : QStringList();
}

QString D::slinedata::authorAt(int index, int position, const QString &key) const
{
    const auto *f = findFieldAs<sfieldAuthors>(index, FT_AUTHORS, key);
    if (!f || position < 0 || position >= f->value.size())
        return QString("");
    return f->value.at(position);
}

QList<QImage> D::slinedata::iconImages(int index, int type, const QString &key) const
{
    if (type != FT_ICON)
        return {};
    const auto *f = findFieldAs<sfieldIcon>(index, type, key);
    return f ? f->icons : QList<QImage>();
}

D::sfieldIcon D::slinedata::iconField(int index, const QString &key) const
{
    const auto *f = findFieldAs<sfieldIcon>(index, FT_ICON, key);
    return f ? *f : sfieldIcon(0, 0, QList<QImage>(), key);
}

D::sfieldTime D::slinedata::timeField(int index, const QString &key) const
{
    const auto *f = findFieldAs<sfieldTime>(index, FT_TIME, key);
    return f ? *f : sfieldTime(key);
}

// hasNode repeats what hasFieldAt says about the slot, not whether a formula was found. It can be
// true while the returned formula is blank because the lookup found no formula node.
D::sfieldFormula D::slinedata::formulaField(int index, bool *hasNode, const QString &key) const
{
    const bool present = hasFieldAt(index);
    if (hasNode)
        *hasNode = present;
    const auto *f = present ? findFieldAs<sfieldFormula>(index, FT_FORMULA, key) : nullptr;
    return f ? *f : sfieldFormula(0.0, QString(""), QString(""), QString(""), 0, QString(""), key);
}

QString D::slinedata::formulaResultText(int index, const QString &key) const
{
    const auto *f = findFieldAs<sfieldFormula>(index, FT_FORMULA, key);
    return f ? f->resultText : QString("");
}

QString D::slinedata::formulaScript(int index, const QString &key) const
{
    const auto *f = findFieldAs<sfieldFormula>(index, FT_FORMULA, key);
    return f ? f->script : QString("");
}

// A missing field gives 0.0, 0.0, which cannot be told apart from a stored point with those
// coordinates.
D::sfieldLocation D::slinedata::locationField(int index, const QString &key) const
{
    const auto *f = findFieldAs<sfieldLocation>(index, FT_LOCATION, key);
    return f ? *f : sfieldLocation(0.0, 0.0, key);
}

// ---- Typed setters ------------------------------------------------------------------

void D::slinedata::setNumberValue(int index, double v, const QString &key)
{
    // The change is noted first and unconditionally, so it counts even when no node is found and
    // nothing is written.
    noteInputChange();
    if (auto *f = findFieldAs<sfieldNumber>(index, FT_NUMBER, key))
        f->value = v;
}

void D::slinedata::setIntValue(int index, int v, int type, const QString &key)
{
    noteInputChange();
    if (!isIntValued(type))
        return;
    if (auto *f = findFieldAs<sfieldInteger>(index, type, key))
        f->value = v;
}

// Changes the value alone. The search text of a string field stays as it was;
// setStringWithSearchCopy sets both together.
void D::slinedata::setStringValue(int index, const QString &v, int type, const QString &key)
{
    noteInputChange();
    sfielddata *f = findField(index, type, key);
    if (f && isStringLayout(type))
        static_cast<sfieldString *>(f)->value = v;
    else if (f && isCategoryLayout(type))
        static_cast<sfieldCategory *>(f)->value = v;
}

// Reports no change, unlike the value setters: a caller that changes only this text gets no mark
// from here.
void D::slinedata::setSearchText(int index, const QString &text, int type, const QString &key)
{
    if (!isStringLayout(type))
        return;
    if (auto *f = findFieldAs<sfieldString>(index, type, key))
        f->searchText = text;
}

// Hands the text to the node for folding, where setSearchText stores it exactly as given.
void D::slinedata::setSearchTextFolded(int index, const QString &text, int type, const QString &key)
{
    if (!isStringLayout(type))
        return;
    if (auto *f = findFieldAs<sfieldString>(index, type, key))
        f->setFoldedSearchText(text);
}

void D::slinedata::setTags(int index, const QList<int> &ids, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldTags>(index, FT_TAGS, key))
        f->value = ids;
}

void D::slinedata::setTagAt(int index, int position, int id, const QString &key)
{
    ItemChangeMark::advance();
    auto *f = findFieldAs<sfieldTags>(index, FT_TAGS, key);
    // Replaces an existing tag only; a position at or past the end does not extend the list.
    if (f && position >= 0 && position < f->value.size())
        f->value[position] = id;
}

void D::slinedata::clearTags(int index, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldTags>(index, FT_TAGS, key))
        f->value.clear();
}

// Appends without looking for the id first, so adding the same tag twice stores it twice.
void D::slinedata::addTag(int index, int id, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldTags>(index, FT_TAGS, key))
        f->value.append(id);
}

void D::slinedata::setAuthors(int index, const QStringList &names, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldAuthors>(index, FT_AUTHORS, key))
        f->value = names;
}

void D::slinedata::appendAuthor(int index, const QString &name, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldAuthors>(index, FT_AUTHORS, key))
        f->value.append(name);
}

void D::slinedata::setImageList(int index, const QList<idNameImg> &list, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldImageList>(index, FT_IMAGELIST, key))
        f->value = list;
}

void D::slinedata::clearImageList(int index, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldImageList>(index, FT_IMAGELIST, key))
        f->value.clear();
}

void D::slinedata::setImageAt(int index, int position, const idNameImg &img, const QString &key)
{
    ItemChangeMark::advance();
    auto *f = findFieldAs<sfieldImageList>(index, FT_IMAGELIST, key);
    if (f && position >= 0 && position < f->value.size())
        f->value[position] = img;
}

void D::slinedata::appendImage(int index, const idNameImg &img, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldImageList>(index, FT_IMAGELIST, key))
        f->value.append(img);
}

// Copies the members singly so that the node keeps its own key, whatever key the passed icon
// carries. A new member of the icon node has to be added here to be copied.
void D::slinedata::setIconField(int index, sfieldIcon icon, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldIcon>(index, FT_ICON, key)) {
        f->value = icon.value;
        f->icons = icon.icons;
        f->uid = icon.uid;
    }
}

void D::slinedata::setIconUid(int index, qint64 uid, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldIcon>(index, FT_ICON, key))
        f->uid = uid;
}

// Works like setIconField: six members are taken over and the node's key stays. Since
// copyPlainValue copies formulas through this method, a member left out here would also be missing
// from copied records.
void D::slinedata::setFormulaField(int index, sfieldFormula formula, const QString &key)
{
    noteInputChange();
    if (auto *f = findFieldAs<sfieldFormula>(index, FT_FORMULA, key)) {
        f->value = formula.value;
        f->resultText = formula.resultText;
        f->textValue = formula.textValue;
        f->script = formula.script;
        f->auxInt = formula.auxInt;
        f->auxText = formula.auxText;
    }
}

void D::slinedata::setFormulaScript(int index, const QString &script, const QString &key)
{
    noteInputChange();
    if (auto *f = findFieldAs<sfieldFormula>(index, FT_FORMULA, key))
        f->script = script;
}

void D::slinedata::setLocation(int index, double latitude, double longitude, const QString &key)
{
    ItemChangeMark::advance();
    if (auto *f = findFieldAs<sfieldLocation>(index, FT_LOCATION, key)) {
        f->latitude = latitude;
        f->longitude = longitude;
    }
}

// Takes just the two coordinates; the key inside point is ignored in favour of the argument.
void D::slinedata::setLocationPoint(int index, sfieldLocation point, const QString &key)
{
    ItemChangeMark::advance();
    setLocation(index, point.latitude, point.longitude, key);
}

// ---- Grouping text ------------------------------------------------------------------

QString D::slinedata::fieldValueText(int index, const CDataFile *doc, bool fallBackToFirst) const
{
    // With fallBackToFirst an index outside the record means field 0: index 9 in a record of 4
    // fields gives the text of the first. A record without fields still gives NO_VALUE.
    if (index < 0 || index >= fields.size()) {
        if (!fallBackToFirst || fields.isEmpty())
            return kNoValue;
        index = 0;
    }
    const sfielddata *f = fields.at(index);
    // A null slot gives NO_VALUE even with fallBackToFirst, which covers only indexes out of
    // range.
    if (!f)
        return kNoValue;

    switch (f->type) {
    case FT_NUMBER:
        return CDataFile::numberText(static_cast<const sfieldNumber *>(f)->value);
    case FT_INTEGER:
    case FT_RATING:
    case FT_12:
    case FT_TIME:
        return QString::number(static_cast<const sfieldInteger *>(f)->value);
    case FT_DATE: {
        // A date is packed as year in the upper bits, then one byte each for month and day.
        // 132645647 splits into 2024, 3 and 15.
        const int v = static_cast<const sfieldDate *>(f)->value;
        // Without a document the format of a default-constructed sDateFormat is used.
        const QString format = doc ? doc->doc.dateFormat.dateFormat : sDateFormat().dateFormat;
        return formatDateText(v >> 16, (v >> 8) & 0xFF, v & 0xFF, format);
    }
    case FT_STRING:
    case FT_TEXT:
        return static_cast<const sfieldString *>(f)->value;
    case FT_CATEGORY:
    case FT_FIXEDCATEGORY:
        return static_cast<const sfieldCategory *>(f)->value;
    case FT_IMAGELIST: {
        // The text is made of the picture names, so pictures with equal names in equal order give
        // equal text whatever their ids are.
        const auto &images = static_cast<const sfieldImageList *>(f)->value;
        if (images.isEmpty())
            return kNoValue;
        QStringList names;
        names.reserve(images.size());
        for (const idNameImg &img : images)
            names.append(img.name);
        return names.join(QStringLiteral(", "));
    }
    case FT_FORMULA: {
        const auto *formula = static_cast<const sfieldFormula *>(f);
        // The number stands in when the formula has no result text, so a formula never yields
        // NO_VALUE here.
        return formula->resultText.isEmpty() ? CDataFile::numberText(formula->value) : formula->resultText;
    }
    case FT_LOCATION: {
        const auto *loc = static_cast<const sfieldLocation *>(f);
        return locationMapUrl(loc->latitude, loc->longitude);
    }
    // Tags, authors and icons have no grouping text and end up here.
    default:
        return kNoValue;
    }
}

// ---- Document operations on records -------------------------------------------------

void CDataFile::initRecordFields(slinedata *record)
{
    // Builds one set of nodes from the header and then stamps the record. Taking the id advances
    // the document's counter, so the next record made gets another one.
    if (!record)
        return;
    CNodeBlock::build(doc.docHeader, record->fields);
    record->id = doc.nextItemId++;
    record->uid = 0;
    record->dateTime = QDateTime::currentDateTimeUtc();
}

// Frees the nodes but not the record, which the caller still has to delete.
void CDataFile::deleteRecordFields(slinedata *record)
{
    if (!record)
        return;
    // Each node goes by its own type, so that a node out of step with its definition,
    // or lying beyond the structure, is freed as well.
    for (sfielddata *f : qAsConst(record->fields)) {
        if (f)
            deleteFieldNode(f, f->type, QString());
    }
    // Without this the list would keep pointers to nodes that are already deleted.
    record->fields.clear();
}

// Positions refer to the list as it is on entry, in any order. The records are deleted together
// with their nodes, so pointers to them held elsewhere become invalid.
void CDataFile::removeRecords(const QList<int> &positions, CProgressDialog *progress)
{
    const int n = doc.records.size();
    std::vector<bool> drop(size_t(n), false);
    int dropCount = 0;
    for (int p : positions) {
        // Repeated and out-of-range positions are passed over, so dropCount matches the marks
        // exactly: positions 2, 2 and 9 in a list of 5 give a count of 1. The reserve sizes below
        // depend on this.
        if (p >= 0 && p < n && !drop[size_t(p)]) {
            drop[size_t(p)] = true;
            ++dropCount;
        }
    }
    if (dropCount == 0)
        return;
    // One pass: removing one record at a time would move the rest of the list each time. The
    // list takes the room of the records that stay, not that of all there were.
    QList<slinedata *> kept;
    kept.reserve(n - dropCount);
    std::vector<slinedata *> dropped;
    dropped.reserve(size_t(dropCount));
    for (int i = 0; i < n; ++i) {
        slinedata *r = doc.records.at(i);
        if (drop[size_t(i)])
            dropped.push_back(r);
        else
            kept.append(r);
    }
    // After the swap, kept holds the old list, including the pointers deleted below. It must not
    // be read again in this method.
    doc.records.swap(kept);
    // The id index checks only the list's length; a later add could bring it back to it.
    m_indexedRecordCount = -1;
    // Freed once the document no longer lists them: what runs at the progress window's turns
    // finds none of them there.
    const size_t count = dropped.size();
    // Works on the local vector, so nothing that happens to doc.records during a progress turn can
    // disturb the loop. With 4 records the bar goes to 25, 50, 75 and 100.
    for (size_t i = 0; i < count; ++i) {
        deleteRecordFields(dropped[i]);
        delete dropped[i];
        if (progress)
            progress->setValueTurning(100.0 * double(i + 1) / double(count));
    }
}

namespace {

// Copies field i of `from` into `to` by the definition's type. Image List and Icon
// fields are the callers' business.
void copyPlainValue(const D::slinedata *from, D::slinedata *to, int i, int type)
{
    // The same index serves both records, so both must follow the same header. String fields get
    // their value without the search text; createRecordFromImage copies that in a separate step.
    switch (type) {
    case D::FT_NUMBER:
        to->setNumberValue(i, from->numberValue(i, type));
        break;
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_12:
    case D::FT_TIME:
        to->setIntValue(i, from->intValue(i, type), type);
        break;
    case D::FT_STRING:
    case D::FT_TEXT:
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        to->setStringValue(i, from->stringValue(i, type), type);
        break;
    case D::FT_TAGS:
        to->setTags(i, from->intList(i, type));
        break;
    case D::FT_AUTHORS:
        to->setAuthors(i, from->authors(i));
        break;
    case D::FT_FORMULA:
        to->setFormulaField(i, from->formulaField(i));
        break;
    case D::FT_LOCATION:
        to->setLocationPoint(i, from->locationField(i));
        break;
    default:
        break;
    }
}

} // namespace

// Builds a record field by field: pictures come from the given files, other values except icons
// from the template record if there is one. Each image list field receives all the files, and each
// time they are added to storage anew.
void CDataFile::createRecordFromImage(slinedata *record, const QStringList &imagePaths)
{
    if (!record)
        return;
    const slinedata *tmpl = doc.templateRecord;
    for (int i = 0; i < doc.docHeader.size(); ++i) {
        const sheaderdata &h = doc.docHeader.at(i);
        record->appendField(createField(h.type, h.key), h.key);
        // This equals i only if the record arrived without fields. The template is read at slot as
        // well, so fields already present would shift every copied value.
        const int slot = record->fields.size() - 1;
        if (h.type == FT_IMAGELIST) {
            // The field has already been appended, so without storage the record keeps its full
            // structure with an empty picture list.
            if (!storage)
                continue;
            for (const QString &path : imagePaths) {
                idNameImg img = storage->addImageFile(path);
                // An unreadable file gives no image; a reference to id -1 would point nowhere.
                if (img.id == -1)
                    continue;
                // baseName() stops at the first dot: "beach.01.jpg" is named "beach".
                img.name = QFileInfo(path).baseName();
                record->appendImage(slot, img);
            }
        } else if (h.type != FT_ICON && tmpl) {
            copyPlainValue(tmpl, record, slot, h.type);
            if (isStringLayout(h.type))
                record->setSearchText(slot, tmpl->searchText(slot, h.type), h.type);
        }
    }
    record->id = doc.nextItemId++;
    record->uid = 0;
    record->dateTime = QDateTime::currentDateTimeUtc();
}

// Keeps a string's value and its search text in step. Use this instead of setStringValue when the
// text should be found by its new content.
void CDataFile::setStringWithSearchCopy(slinedata *record, int index, const QString &text, int type,
                                        const QString &key) const
{
    if (!record)
        return;
    record->setStringValue(index, text, type, key);
    // Only emptiness is tested, so any text in the property, even "0", selects the folded form.
    if (!doc.props.value(QStringLiteral("Ignore diaeresis")).isEmpty())
        record->setSearchTextFolded(index, text, type, key);
    else
        record->setSearchText(index, text, type, key);
}

// Without pictures, the picture copies are finished before returning, and the result is the number
// that failed. With pictures, they are merely queued: the return value is 0, the target's image
// lists stay empty, and the caller must run finishPictureCopies while the target still exists,
// since the queue holds a plain pointer to it.
int CDataFile::copyRecordValues(const slinedata *source, slinedata *target, CProgressDialog *progress,
                                PictureCopies *pictures, QString *failure)
{
    const int n = doc.docHeader.size();
    if (n == 0 || !source || !target)
        return 0;
    PictureCopies own;
    PictureCopies *queue = pictures ? pictures : &own;
    // The bar runs from 1 to 99; each field owns an equal whole share of it.
    const int share = 98 / n;
    // With 5 fields the share is 19 and the bar ends at 96; with more than 98 fields the share is
    // 0 and it stays at 1.
    int position = 1;
    if (progress)
        progress->setValue(position);

    for (int i = 0; i < n; ++i) {
        const int type = doc.docHeader.at(i).type;
        // Holds the part of this field's share not yet shown. Image lists use it up bit by bit;
        // other fields add it in one step at the end.
        int remaining = share;
        switch (type) {
        case FT_ICON:
            target->setIconField(i, source->iconField(i));
            break;
        case FT_IMAGELIST: {
            const QList<idNameImg> images = source->imageList(i);
            // The copy names its pictures once they are stored.
            target->setImageList(i, QList<idNameImg>());
            PictureCopies::Field field;
            field.record = target;
            field.index = i;
            // The test for an empty list avoids a division by zero.
            const double perImage = images.isEmpty() ? 0.0 : double(share) / images.size();
            double pending = 0.0;
            for (const idNameImg &img : images) {
                // Each item gets image files of its own, so deleting one never takes the other's.
                field.pictures.append(qMakePair(storage ? storage->queueImageCopy(img.id, queue->turn) : -1, img.name));
                // Fractions are carried over so that the bar moves in whole steps. A share of 19
                // over 4 pictures is 4.75 each, which moves the bar by 4, 5, 5 and 5.
                pending += perImage;
                if (pending >= 1.0) {
                    const int whole = int(std::floor(pending));
                    pending -= whole;
                    remaining -= whole;
                    position += whole;
                    if (progress)
                        progress->setValue(position);
                }
            }
            // A field without pictures needs no later work, as its list in the target has already
            // been emptied.
            if (!field.pictures.isEmpty())
                queue->fields.append(field);
            break;
        }
        default:
            copyPlainValue(source, target, i, type);
            break;
        }
        // Adds what the pictures left over, so each field moves the bar by exactly its share, with
        // or without pictures.
        position += remaining;
        if (progress)
            progress->setValue(position);
    }
    // The caller's queue may gather several records before it is finished, so the failures are not
    // known yet.
    if (pictures)
        return 0;
    const int failed = finishPictureCopies(&own);
    if (failure)
        *failure = own.failure;
    return failed;
}

// Collects the ids of the queued copies and writes the finished lists into their target records.
// Returns the failures of this call alone, while pictures->failed adds up over calls.
int CDataFile::finishPictureCopies(PictureCopies *pictures)
{
    if (!pictures || pictures->fields.isEmpty())
        return 0;
    QString why;
    // Called once for the whole queue: the first number of each queued pair is an index into this
    // list. Without storage the list is empty and every queued picture counts as failed.
    const QVector<int> ids = storage ? storage->takeImageCopies(&why, pictures->turn) : QVector<int>();
    int failed = 0;
    for (const PictureCopies::Field &field : qAsConst(pictures->fields)) {
        QList<idNameImg> copies;
        for (const auto &picture : field.pictures) {
            // Covers both a copy that was never queued (-1) and an index past the returned ids,
            // such as 2 in a list of 2.
            const int id = picture.first >= 0 && picture.first < ids.size() ? ids.at(picture.first) : -1;
            if (id >= 0)
                copies.append(idNameImg(id, picture.second));
            else
                ++failed;
        }
        // Failed pictures are left out and the others keep their order, so the copy may hold fewer
        // pictures than its source.
        field.record->setImageList(field.index, copies);
    }
    // Emptying the queue makes a second call return 0 without touching the records again.
    pictures->fields.clear();
    pictures->failed += failed;
    // The first reason is kept; later ones do not replace it.
    if (pictures->failure.isEmpty())
        pictures->failure = why;
    return failed;
}
