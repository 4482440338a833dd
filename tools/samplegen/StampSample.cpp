/*
 * Generates a sample stamp collection and saves it as one document file beside a folder of painted
 * pictures. writeStampSample builds the structure, looks up field positions by key, then fills one
 * record per loop pass, drawing its pictures with drawStamp and storing them before the record
 * joins the document. Stamps are produced in sets: the values shared by a set are drawn when the
 * previous set runs out, the rest per stamp. The random choices come from a single Dice, so
 * adding, removing or reordering a draw changes everything generated after it. The document is
 * serialized only once all records are in place.
 */
#include "StampSample.h"

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "FieldNodes.h"
#include "PresetValueLists.h"
#include "StampCollectionStructure.h"

#include <QDataStream>
#include <QDir>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <random>

using D = CDataFile;

namespace {

// Fixed, so that every run writes the same file.
constexpr unsigned kSeed = 20261214;
// Assigned after the structure is built, so the document's identifier does not vary between runs.
const char *const kCfuid = "5a3f0c21";

// std::mt19937's sequence is fixed by the standard; the distributions are not, so the
// choices below use its raw output only.
struct Dice
{
    std::mt19937 engine{kSeed};
    // Gives 0 to n - 1. For n of 1 or less it returns 0 without advancing the engine, so a list
    // growing from one entry to two shifts all later draws.
    int below(int n) { return n <= 1 ? 0 : int(engine() % unsigned(n)); }
    // Both ends are included: between(1, 5) is 1 + below(5), hence 1 to 5.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // chance(8) is true for the draws 0 to 7 out of 0 to 99.
    bool chance(int percent) { return below(100) < percent; }
    // The list must not be empty: below(0) gives 0, and at(0) would then be out of range.
    template <typename T>
    const T &pick(const QList<T> &list) { return list.at(below(list.size())); }
};

// The texts are read through QLatin1String, so they have to stay plain ASCII or Latin-1; UTF-8
// accents would come out as wrong characters.
struct Country
{
    const char *name;
    const char *currency;  // denomination unit, after the number
    const char *inscription;
};

// Every name is one of the structure's country list; the test checks that.
const Country kCountries[] = {
    {"Austria", "S", "REPUBLIK OSTERREICH"}, {"Belgium", "F", "BELGIQUE BELGIE"},
    {"Canada", "c", "CANADA"},               {"Denmark", "kr", "DANMARK"},
    {"Finland", "mk", "SUOMI FINLAND"},      {"France", "F", "REPUBLIQUE FRANCAISE"},
    {"Germany", "Pf", "DEUTSCHE BUNDESPOST"}, {"Greece", "Dr", "HELLAS"},
    {"Iceland", "kr", "ISLAND"},             {"Ireland", "p", "EIRE"},
    {"Italy", "L", "POSTE ITALIANE"},        {"Japan", "Yen", "NIPPON"},
    {"Netherlands", "c", "NEDERLAND"},       {"New Zealand", "c", "NEW ZEALAND"},
    {"Norway", "ore", "NORGE"},              {"Portugal", "E", "PORTUGAL"},
    {"Spain", "Pts", "ESPANA"},              {"Sweden", "ore", "SVERIGE"},
    {"Switzerland", "Rp", "HELVETIA"},       {"United Kingdom", "p", "POSTAGE"},
    {"United States", "c", "U.S. POSTAGE"},  {"Australia", "c", "AUSTRALIA"},
    {"Brazil", "Cr$", "BRASIL CORREIO"},     {"Monaco", "F", "MONACO"},
};
// Taken from the array, so a new row is picked up by itself. The word lists below are instead
// drawn with literal counts in writeStampSample, which must be changed together with them.
constexpr int kCountryCount = int(sizeof(kCountries) / sizeof(kCountries[0]));

const char *const kSeriesWords[] = {"Definitives", "Europa", "Christmas", "Famous People", "Nature Protection",
                                    "Olympic Games", "Landscapes", "Ships", "Birds", "Historic Buildings"};
const char *const kPerforations[] = {"14", "13 x 13.5", "12.5", "11.5 x 12", "Imperforate", "14 x 14.5", "13"};
const char *const kSources[] = {"a dealer's stock book", "an auction lot", "a club exchange circuit",
                                "the post office counter", "a family album", "a stamp fair"};
// Width comes first. The loop tests for a leading "40" or "50" to choose the landscape picture, so
// a new wide size needs that test extended; 35 x 35 is drawn upright.
const char *const kSizes[] = {"24 x 30 mm", "30 x 40 mm", "40 x 30 mm", "26 x 36 mm", "35 x 35 mm", "50 x 30 mm"};

QColor issueColour(const QString &name)
{
    static const QHash<QString, QColor> colours{
        {"White", QColor(236, 232, 220)}, {"Yellow", QColor(214, 178, 40)}, {"Fuchsia", QColor(190, 50, 140)},
        {"Red", QColor(180, 40, 40)},     {"Silver", QColor(160, 164, 170)}, {"Gray", QColor(110, 110, 115)},
        {"Olive", QColor(120, 120, 40)},  {"Purple", QColor(110, 50, 130)},  {"Maroon", QColor(120, 30, 40)},
        {"Aqua", QColor(60, 170, 180)},   {"Lime", QColor(120, 180, 50)},    {"Teal", QColor(30, 110, 110)},
        {"Green", QColor(40, 120, 60)},   {"Blue", QColor(40, 70, 160)},     {"Navy", QColor(25, 35, 90)},
        {"Black", QColor(40, 40, 40)}};
    // A colour name missing from the table still gets a usable ink, a neutral dark gray.
    return colours.value(name, QColor(90, 90, 90));
}

// A stamp: paper with a perforated edge, a coloured frame, the country's inscription and
// the denomination. The back (second picture) shows the gum side with a hinge mark.
QImage drawStamp(const QString &inscription, const QString &denomination, const QString &year, QColor colour,
                 bool landscape, bool back)
{
    const QSize size = landscape ? QSize(128, 100) : QSize(100, 128);
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(250, 250, 246));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Upright, the image is 100 x 128 and the paper 92 x 120 starting at (4, 4); the margin leaves
    // room for the outer half of each hole.
    const QRectF paper = QRectF(img.rect()).adjusted(4, 4, -4, -4);
    p.fillRect(paper, back ? QColor(238, 230, 205) : QColor(252, 250, 240));
    // Perforation holes along the edges.
    p.setPen(Qt::NoPen);
    // Same colour as the image background, so the circles look like bites out of the paper edge.
    p.setBrush(QColor(250, 250, 246));
    const qreal step = 8;
    // Starts half a step in to keep holes off the corner. On the 92 wide paper x runs 8, 16 and so
    // on to 88, giving 11 holes along the top and as many along the bottom.
    for (qreal x = paper.left() + step / 2; x < paper.right(); x += step) {
        p.drawEllipse(QPointF(x, paper.top()), 2.6, 2.6);
        p.drawEllipse(QPointF(x, paper.bottom()), 2.6, 2.6);
    }
    for (qreal y = paper.top() + step / 2; y < paper.bottom(); y += step) {
        p.drawEllipse(QPointF(paper.left(), y), 2.6, 2.6);
        p.drawEllipse(QPointF(paper.right(), y), 2.6, 2.6);
    }
    // The back ends here: the texts and the colour are ignored, which is why the caller passes
    // empty strings for it.
    if (back) {
        p.setBrush(QColor(245, 242, 235));
        p.drawRect(QRectF(paper.center().x() - 18, paper.top() + 14, 36, 22));
        return img;
    }
    const QRectF frame = paper.adjusted(7, 7, -7, -7);
    p.fillRect(frame, colour);
    // Leaves a 16 pixel band above for the inscription and 22 below for denomination and year. For
    // an upright stamp the field is 68 x 68, for a landscape one 96 x 40.
    const QRectF field = frame.adjusted(5, 16, -5, -22);
    p.fillRect(field, colour.lighter(160));
    // A simple motif: hills under a sun.
    QPainterPath hills;
    hills.moveTo(field.bottomLeft());
    hills.cubicTo(field.left() + field.width() * 0.3, field.center().y(), field.left() + field.width() * 0.6,
                  field.bottom() - 4, field.right(), field.center().y() + 6);
    // The curve ends on the right edge, so the path goes down to the corner and closes along the
    // bottom to make a fillable area.
    hills.lineTo(field.bottomRight());
    hills.closeSubpath();
    p.setBrush(colour.darker(130));
    p.drawPath(hills);
    p.setBrush(colour.lighter(190));
    p.drawEllipse(QPointF(field.right() - 14, field.top() + 12), 7, 7);
    // Text is drawn with the pen, which was switched off for the shapes; without this line no
    // lettering would appear.
    p.setPen(Qt::white);
    QFont f = p.font();
    // Pixel sizes keep the lettering in proportion to the fixed image size whatever the screen
    // resolution.
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(frame.left(), frame.top() + 2, frame.width(), 12), Qt::AlignCenter, inscription);
    f.setPixelSize(12);
    p.setFont(f);
    p.drawText(QRectF(frame.left() + 3, frame.bottom() - 20, frame.width() - 6, 18), Qt::AlignLeft | Qt::AlignVCenter,
               denomination);
    f.setPixelSize(8);
    f.setBold(false);
    p.setFont(f);
    // Uses the same rectangle as the denomination, which is aligned left, so the two share one
    // line.
    p.drawText(QRectF(frame.left() + 3, frame.bottom() - 20, frame.width() - 6, 18), Qt::AlignRight | Qt::AlignVCenter,
               year);
    return img;
}

