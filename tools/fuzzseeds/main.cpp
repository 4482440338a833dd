// Writes the seed collections of the reader's fuzz target (fuzz/corpus/fileformat/): a few
// tiny ".znt" files that load, so that the fuzzer starts past the magic and the header and
// spends its time in fields, records, filters and pictures. Each file is loaded back before
// it is written; a seed that no longer loads is refused. Run it again when the format moves:
//   cmake --build build --target zt_make_fuzz_seeds && build/tools/fuzzseeds/zt_make_fuzz_seeds fuzz/corpus/fileformat
#include "CDataFile.h"
#include "DocumentEnv.h"
#include "DocumentFixture.h"
#include "ZntTestWriter.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPixmap>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

using D = CDataFile;

namespace {

// Adds in-memory saving to the test environment, which supplies the document and its folder. The
// seed builders fill the document of one and save it; loads() reads the bytes into another.
struct Collection : DocumentEnv
{
    // Returns an empty array when the document refuses to save. main() treats that as a seed that
    // does not load, so the failure needs no report here.
    QByteArray save()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream s(&buffer);
        return doc.save(s, folder(), folder() + "seed.znt") ? bytes : QByteArray();
    }
};

// Loads into a new Collection, so nothing left in the one that wrote the bytes can hide a gap in
// them. Returns the load code for main() to compare with LOAD_OK.
int loads(const QByteArray &bytes)
{
    Collection c;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream s(&buffer);
    return c.doc.load(s, c.folder(), c.folder() + "seed.znt");
}

// Every field type, two records, a grouped filter, a form with a small icon; texts folded
// for search when `folding`.
QByteArray everyType(bool folding)
{
    // Column numbers for the setters and filter conditions below. They must keep the order of the
    // docHeader list: a type inserted in one place only would shift the columns after it, and
    // values would go to fields of another type.
    enum { NUM, INT, DATE, STR, TEXT, NONE5, IMGS, CAT, FIXCAT, TAGS, RATING, ICON, T12, AUTH, FORM, LOC, TIME };
    Collection c;
    D &d = c.doc;
    d.doc.docName = QStringLiteral("Seeds");
    d.doc.cfuid = QStringLiteral("seed-1");
    d.doc.docHeader = makeHeader({D::FT_NUMBER, D::FT_INTEGER, D::FT_DATE, D::FT_STRING, D::FT_TEXT, D::FT_NONE5,
                              D::FT_IMAGELIST, D::FT_CATEGORY, D::FT_FIXEDCATEGORY, D::FT_TAGS, D::FT_RATING,
                              D::FT_ICON, D::FT_12, D::FT_AUTHORS, D::FT_FORMULA, D::FT_LOCATION, D::FT_TIME});
    d.doc.docHeader[STR].props.insert(QStringLiteral("own"), QStringLiteral("1"));
    QPixmap pm(2, 2);
    pm.fill(Qt::blue);
    d.doc.forms = {D::sForm{QStringLiteral("Main"), QIcon(pm)}};
    d.doc.layouts = QStringList{QStringLiteral("Default|a")};
    if (folding)
        d.doc.props = {{QStringLiteral("Ignore diaeresis"), QStringLiteral("1")},
                       {QStringLiteral("searchedString"), QStringLiteral("x")}};
    d.initRecordFields(d.doc.templateRecord);
    // Most values depend on n so that the two records differ: the number is 1.25 then 2.25, the
    // integer 0 then -7, the date the last day of 1999 then of 2000.
    for (int n = 0; n < 2; ++n) {
        auto *r = new D::slinedata;
        d.initRecordFields(r);
        // The document's list holds the pointer from here on; the setters below go on filling the
        // same record through r.
        d.doc.records.append(r);
        r->setNumberValue(NUM, 1.25 + n);
        r->setIntValue(INT, -7 * n, D::FT_INTEGER);
        r->setDateValue(DATE, D::sfieldDate::pack(1999 + n, 12, 31));
        r->setStringValue(STR, QString::fromUtf8("Österreich %1").arg(n), D::FT_STRING);
        r->setStringValue(TEXT, QString::fromUtf8("Zähnung\nzwei"), D::FT_TEXT);
        r->setImageList(IMGS, {});
        r->setCategoryValue(CAT, QStringLiteral("Europe"));
        r->setFixedCategoryValue(FIXCAT, QStringLiteral("Mint"));
        r->setTags(TAGS, {n, 40});
        r->setRatingValue(RATING, 4);
        r->setIntValue(ICON, 3, D::FT_ICON);
        r->setIntValue(T12, 9, D::FT_12);
        r->setAuthors(AUTH, {QStringLiteral("Kim, A.")});
        // The result passed in is worked out here as twice the NUM value: 2.5 for the first
        // record, 4.5 for the second.
        r->setFormulaField(FORM, D::sfieldFormula((1.25 + n) * 2, "", "", "f_f0 * 2", n, "", ""));
        r->setLocation(LOC, 48.2 + n, -16.3);
        r->setTimeValue(TIME, D::sfieldTime::pack(13, 45, n));
        // Fixed, so that writing the seeds again gives the same bytes.
        r->dateTime = QDateTime(QDate(2021, 5, 6), QTime(7, 8, n), Qt::UTC);
        r->uid = quint64(1000 + n);
    }
    // The template record needs a constant time for the same reason as the records.
    d.doc.templateRecord->dateTime = QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9), Qt::UTC);
    D::sFilter f;
    f.name = QStringLiteral("Group");
    D::sFormulaElement group = filterCondition(6, 0, 0, QString());
    group.subConditions = {filterCondition(0, STR, 3, QStringLiteral("Öst")),
                           filterCondition(3, CAT, 1, QStringLiteral("eu"))};
    // The filter has two top-level conditions, one on NUM and the group; the conditions on STR and
    // CAT sit one level down, inside the group.
    f.conditions = {filterCondition(0, NUM, 2, QStringLiteral("1.5")), group};
    d.doc.filters = {f};
    return c.save();
}

