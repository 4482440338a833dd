/*
 * Walks the two-step database settings dialog with real clicks and compares the document, the
 * image store and the stored image file before and after. init() builds a small collection in a
 * temporary directory for the test at hand, and cleanup() takes it down in reverse. Many tests put
 * a DialogSeam in place before the window, so that boxes and choosers are answered without a user.
 * Confirming means Next and then Finish, except when localising is ticked; the dialog's result
 * goes from -1 to 0 when it is accepted.
 */
#include <QtTest>

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomeTableWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDBStructureDlg.h"
#include "CDBStructureDlgWin.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "DialogSeam.h"
#include "ZtTestEnvironment.h"

#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cmath>
#include <memory>

using D = CDataFile;

namespace {

using Seam = DialogSeam;

// Builds a header entry with just the members these tests look at. A page of 0 puts the field on
// no form, which keeps it out of the caption table.
D::sheaderdata field(int type, const QString &key, const QString &caption, int page)
{
    D::sheaderdata h;
    h.type = type;
    h.key = key;
    h.caption = caption;
    h.page = page;
    return h;
}

// Each cell of the column must hold an item, because item() returns null for an empty cell and the
// text is read without a check.
QStringList column(const AweasomeTableWidget *table, int c)
{
    QStringList texts;
    for (int r = 0; r < table->rowCount(); ++r)
        texts.append(table->item(r, c)->text());
    return texts;
}

// Goes through the whole header, including fields on no form, so a caption written to the wrong
// field shows up.
QStringList captions(const D &d)
{
    QStringList texts;
    for (const D::sheaderdata &h : d.doc.docHeader)
        texts.append(h.caption);
    return texts;
}

QStringList tileTexts(const AweasomeListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// What tells a rewritten file from an untouched one: a rewrite renames a new file over it.
struct FileStamp
{
    // The inode gives away a rewrite that happens to produce the same size. The default values, 0
    // and -1, stand for a file that could not be examined.
    ino_t inode = 0;
    qint64 size = -1;
    bool operator==(const FileStamp &o) const { return inode == o.inode && size == o.size; }
};

FileStamp stampOf(const QString &path)
{
    struct stat st{};
    // encodeName() turns the path into the bytes the file system uses, as stat() takes no QString.
    // On failure the default stamp is returned, so two missing files compare equal.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_ino, qint64(st.st_size)};
}

} // namespace

class TestDBStructureDlg : public QObject
{
    Q_OBJECT

    CAppSettings *settings = nullptr;
    // The document points to the store, and the store works inside the directory. They are
    // declared in the order they are built, so destruction also runs from the document back to the
    // directory.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CStorage> store;
    std::unique_ptr<D> doc;

    QString imagePath() const { return dir->path() + "/images/img00000001.jpg"; }

private slots:
    void initTestCase() { settings = new CAppSettings(this); }

    // A collection with two fields on forms around one that is on none, and one stored image
    // 1024 pixels wide.
    void init()
    {
        // The settings are shared between tests, so a language set by a localising test must not
        // reach the next one.
        settings->language.clear();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(dir->path() + "/images"));
        CStorage::sImageSettings images;
        images.setImagesPath(dir->path() + "/images/");
        store = std::make_unique<CStorage>(nullptr, images);
        doc = std::make_unique<D>(store.get(), settings);
        // "Notes" sits between the two form fields on purpose: table row 1 is then header index 2,
        // and code that mixed up the two would change the wrong caption.
        doc->doc.docHeader = {field(D::FT_STRING, "title", "Title", 1), field(D::FT_TEXT, "notes", "Notes", 0),
                              field(D::FT_INTEGER, "year", "Year", 2)};
        doc->doc.docName = QStringLiteral("Stamps");
        doc->doc.imageSize = QSize(1024, 1024);
        doc->doc.thumbSize = 2;
        doc->doc.previewQuality = 3;
        // At 50 x 40 this picture cannot be mistaken for the 96 x 96 tile made from a chosen file.
        QImage picture(50, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        doc->doc.picture = picture;
        doc->updateDocumentState();
        // 1024 x 768 already fits the collection's 1024 x 1024, so confirming the dialog unchanged
        // has no reason to write the file again.
        QImage stored(1024, 768, QImage::Format_RGB32);
        stored.fill(Qt::blue);
        QVERIFY(stored.save(imagePath(), "JPG"));
    }

