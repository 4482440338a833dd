#include <QtTest>

#include "ControllerTestSetup.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CStatusWidget.h"
#include "GridRoles.h"
#include "ModalSeam.h"
#include "SearchFolding.h"
#include "ZtTestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <memory>

using D = CDataFile;

namespace {

struct FieldDef
{
    int type;
    const char *key;
};

// The fields of the built-in stamp structure that the two commands address by key, and one
// more String field.
const QList<FieldDef> kStampFields = {{D::FT_STRING, "title"},  {D::FT_STRING, "id"},
                                      {D::FT_IMAGELIST, "images"}, {D::FT_ICON, "thumb"},
                                      {D::FT_STRING, "country"}, {D::FT_NUMBER, "price"}};

// A controller with an open collection of the given fields; its store keeps images and
// thumbnails in folders of their own.
struct Controller
{
    QTemporaryDir dir;
    std::unique_ptr<CCollector> c;
    QStringList boxes; // title + "|" + text of every message box
    QStringList kinds;
    QStringList series; // what the series box is filled with; empty: it is cancelled
    ModalSeam::Handler previous;

    explicit Controller(const QList<FieldDef> &fields) : c(std::make_unique<CCollector>(nullptr))
    {
        QDir().mkpath(imagesFolder());
        QDir().mkpath(dir.path() + "/cache");
        c->m_pStorage->imageSettings.setImagesPath(imagesFolder());
        c->m_pStorage->imageSettings.setCachePath(dir.path() + "/cache/");
        D *d = c->datafile;
        for (const FieldDef &f : fields) {
            D::sheaderdata h;
            h.type = f.type;
            h.key = QString::fromLatin1(f.key);
            h.caption = h.key.toUpper();
            h.listKind = 1;
            h.gridPosition = d->doc.docHeader.size() + 1;
            d->doc.docHeader.append(h);
        }
        d->initRecordFields(d->doc.templateRecord);
        d->setCurrentFolder(dir.path());
        d->setCurrentFileName(QStringLiteral("coll.znt"));
        d->updateDocumentState();
        c->gridHeader->setSortIndicator(0, Qt::AscendingOrder);
        c->refillViews(true, false, QString());
        d->modified = false;

        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == QLatin1String("seriesParameters")) {
                if (series.isEmpty()) {
                    a.result = -1;
                    return a;
                }
                const char *names[] = {"titleEdit", "prefixEdit", "startEdit", "endEdit", "suffixEdit"};
                for (int i = 0; i < 5; ++i)
                    r.dialog->findChild<QLineEdit *>(QString::fromLatin1(names[i]))->setText(series.value(i));
                return a;
            }
            boxes << r.title + "|" + r.text;
            return a;
        });
    }
    ~Controller() { ModalSeam::install(previous); }

    QString imagesFolder() const { return dir.path() + "/images/"; }
    int imageFileCount() const { return QDir(imagesFolder()).entryList(QDir::Files).size(); }
    D *d() const { return c->datafile; }
    QList<D::slinedata *> &records() const { return c->datafile->doc.records; }
    QString text(int record, const char *key) const
    {
        const int i = d()->headerIndexByKey(QString::fromLatin1(key));
        return records().at(record)->stringValue(i, D::FT_STRING);
    }
    QString searchCopy(int record, const char *key) const
    {
        const int i = d()->headerIndexByKey(QString::fromLatin1(key));
        return records().at(record)->searchText(i, D::FT_STRING);
    }
    QStringList statusTexts() const { return ::statusTexts(*c); }
    // Writes n small JPEG files named by `name` (with %1 for the number) into a folder of
    // their own; their paths in order.
    QStringList writeImages(int n, const QString &name = QStringLiteral("stamp %1.jpg")) const
    {
        const QString folder = dir.path() + "/drop/";
        QDir().mkpath(folder);
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            QImage image(24, 16, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 37) % 360, 200, 200));
            const QString path = folder + (name.contains(QLatin1String("%1")) ? name.arg(i) : name);
            if (image.save(path, "JPG"))
                paths << path;
        }
        return paths;
    }
    // Makes the grid's row of record `position` the current one.
    void makeCurrent(int position) const
    {
        CDataGrid *grid = c->listWidget->dataGrid;
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (grid->item(row, 0)->data(GridRoles::ItemId).toInt() == records().at(position)->id)
                grid->setCurrentCell(row, 0);
        }
    }
};

