#include <QtTest>

#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CStorage.h"
#include "CheckedFileWriter.h"
#include "ControllerTestSetup.h"
#include "FolderReadings.h"
#include "FullDisk.h"
#include "GridCollection.h"
#include "ModalSeam.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <memory>

using D = CDataFile;

namespace {

// Processor time of the calling thread, in nanoseconds: what a step costs whatever else the
// machine runs.
qint64 threadProcessorNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QByteArray smallJpeg()
{
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(qRgb(120, 40, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Counts the paintings of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Jobs that write a file per item into one folder, at thousands of items: each costs the same
// per item from the first to the last (the folder is not read again for each file), and the
// window and its progress window stay drawn while they run. Their folders lie on a file system
// of their own whose syncs cost nothing, so that what is measured is the job's own work.
class TestManyFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString disk() const { return m_dir.path() + "/disk"; }

    // A shown controller whose store keeps its pictures and thumbnails on the test's disk, with
    // an open collection of a title and a picture list.
    std::unique_ptr<CCollector> controller()
    {
        std::unique_ptr<CCollector> c = makeShownController();
        if (!c)
            return c;
        QDir().mkpath(disk() + "/images");
        QDir().mkpath(disk() + "/cache");
        c->m_pStorage->imageSettings.setImagesPath(disk() + "/images/");
        c->m_pStorage->imageSettings.setCachePath(disk() + "/cache/");
        makeListedCollection(*c->datafile, {D::FT_STRING, D::FT_IMAGELIST});
        return c;
    }

    std::unique_ptr<FullDisk> m_fast;

private slots:
    // Each case on a file system of its own, empty.
    void init()
    {
        m_fast = std::make_unique<FullDisk>(disk(), FullDisk::Writable, qint64(1) << 30);
        if (!m_fast->mounted())
            QSKIP("a file system of the test's own needs the right to mount");
    }
    void cleanup() { m_fast.reset(); }

    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
        // The store writes a line for every thumbnail it makes.
        QLoggingCategory::setFilterRules(QStringLiteral("zt.*.debug=false"));
    }

    // Ctrl+Alt+N of every item, each with a picture: the progress window is drawn centred on
    // the main window, follows the items and stays up (Escape included), the main window
    // repaints and timers run between them, and neither the picture folder nor the thumbnail
    // folder is read once per item.
    // Every copy ends with a picture file of its own.
    void copyOfManyItems_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("500 items") << 500;
        QTest::newRow("2,000 items") << 2000;
    }

    void copyOfManyItems()
    {
        QFETCH(int, count);
        std::unique_ptr<CCollector> c = controller();
        QVERIFY2(c, "the controller's window did not come on screen");
        D &d = *c->datafile;
        const QByteArray jpeg = smallJpeg();
        for (int i = 0; i < count; ++i) {
            const int id = i + 1;
            QFile file(c->m_pStorage->imageFilePath(id));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size());
            D::slinedata *r = appendRecord(d);
            r->setStringValue(0, QString("item %1").arg(i), D::FT_STRING);
            r->appendImage(1, idNameImg(id, "p"));
        }
        c->m_pStorage->nextImageId = count + 1;
        d.updateDocumentState();
        c->refillViews(true, false, QString());
        CDataGrid *grid = c->listWidget->dataGrid;
        QCOMPARE(grid->rowCount(), count);
        grid->selectAll();

        PaintCounter mainPaints;
        c->installEventFilter(&mainPaints);
        int ticks = 0;
        int paintsAsked = -1;
        bool repainted = false;
        QList<int> values;
        QString misplaced;
        QTimer probe;
        probe.setInterval(0);
        connect(&probe, &QTimer::timeout, this, [&] {
            const int copied = d.doc.records.size() - count;
            CProgressDialog *progress = c->copyProgress;
            if (!progress || copied >= count)
                return;
            ++ticks;
            values << progress->value();
            const QPoint offset = progress->frameGeometry().center() - c->frameGeometry().center();
            if (!progress->isVisible() || offset.manhattanLength() > 20)
                misplaced = QString("the progress window%7 at %1,%2 %3x%4, the main window's centre at %5,%6")
                                .arg(progress->x())
                                .arg(progress->y())
                                .arg(progress->width())
                                .arg(progress->height())
                                .arg(c->frameGeometry().center().x())
                                .arg(c->frameGeometry().center().y())
                                .arg(progress->isVisible() ? QString() : QStringLiteral(" (hidden)"));
            // The main window, asked to repaint, does so before the copy ends.
            if (paintsAsked >= 0 && mainPaints.paints > paintsAsked)
                repainted = true;
            if (paintsAsked < 0) {
                paintsAsked = mainPaints.paints;
                c->update();
                // The copy cannot be stopped: Escape leaves its window up, and the window
                // behind it out of the user's reach.
                QTest::keyClick(progress, Qt::Key_Escape);
            }
        });
        probe.start();

        FolderReadings readings(disk(), FolderReadings::WholeDisk);
        QVERIFY(readings.watching());
        c->OnCopyItem();
        const int boundMs = 120000;
        ZT_WAIT_FOR(!c->copyProgress && d.doc.records.size() == 2 * count, "the end of the copy", boundMs);
        probe.stop();
        const int folderReadings = readings.count();
        c->removeEventFilter(&mainPaints);

        QVERIFY2(ticks >= 3, qPrintable(QString("timers ran %1 times during the copy").arg(ticks)));
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
        QVERIFY2(repainted, "the main window did not repaint while the items were copied");
        QVERIFY2(std::is_sorted(values.begin(), values.end()), "the bar went back");
        QVERIFY2(values.first() < values.last() && values.last() < 100,
                 qPrintable(QString("the bar stood at %1 to %2 while the items were copied").arg(values.first()).arg(values.last())));
        // What a copy pays for looking through folders does not grow with the folder.
        QVERIFY2(folderReadings <= 4, qPrintable(QString("%1 items copied read folders %2 times").arg(count).arg(folderReadings)));

        QSet<int> pictures;
        QSet<QString> titles;
        for (int i = 0; i < count; ++i) {
            const D::slinedata *copy = d.doc.records.at(count + i);
            titles.insert(copy->stringValue(0, D::FT_STRING));
            const idNameImg picture = copy->imageAt(1, 0);
            QVERIFY2(picture.id > count && !pictures.contains(picture.id), qPrintable(QString::number(picture.id)));
            pictures.insert(picture.id);
            QCOMPARE(QFileInfo(c->m_pStorage->imageFilePath(picture.id)).size(), qint64(jpeg.size()));
        }
        for (int i = 0; i < count; ++i)
            QVERIFY2(titles.contains(QString("item %1 (Copy)").arg(i)), qPrintable(QString("no copy of item %1").arg(i)));
        c.reset();
    }