    void cleanup()
    {
        // The document goes first because it holds a pointer to the store, and the directory last
        // because the store's images lie in it.
        doc.reset();
        store.reset();
        dir.reset();
    }

    void opensOnStepOne()
    {
        Seam seam;
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        CDBStructureDlg *b = win.body;
        QCOMPARE(win.windowTitle(), QStringLiteral("Database Settings"));
        QCOMPARE(win.maximumSize(), QSize(700, 620));
        // -1 means not confirmed and stays after Cancel; a successful Finish sets 0.
        QCOMPARE(b->result, -1);
        QCOMPARE(b->nameEdit->text(), QStringLiteral("Stamps"));
        QCOMPARE(b->imageSizeCombo->currentText(), QStringLiteral("1024x1024"));
        QCOMPARE(b->previewCountCombo->currentText(), QStringLiteral("2"));
        QCOMPARE(b->previewQualityCombo->currentText(), QStringLiteral("High"));
        // One tile without text stands for the collection's current picture; the other tiles
        // appear after "show all".
        QCOMPARE(tileTexts(b->pictureList), QStringList{QString()});
        QCOMPARE(b->pictureList->currentRow(), 0);
        // Only the fields on a form, with only their captions editable.
        QCOMPARE(column(b->captionTable, 0), (QStringList{"title", "year"}));
        QCOMPARE(column(b->captionTable, 1), (QStringList{"Title", "Year"}));
        QCOMPARE(column(b->captionTable, 2), (QStringList{fieldTypeName(D::FT_STRING), fieldTypeName(D::FT_INTEGER)}));
        QVERIFY(b->captionTable->item(0, 1)->flags() & Qt::ItemIsEditable);
        QVERIFY(!(b->captionTable->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(!(b->captionTable->item(0, 2)->flags() & Qt::ItemIsEditable));

        // The window is not shown in this test, so isVisible() would be false throughout.
        // isVisibleTo() tells whether a widget would appear if the window did.
        const auto shown = [&win](QWidget *w) { return w->isVisibleTo(&win); };
        QVERIFY(shown(b->step1) && !shown(b->step2));
        QVERIFY(shown(b->nextButton) && !shown(b->backButton) && !shown(b->finishButton));
        b->nextButton->click();
        QVERIFY(!shown(b->step1) && shown(b->step2));
        QVERIFY(!shown(b->nextButton) && shown(b->backButton) && shown(b->finishButton));
        QCOMPARE(b->finishButton->pos(), QPoint(400, 590));
        b->backButton->click();
        QVERIFY(shown(b->step1) && shown(b->nextButton) && !shown(b->finishButton));
        // Cancelled from step 1 after a visit to step 2: moving between the steps must not count
        // as confirming.
        b->cancelButton->click();
        QCOMPARE(b->result, -1);
        QCOMPARE(doc->doc.docName, QStringLiteral("Stamps"));
        QVERIFY(seam.boxes.isEmpty());
    }

    void imageSizeChoice_data()
    {
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in the list") << QSize(1600, 1600) << "1600x1600";
        // A size that is not offered opens as 4096x4096, and not as the nearest entry.
        QTest::newRow("not in the list") << QSize(2000, 2000) << "4096x4096";
        QTest::newRow("never set") << QSize() << "4096x4096";
    }

    void imageSizeChoice()
    {
        QFETCH(QSize, stored);
        QFETCH(QString, shown);
        doc->doc.imageSize = stored;
        Seam seam;
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        QCOMPARE(win.body->imageSizeCombo->currentText(), shown);
        win.body->nextButton->click();
        win.body->finishButton->click();
        // Takes the part before the "x": "1600x1600" gives 1600.
        const int side = shown.section('x', 0, 0).toInt();
        // Finish writes the size on show even if the user did not touch it, so a stored 2000
        // becomes 4096. The store's own limit has to follow, as the next check shows.
        QCOMPARE(doc->doc.imageSize, QSize(side, side));
        QCOMPARE(store->imageSettings.maxImageSize, QSize(side, side));
    }

    // Stored images larger than the chosen size are re-saved within it; smaller ones, or
    // images that already fit, are never written.
    void storedImagesFollowTheSize()
    {
        Seam seam;
        // Taken before the first window opens, to have the untouched file to compare with.
        const FileStamp original = stampOf(imagePath());
        {
            // The blocks end the life of one window before the next is built, so the later dialogs
            // read what the earlier ones wrote.
            CDBStructureDlgWin win(doc.get(), settings, nullptr);
            win.body->nextButton->click();
            win.body->finishButton->click();
        }
        // Same inode and size: the image was within the limit and was left alone.
        QCOMPARE(stampOf(imagePath()), original);

        {
            CDBStructureDlgWin win(doc.get(), settings, nullptr);
            win.body->imageSizeCombo->setCurrentText(QStringLiteral("320x320"));
            win.body->nextButton->click();
            win.body->finishButton->click();
        }
        // The longer side sets the scale: 1024 becomes 320, and 768 x 320 / 1024 gives 240, so the
        // proportions are kept.
        QCOMPARE(QImageReader(imagePath()).size(), QSize(320, 240));
        const FileStamp small = stampOf(imagePath());

        {
            CDBStructureDlgWin win(doc.get(), settings, nullptr);
            QCOMPARE(win.body->imageSizeCombo->currentText(), QStringLiteral("320x320"));
            win.body->imageSizeCombo->setCurrentText(QStringLiteral("4096x4096"));
            win.body->nextButton->click();
            win.body->finishButton->click();
        }
        // Raising the limit again does not touch the file; the reduced image stays at 320 x 240.
        QCOMPARE(stampOf(imagePath()), small);
        QCOMPARE(QImageReader(imagePath()).size(), QSize(320, 240));
        QVERIFY(seam.boxes.isEmpty());
    }

    void localizeOffered_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("localized");
        QTest::addColumn<bool>("offered");
        QTest::newRow("no language") << "" << "" << false;
        QTest::newRow("English") << "English" << "" << false;
        QTest::newRow("German") << "German" << "" << true;
        QTest::newRow("German, localised before") << "German" << "true" << false;
        // The mark counts when it reads "true"; any other text, here "false", still lets the box
        // be offered.
        QTest::newRow("German, another mark") << "German" << "false" << true;
    }

    void localizeOffered()
    {
        QFETCH(QString, language);
        QFETCH(QString, localized);
        QFETCH(bool, offered);
        settings->language = language;
        // An empty column means that the document has no such property at all, not one with an
        // empty value.
        if (!localized.isEmpty())
            doc->doc.props.insert("localized", localized);
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        QCOMPARE(win.body->localizeCheck->isVisibleTo(&win), offered);
    }

    // Ticking the box makes step 1 the last: Finish confirms without step 2.
    void localizeThenFinish()
    {
        Seam seam;
        settings->language = QStringLiteral("German");
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        CDBStructureDlg *b = win.body;
        b->localizeCheck->setChecked(true);
        QVERIFY(b->finishButton->isVisibleTo(&win));
        QVERIFY(!b->nextButton->isVisibleTo(&win));
        // Finish is clicked on step 1, and step 2 must stay hidden afterwards.
        b->finishButton->click();
        QCOMPARE(b->result, 0);
        QVERIFY(!b->step2->isVisibleTo(&win));
        QCOMPARE(captions(*doc), (QStringList{"Title", "Notes", "Year"}));
        // Clearing the box brings Next back, so the choice can be undone as long as the dialog is
        // there.
        b->localizeCheck->setChecked(false);
        QVERIFY(b->nextButton->isVisibleTo(&win));
    }

    // The field table of the second step is drawn by the program's sheets: its captions stand
    // out from the table's face in every colour scheme.
    void captionTableReadable_data()
    {
        QTest::addColumn<int>("scheme");
        for (int i = 0; i < 7; ++i)
            QTest::addRow("scheme %d", i) << i;
    }

    void captionTableReadable()
    {
        QFETCH(int, scheme);
        // Declared ahead of the guard and the window, so it is destroyed after both. The window
        // goes first, then the guard clears the settings' pointer, and the style last.
        CAppStyle style{QString()};
        style.setScheme(scheme);
        settings->appstyle = &style;
        // The settings own their style; this one lives on the stack.
        const std::unique_ptr<CAppSettings, void (*)(CAppSettings *)> release(
            settings, [](CAppSettings *s) { s->appstyle = nullptr; });
        Seam seam;
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        CDBStructureDlg *b = win.body;
        win.show();
        QVERIFY2(QTest::qWaitForWindowExposed(&win), "the settings window was not shown within 5 s");
        b->nextButton->click();
        QTableWidget *table = b->captionTable;
        // The cell's rectangle is in viewport coordinates and has to be mapped to the dialog
        // before the grab. Grabbing through the dialog paints the cell together with what lies
        // behind it.
        const QRect cell = table->visualItemRect(table->item(0, 1));
        const QImage shot = b->grab(QRect(table->viewport()->mapTo(b, cell.topLeft()), cell.size())).toImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                ++counts[shot.pixel(x, y)];
        // The most frequent colour is taken as the table's face, since text covers less of a cell
        // than its background. The start value 0 has a count of 0 unless that exact colour occurs,
        // so the first real colour replaces it.
        QRgb face = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(face))
                face = it.key();
        // Relative luminance as the WCAG defines it: the channels are made linear, then weighted.
        // Black gives 0 and white gives 1.
        const auto luminance = [](QRgb c) {
            const auto channel = [](int v) {
                const double s = v / 255.0;
                return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
        };
        // Looks for the colour that stands out most from the face, since smoothed letter edges lie
        // in between. Black on white gives (1 + 0.05) / (0 + 0.05) = 21, and a cell without
        // visible text stays at 1.
        double ratio = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const double a = luminance(it.key()), f = luminance(face);
            ratio = qMax(ratio, (qMax(a, f) + 0.05) / (qMin(a, f) + 0.05));
        }
        // The message names the face colour and the ratio reached, so a failing scheme can be
        // judged without a screenshot.
        QVERIFY2(ratio >= 7, qPrintable(QStringLiteral("caption text against the table's face %1: %2:1")
                                             .arg(QColor(face).name()).arg(ratio)));
    }