QString folded(QString text)
{
    foldSearchText(text);
    return text;
}

} // namespace

class TestBatchCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    // A drop of 120 files: 120 items, the thumbnail tasks waited for after the 50th, the 100th
    // and the last file, so that every thumbnail is there when the command returns.
    void manyImages()
    {
        // Thumbnail tasks at work and done, counted where each ends; the last file's task takes
        // its time, as on a slow disk, so that one left running would still be at work.
        std::atomic<int> running{0};
        std::atomic<int> done{0};
        Controller t(kStampFields);
        const QStringList files = t.writeImages(120);
        QCOMPARE(files.size(), 120);
        connect(
            t.c->m_pStorage, &CStorage::recordThumbnailsChanged, this,
            [&](int index) {
                if (QThread::currentThread() == qApp->thread())
                    return;
                ++running;
                if (index == 119)
                    QThread::msleep(300);
                --running;
                ++done;
            },
            Qt::DirectConnection);

        QList<int> progress;
        QSignalSpy batches(t.c.get(), &CCollector::thumbnailBatchFinished);
        // The bar's values from the first wait on, the end of the run among them.
        bool heldOff = true;
        connect(t.c.get(), &CCollector::thumbnailBatchFinished, this, [&]() {
            heldOff = heldOff && t.c->isAutoSaveSuspended();
            if (t.c->imagesProgress && progress.isEmpty()) {
                progress << t.c->imagesProgress->value();
                connect(t.c->imagesProgress->bar, &QProgressBar::valueChanged, this, [&](int v) { progress << v; });
            }
        });
        // The drop reaches the command through the list pane.
        emit t.c->listWidget->pleaseCrateItemsFromImages(files);

        // Autosave and hand-overs waited for the run.
        QVERIFY(heldOff);
        QVERIFY(!t.c->isAutoSaveSuspended());
        QCOMPARE(running.load(), 0);
        QCOMPARE(done.load(), 120);
        QList<int> waits;
        for (const QList<QVariant> &args : batches)
            waits << args.at(0).toInt();
        QCOMPARE(waits, (QList<int>{50, 100, 120}));
        QCOMPARE(t.records().size(), 120);
        for (int i = 0; i < 120; ++i) {
            const QStringList thumbs = t.c->m_pStorage->thumbnailFiles(i);
            QVERIFY2(thumbs.size() == 1 && QFileInfo::exists(thumbs.first()), qPrintable(QString::number(i)));
            QCOMPARE(t.text(i, "title"), QStringLiteral("stamp %1").arg(i));
            QVERIFY(t.records().at(i)->uid != 0);
            QCOMPARE(t.records().at(i)->imageList(2).size(), 1);
        }
        QCOMPARE(t.imageFileCount(), 120);
        QVERIFY(progress.size() >= 3);
        QCOMPARE(progress.mid(progress.size() - 2), (QList<int>{98, 99}));
        QVERIFY(!t.c->imagesProgress);
        QVERIFY(t.c->imagesToCreate.isEmpty());
        QVERIFY(t.d()->modified);
        QCOMPARE(t.c->listWidget->dataGrid->rowCount(), 120);
        QCOMPARE(t.statusTexts().first(), QStringLiteral("Item added"));
        QVERIFY(t.boxes.isEmpty());
    }

    void titles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("ignoreDiaeresis");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("search");

        QTest::newRow("cut at the first dot") << "Penny Black.front.jpg" << false << "Penny Black" << "Penny Black";
        QTest::newRow("folded search copy") << "Café Noël.jpg" << true << "Café Noël" << folded("Café Noël");
        QTest::newRow("search copy as is") << "Café Noël.jpg" << false << "Café Noël" << "Café Noël";
    }

    // The first field, a String field, takes the file's name and its search copy.
    void titles()
    {
        QFETCH(QString, file);
        QFETCH(bool, ignoreDiaeresis);
        QFETCH(QString, title);
        QFETCH(QString, search);

        Controller t(kStampFields);
        if (ignoreDiaeresis)
            t.d()->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
        const QStringList files = t.writeImages(1, file);
        QCOMPARE(files.size(), 1);
        t.c->createItemFromImage(files);
        QCOMPARE(t.records().size(), 1);
        QCOMPARE(t.text(0, "title"), title);
        QCOMPARE(t.searchCopy(0, "title"), search);
        // The other texts stay the collection's defaults.
        QCOMPARE(t.text(0, "id"), QString());
    }

    // A first field of another type keeps its default; a collection without fields gets no
    // item and stores no picture.
    void firstFieldAndNoFields()
    {
        {
            Controller t(QList<FieldDef>{{D::FT_NUMBER, "price"}, {D::FT_STRING, "title"}, {D::FT_IMAGELIST, "images"}});
            t.c->createItemFromImage(t.writeImages(2));
            QCOMPARE(t.records().size(), 2);
            QCOMPARE(t.text(0, "title"), QString());
            QCOMPARE(t.records().at(0)->numberValue(0), 0.0);
            QCOMPARE(t.imageFileCount(), 2);
        }
        {
            Controller t(QList<FieldDef>{});
            t.c->createItemFromImage(t.writeImages(3));
            QVERIFY(t.records().isEmpty());
            QCOMPARE(t.imageFileCount(), 0);
            // The future of an item never made is one that never ran.
            QVERIFY(t.c->createItemFromImage(t.writeImages(1).first()).isCanceled());
        }
    }

    void series_data()
    {
        QTest::addColumn<QStringList>("parameters"); // title, prefix, start, end, suffix
        QTest::addColumn<int>("count");              // 0: refused
        QTest::addColumn<QStringList>("ends");       // first and last title, first and last code

        QTest::newRow("three stamps") << QStringList{"Penny Black ", "SG", "1", "3", ""} << 3
                                      << QStringList{"Penny Black SG1", "Penny Black SG3", "SG1", "SG3"};
        QTest::newRow("with a suffix") << QStringList{"Set ", "A-", "9", "10", "-x"} << 2
                                       << QStringList{"Set A-9-x", "Set A-10-x", "A-9-x", "A-10-x"};
        QTest::newRow("101 items") << QStringList{"", "", "5", "105", ""} << 101
                                   << QStringList{"5", "105", "5", "105"};
        QTest::newRow("102 items") << QStringList{"", "", "5", "106", ""} << 0 << QStringList{};
        QTest::newRow("start equals end") << QStringList{"", "", "3", "3", ""} << 0 << QStringList{};
        QTest::newRow("start above end") << QStringList{"", "", "4", "3", ""} << 0 << QStringList{};
        QTest::newRow("start no number") << QStringList{"T", "", "one", "2", ""} << 3
                                         << QStringList{"T0", "T2", "0", "2"};
        QTest::newRow("the whole int range") << QStringList{"", "", "-2147483648", "2147483647", ""} << 0
                                             << QStringList{};
    }

    // Copies of the current item whose title and code carry the running number, without
    // pictures; everything else as the source has it.
    void series()
    {
        QFETCH(QStringList, parameters);
        QFETCH(int, count);
        QFETCH(QStringList, ends);

        Controller t(kStampFields);
        t.d()->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
        t.c->createItemFromImage(t.writeImages(2, QStringLiteral("Penny Black %1.jpg")));
        D::slinedata *source = t.records().at(1);
        t.d()->setStringWithSearchCopy(source, 4, QStringLiteral("Österreich"), D::FT_STRING);
        source->setNumberValue(5, 2.5);
        source->setIconUid(3, 77);
        t.c->refillViews(true, false, QString());
        t.makeCurrent(1);
        const int imagesBefore = t.imageFileCount();
        t.d()->modified = false;
        t.series = parameters;

        t.c->OnAddSItem();

        QCOMPARE(t.records().size(), 2 + count);
        QCOMPARE(t.imageFileCount(), imagesBefore);
        if (count == 0) {
            QCOMPARE(t.boxes, QStringList{"Error|Incorrect series!"});
            QVERIFY(!t.d()->modified);
            return;
        }
        QVERIFY(t.boxes.isEmpty());
        QVERIFY(t.d()->modified);
        QCOMPARE((QStringList{t.text(2, "title"), t.text(1 + count, "title"), t.text(2, "id"),
                              t.text(1 + count, "id")}),
                 ends);
        for (int i = 2; i < t.records().size(); ++i) {
            D::slinedata *copy = t.records().at(i);
            QCOMPARE(copy->imageCount(2), 0);
            QCOMPARE(copy->iconField(3).uid, qint64(0));
            QCOMPARE(copy->uid, quint64(0));
            QCOMPARE(copy->numberValue(5), 2.5);
            QCOMPARE(t.text(i, "country"), QStringLiteral("Österreich"));
            // Search finds the copies by their own texts.
            QCOMPARE(t.searchCopy(i, "country"), folded(QStringLiteral("Österreich")));
            QCOMPARE(t.searchCopy(i, "title"), folded(t.text(i, "title")));
            QCOMPARE(t.searchCopy(i, "id"), folded(t.text(i, "id")));
        }
        // The source is left as it was.
        QCOMPARE(source->imageCount(2), 1);
        QCOMPARE(t.c->listWidget->dataGrid->rowCount(), 2 + count);
        QCOMPARE(t.statusTexts().first(), QStringLiteral("Series generated"));
        // The new items are the highlight, the first of them current, as after a copy.
        CDataGrid *grid = t.c->listWidget->dataGrid;
        QList<int> highlighted;
        for (const QModelIndex &row : grid->selectionModel()->selectedRows())
            highlighted << grid->item(row.row(), 0)->data(GridRoles::ItemId).toInt();
        QList<int> made;
        for (int i = 2; i < t.records().size(); ++i)
            made << t.records().at(i)->id;
        std::sort(highlighted.begin(), highlighted.end());
        QCOMPARE(highlighted, made);
        QCOMPARE(grid->item(grid->currentRow(), 0)->data(GridRoles::ItemId).toInt(), t.records().at(2)->id);
    }

    // A structure without the keyed fields still gets its copies; what it lacks is skipped.
    void seriesWithoutTitleField()
    {
        Controller t(QList<FieldDef>{{D::FT_STRING, "name"}, {D::FT_INTEGER, "id"}});
        auto *r = new D::slinedata;
        t.d()->initRecordFields(r);
        r->setStringValue(0, QStringLiteral("Inverted Jenny"), D::FT_STRING);
        r->setIntValue(1, 7, D::FT_INTEGER);
        t.records().append(r);
        t.c->refillViews(true, false, QString());
        t.makeCurrent(0);
        t.series = QStringList{"T", "C", "1", "2", ""};
        t.c->OnAddSItem();
        QCOMPARE(t.records().size(), 3);
        for (int i = 1; i < 3; ++i) {
            QCOMPARE(t.records().at(i)->stringValue(0, D::FT_STRING), QStringLiteral("Inverted Jenny"));
            QCOMPARE(t.records().at(i)->intValue(1, D::FT_INTEGER), 7);
        }
    }

    // Without a current row, or when the box is cancelled, nothing happens and nothing is said.
    void seriesNotRun()
    {
        Controller t(kStampFields);
        t.c->createItemFromImage(t.writeImages(1));
        t.c->refillViews(true, false, QString());
        t.c->listWidget->dataGrid->setCurrentCell(-1, -1);
        t.series = QStringList{"T", "", "1", "2", ""};
        t.c->OnAddSItem();
        QVERIFY(t.kinds.isEmpty());

        t.makeCurrent(0);
        t.series.clear();
        t.c->OnAddSItem();
        QCOMPARE(t.kinds, QStringList{"seriesParameters"});
        QCOMPARE(t.records().size(), 1);
        QVERIFY(t.boxes.isEmpty());
    }

    // The Series button follows the grid's selection and runs the command.
    void seriesButton()
    {
        Controller t(kStampFields);
        t.c->createItemFromImage(t.writeImages(1));
        QToolButton *button = t.c->seriesButton;
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Series"));
        t.c->listWidget->dataGrid->clearSelection();
        t.c->updateControlStatus(false, true);
        QVERIFY(!button->isEnabled());
        t.makeCurrent(0);
        t.c->listWidget->dataGrid->selectRow(0);
        t.c->updateControlStatus(false, true);
        QVERIFY(button->isEnabled());
        QVERIFY(button->styleSheet().contains(QStringLiteral("QToolButton:disabled {color: #888888;}")));

        t.series = QStringList{"T", "", "1", "2", ""};
        button->click();
        QCOMPARE(t.records().size(), 3);

        // The item menu reaches the command as well.
        QAction *entry = nullptr;
        for (QAction *a : t.c->itemMenu->actions()) {
            if (a->text() == QStringLiteral("Series"))
                entry = a;
        }
        QVERIFY(entry);
        t.makeCurrent(0);
        entry->trigger();
        QCOMPARE(t.records().size(), 5);
    }
};

ZT_TEST_WIDGETS_MAIN(TestBatchCommands)
#include "tst_batchcommands.moc"
