/*
 * Tests the stamp collection that ships as a sample, and the generator that writes it. The sample
 * is loaded once from the source tree, and the later tests only read that shared document, walking
 * its header fields and records side by side by index. They look for blank columns, values outside
 * their lists, and images that are missing or unused. The last test leaves the shipped sample
 * aside and compares two fresh runs of the generator.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CDataFile.h"
#include "CDocHeadInfo.h"
#include "CStorage.h"
#include "FieldNodes.h"
#include "StampSample.h"
#include "ZtTestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

using D = CDataFile;

namespace {

// ZT_SOURCE_ROOT has to be a string literal, since it is joined to the rest at compile time. The
// closing slash lets callers append names directly.
QString sampleFolder()
{
    return QStringLiteral(ZT_SOURCE_ROOT "/ztdata/samples/Stamps.znt/");
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers have to
// rule out emptiness before they compare.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether an item holds something in the field at `index`. The thumbnail shows the item's
// images, so it is filled when they are.
bool hasValue(const D &doc, const D::slinedata *r, int index, int type)
{
    switch (type) {
    // Zero stands for "not filled in" here, so a number that is really 0 would not count as a
    // value.
    case D::FT_NUMBER: return r->numberValue(index) != 0.0;
    case D::FT_INTEGER:
    case D::FT_DATE: return r->intValue(index, type) != 0;
    case D::FT_IMAGELIST: return r->imageCount(index) > 0;
    case D::FT_ICON: return r->imageCount(doc.headerIndexByType(D::FT_IMAGELIST)) > 0;
    default: return !r->stringValue(index, type).isEmpty();
    }
}

} // namespace

// The sample a first start copies: it must load as the program's own file and be complete.
class TestStampSample : public QObject
{
    Q_OBJECT

    CAppSettings m_settings;
    // The document works on this store, so the store is declared first and destroyed last.
    std::unique_ptr<CStorage> m_store;
    std::unique_ptr<D> m_doc;

private slots:
    void initTestCase()
    {
        m_store = std::make_unique<CStorage>(nullptr, CStorage::sImageSettings());
        // The image folder lies beside the document inside the collection folder. imageFilePath()
        // needs this path later to turn image ids into files.
        m_store->imageSettings.setImagesPath(sampleFolder() + "Stamps/");
        m_doc = std::make_unique<D>(m_store.get(), &m_settings);
        QFile file(sampleFolder() + "Stamps.znt");
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QDataStream s(&file);
        // When a check in initTestCase() fails, Qt Test runs none of the test functions, so they
        // may rely on a loaded document.
        QCOMPARE(m_doc->load(s, sampleFolder(), file.fileName()), D::LOAD_OK);
        QVERIFY(!m_doc->isOldVersion());
    }

    void headReadsAlone()
    {
        CDocHeadInfo info;
        QVERIFY(readDocumentHeader(sampleFolder() + "Stamps.znt", &info, QString()));
        QCOMPARE(info.docName, QStringLiteral("Stamps"));
        QCOMPARE(info.docType, 23);
        // The count from the head alone has to agree with the records that a full load produced.
        QCOMPARE(info.recordCount, m_doc->doc.records.size());
        QVERIFY(!info.picture.isNull());
    }

    void holdsEnoughItems() { QVERIFY(m_doc->doc.records.size() >= 200); }

    // Every field shows something somewhere, so no column of the sample is left blank.
    void everyFieldIsFilledSomewhere()
    {
        const QList<D::sheaderdata> &header = m_doc->doc.docHeader;
        QCOMPARE(header.size(), 28);
        for (int i = 0; i < header.size(); ++i) {
            bool found = false;
            for (const D::slinedata *r : m_doc->doc.records) {
                if (hasValue(*m_doc, r, i, header.at(i).type)) {
                    found = true;
                    break;
                }
            }
            QVERIFY2(found, qPrintable(header.at(i).key));
        }
    }

    // Values of a field with a value list come from that list; free Category fields may hold anything.
    void listedValuesComeFromTheirLists()
    {
        const QList<D::sheaderdata> &header = m_doc->doc.docHeader;
        int checked = 0;
        for (int i = 0; i < header.size(); ++i) {
            const D::sheaderdata &h = header.at(i);
            // A fixed category is checked even if its list is empty, in which case any record
            // would fail. A plain category without a list is free text and is skipped.
            const bool listed = h.type == D::FT_FIXEDCATEGORY || (h.type == D::FT_CATEGORY && !h.values.isEmpty());
            if (!listed)
                continue;
            ++checked;
            for (const D::slinedata *r : m_doc->doc.records) {
                const QString v = r->stringValue(i, h.type);
                // An empty value gets no exception: it fails too, unless the list contains an
                // empty entry.
                QVERIFY2(h.values.contains(v), qPrintable(h.key + ": " + v));
            }
        }
        // Without this the test would pass unnoticed if no field had a list at all.
        QVERIFY(checked > 0);
    }

    void imagesAreAllPresentAndAllUsed()
    {
        const int images = m_doc->headerIndexByKey(QStringLiteral("images"));
        QVERIFY(images >= 0);
        for (const D::slinedata *r : m_doc->doc.records) {
            for (const idNameImg &img : r->imageList(images)) {
                const QString path = m_store->imageFilePath(img.id);
                QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            }
        }
        // The loop above finds references without a file; this finds files without a reference.
        QCOMPARE(m_doc->unusedImageFiles(), QStringList());
    }

    // Two runs give the same bytes, so regenerating the sample changes nothing by itself.
    void generatorIsRepeatable()
    {
        QTemporaryDir a, b;
        const QString images = QStringLiteral(ZT_SOURCE_ROOT "/ztdata/images");
        QString error;
        QVERIFY2(writeStampSample(images, a.path(), &error), qPrintable(error));
        QVERIFY2(writeStampSample(images, b.path(), &error), qPrintable(error));
        const QByteArray first = readAll(a.path() + "/Stamps.znt/Stamps.znt");
        // readAll() returns an empty array on failure, and two of those would compare as equal
        // below.
        QVERIFY(!first.isEmpty());
        QCOMPARE(first, readAll(b.path() + "/Stamps.znt/Stamps.znt"));
    }
};

ZT_TEST_GUI_MAIN(TestStampSample)
#include "tst_stampsample.moc"