    // Row n's caption goes to the n-th field on a form, whatever it reads.
    void captionsWritten()
    {
        Seam seam;
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        CDBStructureDlg *b = win.body;
        b->captionTable->item(0, 1)->setText(QStringLiteral("Stamp title"));
        // An emptied caption is a valid entry. Row 1 belongs to "Year", so the blank must land
        // there and "Notes" must keep its text.
        b->captionTable->item(1, 1)->setText(QString());
        b->nextButton->click();
        b->finishButton->click();
        QCOMPARE(captions(*doc), (QStringList{"Stamp title", "Notes", ""}));
    }

    void noFieldsOnForms()
    {
        Seam seam;
        // The loop takes references, so the document itself changes, and this has to happen before
        // the window fills its table.
        for (D::sheaderdata &h : doc->doc.docHeader)
            h.page = 0;
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        QCOMPARE(win.body->captionTable->rowCount(), 0);
        // The three columns are there even without rows, and the dialog can still be confirmed.
        QCOMPARE(win.body->captionTable->columnCount(), 3);
        win.body->nextButton->click();
        win.body->finishButton->click();
        QCOMPARE(win.body->result, 0);
        QCOMPARE(captions(*doc), (QStringList{"Title", "Notes", "Year"}));
    }

    void collectionName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("three blanks") << "   " << false;
        QTest::newRow("empty") << "" << false;
        // Blanks are looked at when judging the name but are not cut off: the text is stored
        // exactly as typed.
        QTest::newRow("blanks around") << "  My stamps  " << true;
    }