// The smallest seed: only the name is set, with no fields, records or filters added.
QByteArray emptyCollection()
{
    Collection c;
    c.doc.doc.docName = QStringLiteral("Empty");
    return c.save();
}

// An older file (written from the layout alone), so that the version branches are seeded too.
QByteArray olderVersion(int version)
{
    ZntTestWriter w(version);
    ZntTestWriter::Head head;
    // The counts must agree with what is written further down: three fields for the three keys,
    // and one record. The template record is written as well but not counted.
    head.fieldCount = 3;
    head.recordCount = 1;
    head.props = {{QStringLiteral("p"), QStringLiteral("q")}};
    head.layouts = QStringList{QStringLiteral("Default|x")};
    w.head(head);
    const QStringList keys = {QStringLiteral("price"), QStringLiteral("notes"), QStringLiteral("images")};
    const QList<int> types = {D::FT_NUMBER, D::FT_TEXT, D::FT_IMAGELIST};
    for (int i = 0; i < keys.size(); ++i) {
        ZntTestWriter::Field f;
        f.type = types.at(i);
        f.key = keys.at(i);
        f.caption = keys.at(i).toUpper();
        w.field(f);
    }
    w.forms({{QStringLiteral("Main"), QIcon()}});
    w.recordCount(1, keys.size());
    // With r = 0 the template gets number 0, an empty text and no images; with r = 1 the record
    // gets 12.5, a text and one image.
    for (int r = 0; r < 2; ++r) { // the template record, then the one record
        w.recordHead(QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9), Qt::UTC), quint64(77 + r));
        // The values follow the order of `types`: number, text, image list. Adding a field means
        // adding its value here too.
        w.number(12.5 * r);
        w.text(r ? QStringLiteral("Perforation 14") : QString());
        w.images(r ? QList<QPair<int, QString>>{{5, QStringLiteral("front")}} : QList<QPair<int, QString>>{});
    }
    ZntTestWriter::Condition c;
    c.op = 1;
    c.value = QStringLiteral("x");
    w.filters({{QStringLiteral("f"), {c}}});
    w.tail(22, QStringLiteral("tpl"), 1, 2, QStringLiteral("$"), QStringLiteral("yyyy/MM/dd"), 3, 4);
    return w.bytes();
}

} // namespace

// Exit code 2 means wrong usage, 1 a seed that failed to load or to be written, 0 success. The
// first failure stops the run, and seeds written before it stay in the folder.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QTemporaryDir home;
    // These variables must be set before the application object exists, as Qt picks its platform
    // plugin when that is constructed. Home and the XDG folders point into a temporary folder,
    // which is removed when main() returns, to keep the user's own settings out of the seeds.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/share"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    const QString out = QFile::decodeName(argv[1]);
    QDir().mkpath(out);
    // The list is built only after the application object, because everyType() makes a QPixmap and
    // that needs one. Building is finished before the first file is written.
    const QList<QPair<QString, QByteArray>> seeds = {
        {QStringLiteral("every-type.znt"), everyType(false)},
        {QStringLiteral("every-type-folded.znt"), everyType(true)},
        {QStringLiteral("empty.znt"), emptyCollection()},
        {QStringLiteral("version-512.znt"), olderVersion(512)},
        {QStringLiteral("version-530.znt"), olderVersion(530)},
    };
    for (const auto &seed : seeds) {
        const int result = loads(seed.second);
        if (seed.second.isEmpty() || result != D::LOAD_OK) {
            std::fprintf(stderr, "%s: does not load (%d)\n", qPrintable(seed.first), result);
            return 1;
        }
        // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed or
        // short write leaves an earlier seed of that name whole.
        QSaveFile file(out + QLatin1Char('/') + seed.first);
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.second) != seed.second.size() || !file.commit()) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(file.fileName()));
            return 1;
        }
        std::printf("%s: %d bytes\n", qPrintable(seed.first), int(seed.second.size()));
    }
    return 0;
}
