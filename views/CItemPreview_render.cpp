/*
 * Turns one record into the HTML of a page by filling the markers of templatePage. genItemHTML
 * splits the template at "%%%", finds the field of a marker piece and swaps the piece for a
 * caption or for the text that renderValue makes from the field's type, with renderImages serving
 * image lists. Where a value counts as empty and the document's headerFlag is set,
 * removeEmptyBlock also cuts the div around it. The pieces are then joined and BBCode is
 * converted. breakLongRuns is a separate pass over finished HTML, which setHTMLPreviewSlot runs
 * after genItemHTML.
 */
#include "CItemPreview.h"

#include "CStorage.h"
#include "HtmlText.h"
#include "ItemHtmlText.h"
#include "MapLink.h"
#include "SearchFolding.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcItemPreview)

using D = CDataFile;

namespace {

const QLatin1String kMarkerStart("VAR");
const QLatin1String kHitColour("#F6CA29");
// A formatted date equal to this text counts as empty in renderValue, so its block can be removed.
const QLatin1String kNoDate("-/-/-");
const QLatin1String kNotANumber("nan");
const QLatin1String kAuthorSeparator("; ");
const QLatin1String kTagSeparator("; ");
const QLatin1String kFileUrlStart("file://");
// The same star as the entity in the next constant: hexadecimal 2605 is decimal 9733.
const QChar kStarCharacter(0x2605);
const QLatin1String kStarEntity("&#9733;");
// Ratings are a handful of stars; a damaged or hostile value must not make a huge page.
constexpr int kMaxStars = 100;
// An image-list value marker: VAR key, 1, 1, width, height, prefix, name position, suffix.
constexpr int kImageMarkerArguments = 8;

// The field of a marker piece: the first field in structure order whose key the piece names
// and whose slot holds a value node; failing that, the first field it names at all (its slot
// is empty). -1 when it names none.
int markerField(const QString &piece, const QList<D::sheaderdata> &header, const D::slinedata *ld)
{
    // Remembers the first field that is named but has an empty slot, in case no later field with
    // the same key holds a value.
    int named = -1;
    for (int h = 0; h < header.size(); ++h) {
        const QString &key = header.at(h).key;
        // The size test comes first so that the look at the character after the key stays in
        // range. The comma after the key stops a short key from matching a longer one: for
        // "VARab,1" the key "a" fails because "b" follows it, while "ab" matches.
        if (!piece.startsWith(kMarkerStart) || piece.size() <= kMarkerStart.size() + key.size()
            || piece.midRef(kMarkerStart.size(), key.size()) != key
            || piece.at(kMarkerStart.size() + key.size()) != QLatin1Char(','))
            continue;
        if (!ld->isFieldNull(h))
            return h;
        if (named < 0)
            named = h;
    }
    return named;
}

// The marker's arguments with "VAR" + key as the first, so that positions match the markup
// that wrote them even when the key itself holds a ",".
QStringList markerArguments(const QString &piece, const QString &key)
{
    // Relies on markerField having matched the key and its comma. With the key "a,b", the piece
    // "VARa,b,1,1" becomes "VARa,b", "1", "1". Even an empty rest splits into one empty string, so
    // argument 1 exists for the caller.
    QStringList args = piece.mid(kMarkerStart.size() + key.size() + 1).split(QLatin1Char(','));
    args.prepend(kMarkerStart + key);
    return args;
}

// Takes its text by value because foldSearchText changes its argument in place; the caller's
// string stays as it was.
QString folded(QString text)
{
    foldSearchText(text);
    return text;
}

} // namespace