    void collectionName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        Seam seam;
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        CDBStructureDlg *b = win.body;
        b->nameEdit->setText(typed);
        // A second change next to the name, to show that a refused name holds back the other edits
        // as well.
        b->captionTable->item(0, 1)->setText(QStringLiteral("Changed"));
        b->nextButton->click();
        b->finishButton->click();
        // The name is judged at Finish; Next lets a blank one through to step 2.
        QCOMPARE(b->result, accepted ? 0 : -1);
        QCOMPARE(seam.boxes, accepted ? QStringList() : QStringList{"Error: Wrong collection name!"});
        QCOMPARE(doc->doc.docName, accepted ? typed : QStringLiteral("Stamps"));
        QCOMPARE(doc->doc.docHeader.at(0).caption, accepted ? QStringLiteral("Changed") : QStringLiteral("Title"));
        // A refusal keeps the dialog on its step.
        if (!accepted)
            QVERIFY(b->step2->isVisibleTo(&win));
    }

    void showAllOnce()
    {
        Seam seam;
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        CDBStructureDlg *b = win.body;
        b->pictureList->setCurrentRow(0);
        b->showAllButton->click();
        // The collection's own tile keeps its place and empty text, and seven more follow, "Custom
        // 2" to "Custom 8", which makes eight.
        QStringList expected{QString()};
        for (int n = 2; n <= 8; ++n)
            expected << QStringLiteral("Custom %1").arg(n);
        QCOMPARE(tileTexts(b->pictureList), expected);
        QCOMPARE(b->pictureList->currentRow(), 0);
        QVERIFY(!b->showAllButton->isEnabled());
        // click() on a disabled button does nothing, so the tiles are not added a second time.
        b->showAllButton->click();
        QCOMPARE(b->pictureList->count(), 8);
    }

    void pictureChoice_data()
    {
        QTest::addColumn<QString>("answer"); // "picture": a readable 200 x 100 picture
        QTest::addColumn<int>("tiles");
        QTest::newRow("cancelled") << "" << 1;
        // An answer this short is treated like a cancelled chooser.
        QTest::newRow("four characters") << "/a.p" << 1;
        // The file exists but does not decode; no tile is added and no box appears.
        QTest::newRow("unreadable") << "broken" << 1;
        QTest::newRow("a picture") << "picture" << 2;
    }

    void pictureChoice()
    {
        QFETCH(QString, answer);
        QFETCH(int, tiles);
        Seam seam;
        // QFETCH made a local copy of the answer, so the keyword can be replaced here by the path
        // of a real file. The other answers go to the seam unchanged.
        if (answer == "picture") {
            QImage wide(200, 100, QImage::Format_RGB32);
            wide.fill(Qt::green);
            answer = dir->path() + "/wide.png";
            QVERIFY(wide.save(answer));
        } else if (answer == "broken") {
            answer = dir->path() + "/broken.png";
            QFile f(answer);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        }
        seam.openFileAnswer = answer;
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        CDBStructureDlg *b = win.body;
        b->customIconButton->click();
        QCOMPARE(b->pictureList->count(), tiles);
        // A new tile is appended and selected at once, row 1 of two; otherwise row 0 stays
        // current.
        QCOMPARE(b->pictureList->currentRow(), tiles - 1);
        b->nextButton->click();
        b->finishButton->click();
        // The stored picture stays as it was; a chosen one is a 96 x 96 tile.
        QCOMPARE(doc->doc.picture.size(), tiles == 1 ? QSize(50, 40) : QSize(96, 96));
        QVERIFY(seam.boxes.isEmpty());
    }

    void titleFieldIndex()
    {
        CDBStructureDlgWin win(doc.get(), settings, nullptr);
        // With no choice in the box the index falls back to 0, the first field.
        QCOMPARE(win.titleFieldIndex(), 0);
        win.body->titleFieldCombo->addItem("Title", 0);
        // The entry's data is the header index and differs from its row: "Year" is row 1 but field
        // 2. The check below therefore fails if the row is returned in place of the data.
        win.body->titleFieldCombo->addItem("Year", 2);
        win.body->titleFieldCombo->setCurrentIndex(1);
        QCOMPARE(win.titleFieldIndex(), 2);
    }
};

ZT_TEST_WIDGETS_MAIN(TestDBStructureDlg)
#include "tst_dbstructuredlg.moc"
