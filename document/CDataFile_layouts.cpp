/*
 * Keeps a document's preview layouts as text lines in doc.layouts and turns them into layoutType
 * structures and back. A line reads name&entries&template, with # between entries and | between
 * the fields of an entry. Loading first makes sure a default line is there, then decodeLayoutLine
 * brings the lines to the long entry form with header keys, and parseLayoutLine reads them into
 * decodedLayouts. Decoding has to run before parsing, because the parser counts a 4-field entry as
 * damaged. Writing takes the opposite way and produces the long form directly.
 */
#include "CDataFile.h"
#include "DocumentLogging.h"
#include "PreviewLayouts.h"

#include <algorithm>

namespace {

const QChar kLineSeparator('&');
const QChar kEntrySeparator('#');
const QChar kFieldSeparator('|');
constexpr int kOlderEntryFields = 4;
constexpr int kShortestEntry = 11; // the 12th field came later; without it images hide their names
const QString kDefaultLayoutName = QStringLiteral("Default");
const QString kDefaultTemplate = QStringLiteral("default");
const QString kVisible = QStringLiteral("visible");
const QString kHidden = QStringLiteral("hidden");
// Older files mark the bottom area with this number.
const QString kOlderBottomArea = QStringLiteral("1000000");
constexpr int kHeaderAreaGrowth = 10; // points added to both fonts of areas 4 and 5

using Header = QList<CDataFile::sheaderdata>;

// Icon and type-12 fields have nothing to show on the item page.
bool isPlaceable(int type)
{
    return type != CDataFile::FT_ICON && type != CDataFile::FT_12;
}

// Ignores case, so the name "Default" that defaultLayoutLine writes matches the lower-case
// template name compared with here.
bool isDefaultName(const QString &name)
{
    return name.compare(kDefaultTemplate, Qt::CaseInsensitive) == 0;
}

// Leaves *value untouched when the text is no number, so a caller's starting value of -1 survives
// a failure.
bool asNumber(const QString &text, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        *value = v;
    return ok;
}

// The header index `text` names as a number, or -1 when it is no number or lies outside.
int indexInHeader(const QString &text, const Header &header)
{
    int n = -1;
    if (!asNumber(text, &n) || n < 0 || n >= header.size())
        return -1;
    return n;
}

// QColor::name() gives "#rrggbb". The # must go because it also separates entries; parseLayoutLine
// puts it back in front when reading.
QString colourText(const QColor &colour)
{
    return colour.name().mid(1);
}

// ---- Older 4-field entries ------------------------------------------------------------

QColor olderColour(int index)
{
    // The caller masks the index to 0-15. Both 0 and 1 have no case of their own and come out
    // black.
    switch (index) {
    // clang-format off
    case 2: return QColor(Qt::gray);
    case 3: return QColor(Qt::blue);
    case 4: return QColor(Qt::cyan);
    case 5: return QColor(Qt::darkBlue);
    case 6: return QColor(Qt::green);
    case 7: return QColor(128, 128, 0);
    case 8: return QColor(0, 255, 0);
    case 9: return QColor(Qt::red);
    case 10: return QColor(128, 0, 0);
    case 11: return QColor(255, 165, 0);
    case 12: return QColor(128, 0, 128);
    case 13: return QColor(255, 0, 255);
    case 14: return QColor(Qt::yellow);
    case 15: return QColor(Qt::white);
    default: return QColor(Qt::black);
    // clang-format on
    }
}

// The font of one style byte (bits 0-7 title, 8-15 value) with the family and size
// nibbles shared by both.
QFont olderFont(quint32 style, int byteShift)
{
    // With style 0x00210080 the family nibble is 1 (Arial), the size nibble is 2 (10 points), and
    // the title byte 0x80 makes the title bold while the value byte 0 stays plain.
    QFont font;
    switch ((style >> 16) & 0xF) {
    case 0:
    case 1: font.setFamily(QStringLiteral("Arial")); break;
    case 2: font.setFamily(QStringLiteral("Courier New")); break;
    case 3: font.setFamily(QStringLiteral("Times New Roman")); break;
    case 4: font.setFamily(QStringLiteral("Verdana")); break;
    default: break;
    }
    static const int pointSizes[] = {14, 8, 10, 12, 14, 16, 24, 36};
    // The nibble can reach 15 but the table ends at 7; larger values keep the font's default size.
    const quint32 size = (style >> 20) & 0xF;
    if (size < sizeof(pointSizes) / sizeof(pointSizes[0]))
        font.setPointSize(pointSizes[size]);
    const quint32 bits = (style >> byteShift) & 0xFF;
    // A hidden part gets no bold, italic or underline. The hidden state itself does not travel in
    // the font: convertOlderEntry reads the same bit again for its visibility fields.
    const bool hidden = bits & 0x1;
    font.setBold(!hidden && (bits & 0x80));
    font.setItalic(!hidden && (bits & 0x40));
    font.setUnderline(!hidden && (bits & 0x20));
    return font;
}

void growFont(QFont &font, int points)
{
    // A font sized in pixels reports a point size of -1, and adding to that would set a
    // meaningless size.
    if (font.pointSize() > 0)
        font.setPointSize(font.pointSize() + points);
}

// Unpacks the style word into the 12 fields parseLayoutLine reads. For "1|18940032|0|3" the word
// is 0x01210080: colour nibble 0 gives black, position nibble 1 gives "above", both fonts are
// Arial 10 with the title bold, and both parts are visible. Field 2 becomes the key of header
// field 0. The old form has one colour, so title and value receive the same.
QString convertOlderEntry(const QStringList &f, const Header &header)
{
    // The style is a 32-bit word; older writers stored it signed.
    const quint32 style = quint32(f.at(1).toLongLong());
    QString area = f.at(0);
    QFont titleFont = olderFont(style, 0);
    QFont valueFont = olderFont(style, 8);
    // The title turns bold here whatever its style bits say, so this has to follow the call to
    // olderFont.
    if (area == kOlderBottomArea) {
        area = QStringLiteral("2");
        titleFont.setBold(true);
    }
    // A 10-point font in these areas becomes 20 points. The test uses the area after the
    // bottom-area replacement above.
    if (area == QLatin1String("4") || area == QLatin1String("5")) {
        growFont(titleFont, kHeaderAreaGrowth);
        growFont(valueFont, kHeaderAreaGrowth);
    }
    QString namePosition = QStringLiteral("none");
    switch ((style >> 24) & 0xF) {
    case 1: namePosition = QStringLiteral("above"); break;
    case 2: namePosition = QStringLiteral("below"); break;
    default: break;
    }
    const QString colour = colourText(olderColour(int((style >> 28) & 0xF)));
    QString key = f.at(2);
    // Text that is no index into the header stays as it is and counts as a key.
    const int index = indexInHeader(key, header);
    if (index >= 0)
        key = header.at(index).key;

    return QStringList{area,
                       colour,
                       key,
                       f.at(3),
                       titleFont.toString(),
                       valueFont.toString(),
                       (style & 0x1) ? kHidden : kVisible,
                       (style & 0x100) ? kHidden : kVisible,
                       namePosition,
                       colour,
                       QStringLiteral("none"),
                       QStringLiteral("hide")}
        .join(kFieldSeparator);
}

// ---- Decoding ---------------------------------------------------------------------------

// Whether an entry's field 2 names a placeable field, by key or by index.
bool namesPlaceableField(const QString &entry, const Header &header)
{
    const QStringList f = entry.split(kFieldSeparator);
    if (f.size() < 3)
        return false;
    const int index = indexInHeader(f.at(2), header);
    if (index >= 0 && isPlaceable(header.at(index).type))
        return true;
    // Also reached when the text was an index of an unplaceable field, since the same digits may
    // still equal some field's key.
    for (const CDataFile::sheaderdata &h : header) {
        if (isPlaceable(h.type) && h.key == f.at(2))
            return true;
    }
    return false;
}

// Tells decodeLayoutLine whether a header field already has an entry, in either way of naming it;
// without the index test, a field named by number would be added a second time.
bool entryNamesField(const QString &entry, const QString &key, int index)
{
    const QStringList f = entry.split(kFieldSeparator);
    if (f.size() < 3)
        return false;
    int n = -1;
    return f.at(2) == key || (asNumber(f.at(2), &n) && n == index);
}

// Completes the entries against the header, removes those that name no placeable field, and brings
// the rest to long form with keys. A line without & comes back unchanged and is skipped later by
// the parser.
QString decodeLayoutLine(const QString &line, const Header &header, bool force)
{
    const QStringList parts = line.split(kLineSeparator);
    if (parts.size() < 2)
        return line;

    QStringList entries = parts.at(1).split(kEntrySeparator);
    const int unplaceable =
        int(std::count_if(header.cbegin(), header.cend(), [](const CDataFile::sheaderdata &h) {
            return !isPlaceable(h.type);
        }));
    // Compares counts alone: a header of 10 fields with 2 unplaceable ones expects 8 entries. With
    // force set, the entries are checked whatever the counts are.
    if (force || header.size() - unplaceable != entries.size()) {
        for (int k = 0; k < header.size(); ++k) {
            const CDataFile::sheaderdata &h = header.at(k);
            if (!isPlaceable(h.type))
                continue;
            const bool named = std::any_of(entries.cbegin(), entries.cend(), [&](const QString &e) {
                return entryNamesField(e, h.key, k);
            });
            // The added entry is in the 4-field form with style 0, so the conversion loop below
            // must come after it. Style 0 yields black Arial at 14 points, with name and value
            // visible.
            if (!named)
                entries.append(QStringLiteral("%1|0|%2|%3").arg(h.previewArea).arg(h.key).arg(h.previewOrder));
        }
        // Entries with fewer than 3 fields go too. Two entries naming the same field both stay.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const QString &e) { return !namesPlaceableField(e, header); }),
                      entries.end());
    }