// Appends to htmlRes and then converts the whole string, including what the caller had in it, so a
// fresh page needs an empty string, as setHTMLPreviewSlot passes. With a null record or document
// htmlRes is left untouched.
void CItemPreview::genItemHTML(QString &htmlRes, CDataFile *data_, CDataFile::slinedata *ld, bool useRealImageSize,
                               bool useCharaterStar, bool highlight, bool fullHeight)
{
    qCDebug(lcItemPreview) << "CItemPreview::genItemHTML(QString &htmlRes, CDataFile *data, CDataFile::slinedata "
                              "*ld, bool useRealImageSize, bool useCharaterStar)";
    if (!ld)
        return;
    if (!data_) {
        qCDebug(lcItemPreview) << "ERR 243820384 data == NULL";
        return;
    }
    const QList<D::sheaderdata> &header = data_->doc.docHeader;
    // Markers stand between two "%%%": "<b>%%%VARk,0%%%</b>" splits into "<b>", "VARk,0" and
    // "</b>". Values are put in after the split, so a "%%%" inside a value is not taken for a
    // separator.
    QStringList pieces = templatePage.split(QLatin1String("%%%"));
    for (int i = 0; i < pieces.size(); ++i) {
        if (!pieces.at(i).startsWith(kMarkerStart))
            continue;
        const int field = markerField(pieces.at(i), header, ld);
        if (field < 0) {
            // A marker of no field of this document (a stale layout, a template's own text):
            // no marker text reaches the page.
            pieces[i].clear();
            continue;
        }
        const QStringList args = markerArguments(pieces.at(i), header.at(field).key);
        // Argument 1 chooses the output: "0" gives the field's caption, "1" its value, and
        // anything else clears the piece.
        if (args.at(1) == QLatin1String("0")) {
            pieces[i] = escapeHtmlText(header.at(field).caption);
            continue;
        }
        if (args.at(1) != QLatin1String("1")) {
            pieces[i].clear();
            continue;
        }
        // Reset for this marker because renderValue writes it only for some types. Removing a
        // block may clear later pieces too; these no longer start with "VAR", so the loop passes
        // over their markers.
        bool empty = false;
        pieces[i] = renderValue(data_, ld, field, args, useRealImageSize, useCharaterStar, highlight, &empty);
        if (empty && data_->headerFlag)
            removeEmptyBlock(pieces, i);
    }
    htmlRes += pieces.join(QString());
    htmlRes = convertBBCodeToHtml(htmlRes);
    // Only the exact text "<body>" gets the body style, which is why a template can opt out of it
    // with a blank before the bracket.
    if (fullHeight) {
        htmlRes.replace(QLatin1String("<body>"), QLatin1String("<body   style=\"height: 100%;\">"));
        htmlRes.replace(QLatin1String("<html xmlns"), QLatin1String("<html xmlns   style=\"height: 95%;\""));
    }
}

