/*
 * Builds a collection in memory and saves it to one file. writeCollection settles the structure
 * first: the stamp fields, then addFields, then showColumns. Only then does it map field keys to
 * indexes and make the records, because the setters address fields by index. Random values come
 * from one Dice with a fixed seed, drawn item after item, so a longer collection begins with the
 * same drawn values as a shorter one. A failure returns false with its text in `error`, which must
 * not be null.
 */
#pragma once

// The collections the start-up benchmarks open: the built-in stamp structure with three more
// fields (31), every item filled as a collector fills one, no pictures; written through the
// program's own structure builder, record setters and writer.
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "FieldNodes.h"
#include "PresetValueLists.h"
#include "StampCollectionStructure.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <random>

using D = CDataFile;

namespace OpenCollection {

// Each draw moves the one engine on, so adding, removing or reordering a draw changes the values
// that follow it, in the same item and in later ones.
struct Dice
{
    std::mt19937 engine{20261215};
    // Gives 0 to n - 1. For n of 1 or less the answer is 0 and nothing is drawn.
    int below(int n) { return n <= 1 ? 0 : int(engine() % unsigned(n)); }
    // Both ends are included: between(2, 6) is 2 + below(5).
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty: below(0) gives 0, and at(0) would be out of range.
    const QString &pick(const QStringList &list) { return list.at(below(list.size())); }
};

// writeCollection draws from this list and the next two with the literal bounds 18, 10 and 6,
// which have to follow the lists' lengths.
const char *const kCountries[] = {"Austria", "Belgium", "Canada",      "Denmark",        "Finland", "France",
                                  "Germany", "Greece",  "Iceland",     "Ireland",        "Italy",   "Japan",
                                  "Norway",  "Spain",   "Switzerland", "United Kingdom", "Sweden",  "Monaco"};
const char *const kSeries[] = {"Definitives", "Europa",   "Christmas", "Famous People",    "Nature Protection",
                               "Olympics",    "Landscapes", "Ships",   "Birds",            "Historic Buildings"};
const char *const kNames[] = {"Ann Smith", "Paul Weber", "Marie Dubois", "Jan de Vries", "Luca Rossi", "Eva Berg"};

// The three fields past the stamp structure's 28, on the second form.
inline void addFields(D &doc)
{
    struct Extra
    {
        int type;
        const char *caption;
        const char *key;
        int row;
        // 0 keeps the field out of the grid until showColumns gives it a place.
        int gridPosition;
    };
    const Extra extras[] = {{D::FT_RATING, "Rating", "rating", 40, 9},
                            {D::FT_TAGS, "Tags", "tags", 44, 0},
                            {D::FT_AUTHORS, "Expertised by", "expert", 48, 0}};
    for (const Extra &e : extras) {
        D::sheaderdata h;
        h.type = e.type;
        h.caption = QLatin1String(e.caption);
        h.key = QLatin1String(e.key);
        // Records hold tags as indexes into this list; writeCollection draws them with below(6),
        // so its length matters there.
        if (e.type == D::FT_TAGS)
            h.values = QStringList{"mint", "used", "on cover", "proof", "variety", "plate block"};
        h.page = 2;
        // Positions and sizes pack two numbers into one, the second in the low byte: row 40 gives
        // 40 << 8 | 1 = 10241. The edit position lies two rows below the title's.
        h.titlePos = e.row << 8 | 1;
        h.editPos = (e.row + 2) << 8 | 1;
        h.titleSize = 2 << 8 | 40;
        h.editSize = 3 << 8 | 40;
        h.gridPosition = e.gridPosition;
        h.gridWidth = 80;
        h.listKind = 1;
        doc.doc.docHeader.append(h);
    }
    doc.updateDocumentState();
    // The template record's fields are dropped and made again so that they include the three just
    // appended.
    doc.deleteRecordFields(doc.doc.templateRecord);
    doc.initRecordFields(doc.doc.templateRecord);
}

// Shows the first hidden grid columns, in field order, until `columns` are shown (the stamp
// structure and the fields above show 10); nothing when as many are shown already.
inline void showColumns(D &doc, int columns)
{
    int shown = 0;
    int last = 0;
    // Finds the highest position in use as well as the count, so that added columns come after the
    // present ones. With 10 shown, the highest at 10 and 12 wanted, two hidden fields get 11 and
    // 12.
    for (const D::sheaderdata &h : qAsConst(doc.doc.docHeader)) {
        if (h.gridPosition != 0) {
            ++shown;
            last = qMax(last, h.gridPosition);
        }
    }
    for (D::sheaderdata &h : doc.doc.docHeader) {
        // A request for 0 columns ends here at the first field. If too few fields qualify, the
        // loop runs out and fewer columns are shown than asked for, without an error.
        if (shown >= columns)
            break;
        if (h.gridPosition == 0 && h.listKind == 1) {
            h.gridPosition = ++last;
            ++shown;
        }
    }
    doc.updateDocumentState();
}

// `columns`: the grid columns shown (0: those the structure shows).
inline bool writeCollection(const QString &filePath, int items, QString *error, int columns = 0)
{
    const QFileInfo target(filePath);
    if (!QDir().mkpath(target.absolutePath())) {
        *error = QStringLiteral("cannot create %1").arg(target.absolutePath());
        return false;
    }
    CAppSettings settings;
    // The document is given pointers to the store and the settings; declared before it, they are
    // destroyed after it.
    CStorage store(nullptr, CStorage::sImageSettings());
    D doc(&store, &settings);
    buildStampCollectionStructure(doc, target.completeBaseName(), QImage(), settings.imagesFolder);
    addFields(doc);
    showColumns(doc, columns);
    doc.setCurrentFileName(target.fileName());
    doc.setCurrentFolder(target.absolutePath());

    const QStringList statuses = PresetValueLists::stampStatuses();
    const QStringList catalogues = PresetValueLists::stampCatalogues();
    const QStringList themes = PresetValueLists::stampThemes();
    const QStringList conditions = PresetValueLists::stampConditions();
    const QStringList colours = PresetValueLists::colours();
    // Looked up once: a look-up after the record list grew rebuilds the document's indexes.
    QHash<QString, int> fieldAt;
    for (int i = 0; i < doc.doc.docHeader.size(); ++i)
        fieldAt.insert(doc.doc.docHeader.at(i).key, i);
    // An unknown key gives -1, which goes to the setter as it is, so the keys below must match the
    // structure's.
    const auto at = [&fieldAt](const char *key) { return fieldAt.value(QLatin1String(key), -1); };

    Dice dice;
    // A fixed UTC start keeps the times independent of the clock and time zone. Items are 97
    // seconds apart: the second one gets 09:01:37.
    const QDateTime firstChange(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < items; ++i) {
        auto *r = new D::slinedata;
        // Has to come before the setters, which fill the fields made here.
        doc.initRecordFields(r);
        r->uid = quint64(1000 + i);
        r->dateTime = firstChange.addSecs(qint64(i) * 97);
        const QString country = QLatin1String(kCountries[dice.below(18)]);
        const int year = dice.between(1900, 2011);
        const QString series = QStringLiteral("%1 %2").arg(QLatin1String(kSeries[dice.below(10)])).arg(year);
        const QString denomination = QStringLiteral("%1 c").arg(dice.between(1, 100));
        r->setStringValue(at("title"), QStringLiteral("%1 %2, %3").arg(country, series, denomination), D::FT_STRING);
        r->setCategoryValue(at("country"), country);
        r->setCategoryValue(at("date"), QString::number(year));
        r->setStringValue(at("id"), QStringLiteral("%1 %2").arg(dice.pick(catalogues)).arg(dice.between(1, 9000)),
                          D::FT_STRING);
        // The first status gets 70 percent outright and its share of the remaining picks as well.
        r->setFixedCategoryValue(at("stat"), dice.chance(70) ? statuses.at(0) : dice.pick(statuses));
        r->setCategoryValue(at("perfs"), dice.chance(50) ? QStringLiteral("14") : QStringLiteral("13 x 13.5"));
        r->setIntValue(at("quantity"), dice.chance(75) ? 1 : dice.between(2, 6), D::FT_INTEGER);
        // Paid runs from 0.05 to 40.00, and the value is 50 to 250 percent of it: 20.00 paid and a
        // draw of 150 give 30.00.
        const double paid = dice.between(5, 4000) / 100.0;
        r->setNumberValue(at("price"), paid);
        r->setNumberValue(at("value"), dice.between(50, 250) * paid / 100.0);
        r->setStringValue(at("denom"), denomination, D::FT_STRING);
        r->setCategoryValue(at("cat"), dice.pick(catalogues));
        r->setCategoryValue(at("media"), QStringLiteral("Paper"));
        r->setCategoryValue(at("shape"), QStringLiteral("Rectangular"));
        // Forty items fill a page and forty pages an album: i = 1650 gives album 1 + 1 = 2 and
        // page 1 + 41 % 40 = 2.
        r->setCategoryValue(at("loct"), QStringLiteral("Album %1, page %2").arg(1 + i / 1600).arg(1 + (i / 40) % 40));
        r->setCategoryValue(at("series"), series);
        r->setCategoryValue(at("wtm"), dice.chance(30) ? QStringLiteral("Yes") : QStringLiteral("No"));
        r->setDateValue(at("adate"), D::sfieldDate::pack(QDate(1995, 3, 1).addDays(dice.below(11000))));
        r->setCategoryValue(at("categ"), dice.pick(themes));
        r->setCategoryValue(at("condition"), dice.pick(conditions));
        r->setCategoryValue(at("color"), dice.pick(colours));
        r->setStringValue(at("size"), QStringLiteral("24 x 30 mm"), D::FT_STRING);
        r->setIntValue(at("qtyi"), dice.between(2, 900) * 50000, D::FT_INTEGER);
        if (dice.chance(40))
            r->setStringValue(at("notes"), QStringLiteral("From a club exchange circuit."), D::FT_STRING);
        if (dice.chance(20))
            r->setStringValue(at("comments"), QStringLiteral("Part of the %1 set from %2.").arg(series, country),
                              D::FT_TEXT);
        r->setRatingValue(at("rating"), dice.below(6));
        // Both draws may give the same index.
        r->setTags(at("tags"), {dice.below(6), dice.below(6)});
        if (dice.chance(10))
            r->setAuthors(at("expert"), {QLatin1String(kNames[dice.below(6)])});
        doc.doc.records.append(r);
    }
    // Run once after the loop, so the cost does not recur for each appended record.
    doc.updateDocumentState();

    // QSaveFile replaces the target only at commit, so an older file at this path survives a
    // failed write.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(filePath);
        return false;
    }
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_8); // version 12, what the program writes with
    // The order counts: commit is reached only when save succeeded and the stream reports no
    // error. Otherwise the temporary file is discarded.
    if (!doc.save(stream, target.absolutePath() + QLatin1Char('/'), filePath) || stream.status() != QDataStream::Ok
        || !file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(filePath);
        return false;
    }
    return true;
}

} // namespace OpenCollection