    // The HTML site of 20,000 items: its last quarter of pages costs what its first quarter
    // did, and its folders are not read once per page.
    void htmlSiteWritesItsLastPagesAtItsFirstRate()
    {
        std::unique_ptr<CCollector> c = controller();
        QVERIFY2(c, "the controller's window did not come on screen");
        D &d = *c->datafile;
        const int count = 20000;
        for (int i = 0; i < count; ++i)
            appendRecord(d)->setStringValue(0, QString("item %1").arg(i), D::FT_STRING);
        d.updateDocumentState();
        c->refillViews(true, false, QString());
        QCOMPARE(c->listWidget->dataGrid->rowCount(), count);
        c->listWidget->dataGrid->clearSelection();

        const QString site = disk() + "/site";
        const ModalSeam::Handler previousSeam = ModalSeam::install([&site](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == "folder")
                a.path = site;
            return a;
        });
        QVector<qint64> pageStarts;
        pageStarts.reserve(count);
        const CheckedFileWriter::StepHook previousHook =
            CheckedFileWriter::setStepHook([&pageStarts](CheckedFileWriter::Step step, const QString &target) {
                if (step == CheckedFileWriter::StepOpen && target.contains(QLatin1String("/items/item")))
                    pageStarts.append(threadProcessorNs());
                return 0;
            });
        int folderReadings = 0;
        {
            FolderReadings readings(disk(), FolderReadings::WholeDisk);
            c->genHTMLReport();
            folderReadings = readings.count();
        }
        CheckedFileWriter::setStepHook(previousHook);
        ModalSeam::install(previousSeam);

        QCOMPARE(pageStarts.size(), count);
        QCOMPARE(QDir(site + "/items").entryList({"item*.html"}, QDir::Files).size(), count);
        QVERIFY2(folderReadings <= 4, qPrintable(QString("%1 pages read folders %2 times").arg(count).arg(folderReadings)));
        // The pages' own cost, a quarter of the run each: the last may cost more than the first
        // only by what a busy machine's caches make of the same work.
        const int quarter = count / 4;
        const qint64 first = pageStarts.at(quarter) - pageStarts.at(0);
        const qint64 last = pageStarts.at(count - 1) - pageStarts.at(count - 1 - quarter);
        QVERIFY2(last <= 2.5 * first, qPrintable(QString("the first quarter of the pages took %1 ms of processor time, "
                                                         "the last %2 ms")
                                                     .arg(first / 1e6)
                                                     .arg(last / 1e6)));
        c.reset();
    }
};

ZT_TEST_WIDGETS_MAIN(TestManyFiles)
#include "tstx_manyfiles.moc"