    for (QString &entry : entries) {
        QStringList f = entry.split(kFieldSeparator);
        if (f.size() == kOlderEntryFields) {
            entry = convertOlderEntry(f, header);
        } else if (f.size() >= 3) {
            // Long entries may still name their field by index. Storing the key instead keeps the
            // entry tied to its field if the header order changes.
            const int index = indexInHeader(f.at(2), header);
            if (index >= 0) {
                f[2] = header.at(index).key;
                entry = f.join(kFieldSeparator);
            }
        }
    }

    QString out = parts.at(0) + kLineSeparator + entries.join(kEntrySeparator);
    // Anything after the template name is kept, so that decoding never drops text.
    if (parts.size() > 2)
        out += kLineSeparator + parts.mid(2).join(kLineSeparator);
    return out;
}

// Builds short 4-field entries for all header fields, unplaceable ones included, so the line must
// pass through decodeLayoutLine before it can be parsed. If there are unplaceable fields, the
// entry count differs from the expected one and the decoder prunes them. No template is written;
// the parser then fills in "default".
QString defaultLayoutLine(const Header &header)
{
    QStringList entries;
    for (const CDataFile::sheaderdata &h : header)
        entries.append(QStringLiteral("%1|%2|%3|%4").arg(h.previewArea).arg(h.previewStyle).arg(h.key).arg(h.previewOrder));
    return kDefaultLayoutName + kLineSeparator + entries.join(kEntrySeparator);
}

