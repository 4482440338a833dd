#include <QtTest>

#include "CAppSettings.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CheckedFileWriter.h"
#include "CProgressDialog.h"
#include "ControllerTestSetup.h"
#include "FileSizeLimit.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "HtmlReportSite.h"
#include "ItemHtmlText.h"
#include "LocalContentPolicy.h"
#include "MapLink.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QDirIterator>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>

#include <memory>

using D = CDataFile;

namespace {

// The fields of the fixture, by position.
enum Field {
    fName,
    fRating,
    fGrade,
    fThumb,
    fNumber,
    fDate,
    fNotes,
    fImages,
    fTags,
    fPlace,
    fTime,
    fAuthors,
    fCustom1,
    fCustom10,
    fCount
};

const QList<int> kTypes{D::FT_STRING, D::FT_RATING,   D::FT_CATEGORY, D::FT_ICON, D::FT_NUMBER,
                        D::FT_DATE,   D::FT_TEXT,     D::FT_IMAGELIST, D::FT_TAGS, D::FT_LOCATION,
                        D::FT_TIME,   D::FT_AUTHORS,  D::FT_STRING,   D::FT_STRING};

const QString kHostile = "<script>x</script>&";
const QString kTag = " hspace=\"1\" vspace=\"1\" />";

QImage picture(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every entry below `folder`, relative, sorted; links marked with " ->".
QStringList tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString name = QDir(folder).relativeFilePath(it.filePath());
        entries << (it.fileInfo().isSymLink() ? name + " ->" : it.fileInfo().isDir() ? name + "/" : name);
    }
    entries.sort();
    return entries;
}

// Every entry below `folder` with the content of each file.
QMap<QString, QByteArray> contents(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    for (const QString &name : tree(folder))
        entries.insert(name, name.endsWith('/') ? QByteArray() : readAll(folder + "/" + name));
    return entries;
}

// Answers the folder chooser and the item choice, remembers every request.
struct Answers
{
    QStringList asked; // kind + "|" + title (+ "|" + text for boxes)
    QString folder;
    QString startFolder;
    int scope = 0;
    int question = 0; // Yes
    ModalSeam::Handler previous;

    Answers()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == "folder") {
                asked << r.kind + "|" + r.title;
                startFolder = r.directory;
                a.path = folder;
            } else if (r.kind == "printScope") {
                asked << r.kind;
                a.result = scope;
            } else if (r.kind == "question") {
                asked << r.kind + "|" + r.title + "|" + r.text;
                a.result = question;
            } else {
                asked << r.kind + "|" + r.title + "|" + r.text;
            }
            return a;
        });
    }
    ~Answers() { ModalSeam::install(previous); }
};

} // namespace