// The caller must set *empty to false first. Number, integer, image list, rating, location and
// time leave it alone, so a number of 0 or a rating without stars keeps its block.
QString CItemPreview::renderValue(CDataFile *data_, CDataFile::slinedata *ld, int index, const QStringList &args,
                                  bool useRealImageSize, bool useCharaterStar, bool highlight, bool *empty)
{
    const D::sheaderdata &h = data_->doc.docHeader.at(index);
    const QString &key = h.key;
    const int type = ld->fieldTypeAt(index);
    // What a plain value shows: escaped, with the search hits marked when asked for. The
    // search copy is the value itself unless folding applies.
    const auto plain = [&](const QString &v, const QString &searchCopy) {
        if (!highlight)
            return escapeHtmlText(v);
        // The hits are looked up in probe but marked in v. When the folded search copy differs in
        // length from v, v itself is folded instead, to keep the two in step.
        QString probe = v;
        if (data_->searchFoldingApplies()) {
            probe = folded(searchCopy);
            if (probe.size() != v.size())
                probe = folded(v);
        }
        return highlightSearchHits(probe, data_, v, kHitColour);
    };

    QString v;
    switch (type) {
    case D::FT_NUMBER:
    case D::FT_INTEGER:
        v = data_->fieldText(ld, index, true, false);
        return plain(v, v);
    case D::FT_DATE: {
        const int date = ld->intValue(index, D::FT_DATE, key);
        // The date is packed into one integer: the upper bits hold the first number and the two
        // low bytes the others. For 2021 * 65536 + 3 * 256 + 15 the shifts and masks give 2021, 3
        // and 15.
        v = formatDateText(date >> 16, (date >> 8) & 0xFF, date & 0xFF, data_->doc.dateFormat.dateFormat);
        *empty = v == kNoDate;
        return plain(v, v);
    }
    case D::FT_STRING:
        v = ld->stringValue(index, D::FT_STRING, key);
        *empty = v.isEmpty();
        return plain(v, ld->searchText(index, D::FT_STRING, key));
    case D::FT_TEXT: {
        v = ld->stringValue(index, D::FT_TEXT, key);
        *empty = v.isEmpty();
        const QString name = data_->currentFileName();
        // Drops the last four characters of the file name, a dot and a three-letter extension:
        // "books.abc" gives "books". Without qMax a shorter name would pass a negative count, for
        // which left() returns the whole name.
        const QString customFiles = localFileUrl(data_->currentFolder() + QLatin1Char('/')
                                                 + name.left(qMax(0, name.size() - 4))
                                                 + QLatin1String("/custom-files/"));
        // The result is already markup, so it does not go through plain(), which would escape its
        // tags; the hits are marked by a function made for HTML.
        const QString html = textFieldHtml(v, customFiles);
        return highlight ? highlightHitsInHtml(data_, html, kHitColour) : html;
    }
    case D::FT_IMAGELIST:
        return renderImages(data_, ld, index, args, useRealImageSize);
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        v = ld->stringValue(index, type, key);
        *empty = v.isEmpty();
        return plain(v, v);
    case D::FT_TAGS: {
        // The stored numbers are positions in the header's value list, and those outside it are
        // skipped. With the values Red, Blue, Green, the list 0, 2, 7 gives "Red; Green; ",
        // trailing separator included. If no position is valid the field counts as empty.
        for (const int tag : ld->intList(index, D::FT_TAGS, key)) {
            if (tag >= 0 && tag < h.values.size())
                v += h.values.at(tag) + kTagSeparator;
        }
        *empty = v.isEmpty();
        return plain(v, v);
    }
    case D::FT_RATING: {
        // Bounded at both ends, as a string cannot repeat a negative number of times: -3 gives no
        // star and 250 gives 100. The stars bypass plain(), whose escaping would spoil the entity
        // form.
        const int stars = qBound(0, ld->intValue(index, D::FT_RATING, key), kMaxStars);
        return useCharaterStar ? QString(kStarEntity).repeated(stars) : QString(stars, kStarCharacter);
    }
    case D::FT_AUTHORS:
        v = ld->authors(index, key).join(kAuthorSeparator);
        *empty = v.isEmpty();
        return plain(v, v);
    case D::FT_FORMULA:
        v = data_->fieldText(ld, index, true, false);
        *empty = v.isEmpty() || v == kNotANumber;
        return plain(v, v);
    case D::FT_LOCATION: {
        const D::sfieldLocation point = ld->locationField(index, key);
        v = data_->fieldText(ld, index, false, false);
        // The address and the visible text need different escaping, one for an attribute and one
        // for text; only the text can carry marked hits.
        return QLatin1String("<a href=\"") + escapeHtmlAttribute(locationMapUrl(point.latitude, point.longitude))
               + QLatin1String("\">") + plain(v, v) + QLatin1String("</a>");
    }
    case D::FT_TIME:
        v = data_->fieldText(ld, index, false, false);
        return plain(v, v);
    default:
        // No value to show (type 5, 12, Icon, or an empty slot); it counts as empty.
        *empty = true;
        return QString();
    }
}