// Puts the default layout in place of a damaged line of that name, or after the
// collection's own layouts: never in place of them.
void putDefaultLayoutLine(QStringList &lines, const QString &line)
{
    for (QString &existing : lines) {
        // section() returns the whole text when there is no separator, so a bare "Default" line is
        // replaced as well.
        if (isDefaultName(existing.section(kLineSeparator, 0, 0))) {
            existing = line;
            return;
        }
    }
    lines.append(line);
}

// ---- Parsing ----------------------------------------------------------------------------

enum class LineResult { Whole, Partial, Skipped };

// Fills layout from a decoded line. On Skipped the caller must ignore layout, which may already
// have been overwritten with a name and no fields.
LineResult parseLayoutLine(const CDataFile &df, const QString &line, CDataFile::layoutType &layout)
{
    const Header &header = df.doc.docHeader;
    const QStringList parts = line.split(kLineSeparator);
    if (parts.size() < 2)
        return LineResult::Skipped;

    layout = CDataFile::layoutType();
    layout.name = parts.at(0);
    int damaged = 0;
    int sound = 0;
    for (const QString &entry : parts.at(1).split(kEntrySeparator)) {
        const QStringList f = entry.split(kFieldSeparator);
        // From here on fields 0 to 10 exist, which the fixed positions read below depend on. Only
        // field 11 needs its own size test.
        if (f.size() < kShortestEntry) {
            ++damaged;
            continue;
        }
        // Counted before the checks on the field itself: an entry that is well formed but names an
        // icon or an index outside the header is left out without marking the line as damaged.
        ++sound;
        CDataFile::layoutItem item;
        item.key = f.at(2);
        int fieldIndex = -1;
        int n = -1;
        if (asNumber(f.at(2), &n)) {
            if (n < 0 || n >= header.size())
                continue;
            fieldIndex = n;
            item.key = header.at(n).key;
        } else {
            fieldIndex = df.headerIndexByKey(item.key);
        }
        // An entry whose key yields a negative index is kept under that key; just known,
        // unplaceable fields are dropped.
        if (fieldIndex >= 0 && !isPlaceable(header.at(fieldIndex).type))
            continue;
        item.area = f.at(0).toInt();
        item.titleColor = QColor(QLatin1Char('#') + f.at(1));
        item.valueColor = QColor(QLatin1Char('#') + f.at(9));
        item.number = f.at(3).toInt();
        // An empty font text leaves the item with its default font.
        if (!f.at(4).isEmpty())
            item.titleFont.fromString(f.at(4));
        if (!f.at(5).isEmpty())
            item.valueFont.fromString(f.at(5));
        // Any text other than "hidden" counts as visible.
        item.titleVisible = f.at(6) != kHidden;
        item.valueVisible = f.at(7) != kHidden;
        item.namePosition = f.at(8);
        item.alignment = f.at(10);
        item.imageNamePosition = f.size() > kShortestEntry ? f.at(11) : QStringLiteral("hide");
        layout.fields.append(item);
    }
    layout.templateName = parts.size() > 2 ? parts.at(2) : kDefaultTemplate;

    if (damaged == 0)
        return LineResult::Whole;
    // A line whose every entry is damaged (an empty entries text among them) has nothing
    // left to show; dropping it lets a damaged default layout be rebuilt.
    return sound > 0 ? LineResult::Partial : LineResult::Skipped;
}

} // namespace