// The HTML report site: the chosen rows' index and pages, written only inside the chosen folder.
class TestHtmlReport : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;
    std::unique_ptr<QTemporaryDir> m_dir;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }
    QString dir(const QString &name) const { return m_dir->path() + "/" + name; }
    D::slinedata *record(int index) { return doc().doc.records.at(index); }

    int rowOfId(int id)
    {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            const QTableWidgetItem *first = grid()->item(row, 0);
            if (first && first->data(GridRoles::ItemId).toInt() == id)
                return row;
        }
        return -1;
    }

    void setThumbnails(int index, const QList<QImage> &pictures)
    {
        CStorage *store = c().m_pStorage;
        QList<idNameImg> images;
        for (const QImage &p : pictures)
            images << store->addImage(p, QString());
        QList<QImage> icons;
        store->loadThumbIcon(index, icons, 0, images, false, false, -1);
    }

    // Four items (ids 1, 12, 5, 7 at record indexes 0 to 3), sorted by name: id 7 (index 3)
    // has two icon pictures, id 12 none and a hostile name. The index shows the rating first,
    // then name, grade and thumbnail.
    void makeFixture()
    {
        makeListedCollection(doc(), kTypes);
        doc().doc.docName = kHostile;
        doc().noImage = picture({20, 10}, Qt::gray);
        doc().doc.docHeader[fThumb].key = "thumb";
        doc().doc.docHeader[fCustom1].key = "custom1";
        doc().doc.docHeader[fCustom10].key = "custom10";
        doc().doc.docHeader[fAuthors].caption = "Authors & co";
        const QList<QPair<int, QString>> items{{1, "Alpha"}, {12, "Zeta " + kHostile}, {5, "Beta"}, {7, "Gamma"}};
        for (const auto &item : items) {
            D::slinedata *r = appendRecord(doc());
            r->id = item.first;
            r->setStringValue(fName, item.second, D::FT_STRING);
        }
        D::slinedata *gamma = record(3);
        gamma->setRatingValue(fRating, 2);
        gamma->setCategoryValue(fGrade, "Mint");
        gamma->setNumberValue(fNumber, 12.5);
        gamma->setDateValue(fDate, (2001 << 16) | (2 << 8) | 3);
        gamma->setStringValue(fNotes, "see http://example.org/a now\nand file:///tmp/scan%20one.pdf", D::FT_TEXT);
        gamma->setTags(fTags, {0, 1});
        gamma->setLocation(fPlace, 48.5, 9.25);
        gamma->setTimeValue(fTime, (10 << 16) | (20 << 8) | 30);
        gamma->setAuthors(fAuthors, {"Ann", "Bob"});
        gamma->setStringValue(fCustom1, "one", D::FT_STRING);
        gamma->setStringValue(fCustom10, "ten", D::FT_STRING);
        CStorage *store = c().m_pStorage;
        store->nextImageId = 0x2a;
        idNameImg front = store->addImage(picture({40, 30}, Qt::red), "front");
        idNameImg back = store->addImage(picture({30, 40}, Qt::blue), "back <b>");
        QCOMPARE(front.id, 0x2a);
        gamma->setImageList(fImages, {front, back});
        doc().updateDocumentState();
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->rowCount(), 4);
        setThumbnails(3, {picture({160, 80}, Qt::red), picture({80, 160}, Qt::green)});
        grid()->sortItems(0, Qt::AscendingOrder);
        QHeaderView *header = grid()->horizontalHeader();
        for (int col = fNumber; col < fCount; ++col)
            header->setSectionHidden(col, true);
        header->moveSection(header->visualIndex(fRating), 0);
        grid()->horizontalHeaderItem(fGrade)->setText(QString("Grade ") + QChar(0x2605));
        // Zeta's rating has no cell item: its link moves on to the name.
        delete grid()->takeItem(rowOfId(12), fRating);
        grid()->clearSelection();
    }

    // A downloaded layout "Site.html" with its folder of resources, as the current layout.
    void useSiteTemplate(const QString &body)
    {
        const QString folder = CItemPreview::templateFolder(c().settings);
        QVERIFY(QDir().mkpath(folder + "Site"));
        QVERIFY(writeAll(folder + "Site.html", ("<html><head><link rel=\"stylesheet\" href=\"Site/style.css\">"
                                                "</head><body><img src=\"Site/logo.png\">"
                                                + body + "</body></html>")
                                                   .toUtf8()));
        QVERIFY(writeAll(folder + "Site/style.css", "body { color: #123456; }"));
        QVERIFY(writeAll(folder + "Site/logo.png", "png"));
        D::layoutType layout;
        layout.name = "Site";
        layout.templateName = "Site.html";
        doc().decodedLayouts = {layout};
        doc().doc.currentLayout = 0;
        c().itemPreview->OnTemplateChange(&layout);
        QVERIFY2(c().itemPreview->compiledPage().contains("file:///"), qPrintable(c().itemPreview->compiledPage()));
    }

    void useBuiltInLayout()
    {
        D::layoutType layout;
        layout.name = "Default";
        layout.templateName = "default";
        doc().decodedLayouts = {layout};
        doc().doc.currentLayout = 0;
        c().itemPreview->OnTemplateChange(&layout);
    }

    // The run's progress window, while one is shown.
    CProgressDialog *shownProgress()
    {
        for (CProgressDialog *progress : c().findChildren<CProgressDialog *>()) {
            if (progress->isVisible())
                return progress;
        }
        return nullptr;
    }

    void selectIds(const QList<int> &ids)
    {
        grid()->clearSelection();
        for (int id : ids)
            grid()->item(rowOfId(id), 0)->setSelected(true);
    }

    // Every file of the site, read; what the hostile text must never become.
    void verifyNoScript(const QString &folder)
    {
        for (const QString &name : tree(folder)) {
            const QByteArray bytes = readAll(folder + "/" + name);
            QVERIFY2(!bytes.contains("<script"), qPrintable(name));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
        m_collector = makeShownController();
        QVERIFY(m_collector);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(dir("images")));
        QVERIFY(QDir().mkpath(dir("cache")));
        CStorage::sImageSettings &images = c().m_pStorage->imageSettings;
        images.setImagesPath(dir("images/"));
        images.setCachePath(dir("cache/"));
        images.thumbsPerRecord = 12;
        c().m_pStorage->clearCaches();
        makeFixture();
        useBuiltInLayout();
    }

    void cleanup()
    {
        QHeaderView *columns = grid()->horizontalHeader();
        for (int col = 0; col < columns->count(); ++col) {
            columns->setSectionHidden(col, false);
            columns->moveSection(columns->visualIndex(col), col);
        }
        QList<int> all;
        for (int i = 0; i < doc().doc.records.size(); ++i)
            all << i;
        c().m_pStorage->removeItems(all);
        QDir(CItemPreview::templateFolder(c().settings)).removeRecursively();
        m_dir.reset();
    }

    void cleanupTestCase() { m_collector.reset(); }

    // The item menu's "Save to HTML" with ids 7 and 12 selected: the folder asked untranslated in
    // the documents folder, the site's tree, and the index text exact, the hostile name only as text.
    void siteOfTheSelectedItems()
    {
        selectIds({12, 7});
        Answers answers;
        answers.folder = dir("site");
        QAction *entry = nullptr;
        for (QAction *a : c().itemMenu->actions()) {
            if (a->text() == "Save to HTML")
                entry = a;
        }
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(answers.asked, QStringList{"folder|Save folder"});
        QCOMPARE(answers.startFolder, c().settings->documentsFolder());
        QCOMPARE(c().reportRecords, (QList<int>{rowOfId(7), rowOfId(12)}));
        // Nothing opens the site; the status line says where it is.
        QCOMPARE(statusTexts(c()).value(0), "HTML report written to: " + dir("site") + "/index.html");

        QCOMPARE(tree(dir("site")).join(", "),
                 QString("index.html, items/, items/.site-files, items/images/, "
                         "items/images/thumb-noimage.png, items/images/thumb3_0.jpg, "
                         "items/images/thumb3_1.jpg, items/item12.html, items/item7.html"));

        const QString gap = QString(13, ' ') + "\r\n";
        const QString expected =
            "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
            + gap + "<html xmlns=\"http://www.w3.org/1999/xhtml\">" + gap
            + "<head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />"
              "\r\n<title>&lt;script&gt;x&lt;/script&gt;&amp;</title>"
              "\r\n<style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\nth {\r\n"
              "padding: 4px 4px 4px 4px; } </style>"
              "</head>\r\n<body>\r\n<table rules=\"all\" border=\"1\" align=\"center\"><thead>"
              "\r\n<tr><th>Field 1</th><th>Field 0</th><th>Grade &#9734;</th><th>Field 3</th></tr></thead>\r\n<tbody>"
              "<tr><td><a href=\"items/item7.html\">&#9734;&#9734;</a></td><td>Gamma</td><td>Mint</td><td>"
              "<img src=\"items/images/thumb3_0.jpg\""
            + kTag + "<img src=\"items/images/thumb3_1.jpg\"" + kTag
            + "</td></tr>"
              "<tr><td></td><td><a href=\"items/item12.html\">Zeta &lt;script&gt;x&lt;/script&gt;&amp;</a></td>"
              "<td>&nbsp;</td><td><img src=\"items/images/thumb-noimage.png\""
            + kTag + "</td></tr>\r\n</tbody></table>\r\n</body>\r\n</html>";
        const QByteArray index = readAll(dir("site/index.html"));
        QVERIFY(!index.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(index), expected);

        // The pictures: PNG and JPEG, fitted into 80 x 80.
        const QImage noImage(dir("site/items/images/thumb-noimage.png"), "PNG");
        QVERIFY(!noImage.isNull());
        QCOMPARE(noImage.size(), QSize(80, 40));
        QCOMPARE(QImage(dir("site/items/images/thumb3_0.jpg"), "JPG").size(), QSize(80, 40));
        QCOMPARE(QImage(dir("site/items/images/thumb3_1.jpg"), "JPG").size(), QSize(40, 80));
        verifyNoScript(dir("site"));
    }

    // The Report list's run asks the item choice after making the folders: a closed question
    // leaves them and writes nothing; an empty folder answer asks nothing more.
    void itemChoiceAndEmptyAnswer()
    {
        selectIds({7});
        {
            Answers answers;
            answers.folder = dir("closed/site");
            answers.scope = -2;
            c().genHTMLReport();
            QCOMPARE(answers.asked, (QStringList{"folder|Save folder", "printScope"}));
            QCOMPARE(tree(dir("closed")), (QStringList{"site/", "site/items/", "site/items/images/"}));
        }
        {
            Answers answers;
            answers.folder = QString();
            c().genHTMLReport();
            QCOMPARE(answers.asked, QStringList{"folder|Save folder"});
        }
        // Selected only: one page.
        Answers answers;
        answers.folder = dir("one");
        answers.scope = 0;
        c().genHTMLReport();
        QVERIFY(QFile::exists(dir("one/items/item7.html")));
        QVERIFY(!QFile::exists(dir("one/items/item12.html")));
        QVERIFY(!QFile::exists(dir("one/items/item1.html")));
    }

    // The markers of an item page, filled for Gamma (record 3).
    void markers_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string") << "VARf0,1" << "Gamma";
        QTest::newRow("name") << "VARf11,0" << "Authors &amp; co";
        QTest::newRow("category") << "VARf2,1,x" << "Mint";
        QTest::newRow("date") << "VARf5,1" << "02/03/2001";
        QTest::newRow("tags") << "VARf8,1" << "red; blue; ";
        QTest::newRow("rating") << "VARf1,1" << "**";
        QTest::newRow("custom10 its own") << "VARcustom10,1" << "ten";
        QTest::newRow("custom1") << "VARcustom1,1" << "one";
        QTest::newRow("authors leave nothing") << "VARf11,1" << "";
        QTest::newRow("icon leaves nothing") << "VARthumb,1" << "";
        QTest::newRow("no mode") << "VARf0" << "";
        QTest::newRow("other mode") << "VARf0,2" << "";
        QTest::newRow("no field: text") << "VARnothing,1" << "VARnothing,1";
        QTest::newRow("plain text") << "just text" << "just text";
        QTest::newRow("text links")
            << "VARf6,1"
            << "see <a href=\"http://example.org/a\">http://example.org/a</a> now<br />and "
               "<a href=\"file:///tmp/scan%20one.pdf\">[scan one.pdf]</a>";
        QTest::newRow("image list")
            << "VARf7,1,1,200,200,,bottom,<br>"
            << "<div class=\"thumbnail\"><span><img style=\"max-width: 550px; max-height: 350px;\" "
               "src=\"images/img0000002a.jpg\" /></span><a target=\"_blank\" href=\"images/img0000002a.jpg\">"
               "<img style=\"max-width: 200px; max-height: 200px;\" src=\"images/img0000002a.jpg\" /></a></div>"
               "front<br>"
               "<div class=\"thumbnail\"><span><img style=\"max-width: 550px; max-height: 350px;\" "
               "src=\"images/img0000002b.jpg\" /></span><a target=\"_blank\" href=\"images/img0000002b.jpg\">"
               "<img style=\"max-width: 200px; max-height: 200px;\" src=\"images/img0000002b.jpg\" /></a></div>"
               "back &lt;b&gt;<br>";
        QTest::newRow("image list, name on top")
            << "VARf7,1,1,50,60,<p>,top,"
            << "front<br><p><div class=\"thumbnail\"><p><span><img style=\"max-width: 550px; max-height: 350px;\" "
               "src=\"images/img0000002a.jpg\" /></span><a target=\"_blank\" href=\"images/img0000002a.jpg\">"
               "<img style=\"max-width: 50px; max-height: 60px;\" src=\"images/img0000002a.jpg\" /></a></div>"
               "back &lt;b&gt;<br><p><div class=\"thumbnail\"><p><span><img style=\"max-width: 550px; "
               "max-height: 350px;\" src=\"images/img0000002b.jpg\" /></span><a target=\"_blank\" "
               "href=\"images/img0000002b.jpg\"><img style=\"max-width: 50px; max-height: 60px;\" "
               "src=\"images/img0000002b.jpg\" /></a></div>";
        QTest::newRow("image list, seven parameters") << "VARf7,1,1,200,200,,bottom" << "";
        QTest::newRow("image list, name") << "VARf7,0" << "Field 7";
    }
    void markers()
    {
        QFETCH(QString, marker);
        QFETCH(QString, expected);
        HtmlReportSite site(dir("pages"));
        QVERIFY(site.makeFolders());
        HtmlReportPages pages(&doc(), &site, "[%%%" + marker + "%%%]");
        QCOMPARE(pages.page(record(3)), "[" + expected + "]");
    }

    // Values whose text is the document's: number, time and location as the document writes
    // them, the location's address as an attribute.
    void documentTexts()
    {
        HtmlReportPages pages(&doc(), nullptr, "%%%VARf4,1%%%|%%%VARf10,1%%%|%%%VARf9,1%%%");
        const QString expected = doc().fieldText(record(3), fNumber, true, false) + "|"
                                 + doc().fieldText(record(3), fTime, false, false) + "|<a href=\""
                                 + escapeHtmlAttribute(locationMapUrl(48.5, 9.25)) + "\">"
                                 + doc().fieldText(record(3), fPlace, false, false) + "</a>";
        QVERIFY(expected.startsWith("12.5"));
        QCOMPARE(pages.page(record(3)), expected);
    }

    // A Number field's value reads back whole, with no exponent, where the item is shown: in the
    // preview's page as the current row and on the site's item page.
    void numbersShownWhole_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a million and cents") << 1234567.89 << "1234567.89";
        QTest::newRow("a million") << 1000000.0 << "1000000";
    }
    void numbersShownWhole()
    {
        QFETCH(double, stored);
        QFETCH(QString, shown);
        record(3)->setNumberValue(fNumber, stored);
        // The built-in layout with the value alone in its centre.
        D::layoutType layout;
        layout.name = "Default";
        layout.templateName = "default";
        D::layoutItem price;
        price.key = doc().doc.docHeader.at(fNumber).key;
        price.titleColor = price.valueColor = Qt::black;
        price.valueVisible = true;
        price.namePosition = "none";
        price.alignment = "left";
        layout.fields.append(price);
        doc().decodedLayouts = {layout};
        c().itemPreview->OnTemplateChange(&layout);
        // The text between two tags that holds the value.
        const QRegularExpression number(">\\s*([-0-9][-0-9.e+]*)\\s*<");

        grid()->clearSelection();
        grid()->setCurrentCell(rowOfId(7), 0);
        QCOMPARE(c().itemPreview->shownRecord(), record(3));
        const QString page = c().itemPreview->shownHtml();
        QVERIFY2(number.match(page).hasMatch(), qPrintable(page));
        QCOMPARE(number.match(page).captured(1), shown);

        selectIds({7});
        Answers answers;
        answers.folder = dir("site");
        for (QAction *a : c().itemMenu->actions()) {
            if (a->text() == "Save to HTML")
                a->trigger();
        }
        QCOMPARE(answers.asked, QStringList{"folder|Save folder"});
        const QString item = QString::fromUtf8(readAll(dir("site/items/item7.html")));
        QVERIFY2(number.match(item).hasMatch(), qPrintable(item));
        QCOMPARE(number.match(item).captured(1), shown);
    }

    // A rating shows at most 100 stars, however large the stored value.
    void ratingCapped()
    {
        record(3)->setRatingValue(fRating, 2000000000);
        HtmlReportPages pages(&doc(), nullptr, "%%%VARf1,1%%%");
        QCOMPARE(pages.page(record(3)), QString(100, '*'));
    }

    // A Text value: links (the cases of the link scan), and markup that cannot run.
    void textValues_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address inside") << "word http://a.org/x word"
                                        << "word <a href=\"http://a.org/x\">http://a.org/x</a> word";
        QTest::newRow("address at the end") << "see HTTPS://a.org" << "see <a href=\"HTTPS://a.org\">HTTPS://a.org</a>";
        QTest::newRow("file link") << "file:///home/u/Doc%20one.pdf"
                                   << "<a href=\"file:///home/u/Doc%20one.pdf\">[Doc one.pdf]</a>";
        QTest::newRow("two lines") << "one\ntwo" << "one<br />two";
        QTest::newRow("address with ampersand") << "ftp://a.org/?a=1&b=2"
                                                << "<a href=\"ftp://a.org/?a=1&amp;b=2\">ftp://a.org/?a=1&b=2</a>";
        QTest::newRow("script") << "<script>alert(1)</script>ok" << "ok";
        QTest::newRow("handler") << "<b onclick=\"x()\">bold</b>" << "<b>bold</b>";
    }
    void textValues()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(HtmlReportPages::textWithLinks(stored), expected);
    }

    // A file already at an image's name: the identical one is reused, a different one kept and
    // the image copied under the next free name; a link there is kept (never followed) and
    // passed over as well.
    void imageCopies()
    {
        const QString images = dir("site/items/images/");
        QVERIFY(QDir().mkpath(images));
        const QString source = c().m_pStorage->imageFilePath(0x2a);
        const QString other = c().m_pStorage->imageFilePath(0x2b);
        QVERIFY(QFile::copy(source, images + "img0000002a.jpg"));
        QVERIFY(writeAll(images + "img0000002b.jpg", "mine"));
        QVERIFY(writeAll(dir("outside.jpg"), "outside"));
        QVERIFY(QFile::link(dir("outside.jpg"), images + "img0000002b_1.jpg"));

        HtmlReportSite site(dir("site"));
        QVERIFY(site.makeFolders());
        QCOMPARE(site.copyImage(source), QString("img0000002a.jpg"));
        QCOMPARE(site.copyImage(other), QString("img0000002b_2.jpg"));
        QCOMPARE(readAll(images + "img0000002b.jpg"), QByteArray("mine"));
        QCOMPARE(readAll(dir("outside.jpg")), QByteArray("outside"));
        QVERIFY(QFileInfo(images + "img0000002b_1.jpg").isSymLink());
        QCOMPARE(readAll(images + "img0000002b_2.jpg"), readAll(other));

        // The page uses the name the copy got; Cancel would remove only the file it wrote.
        HtmlReportPages pages(&doc(), &site, "%%%VARf7,1,1,9,9,,none,%%%");
        QVERIFY(pages.page(record(3)).contains("src=\"images/img0000002b_2.jpg\""));
        site.removeOutput();
        QVERIFY(QFile::exists(images + "img0000002a.jpg"));
        QVERIFY(QFile::exists(images + "img0000002b.jpg"));
        QVERIFY(QFileInfo(images + "img0000002b_1.jpg").isSymLink());
        QVERIFY(!QFile::exists(images + "img0000002b_2.jpg"));
        QCOMPARE(readAll(dir("outside.jpg")), QByteArray("outside"));
    }

    // A layout named like the pictures' folder keeps its absolute references: its copy would
    // replace the pictures.
    void layoutNamedImages()
    {
        const QString folder = CItemPreview::templateFolder(c().settings);
        QVERIFY(QDir().mkpath(folder + "images"));
        QVERIFY(writeAll(folder + "images.html", "<html><body><img src=\"images/x.png\">%%%VARf0,1%%%</body></html>"));
        QVERIFY(writeAll(folder + "images/x.png", "x"));
        D::layoutType layout;
        layout.name = "Pictures";
        layout.templateName = "images.html";
        doc().decodedLayouts = {layout};
        c().itemPreview->OnTemplateChange(&layout);
        selectIds({7});
        Answers answers;
        answers.folder = dir("site");
        c().OnSaveHTMLItem();
        QVERIFY(QFile::exists(dir("site/items/images/thumb3_0.jpg")));
        QVERIFY(!QFile::exists(dir("site/items/images/x.png")));
        const QString page = QString::fromUtf8(readAll(dir("site/items/item7.html")));
        QVERIFY2(page.contains("src=\"" + escapeHtmlAttribute(localFileUrl(folder + "images/x.png")) + "\">Gamma"),
                 qPrintable(page));
    }

    // A downloaded layout: its resource folder copied beside the pages, its absolute prefix gone.
    void downloadedLayout()
    {
        useSiteTemplate("%%%VARf0,1%%%|%%%VARf8,1%%%|%%%VARf11,1%%%|%%%VARcustom10,1%%%");
        selectIds({7});
        Answers answers;
        answers.folder = dir("site");
        c().OnSaveHTMLItem();
        QCOMPARE(readAll(dir("site/items/Site/style.css")), QByteArray("body { color: #123456; }"));
        QCOMPARE(readAll(dir("site/items/Site/logo.png")), QByteArray("png"));
        // With the content rules of a page for any browser before anything the page holds.
        QCOMPARE(QString::fromUtf8(readAll(dir("site/items/item7.html"))),
                 LocalContentPolicy::withStaticContentPolicy(
                     "<html><head><link rel=\"stylesheet\" href=\"Site/style.css\"></head><body>"
                     "<img src=\"Site/logo.png\">Gamma|red; blue; ||ten</body></html>",
                     QStringList(), "Gamma"));
        QVERIFY(readAll(dir("site/items/item7.html"))
                    .startsWith("<meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\""));
    }

    // The built-in layout copies no folder and keeps its page as compiled.
    void builtInLayout()
    {
        D::layoutType layout;
        layout.name = "Default";
        layout.templateName = "default";
        D::layoutItem name;
        name.area = 0;
        name.key = "f0";
        name.titleColor = name.valueColor = Qt::black;
        name.titleVisible = false;
        name.valueVisible = true;
        name.namePosition = "none";
        name.alignment = "left";
        layout.fields.append(name);
        doc().decodedLayouts = {layout};
        c().itemPreview->OnTemplateChange(&layout);
        selectIds({12});
        Answers answers;
        answers.folder = dir("site");
        c().OnSaveHTMLItem();
        QCOMPARE(tree(dir("site/items")).filter(QRegularExpression("/$")), QStringList{"images/"});
        const QString page = QString::fromUtf8(readAll(dir("site/items/item12.html")));
        QVERIFY2(page.contains("Zeta &lt;script&gt;x&lt;/script&gt;&amp;"), qPrintable(page));
        // The page is titled by its item, escaped, once.
        QVERIFY2(page.contains("<title>Zeta &lt;script&gt;x&lt;/script&gt;&amp;</title>"), qPrintable(page));
        QCOMPARE(page.count("<title"), 1);
        verifyNoScript(dir("site"));
    }

    // Links in the chosen folder are never followed: nothing outside is written. A link under a
    // page's name is the user's: replaced after Yes. One under a picture's name is kept.
    void linksInTheFolder_data()
    {
        QTest::addColumn<QString>("linkName");
        QTest::addColumn<bool>("toFolder");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("asked");
        QTest::newRow("items to an outside folder") << "items" << true << true << false;
        QTest::newRow("images to an outside folder") << "items/images" << true << true << false;
        QTest::newRow("a page to an outside file") << "items/item7.html" << false << false << true;
        QTest::newRow("a picture to an outside file") << "items/images/thumb3_0.jpg" << false << false << false;
        QTest::newRow("the index to an outside file") << "index.html" << false << false << true;
    }
    void linksInTheFolder()
    {
        QFETCH(QString, linkName);
        QFETCH(bool, toFolder);
        QFETCH(bool, refused);
        QFETCH(bool, asked);
        const QString outside = dir("outside");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(writeAll(outside + "/keep.txt", "keep"));
        const QString link = dir("site/" + linkName);
        QVERIFY(QDir().mkpath(QFileInfo(link).path()));
        QVERIFY(QFile::link(toFolder ? outside : outside + "/keep.txt", link));

        selectIds({7});
        Answers answers;
        answers.folder = dir("site");
        c().OnSaveHTMLItem();
        QCOMPARE(tree(outside), QStringList{"keep.txt"});
        QCOMPARE(readAll(outside + "/keep.txt"), QByteArray("keep"));
        if (refused) {
            QCOMPARE(answers.asked, (QStringList{"folder|Save folder", "info|Error|Can't create file!"}));
            QVERIFY(!QFile::exists(dir("site/index.html")));
        } else if (asked) {
            QCOMPARE(answers.asked.size(), 2);
            QVERIFY2(answers.asked.at(1).startsWith("question|Warning|"), qPrintable(answers.asked.at(1)));
            QVERIFY(!QFileInfo(link).isSymLink());
            QVERIFY(QFileInfo(link).size() > 0);
            QVERIFY(QFile::exists(dir("site/items/item7.html")));
        } else {
            QCOMPARE(answers.asked, QStringList{"folder|Save folder"});
            QVERIFY(QFileInfo(link).isSymLink());
            QVERIFY(QFileInfo(dir("site/items/images/thumb3_0_1.jpg")).size() > 0);
            QVERIFY(readAll(dir("site/index.html")).contains("items/images/thumb3_0_1.jpg"));
        }
    }

    // A file of the user's under a page's name (one the site never wrote, or one it wrote and
    // the user changed since): the run asks first, naming it. No writes nothing and leaves the
    // folder as it was; Yes replaces it, and the next run over the site's own files asks nothing.
    void userPageAsked_data()
    {
        QTest::addColumn<QString>("userFile");
        QTest::addColumn<bool>("exportedBefore");
        QTest::addColumn<bool>("yes");
        QTest::newRow("index, No") << "index.html" << false << false;
        QTest::newRow("index, Yes") << "index.html" << false << true;
        QTest::newRow("item page, No") << "items/item7.html" << false << false;
        QTest::newRow("exported index changed since, No") << "index.html" << true << false;
        QTest::newRow("exported item page changed since, Yes") << "items/item7.html" << true << true;
    }
    void userPageAsked()
    {
        QFETCH(QString, userFile);
        QFETCH(bool, exportedBefore);
        QFETCH(bool, yes);
        selectIds({7});
        if (exportedBefore) {
            Answers first;
            first.folder = dir("site");
            c().OnSaveHTMLItem();
            QCOMPARE(first.asked, QStringList{"folder|Save folder"});
        }
        const QString mine = dir("site/" + userFile);
        QVERIFY(QDir().mkpath(QFileInfo(mine).path()));
        QVERIFY(writeAll(mine, "<html>mine</html>"));
        const auto before = contents(dir("site"));

        Answers answers;
        answers.folder = dir("site");
        answers.question = yes ? 0 : -1;
        c().OnSaveHTMLItem();
        QCOMPARE(answers.asked,
                 (QStringList{"folder|Save folder", "question|Warning|The folder already holds files that this program "
                                                    "did not write:\n"
                                                        + mine + "\nReplace them?"}));
        if (!yes) {
            QCOMPARE(contents(dir("site")), before);
            return;
        }
        QVERIFY(readAll(mine) != "<html>mine</html>");
        QVERIFY(readAll(dir("site/index.html")).contains("items/item7.html"));
        QVERIFY(QFile::exists(dir("site/items/item7.html")));

        Answers again;
        again.folder = dir("site");
        c().OnSaveHTMLItem();
        QCOMPARE(again.asked, QStringList{"folder|Save folder"});
    }

    // The site written again over its own files (pages, pictures, copied images, the layout's
    // folder) asks nothing and replaces them under the same names; a picture of the user's under
    // a thumbnail's name stays through both runs.
    void reExportAsksNothing()
    {
        useSiteTemplate("%%%VARf0,1%%%%%%VARf7,1,1,200,200,,bottom,<br>%%%");
        selectIds({7, 12});
        QVERIFY(QDir().mkpath(dir("site/items/images")));
        QVERIFY(writeAll(dir("site/items/images/thumb3_1.jpg"), "mine"));
        {
            Answers first;
            first.folder = dir("site");
            c().OnSaveHTMLItem();
            QCOMPARE(first.asked, QStringList{"folder|Save folder"});
        }
        const QStringList written = tree(dir("site"));
        QVERIFY2(written.contains("items/Site/style.css") && written.contains("items/images/img0000002a.jpg"),
                 qPrintable(written.join(", ")));
        record(3)->setStringValue(fName, "Gamma again", D::FT_STRING);
        c().refillViews(false, false, QString());
        selectIds({7, 12});

        Answers again;
        again.folder = dir("site");
        c().OnSaveHTMLItem();
        QCOMPARE(again.asked, QStringList{"folder|Save folder"});
        QCOMPARE(tree(dir("site")), written);
        QVERIFY(readAll(dir("site/index.html")).contains("Gamma again"));
        QVERIFY(readAll(dir("site/index.html")).contains("items/images/thumb3_1_1.jpg"));
        QVERIFY(readAll(dir("site/items/item7.html")).contains("Gamma again"));
        QCOMPARE(readAll(dir("site/items/images/thumb3_1.jpg")), QByteArray("mine"));
    }

    // A picture of the user's under the no-image picture's name and a folder of the user's under
    // the layout's name are kept as they were, without a question: the picture takes the next
    // name, and the pages keep the layout's own references.
    void userPicturesAndFolderKept()
    {
        useSiteTemplate("%%%VARf0,1%%%");
        const QString images = dir("site/items/images/");
        QVERIFY(QDir().mkpath(images));
        QVERIFY(QDir().mkpath(dir("site/items/Site")));
        QVERIFY(writeAll(images + "thumb-noimage.png", "mine"));
        QVERIFY(writeAll(dir("site/items/Site/style.css"), "my style"));
        const auto before = contents(dir("site"));
        selectIds({7, 12});

        Answers answers;
        answers.folder = dir("site");
        c().OnSaveHTMLItem();
        QCOMPARE(answers.asked, QStringList{"folder|Save folder"});
        const auto after = contents(dir("site"));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        QCOMPARE(tree(dir("site/items/Site")), QStringList{"style.css"});
        const QString index = QString::fromUtf8(readAll(dir("site/index.html")));
        QVERIFY2(index.contains("items/images/thumb3_0.jpg") && index.contains("items/images/thumb-noimage_1.png"),
                 qPrintable(index));
        QCOMPARE(QImage(images + "thumb-noimage_1.png", "PNG").size(), QSize(80, 40));
        QVERIFY(readAll(dir("site/items/item7.html")).contains("file:///"));
    }

    // Cancel while the pages are written into an empty folder leaves it empty.
    void cancelDuringPages()
    {
        QVERIFY(QDir().mkpath(dir("empty")));
        useSiteTemplate("%%%VARf7,1,1,200,200,,bottom,<br>%%%");
        selectIds({7, 12, 1});
        Answers answers;
        answers.folder = dir("empty");
        bool clicked = false;
        // Cancel is clicked the moment the first page has its name: the run must stop there.
        const auto previous = CheckedFileWriter::setStepHook(
            [&](CheckedFileWriter::Step step, const QString &target) {
                if (clicked || step != CheckedFileWriter::StepSyncFolder || !target.endsWith("item7.html"))
                    return 0;
                if (CProgressDialog *progress = shownProgress()) {
                    for (QPushButton *button : progress->findChildren<QPushButton *>()) {
                        if (button->isVisible()) {
                            clicked = true;
                            button->click();
                        }
                    }
                }
                return 0;
            });
        c().OnSaveHTMLItem();
        CheckedFileWriter::setStepHook(previous);
        QVERIFY2(clicked, "no visible Cancel when the first page was written");
        QCOMPARE(tree(dir("empty")), QStringList());
        QVERIFY(!shownProgress());
    }

    // A file that cannot be written ends the run: the box names it and the system's reason,
    // and what the run wrote goes again, so the folder is as it was. A folder under the index's
    // name; a file size limit that cuts off the first file larger than it, as a full disk does.
    void failedRunTakesBackItsFiles_data()
    {
        QTest::addColumn<QString>("blocked"); // a folder in the way, or "" for the size limit
        QTest::addColumn<QList<int>>("ids");
        QTest::newRow("index") << "index.html" << QList<int>{7};
        QTest::newRow("an item page") << "items/item12.html" << QList<int>{7, 12};
        QTest::newRow("full disk") << "" << QList<int>{7, 12, 1};
    }
    void failedRunTakesBackItsFiles()
    {
        QFETCH(QString, blocked);
        QFETCH(QList<int>, ids);
        QVERIFY(QDir().mkpath(dir("site")));
        if (!blocked.isEmpty())
            QVERIFY(QDir().mkpath(dir("site/" + blocked)));
        const auto before = contents(dir("site"));
        selectIds(ids);
        Answers answers;
        answers.folder = dir("site");
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (blocked.isEmpty()) {
                limit = std::make_unique<FileSizeLimit>(700);
                QVERIFY(limit->ok());
            }
            c().OnSaveHTMLItem();
        }
        QCOMPARE(answers.asked.size(), 2);
        const QStringList box = answers.asked.at(1).split('\n');
        QCOMPARE(box.size(), 3);
        QCOMPARE(box.at(0), QString("info|Error|Can't create file!"));
        if (blocked.isEmpty()) {
            QVERIFY2(box.at(1).startsWith(dir("site/")), qPrintable(box.at(1)));
            QCOMPARE(box.at(2), qt_error_string(EFBIG));
        } else {
            QCOMPARE(box.at(1), dir("site/" + blocked));
            QCOMPARE(box.at(2), qt_error_string(EISDIR));
        }
        QCOMPARE(contents(dir("site")), before);
    }

    // A run killed part way left its files and its record of them: the next run knows them as
    // the site's own and replaces them without a question.
    void killedRunsFilesAreTheSites()
    {
        {
            // Never ended: no record is brought up to date at its end, as with a killed program.
            auto killed = std::make_unique<HtmlReportSite>(dir("site"));
            QVERIFY(killed->makeFolders());
            QVERIFY(killed->writeText("index.html", "index"));
            QVERIFY(killed->writeText("items/item7.html", "page 7"));
            QVERIFY(!killed->writePicture("items/images/thumb3_0.jpg", picture({8, 8}, Qt::red), "JPG").isEmpty());
            killed.release();
        }
        HtmlReportSite next(dir("site"));
        QVERIFY(next.makeFolders());
        QCOMPARE(next.foreignFiles({"index.html", "items/item7.html", "items/images/thumb3_0.jpg"}), QStringList());

        selectIds({7});
        Answers answers;
        answers.folder = dir("site");
        c().OnSaveHTMLItem();
        QCOMPARE(answers.asked, QStringList{"folder|Save folder"});
        // Replaced under their own names.
        QVERIFY(readAll(dir("site/items/item7.html")).size() > QByteArray("page 7").size());
        QCOMPARE(QImage(dir("site/items/images/thumb3_0.jpg"), "JPG").size(), QSize(80, 40));
        QVERIFY(!QFile::exists(dir("site/items/images/thumb3_0_1.jpg")));
    }

    // The text file: UTF-8 without a byte order mark, put whole in place of a link.
    void textFile()
    {
        QVERIFY(writeAll(dir("target.txt"), "target"));
        QVERIFY(QFile::link(dir("target.txt"), dir("page.html")));
        QVERIFY(writeTextFile(dir("page.html"), QString::fromUtf8("Zürich ★")));
        QCOMPARE(readAll(dir("page.html")), QString::fromUtf8("Zürich ★").toUtf8());
        QCOMPARE(readAll(dir("target.txt")), QByteArray("target"));
        QVERIFY(!writeTextFile(dir("missing/page.html"), "x"));
        QCOMPARE(tree(m_dir->path()).filter(".page.html"), QStringList());
    }
};

ZT_TEST_WIDGETS_MAIN(TestHtmlReport)
#include "tst_htmlreport.moc"