QString CItemPreview::renderImages(CDataFile *data_, CDataFile::slinedata *ld, int index, const QStringList &args,
                                   bool useRealImageSize)
{
    const QList<idNameImg> images = ld->imageList(index, data_->doc.docHeader.at(index).key);
    CStorage *store = data_->storage;
    // The count must match exactly. "VARk,1,1,200,150,<p>,top,</p>" has eight arguments, whereas a
    // comma inside the prefix or suffix makes nine and the field shows nothing. The store check
    // also covers rebuildMissingThumbnails, which uses the store without testing it.
    if (images.isEmpty() || args.size() != kImageMarkerArguments || !store)
        return QString();
    const double sc = scale();
    // At a scale of 1.5 a marker width of 200 becomes "300". Text that is not a number reads as 0.
    const QString width = QString::number(args.at(3).toInt() * sc, 'g', 6);
    const QString height = QString::number(args.at(4).toInt() * sc, 'g', 6);
    const QString &prefix = args.at(5);
    const QString &namePosition = args.at(6);
    const QString &suffix = args.at(7);
    bool rebuilt = false;
    QString out;
    for (const idNameImg &image : images) {
        const QString imageFile = store->imageFilePath(image.id);
        QString source = imageFile;
        if (!useRealImageSize) {
            QString thumbnail = store->thumbnailFilePath(image.id);
            // One rebuild serves the whole record, so it runs at most once per call even if
            // several thumbnails stay missing. The path is asked for again afterwards.
            if (!rebuilt && !QFileInfo::exists(thumbnail)) {
                rebuildMissingThumbnails(data_, ld);
                rebuilt = true;
                thumbnail = store->thumbnailFilePath(image.id);
            }
            source = thumbnail;
        }
        const QString src = escapeHtmlAttribute(localFileUrl(source));
        // The page's "file://" origin followed by this attribute is the image file's URL.
        const QString srcFull = escapeHtmlAttribute(localFileUrl(imageFile).mid(kFileUrlStart.size()));
        const QString name = escapeHtmlText(image.name);
        if (namePosition == QLatin1String("top"))
            out += name + QLatin1String("<br>");
        out += prefix + QLatin1String("<div class=\"thumbnail\">");
        // This copy is the hover picture: the built-in page hides the span and shows it while the
        // pointer is over the div. The width of 1 gives way there to the stylesheet's own width.
        out += prefix + QLatin1String("<span><img width = 1 src=\"") + src + QLatin1String("\" data-srcFull='")
               + srcFull + QLatin1String("' data-need_top_margin_when_scroll_perview=\"\" /></span>");
        // Upper limits rather than fixed sizes keep the picture's proportions and do not stretch a
        // small one.
        out += QLatin1String("<img style=\"max-width: ") + width + QLatin1String("px; max-height: ") + height
               + QLatin1String("px;\" src=\"") + src + QLatin1String("\"  data-srcFull='") + srcFull
               + QLatin1String("' />") + QLatin1String("</div>");
        if (namePosition == QLatin1String("bottom"))
            out += name + QLatin1String("<br>");
        out += suffix;
    }
    return out;
}

void CItemPreview::rebuildMissingThumbnails(CDataFile *data_, CDataFile::slinedata *ld)
{
    const int iconIndex = data_->headerIndexByType(D::FT_ICON);
    const int listIndex = data_->headerIndexByType(D::FT_IMAGELIST);
    // A record may have no icon field; the empty list and a uid of 0 are then passed.
    auto *icon = ld->findFieldAs<D::sfieldIcon>(iconIndex, D::FT_ICON);
    QList<QImage> noIcons;
    data_->storage->loadThumbIcon(data_->recordIndexById(ld->id), icon ? icon->icons : noIcons, icon ? icon->uid : 0,
                                  ld->imageList(listIndex), false, false);
}

