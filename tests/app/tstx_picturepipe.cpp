#include <QtTest>

#include "CCollector.h"
#include "CDataGrid.h"
#include "CImageManager.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CPreviewView.h"
#include "CStorage.h"
#include "ControllerTestSetup.h"
#include "FileUtilities.h"
#include "MyQWebEnginePage.h"
#include "NamedPipe.h"
#include "OpenDocFixture.h"
#include "TestFiles.h"
#include "WebTestSupport.h"

#include <QTimer>

#include <memory>

// A collection whose picture folder holds a named pipe in place of a picture (an unpacked
// archive or a shared folder can hold one): it opens, its other pictures show in the grid's and
// the cards' thumbnails, in the preview and in the image manager, and nothing waits on the pipe,
// so the window keeps answering. (Were anything to wait, the pipe's writer would come after a
// while and the case would say so instead of hanging.)
class TestPicturePipe : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath())); }

    void collectionOpensAroundThePipe()
    {
        const QString copy = m_dir.path() + "/Piped.znt";
        QVERIFY(QDir().mkpath(copy));
        copyFolderContents(ZT_SAMPLES "/Stamps.znt", copy, false);
        const QString pictures = copy + "/Stamps/";
        QVERIFY(QFile::remove(pictures + "img00000001.jpg"));
        NamedPipe pipe(pictures + "img00000001.jpg", 5000);
        QVERIFY(pipe.made());

        Seam seam;
        std::unique_ptr<CCollector> c = makeShownController();
        QVERIFY(c);
        // Counts the event loop's turns while the collection is used: the window answers.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(20);

        nameDocument(*c, copy + "/Stamps.znt");
        c->OnOpenDoc(true);
        QVERIFY2(seam.boxes.isEmpty(), qPrintable(seam.boxes.join('\n')));
        D &doc = *c->datafile;
        QVERIFY(!doc.hasNoRecords());
        QVERIFY2(!pipe.released(), "the open waited on the pipe");

        // The records whose pictures include the pipe's, and one with pictures of its own only.
        const int field = doc.headerIndexByType(D::FT_IMAGELIST);
        QVERIFY(field >= 0);
        int piped = -1;
        int plain = -1;
        QList<idNameImg> plainImages;
        for (int i = 0; i < doc.doc.records.size(); ++i) {
            const QList<idNameImg> images = doc.doc.records.at(i)->imageList(field);
            bool hasPipe = false;
            for (const idNameImg &image : images)
                hasPipe = hasPipe || image.id == 1;
            if (hasPipe && piped < 0)
                piped = i;
            else if (!hasPipe && !images.isEmpty() && plain < 0) {
                plain = i;
                plainImages = images;
            }
        }
        QVERIFY2(piped >= 0, "no item shows the first picture");
        QVERIFY(plain >= 0);

        // Grid and card thumbnails, as their painters ask for them.
        CStorage *store = c->m_pStorage;
        store->recordThumbnails(piped);
        const QList<QImage> thumbnails = store->recordThumbnails(plain);
        QVERIFY(!thumbnails.isEmpty());
        QVERIFY(!thumbnails.first().isNull());
        QVERIFY(!store->readyThumbnails(plain, QSize(60, 60)).isEmpty());
        store->readyThumbnails(piped, QSize(60, 60));
        QVERIFY2(!pipe.released(), "a thumbnail reader waited on the pipe");

        // The preview of the item with the pipe, then of the other one with its pictures.
        CPreviewView *view = c->itemPreview->previewView();
        c->itemPreview->showItem(&doc, doc.doc.records.at(piped));
        QVERIFY2(ZtWait::until(
                     [&] {
                         return WebTest::evalJs(view->webPage(), "document.readyState === 'complete'"
                                                                 " && document.images.length > 0")
                             .toBool();
                     },
                     WebTest::ceilingMs),
                 "the preview of the item with the pipe did not show");
        c->itemPreview->showItem(&doc, doc.doc.records.at(plain));
        const QString loaded = QStringLiteral("(function() { var images = document.images;"
                                              " if (images.length < %1) return false;"
                                              " for (var i = 0; i < images.length; ++i)"
                                              "  if (!images[i].complete || images[i].naturalWidth === 0) return false;"
                                              " return true; })()")
                                   .arg(plainImages.size());
        QVERIFY2(ZtWait::until([&] { return WebTest::evalJs(view->webPage(), loaded).toBool(); }, WebTest::ceilingMs),
                 "the other item's pictures did not load in the preview");
        QVERIFY2(!pipe.released(), "the preview waited on the pipe");

        // The image manager of the item with the pipe: its other pictures get their icons.
        CImageManager manager(nullptr, CImageManager::kMostImages, store, c->settings, nullptr, 1.0);
        const QList<idNameImg> images = doc.doc.records.at(piped)->imageList(field);
        for (const idNameImg &image : images)
            manager.addEntry(image);
        QCOMPARE(manager.thumbList()->count(), images.size());
        for (int i = 0; i < images.size(); ++i) {
            if (images.at(i).id != 1)
                QVERIFY2(!manager.thumbList()->item(i)->icon().isNull(), qPrintable(images.at(i).name));
        }
        manager.addEntry(plainImages.first());
        QVERIFY(!manager.thumbList()->item(manager.thumbList()->count() - 1)->icon().isNull());
        QVERIFY2(!pipe.released(), "the image manager waited on the pipe");

        const int before = ticks;
        QTRY_VERIFY2_WITH_TIMEOUT(ticks > before, "the window's event loop does not turn", 5000);
    }
};

ZT_TEST_WEBENGINE_MAIN(TestPicturePipe)
#include "tstx_picturepipe.moc"