// The collection's own picture: a small fan of three stamps.
QImage drawCollectionPicture()
{
    // Needs an alpha channel so that the area around the fan stays transparent.
    QImage img(96, 96, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor colours[] = {QColor(180, 40, 40), QColor(40, 120, 60), QColor(40, 70, 160)};
    for (int i = 0; i < 3; ++i) {
        p.save();
        // Moving before rotating makes each stamp turn about the point (48, 52). The angles are
        // -18, 0 and 18 degrees, and save and restore keep them from adding up.
        p.translate(48, 52);
        p.rotate(-18 + 18 * i);
        p.drawImage(QRectF(-24, -32, 48, 62), drawStamp(QString(), QString(), QString(), colours[i], false, false));
        p.restore();
    }
    return img;
}

int keyIndex(D &doc, const char *key)
{
    return doc.headerIndexByKey(QLatin1String(key));
}

} // namespace

// On failure returns false with a message in error, which must not be null. Folders already
// created are left in place.
bool writeStampSample(const QString &programImages, const QString &outFolder, QString *error)
{
    const QString name = QLatin1String(kStampSampleName);
    // The folder carries the suffix too. With the name N the result is N.znt/N.znt for the
    // document and N.znt/N/ for the pictures.
    const QString folder = QDir(outFolder).absoluteFilePath(name + QStringLiteral(".znt")) + QLatin1Char('/');
    const QString filePath = folder + name + QStringLiteral(".znt");
    const QString imagesFolder = folder + name + QLatin1Char('/');
    // Creates the document folder as well, being its parent, and also succeeds when the path
    // already exists.
    if (!QDir().mkpath(imagesFolder)) {
        *error = QStringLiteral("cannot create %1").arg(imagesFolder);
        return false;
    }

    CAppSettings settings;
    CStorage store(nullptr, CStorage::sImageSettings());
    store.imageSettings.setImagesPath(imagesFolder);
    // The document is given pointers to store and settings, so both are declared first and outlive
    // it.
    D doc(&store, &settings);
    buildStampCollectionStructure(doc, name, drawCollectionPicture(), programImages);
    doc.doc.cfuid = QLatin1String(kCfuid);
    // A fixed UTC moment keeps the record times independent of the clock and time zone.
    const QDateTime firstChange(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC);
    if (doc.doc.templateRecord)
        doc.doc.templateRecord->dateTime = firstChange;
    doc.updateDocumentState();

    // The status and watermark lists need at least two entries, since index 1 is read from them
    // below; the others need at least one.
    const QStringList statuses = PresetValueLists::stampStatuses();
    const QStringList catalogues = PresetValueLists::stampCatalogues();
    const QStringList materials = PresetValueLists::stampMaterials();
    const QStringList shapes = PresetValueLists::stampShapes();
    const QStringList watermarks = PresetValueLists::watermarkStates();
    const QStringList themes = PresetValueLists::stampThemes();
    const QStringList conditions = PresetValueLists::stampConditions();
    const QStringList colours = PresetValueLists::colours();

    const int title = keyIndex(doc, "title"), images = keyIndex(doc, "images"), country = keyIndex(doc, "country");
    // Some keys differ from the variable names: year is stored under "date" and code under "id".
    const int year = keyIndex(doc, "date"), code = keyIndex(doc, "id"), status = keyIndex(doc, "stat");
    const int perfs = keyIndex(doc, "perfs"), quantity = keyIndex(doc, "quantity"), price = keyIndex(doc, "price");
    const int value = keyIndex(doc, "value"), denom = keyIndex(doc, "denom"), cat = keyIndex(doc, "cat");
    const int media = keyIndex(doc, "media"), shape = keyIndex(doc, "shape"), loct = keyIndex(doc, "loct");
    const int series = keyIndex(doc, "series"), wtm = keyIndex(doc, "wtm"), adate = keyIndex(doc, "adate");
    const int categ = keyIndex(doc, "categ"), condition = keyIndex(doc, "condition"), color = keyIndex(doc, "color");
    const int size = keyIndex(doc, "size"), qtyi = keyIndex(doc, "qtyi"), notes = keyIndex(doc, "notes");
    const int comments = keyIndex(doc, "comments"), links = keyIndex(doc, "links"), custom = keyIndex(doc, "custom1");

    Dice dice;
    // Issues come in sets of a few values that share country, year, series and colour.
    int setLeft = 0;
    // Null only until the first pass, where setLeft is 0 and a set is started before issuer is
    // read.
    const Country *issuer = nullptr;
    int issueYear = 0;
    QString seriesName, theme, colourName, catalogue, perforation, stampSize;
    bool landscape = false;
    int firstNumber = 0, album = 1, page = 1;
    for (int i = 0; i < kStampSampleItems; ++i) {
        if (setLeft == 0) {
            setLeft = dice.between(1, 5);
            issuer = &kCountries[dice.below(kCountryCount)];
            issueYear = dice.between(1900, 2011);
            seriesName = QStringLiteral("%1 %2").arg(QLatin1String(kSeriesWords[dice.below(10)])).arg(issueYear);
            theme = dice.pick(themes);
            colourName = dice.pick(colours);
            catalogue = dice.pick(catalogues);
            perforation = QLatin1String(kPerforations[dice.below(7)]);
            stampSize = QLatin1String(kSizes[dice.below(6)]);
            landscape = stampSize.startsWith(QLatin1String("40")) || stampSize.startsWith(QLatin1String("50"));
            firstNumber = dice.between(1, 3200);
            // A set stays on one page. After page 40 the count returns to 1 in the next album.
            if (++page > 40) {
                page = 1;
                ++album;
            }
        }
        // Drawn per stamp, so a set can hold the same denomination twice.
        const int nominal = QList<int>{1, 2, 5, 10, 15, 20, 25, 30, 40, 50, 60, 75, 80, 90, 100}.at(dice.below(15));
        const QString denomination = QStringLiteral("%1 %2").arg(nominal).arg(QLatin1String(issuer->currency));
        const QString countryName = QLatin1String(issuer->name);

        // Owned by this function until it is appended to the records; an exit before that has to
        // free it.
        auto *r = new D::slinedata;
        doc.initRecordFields(r);
        r->uid = quint64(1000 + i);
        // Records are 1 h 0 min 37 s apart: the third one, i = 2, is stamped 11:01:14.
        r->dateTime = firstChange.addSecs(qint64(i) * 3637);

        r->setStringValue(title, QStringLiteral("%1 %2, %3").arg(countryName, seriesName, denomination), D::FT_STRING);
        r->setCategoryValue(country, countryName);
        r->setCategoryValue(year, QString::number(issueYear));
        // setLeft counts down, so numbers fall within a set: with firstNumber 100 and three stamps
        // they are 103, 102, 101.
        r->setStringValue(code, QStringLiteral("%1 %2").arg(catalogue).arg(firstNumber + setLeft), D::FT_STRING);
        const int roll = dice.below(100);
        // The first status gets 70 percent; the remainder is spread evenly over the other entries.
        const QString state = roll < 70 ? statuses.at(0) : statuses.at(1 + dice.below(statuses.size() - 1));
        r->setFixedCategoryValue(status, state);
        r->setCategoryValue(perfs, perforation);
        r->setIntValue(quantity, dice.chance(75) ? 1 : dice.between(2, 6), D::FT_INTEGER);
        const double paid = dice.between(5, 4000) / 100.0;
        r->setNumberValue(price, paid);
        // The value is a percentage of the price paid, from 70 above 10 and from 50 otherwise, up
        // to 250. A stamp bought for 20 is worth 14 to 50, one bought for 4 is worth 2 to 10.
        r->setNumberValue(value, dice.between(paid > 10 ? 70 : 50, 250) * paid / 100.0);
        r->setStringValue(denom, denomination, D::FT_STRING);
        r->setCategoryValue(cat, catalogue);
        r->setCategoryValue(media, dice.chance(92) ? QStringLiteral("Paper") : dice.pick(materials));
        r->setCategoryValue(shape, dice.chance(85) ? QStringLiteral("Rectangular") : dice.pick(shapes));
        r->setCategoryValue(loct, QStringLiteral("Album %1, page %2").arg(album).arg(page));
        r->setCategoryValue(series, seriesName);
        // For issues from 1960 on, the chance is not evaluated and uses up no draw.
        r->setCategoryValue(wtm, issueYear < 1960 && dice.chance(60) ? watermarks.at(1) : watermarks.at(0));
        // Offsets run from 0 to 10999 days, so the latest date is 11 April 2025, before the first
        // record time.
        r->setDateValue(adate, D::sfieldDate::pack(QDate(1995, 3, 1).addDays(dice.below(11000))));
        r->setCategoryValue(categ, theme);
        r->setCategoryValue(condition, dice.pick(conditions));
        r->setCategoryValue(color, colourName);
        r->setStringValue(size, stampSize, D::FT_STRING);
        // Gives 100,000 to 45,000,000 in steps of 50,000, which fits a 32-bit int.
        r->setIntValue(qtyi, dice.between(2, 900) * 50000, D::FT_INTEGER);
        if (dice.chance(40))
            r->setStringValue(notes, QStringLiteral("From %1.").arg(QLatin1String(kSources[dice.below(6)])),
                              D::FT_STRING);
        if (dice.chance(20))
            r->setStringValue(comments,
                              QStringLiteral("Part of the %1 set from %2. Centring %3; gum %4.")
                                  .arg(seriesName, countryName,
                                       dice.chance(50) ? QStringLiteral("good") : QStringLiteral("slightly low"),
                                       dice.chance(50) ? QStringLiteral("original") : QStringLiteral("hinged")),
                              D::FT_TEXT);
        if (dice.chance(8))
            r->setStringValue(links, QStringLiteral("https://stamps.example.org/%1/%2")
                                         .arg(countryName.toLower().replace(QLatin1Char(' '), QLatin1Char('-')))
                                         .arg(issueYear),
                              D::FT_TEXT);
        if (dice.chance(10))
            r->setStringValue(custom, QStringLiteral("Exchange copy"), D::FT_STRING);

        const QString yearText = QString::number(issueYear);
        const QColor ink = issueColour(colourName);
        QList<idNameImg> pictures;
        pictures.append(store.addImage(
            drawStamp(QLatin1String(issuer->inscription), denomination, yearText, ink, landscape, false),
            QStringLiteral("Front")));
        if (dice.chance(25))
            pictures.append(store.addImage(drawStamp(QString(), QString(), QString(), ink, landscape, true),
                                           QStringLiteral("Back")));
        for (const idNameImg &picture : pictures) {
            // A negative id means the picture was not stored. The record is not in the document
            // yet, so its fields and then the record itself are released here.
            if (picture.id < 0) {
                doc.deleteRecordFields(r);
                delete r;
                *error = QStringLiteral("cannot write an image into %1").arg(imagesFolder);
                return false;
            }
        }
        r->setImageList(images, pictures);
        doc.doc.records.append(r);
        --setLeft;
    }
    // Repeated because the records were appended directly to the list after the first call.
    doc.updateDocumentState();

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed run
    // leaves an earlier document intact.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(filePath);
        return false;
    }
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_8); // version 12, what the program writes with
    // The order matters: commit is reached only if save succeeded and the stream reports no write
    // error; otherwise the temporary file is discarded.
    if (!doc.save(stream, folder, filePath) || stream.status() != QDataStream::Ok || !file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(filePath);
        return false;
    }
    return true;
}
