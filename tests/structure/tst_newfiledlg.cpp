/*
 * Drives the dialog for a new collection without showing it: the tests fill its widgets, call its
 * slots directly and read back the result, the paths and the document. A DialogSeam takes the
 * place of the message boxes and file choosers, recording the texts and supplying the answers. The
 * document given to the dialog starts with recognisable content, so a test can tell whether it was
 * replaced or left alone. The mode number passed to the window selects between a stock collection,
 * a template and a mere choice of location.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CNewFileDlg.h"
#include "CNewFileDlgWin.h"
#include "CStorage.h"
#include "DialogSeam.h"
#include "NewCollectionCheck.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

using D = CDataFile;

namespace {

using Seam = DialogSeam;

// Reads the captions in row order. A tile without a caption yields an empty string, so the length
// of the result is still the number of tiles.
QStringList tileTexts(const AweasomeListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

// Gives the captions of seven consecutive tiles; stocks("Custom ", 2) runs from "Custom 2" to
// "Custom 8".
QStringList stocks(const QString &base, int from)
{
    QStringList texts;
    for (int n = from; n < from + 7; ++n)
        texts.append(base + QString::number(n));
    return texts;
}

// Creates an empty file. A failed QVERIFY leaves only this helper, not the test that called it.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

// Each test builds its own window on the shared document, and init() puts that document back to
// its starting state in between.
class TestNewFileDlg : public QObject
{
    Q_OBJECT

    CAppSettings *settings = nullptr;
    // Declared before doc, so it is destroyed after it: the document was given a raw pointer to
    // this store.
    std::unique_ptr<CStorage> store;
    std::unique_ptr<D> doc;

    // A document that is not empty, to see whether the dialog touched it.
    void resetDocument()
    {
        // The replacement is constructed before the assignment destroys the old document. No
        // window may still point to the old one at that moment, which holds because the windows
        // are local to the tests.
        doc = std::make_unique<D>(store.get(), settings);
        D::sheaderdata h;
        h.type = D::FT_STRING;
        h.key = QStringLiteral("mine");
        h.caption = QStringLiteral("Mine");
        doc->doc.docHeader.append(h);
        doc->doc.docName = QStringLiteral("Untouched");
        doc->updateDocumentState();
        doc->initRecordFields(doc->doc.templateRecord);
    }

private slots:
    void initTestCase()
    {
        // The test object is the parent and deletes the settings in its QObject destructor, after
        // its own members, the document included, are gone.
        settings = new CAppSettings(this);
        store = std::make_unique<CStorage>(nullptr, CStorage::sImageSettings());
    }

    // Qt Test calls this before each test function and again for each data row, so the changes
    // made by acceptedCreate() cannot reach another test.
    void init() { resetDocument(); }
    void cleanupTestCase() { doc.reset(); }

    void newCollectionLayout()
    {
        // Declared before the window, so it is still in place while the window is destroyed. The
        // other tests keep the same order.
        Seam seam;
        // The fourth argument is the mode and the last one points to the bytes of a template,
        // which only mode 1 is given here.
        CNewFileDlgWin win(doc.get(), settings, nullptr, 0, nullptr);
        CNewFileDlg *b = win.body;
        QCOMPARE(win.windowTitle(), QStringLiteral("New Collection"));
        QCOMPARE(win.size(), QSize(800, 580));
        QCOMPARE(win.maximumSize(), QSize(800, 580));
        // The result stays at -1 until a creation is accepted, which sets it to 0.
        QCOMPARE(b->result, -1);
        // The documents folder is created and proposed.
        QVERIFY(QFileInfo(settings->documentsFolder()).isDir());
        QCOMPARE(b->folderEdit->text(), NewCollectionCheck::asFolder(settings->documentsFolder()));
        QCOMPARE(b->fileNameEdit->text(), QStringLiteral("mystampcollection"));
        QCOMPARE(tileTexts(b->pictureList), stocks("Stamps ", 1));
        QCOMPARE(b->pictureList->currentRow(), 0);
        // actualSize() does not go beyond the picture's own size, so asking for 200 x 200 reveals
        // that the tile picture is 96 x 96.
        QCOMPARE(b->pictureList->item(0)->icon().actualSize(QSize(200, 200)), QSize(96, 96));
        // The window is never shown, so isVisible() would be false for every child; isVisibleTo()
        // tells whether the button would appear along with the window.
        QVERIFY(!b->showAllButton->isVisibleTo(&win));
        QCOMPARE(b->previewCount(), 1);
        QCOMPARE(b->previewQuality(), 2);
        QCOMPARE(b->previewQualityCombo->currentText(), QStringLiteral("Medium"));
        QCOMPARE(b->previewQualityCombo->itemData(2).toSize(), QSize(512, 512));
        QCOMPARE(b->createButton->pos(), QPoint(410, 550));
        QCOMPARE(b->cancelButton->pos(), QPoint(210, 550));
    }

    void proposedNames()
    {
        QTemporaryDir dir;
        const QString f = dir.path() + "/";
        QVERIFY(QDir(f).mkdir("mystampcollection.znt"));
        Seam seam;
        CNewFileDlgWin win(doc.get(), settings, nullptr, 0, nullptr);
        CNewFileDlg *b = win.body;
        b->folderEdit->setText(f);
        // A name already there is kept in modes 0 and 1.
        b->makeUniqueFileName();
        QCOMPARE(b->fileNameEdit->text(), QStringLiteral("mystampcollection"));
        b->fileNameEdit->clear();
        b->makeUniqueFileName();
        // Only an empty field gets a proposal in this mode. The plain name is taken by the folder
        // made above, so the number 1 is added.
        QCOMPARE(b->fileNameEdit->text(), QStringLiteral("mystampcollection1"));
        touch(f + "mystampcollection1.znt");
        b->fileNameEdit->clear();
        b->makeUniqueFileName();
        // The plain name is blocked by a folder and 1 by a file, so the search goes on to 2.
        QCOMPARE(b->fileNameEdit->text(), QStringLiteral("mystampcollection2"));
    }

    void refusedCreate_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("collectionName");
        QTest::addColumn<bool>("existing");
        // The full text as the seam records it: the "Error: " prefix followed by the message
        // lines, joined by a carriage return and a line feed.
        QTest::addColumn<QString>("box");
        QTest::newRow("blank in file name") << "my collection" << "x" << false << "Error: Wrong database file name!";
        QTest::newRow("hyphen") << "stamps-2020" << "x" << false << "Error: Wrong database file name!";
        QTest::newRow("three blanks") << "abc" << "   " << false << "Error: Wrong collection name!";
        QTest::newRow("already created") << "abc" << "x" << true
                                         << "Error: Files or folders for new collection already exists!\r\n"
                                            "Use another file name!";
    }

    void refusedCreate()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, collectionName);
        QFETCH(bool, existing);
        QFETCH(QString, box);
        QTemporaryDir dir;
        const QString f = dir.path() + "/";
        if (existing)
            QVERIFY(QDir(f).mkpath("abc.znt"));
        Seam seam;
        CNewFileDlgWin win(doc.get(), settings, nullptr, 0, nullptr);
        CNewFileDlg *b = win.body;
        b->folderEdit->setText(f);
        b->fileNameEdit->setText(fileName);
        b->collectionNameEdit->setText(collectionName);
        b->OnOk();
        // Comparing the whole list also makes sure that one box appears and not a second one after
        // it.
        QCOMPARE(seam.boxes, QStringList{box});
        QCOMPARE(b->result, -1);
        QVERIFY(b->documentPath.isEmpty());
        // An accepted creation rewrites this field, so an unchanged text shows that the refusal
        // came before that step.
        QCOMPARE(b->folderEdit->text(), f);
        QCOMPARE(doc->doc.docName, QStringLiteral("Untouched"));
        QCOMPARE(doc->doc.docHeader.size(), 1);
    }

    void acceptedCreate()
    {
        QTemporaryDir dir;
        const QString f = dir.path() + "/";
        Seam seam;
        CNewFileDlgWin win(doc.get(), settings, nullptr, 0, nullptr);
        CNewFileDlg *b = win.body;
        b->folderEdit->setText(f);
        b->fileNameEdit->setText(QString::fromUtf8("Sammlung_Ä1"));
        // The blanks around the name are there on purpose: they must reach docName untrimmed.
        b->collectionNameEdit->setText(QStringLiteral(" My stamps "));
        // Rows count from 0, so this is the third tile, whose picture is expected to be
        // ctstamp03.png. In the same way index 2 of the preview combo stands for 3 images.
        b->pictureList->setCurrentRow(2);
        b->previewCountCombo->setCurrentIndex(2);
        b->OnOk();
        QVERIFY(seam.boxes.isEmpty());
        QCOMPARE(b->result, 0);
        QCOMPARE(b->documentPath, f + QString::fromUtf8("Sammlung_Ä1.znt/Sammlung_Ä1.znt"));
        // In mode 0 the field ends up naming the new collection's own folder, no longer the one it
        // was to be created in. Mode 2 leaves it alone, see locationOnly().
        QCOMPARE(b->folderEdit->text(), f + QString::fromUtf8("Sammlung_Ä1.znt/"));
        QCOMPARE(b->previewCount(), 3);
        // Nothing is written by the dialog; the probe is gone.
        QCOMPARE(QDir(f).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(doc->doc.docName, QStringLiteral(" My stamps "));
        // The 28 stamp fields have replaced the single "mine" field from resetDocument(), not
        // joined it.
        QCOMPARE(doc->doc.docHeader.size(), 28);
        QCOMPARE(doc->doc.picture.size(), QSize(96, 96));
        // Two QImage objects with the same pixels but different formats compare as unequal, so the
        // file's picture is first brought into the format of the document's.
        QCOMPARE(doc->doc.picture, QImage(settings->imagesFolder + "ctstamp03.png").convertToFormat(
                                       doc->doc.picture.format()));
    }

    void failedProbe()
    {
        QTemporaryDir dir;
        touch(dir.path() + "/plain");
        Seam seam;
        CNewFileDlgWin win(doc.get(), settings, nullptr, 0, nullptr);
        CNewFileDlg *b = win.body;
        // A path below a regular file passes the name checks but can never be created, so the
        // failure comes from the probe.
        b->folderEdit->setText(dir.path() + "/plain/");
        b->fileNameEdit->setText("abc");
        b->collectionNameEdit->setText("x");
        b->OnOk();
        QCOMPARE(seam.boxes, QStringList{"Error: Bad DB name or destination folder is write-protected!\r\n"
                                         "Use another file name!"});
        QCOMPARE(b->result, -1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"plain"});
        QCOMPARE(doc->doc.docName, QStringLiteral("Untouched"));
    }

    void locationOnly()
    {
        QTemporaryDir dir;
        const QString f = dir.path() + "/";
        QVERIFY(QDir(f).mkdir("cloud.znt"));
        Seam seam;
        CNewFileDlgWin win(doc.get(), settings, nullptr, 2, nullptr);
        CNewFileDlg *b = win.body;
        // Mode 2 asks for the location only, so the window is lower and the picture and preview
        // controls are hidden.
        QCOMPARE(win.size(), QSize(800, 150));
        QVERIFY(!b->pictureList->isVisibleTo(&win));
        QVERIFY(!b->customIconButton->isVisibleTo(&win));
        QVERIFY(!b->previewCountCombo->isVisibleTo(&win));
        b->folderEdit->setText(f);
        // Mode 2 starts from the name the caller put in.
        b->fileNameEdit->setText("cloud");
        b->makeUniqueFileName();
        // cloud.znt already exists, so the given name gets the first free number. Modes 0 and 1
        // would have kept it, as proposedNames() shows.
        QCOMPARE(b->fileNameEdit->text(), QStringLiteral("cloud1"));
        b->collectionNameEdit->setText("Cloud");
        b->OnOk();
        QCOMPARE(b->result, 0);
        QCOMPARE(b->documentPath, f + "cloud1.znt/cloud1.znt");
        QCOMPARE(b->folderEdit->text(), f); // left as it was
        // Mode 2 delivers just the path; the caller's document keeps its name and its single
        // field.
        QCOMPARE(doc->doc.docName, QStringLiteral("Untouched"));
        QCOMPARE(doc->doc.docHeader.size(), 1);
    }

    void fromTemplate()
    {
        // A template with 3 preview images and a 40 x 30 picture.
        D tmpl(store.get(), settings);
        tmpl.doc.docHeader = doc->doc.docHeader;
        tmpl.updateDocumentState();
        tmpl.initRecordFields(tmpl.doc.templateRecord);
        tmpl.doc.thumbSize = 3;
        tmpl.doc.picture = QImage(40, 30, QImage::Format_RGB32);
        tmpl.doc.picture.fill(Qt::red);
        QTemporaryDir dir;
        QByteArray bytes;
        {
            // The inner block ends the stream and the buffer before the dialog is given the array
            // they write to.
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QDataStream s(&buffer);
            // The stream version decides how Qt types are encoded, so it has to be set before
            // anything is written.
            s.setVersion(QDataStream::Qt_4_8);
            QVERIFY(tmpl.save(s, dir.path() + "/", dir.path() + "/t.znt", true, true));
        }

        Seam seam;
        CNewFileDlgWin win(doc.get(), settings, nullptr, 1, &bytes);
        CNewFileDlg *b = win.body;
        QVERIFY(b->showAllButton->isVisibleTo(&win));
        // The template's own picture is the single tile at first, and it has no caption.
        QCOMPARE(tileTexts(b->pictureList), QStringList{QString()});
        QCOMPARE(b->pictureList->item(0)->icon().actualSize(QSize(200, 200)), QSize(40, 30));
        QCOMPARE(b->previewCount(), 3);

        b->showAllButton->click();
        QVERIFY(!b->showAllButton->isEnabled());
        // The template's tile counts as number 1, so the seven stock tiles that follow are
        // captioned from 2 to 8.
        QCOMPARE(tileTexts(b->pictureList), QStringList{QString()} + stocks("Custom ", 2));
        QCOMPARE(b->pictureList->currentRow(), 0);
    }

    void customPicture()
    {
        QTemporaryDir dir;
        QImage wide(300, 100, QImage::Format_RGB32);
        wide.fill(Qt::blue);
        QVERIFY(wide.save(dir.path() + "/wide.png"));
        Seam seam;
        CNewFileDlgWin win(doc.get(), settings, nullptr, 0, nullptr);
        CNewFileDlg *b = win.body;

        seam.openFileAnswer = QStringLiteral("/ab"); // three characters: a cancel
        b->OnCustomIcon();
        QCOMPARE(b->pictureList->count(), 7);
        // A file that cannot be loaded is passed over quietly: no tile is added and no box
        // appears.
        seam.openFileAnswer = dir.path() + "/missing.png";
        b->OnCustomIcon();
        QCOMPARE(b->pictureList->count(), 7);
        QVERIFY(seam.boxes.isEmpty());

        seam.openFileAnswer = dir.path() + "/wide.png";
        b->OnCustomIcon();
        QCOMPARE(b->pictureList->count(), 8);
        QCOMPARE(b->pictureList->currentRow(), 7);
        // The caption takes its number from the position: the eighth tile, in row 7, is "Custom
        // 8".
        QCOMPARE(b->pictureList->item(7)->text(), QStringLiteral("Custom 8"));
        // Merely fitting 300 x 100 into the tile would give 96 x 32, so this asks for a picture
        // that fills the whole square.
        QCOMPARE(b->pictureList->item(7)->icon().actualSize(QSize(200, 200)), QSize(96, 96));
    }

    void browse()
    {
        Seam seam;
        CNewFileDlgWin win(doc.get(), settings, nullptr, 0, nullptr);
        CNewFileDlg *b = win.body;
        const QString before = b->folderEdit->text();
        // No folder answer has been set on the seam yet, which counts as a cancelled choice.
        b->OnBrowse(); // cancelled
        QCOMPARE(b->folderEdit->text(), before);
        seam.folderAnswer = QStringLiteral("/data/coll");
        b->OnBrowse();
        QCOMPARE(b->folderEdit->text(), QStringLiteral("/data/coll/"));
        seam.folderAnswer = QStringLiteral("/data/odd\\");
        b->OnBrowse();
        // The backslash belongs to the folder's name, so the closing separator is still added
        // after it.
        QCOMPARE(b->folderEdit->text(), QStringLiteral("/data/odd\\/"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestNewFileDlg)
#include "tst_newfiledlg.moc"