// ---- Free functions ------------------------------------------------------------------------

bool parseLayoutLines(CDataFile *df, QList<CDataFile::layoutType> &out)
{
    // Cleared before the null check, so a null document leaves an empty list instead of old
    // layouts.
    out.clear();
    if (!df)
        return false;
    bool whole = true;
    for (int i = 0; i < df->doc.layouts.size(); ++i) {
        CDataFile::layoutType layout;
        const LineResult result = parseLayoutLine(*df, df->doc.layouts.at(i), layout);
        if (result != LineResult::Whole) {
            whole = false;
            qCWarning(ztDocument) << "Preview layout line" << i
                                  << (result == LineResult::Skipped ? "skipped" : "partly skipped") << ": damaged";
        }
        // Partly damaged lines are kept with their sound entries. Skipped ones leave no gap, so a
        // position in out can differ from the line's position in doc.layouts.
        if (result != LineResult::Skipped)
            out.append(layout);
    }
    return whole;
}

// Replaces all lines, so a line the parser skipped is lost when its parsed list is written back.
// Nothing is escaped: a name, key or template must not contain a separator that would split it on
// reading. Font texts use commas and do not collide.
void writeLayoutLines(CDataFile *df, const QList<CDataFile::layoutType> &in)
{
    if (!df)
        return;
    df->doc.layouts.clear();
    for (const CDataFile::layoutType &layout : in) {
        QStringList entries;
        for (const CDataFile::layoutItem &item : layout.fields) {
            entries.append(QStringList{QString::number(item.area),
                                       colourText(item.titleColor),
                                       item.key,
                                       QString::number(item.number),
                                       item.titleFont.toString(),
                                       item.valueFont.toString(),
                                       item.titleVisible ? kVisible : kHidden,
                                       item.valueVisible ? kVisible : kHidden,
                                       item.namePosition,
                                       colourText(item.valueColor),
                                       item.alignment,
                                       item.imageNamePosition}
                               .join(kFieldSeparator));
        }
        df->doc.layouts.append(layout.name + kLineSeparator + entries.join(kEntrySeparator) + kLineSeparator
                               + layout.templateName);
    }
}

bool hasDefaultLayout(const QList<CDataFile::layoutType> &layouts)
{
    return std::any_of(layouts.cbegin(), layouts.cend(),
                       [](const CDataFile::layoutType &l) { return isDefaultName(l.name); });
}

// ---- Members -------------------------------------------------------------------------------

void CDataFile::buildDefaultLayout()
{
    // Discards every existing layout. The new line is still in short form and needs decodeLayouts
    // before parsing.
    doc.layouts = QStringList{defaultLayoutLine(doc.docHeader)};
}

void CDataFile::decodeLayouts(bool force)
{
    for (QString &line : doc.layouts)
        line = decodeLayoutLine(line, doc.docHeader, force);
}

void CDataFile::loadLayouts()
{
    // Demands two parts, so a bare "Default" without entries does not count as found and gets
    // replaced below.
    const bool found = std::any_of(doc.layouts.cbegin(), doc.layouts.cend(), [](const QString &line) {
        const QStringList parts = line.split(kLineSeparator);
        return parts.size() >= 2 && isDefaultName(parts.at(0));
    });
    if (!found)
        putDefaultLayoutLine(doc.layouts, defaultLayoutLine(doc.docHeader));
    decodeLayouts(false);
    updateDecodedLayouts();
}

// Parses doc.layouts and guarantees that a default layout was sought twice: once as stored, once
// after rebuilding it. The result reports the first parse, so it stays false after a successful
// rebuild.
bool CDataFile::updateDecodedLayouts()
{
    const bool whole = parseLayoutLines(this, decodedLayouts);
    if (!hasDefaultLayout(decodedLayouts)) {
        // Reached when the default line was skipped as damaged. The fresh line is decoded at once
        // because this method may run without loadLayouts before it.
        putDefaultLayoutLine(doc.layouts,
                             decodeLayoutLine(defaultLayoutLine(doc.docHeader), doc.docHeader, false));
        parseLayoutLines(this, decodedLayouts);
    }
    // Skipped lines can shorten the list, which would leave the current index past its end.
    if (doc.currentLayout >= quint32(decodedLayouts.size()))
        doc.currentLayout = 0;
    return whole;
}