// Copies the page and inserts "<wbr>" only into runs of text longer than kLongRun. A run of 25
// characters comes out as 10, 10 and 5 with two breaks, and one of 20 stays whole. Tags, comments
// and white space end a run, so a word split by a tag is counted as two.
QString CItemPreview::breakLongRuns(const QString &html)
{
    // Longer than any word a reader meets; such a run gets a break opportunity every ten
    // characters, which fit the pane even in a title at the Big interface scale.
    constexpr int kLongRun = 20;
    constexpr int kRunStep = 10;
    // Inside these elements a "<wbr>" would become part of the style, script or plain text instead
    // of a break.
    static const QStringList rawElements{QStringLiteral("style"), QStringLiteral("script"), QStringLiteral("title"),
                                         QStringLiteral("textarea")};
    QString out;
    out.reserve(html.size() + html.size() / 32);
    // The current run of text: its length in characters (an entity or a surrogate pair is one),
    // where in html each step of ten characters starts, and where the run ends.
    int runLength = 0;
    QVector<int> steps;
    int runEnd = 0;
    const auto endRun = [&]() {
        if (runLength == 0)
            return;
        // A run with a length has at least one step, since the first is stored at length 0, so
        // first() is valid here.
        if (runLength <= kLongRun) {
            out += html.midRef(steps.first(), runEnd - steps.first());
        } else {
            for (int k = 0; k < steps.size(); ++k) {
                if (k > 0)
                    out += QLatin1String("<wbr>");
                const int to = k + 1 < steps.size() ? steps.at(k + 1) : runEnd;
                out += html.midRef(steps.at(k), to - steps.at(k));
            }
        }
        runLength = 0;
        steps.clear();
    };
    const int n = html.size();
    int i = 0;
    while (i < n) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            endRun();
            // Whatever the kind of tag, a missing end makes the rest of the page be copied
            // unchanged, so i moves forward and the loop ends.
            int end = -1;
            if (html.midRef(i, 4) == QLatin1String("<!--")) {
                end = html.indexOf(QLatin1String("-->"), i + 4);
                end = end < 0 ? n : end + 3;
            } else {
                end = html.indexOf(QLatin1Char('>'), i);
                end = end < 0 ? n : end + 1;
                // An element whose content is not text to show is copied through its end tag.
                const QStringRef tag = html.midRef(i + 1, end - i - 1);
                for (const QString &raw : rawElements) {
                    if (!tag.startsWith(raw, Qt::CaseInsensitive))
                        continue;
                    // The character after the name tells "<style>" from a longer name such as
                    // "<styles>". The default ">" serves a tag that is cut off right after its
                    // name.
                    const QChar after = tag.size() > raw.size() ? tag.at(raw.size()) : QLatin1Char('>');
                    if (after != QLatin1Char('>') && after != QLatin1Char('/') && !after.isSpace())
                        continue;
                    const int close = html.indexOf(QLatin1String("</") + raw, end, Qt::CaseInsensitive);
                    const int closeEnd = close < 0 ? -1 : html.indexOf(QLatin1Char('>'), close);
                    end = closeEnd < 0 ? n : closeEnd + 1;
                    break;
                }
            }
            out += html.midRef(i, end - i);
            i = end;
            continue;
        }
        if (c.isSpace()) {
            endRun();
            out += c;
            ++i;
            continue;
        }
        int length = 1;
        if (c == QLatin1Char('&')) {
            const int semicolon = html.indexOf(QLatin1Char(';'), i);
            // The "&" and ";" may be at most ten positions apart, which keeps a lone "&" from
            // swallowing text up to a distant semicolon. "&#9733;" spans seven positions but
            // counts as one character, so no break falls inside it.
            if (semicolon > i && semicolon - i <= 10) {
                const QStringRef name = html.midRef(i + 1, semicolon - i - 1);
                bool entity = !name.isEmpty();
                for (const QChar e : name)
                    entity = entity && (e.isLetterOrNumber() || e == QLatin1Char('#'));
                if (entity)
                    length = semicolon - i + 1;
            }
        } else if (c.isHighSurrogate() && i + 1 < n && html.at(i + 1).isLowSurrogate()) {
            length = 2;
        }
        // Tested before the count goes up, so steps are stored at characters 0, 10, 20 and so on.
        if (runLength % kRunStep == 0)
            steps.append(i);
        ++runLength;
        i += length;
        runEnd = i;
    }
    // Text that reaches the end of the page has no tag or blank after it to write it out.
    endRun();
    return out;
}

// Clears from the nearest "<div" before the value through the first "</div>" after it. With the
// pieces "A<div>", "Title", ": ", "" and "</div>B" and index 3, only "A" and "B" remain. The block
// has to be flat, because nesting is not counted. Pieces are emptied and not taken out, so the
// caller's loop index stays valid.
void CItemPreview::removeEmptyBlock(QStringList &pieces, int index)
{
    if (index < 0 || index >= pieces.size())
        return;
    const QLatin1String blockStart("<div");
    const QLatin1String blockEnd("</div>");
    int i = index;
    for (; i >= 0; --i) {
        const int at = pieces.at(i).lastIndexOf(blockStart);
        if (at >= 0) {
            pieces[i].truncate(at);
            break;
        }
        pieces[i].clear();
    }
    // Starts again at index, since the first loop dealt only with text up to the marker; what
    // stands before the closing tag, such as a unit after the value, goes as well.
    for (i = index; i < pieces.size(); ++i) {
        const int at = pieces.at(i).indexOf(blockEnd);
        if (at >= 0) {
            pieces[i].remove(0, at + blockEnd.size());
            break;
        }
        pieces[i].clear();
    }
}
