/*
 * Exercises CImageManager, the widget that shows a document's pictures as a list of thumbnails,
 * through the same slots, events and dialogs a user would trigger. Each case gets a fresh
 * temporary document and picture store, builds a manager on it, acts, and then compares three
 * things: the manager's entries, the rows of the list and the files on disk. Modal dialogs do not
 * wait for anyone: a handler records each request as a line of text and answers it from member
 * variables, which a case sets before it acts. After each case a common check confirms that rows
 * and entries still agree.
 */
#include <QtTest>

#include "AweasomePushButton.h"
#include "ButtonsWgt.h"
#include "CEListWidget.h"
#include "CImageManager.h"
#include "CImgAdj.h"
#include "CImgAdjWin.h"
#include "CInfoDlgWin.h"
#include "DocumentEnv.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ScreenScale.h"
#include "TestFiles.h"
#include "Translation.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImageReader>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextStream>

#include <memory>

namespace {

// A picture whose pixels differ, so that an edited or scaled copy never equals it by chance.
QImage gradient(QSize size)
{
    // Red follows the column and green the row. At 40 x 30 the red values run 0, 6, 12 up to 248,
    // since 39 * 255 / 40 is 248 in whole numbers. Neighbouring columns stay distinct as long as a
    // side is no longer than 255 pixels.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 90));
    return image;
}

// `image` as a JPEG of quality 75, with an EXIF block giving `orientation` after its JFIF
// block when it is not 0: what a phone writes when it was held upright.
QByteArray jpegBytes(const QImage &image, int orientation)
{
    // The buffer writes straight into this array, so the encoded picture is complete here once
    // save() returns, and the EXIF block can be spliced in afterwards.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 75);
    if (orientation == 0)
        return bytes;
    // Big-endian TIFF header, one IFD of one entry: tag 0x0112 (orientation), SHORT, count 1.
    QByteArray exif("Exif\0\0MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
    // The array above is given its length of 24 because it holds zero bytes, at the first of which
    // a plain C string would end. The value that follows is a big-endian SHORT, high byte first:
    // orientation 6 is written as 00 06.
    exif += char(0);
    exif += char(orientation);
    exif += QByteArray(2, 0); // the value's padding
    exif += QByteArray(4, 0); // no next IFD
    QByteArray segment("\xff\xe1");
    // The length field of a JPEG segment counts its own two bytes but not the two marker bytes.
    // Here the EXIF data is 24 + 2 + 2 + 4 = 32 bytes, so the field holds 34, written high byte
    // first as 00 22.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xff);
    segment += exif;
    // After the start of image and the JFIF block.
    const int jfifEnd = 4 + ((uchar(bytes.at(4)) << 8) | uchar(bytes.at(5)));
    // Bytes 0 to 3 are the start marker and the JFIF marker, and bytes 4 and 5 hold the JFIF
    // length, which counts from byte 4. A length of 16 therefore puts the new segment at offset
    // 20. Inserting it anywhere inside the JFIF block would break the file.
    return bytes.insert(jfifEnd, segment);
}

// Gives the ids as text, so that a case can compare the whole order of entries with one QCOMPARE
// of string lists.
QStringList ids(const CImageManager &m)
{
    QStringList out;
    for (const idNameImg &e : m.entries)
        out << QString::number(e.id);
    return out;
}

// The captions as the entries hold them. What the list widget displays is a separate copy, which
// some cases compare row by row as well.
QStringList names(const CImageManager &m)
{
    QStringList out;
    for (const idNameImg &e : m.entries)
        out << e.name;
    return out;
}

} // namespace

// Holds the fixture and the test cases. QtTest runs init() and cleanup() around every data row,
// not just around every method, so no row sees the entries, files or recorded dialogs of the one
// before.
class TestImageManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentEnv> env;
    // Holds raw pointers into env (its store, settings and document), so it must be destroyed
    // first. It is declared after env, which gives that order on destruction, and cleanup() keeps
    // to it too.
    std::unique_ptr<CImageManager> mgr;
    QString files; // folder of the generated picture files

    // What the seam was asked, as "kind|title|text", and how it answers.
    QStringList asked;
    // Left empty, it stands for a chooser that was cancelled.
    QStringList chosen;            // the several-files chooser's answer
    QString chooserFolder;         // the folder the chooser was opened in
    // Handed back as the result of every question box. The value 0 also serves as the result of
    // the boxes that only inform.
    int questionAnswer = 0;        // 0 Yes, -1 No
    bool tickDoNotAsk = false;
    QString editorButton = "ok";   // "ok" or "cancel" in the image editor

    // Builds a new manager in place of any earlier one, so fields such as scaleOnImport have to be
    // set after this call. A null store means the environment's own store; a case that needs a
    // manager without a store must construct it itself.
    CImageManager *make(int maximum = 36, CStorage *store = nullptr, double scale = 1.0)
    {
        mgr.reset(new CImageManager(nullptr, maximum, store ? store : &env->store, &env->settings, nullptr, scale));
        mgr->document = &env->doc;
        mgr->resize(400, 300);
        return mgr.get();
    }

    // Writes a picture file (format from the suffix unless given); returns its path.
    QString picture(const QString &name, QSize size = QSize(40, 30), const char *format = nullptr)
    {
        // The folder name in files ends with a slash, so joining it to a plain name gives a full
        // path.
        const QString path = files + name;
        gradient(size).save(path, format);
        return path;
    }

    QString textFile(const QString &name)
    {
        const QString path = files + name;
        writeAll(path, "not a picture\n");
        return path;
    }

    // Stores n pictures and shows them, named "p0", "p1", ...
    void fill(int n)
    {
        // Each picture is one pixel wider than the last, so no two stored files hold the same
        // picture. The store gets an empty name and the caption is given only to the entry. A
        // failed QVERIFY leaves just this helper, and the calling case goes on.
        for (int i = 0; i < n; ++i) {
            const idNameImg stored = env->store.addImage(gradient(QSize(20 + i, 20)), QString());
            QVERIFY(stored.id >= 0);
            mgr->addEntry(idNameImg(stored.id, QString("p%1").arg(i)));
        }
    }

    // Picks the recorded requests of one kind, in the order they came. The bar is part of the
    // prefix, so a kind that merely begins with the same letters is not matched.
    QStringList boxes(const QString &kind) const
    {
        QStringList out;
        for (const QString &a : asked)
            if (a.startsWith(kind + "|"))
                out << a;
        return out;
    }

    // Plays a drag from a file manager: an enter event that the manager must accept, then the drop
    // at its centre. Both events only point to the mime data, so it has to live until the second
    // one has been handled; sendEvent() returns after that.
    void dropFiles(const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        const QPoint at(mgr->width() / 2, mgr->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mgr.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mgr.get(), &drop);
    }

private slots:
    // Installs one handler for the whole run. It reads the answer members at the moment a dialog
    // is requested, so a case can set them at any time before it acts.
    void initTestCase()
    {
        ModalSeam::install([this](const ModalSeam::Request &r) {
            // Recorded before it is answered, so asked lists the dialogs in the order they were
            // opened.
            asked << r.kind + "|" + r.title + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == "openFiles") {
                chooserFolder = r.directory;
                a.paths = chosen;
            }
            else if (r.kind == "question") {
                // The check box is found by its type and set before the answer is returned,
                // because the code that asked reads it afterwards. It is set for "no" answers as
                // well, which lets a case show that a tick then has no effect.
                if (auto *win = qobject_cast<CInfoDlgWin *>(r.dialog))
                    if (auto *check = win->findChild<QCheckBox *>())
                        check->setChecked(tickDoNotAsk);
                a.result = questionAnswer;
            }
            else if (r.kind == "imageEditor") {
                // The real button is clicked first, so that the window runs its own OK or Cancel
                // handling while it still exists. The result then has to name the same choice, as
                // the caller sees only that.
                auto *win = qobject_cast<CImgAdjWin *>(r.dialog);
                (editorButton == "ok" ? win->body->okButton : win->body->cancelButton)->click();
                a.result = editorButton == "ok" ? QDialog::Accepted : QDialog::Rejected;
            }
            return a;
        });
    }

    // The handler has captured this object, so it is taken out before the object goes away.
    void cleanupTestCase() { ModalSeam::install({}); }

    // Runs before every data row. All answers go back to their defaults: an empty chooser, "yes"
    // to questions, no tick and OK in the image editor. A case therefore sets only what it needs
    // to differ.
    void init()
    {
        env.reset(new DocumentEnv);
        env->store.imageSettings.setCachePath(env->folder() + "coll.cch/");
        QDir().mkpath(env->folder() + "coll.cch/");
        // The source pictures get a folder of their own, apart from the store's folder, so a file
        // found in the store can only have been put there by an import.
        files = env->folder() + "pictures/";
        QDir().mkpath(files);
        asked.clear();
        chosen.clear();
        chooserFolder.clear();
        questionAnswer = 0;
        tickDoNotAsk = false;
        editorButton = "ok";
    }

    // Whatever a case did, the rows show the entries, one each, in order.
    void cleanup()
    {
        // There may be no manager when a case fails before it calls make().
        if (mgr) {
            CEListWidget *list = mgr->thumbList();
            // Each row carries the id of its entry under Qt::UserRole. Checking this after every
            // case catches a change that reaches the entries but not the rows, or the other way
            // round.
            QCOMPARE(list->count(), mgr->entries.size());
            for (int i = 0; i < list->count(); ++i)
                QCOMPARE(list->item(i)->data(Qt::UserRole).toInt(), mgr->entries.at(i).id);
        }
        // The manager goes first because it points into the environment.
        mgr.reset();
        env.reset();
    }

    void buttonsAndLimit_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("allButtons");
        QTest::newRow("image list") << 36 << 36 << true;
        // A request above 36 is cut down to 36, while a smaller one such as 1 is kept as it is.
        QTest::newRow("larger asked for") << 50 << 36 << true;
        QTest::newRow("icon") << 1 << 1 << false;
    }
    void buttonsAndLimit()
    {
        // This local hides the member of the same name: here it is the limit passed to make(), not
        // the record of dialogs.
        QFETCH(int, asked);
        QFETCH(int, maximum);
        QFETCH(bool, allButtons);
        make(asked);
        QCOMPARE(mgr->maxImages, maximum);
        QStringList tips;
        for (ButtonsWgt *b : mgr->buttonEntries())
            tips << b->button->toolTip();
        QCOMPARE(tips, QStringList({"Add", "Del", "Clear", "Edit Image", "Move to First"}));
        // The manager is not shown in this case, so isVisible() would be false for every child.
        // isHidden() is true only for those hidden on purpose. It is asked of the button's parent,
        // since the whole cell of the strip is hidden and not just the button.
        QCOMPARE(mgr->clearButton()->parentWidget()->isHidden(), !allButtons);
        QCOMPARE(mgr->moveFirstButton()->parentWidget()->isHidden(), !allButtons);
        QCOMPARE(mgr->thumbList()->gridSize(), QSize(88, 112));

        QVERIFY(mgr->addButton()->isEnabled());
        // An empty list leaves only Add usable, as the other actions need a picture to work on.
        for (auto *b : {mgr->deleteButton(), mgr->editButton(), mgr->clearButton(), mgr->moveFirstButton()})
            QVERIFY(!b->isEnabled());
        fill(1);
        // One picture already fills a manager whose limit is 1, so Add goes off there and stays on
        // for a limit of 36.
        QCOMPARE(mgr->addButton()->isEnabled(), maximum > 1);
        for (auto *b : {mgr->deleteButton(), mgr->editButton(), mgr->clearButton(), mgr->moveFirstButton()})
            QVERIFY(b->isEnabled());
    }

    void addImageFile_data()
    {
        QTest::addColumn<QString>("file");   // "" no file made
        QTest::addColumn<QString>("path");   // as handed over; %F is the pictures folder
        QTest::addColumn<bool>("withStore");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("name");   // of the entry added; "" none
        QTest::addColumn<QString>("box");
        // The collection's picture folder: there, missing (made for the picture) or blocked by a
        // file of its name (%P in the box).
        QTest::addColumn<QString>("folder");
        QTest::newRow("base name stops at the first dot")
            << "holiday.2019.jpg" << "%Fholiday.2019.jpg" << true << true << "holiday" << "" << "there";
        // A path of three characters gives true but neither an entry nor a box. A true result
        // therefore does not prove that a picture was added.
        QTest::newRow("short path passed over") << "" << "a.b" << true << true << "" << "" << "there";
        QTest::newRow("missing file") << "" << "%Fgone.png" << true << false << ""
                                      << "info|zt-app|The file %Fgone.png corrupted or is too large!" << "there";
        QTest::newRow("not a picture") << "notes.png" << "%Fnotes.png" << true << false << ""
                                       << "info|zt-app|The file %Fnotes.png corrupted or is too large!" << "there";
        // The file itself is a good picture, so the refusal can only come from the missing store.
        QTest::newRow("no store") << "a.png" << "%Fa.png" << false << false << ""
                                  << "info|Error|Internal error, please try again" << "there";
        QTest::newRow("no picture folder: made") << "a.jpg" << "%Fa.jpg" << true << true << "a" << "" << "missing";
        QTest::newRow("picture folder cannot be made")
            << "a.jpg" << "%Fa.jpg" << true << false << ""
            << "info|Error|The picture cannot be stored: the picture folder %P cannot be written." << "blocked";
    }
    void addImageFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, path);
        QFETCH(bool, withStore);
        QFETCH(bool, result);
        QFETCH(QString, name);
        QFETCH(QString, box);
        QFETCH(QString, folder);
        // The box about an unreadable file has the application name as its title, so the name is
        // fixed to make the expected text predictable.
        QCoreApplication::setApplicationName("zt-app");
        const QString pictureFolder = env->store.imageSettings.imagesPath();
        if (folder != "there")
            QVERIFY(QDir(pictureFolder).removeRecursively());
        // Dropping the trailing slash gives the file the folder's own name. While it is there, no
        // folder of that name can be created.
        if (folder == "blocked")
            QVERIFY(writeAll(pictureFolder.chopped(1), "a file where the folder belongs"));
        box.replace("%P", pictureFolder);
        // Plain text under a picture suffix, which shows that the content decides and not the
        // name.
        if (file == "notes.png")
            textFile(file);
        else if (!file.isEmpty())
            picture(file, QSize(40, 30), "JPG");
        path.replace("%F", files);
        box.replace("%F", files);

        make();
        // make() would replace a null store by the environment's, so this manager is built
        // directly and takes the place of the one just made.
        if (!withStore)
            mgr.reset(new CImageManager(nullptr, 36, nullptr, &env->settings, nullptr, 1.0));
        QCOMPARE(mgr->addImageFile(path), result);
        QCOMPARE(asked, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(names(*mgr), name.isEmpty() ? QStringList() : QStringList{name});
        if (!name.isEmpty()) {
            // An added picture must show up in three places: as a file in the store, as a
            // thumbnail in the row, and as the current row.
            QVERIFY(QFile::exists(env->store.imageFilePath(mgr->entries.first().id)));
            QVERIFY(!mgr->thumbList()->item(0)->icon().isNull());
            QCOMPARE(mgr->thumbList()->currentRow(), 0);
        }
    }

    // A picture is stored as the camera meant it to be seen: turned by its orientation tag (the
    // stored copy carries none), and a JPEG the store need neither scale nor turn is kept as the
    // very file.
    void storedAsTheCameraTookIt_data()
    {
        QTest::addColumn<int>("orientation"); // 0: no EXIF block
        QTest::addColumn<bool>("icon");       // the Icon field's editor, which scales to 64 x 64
        QTest::addColumn<QSize>("limit");     // the collection's picture size; (-1, -1) the default
        QTest::addColumn<QSize>("stored");
        QTest::addColumn<bool>("sameBytes");
        const QSize none(-1, -1);
        QTest::newRow("upright, fits") << 0 << false << none << QSize(80, 60) << true;
        QTest::newRow("tagged upright, fits") << 1 << false << none << QSize(80, 60) << true;
        QTest::newRow("turned right (6)") << 6 << false << none << QSize(60, 80) << false;
        QTest::newRow("turned left (8)") << 8 << false << none << QSize(60, 80) << false;
        QTest::newRow("upside down (3)") << 3 << false << none << QSize(80, 60) << false;
        // Turned, the picture is 60 x 80. Fitting that into 64 x 64 scales by 64 / 80 = 0.8, which
        // gives 48 x 64.
        QTest::newRow("turned right, icon") << 6 << true << none << QSize(48, 64) << false;
        // The longer side decides: 80 goes down to 40, so 60 becomes 30.
        QTest::newRow("upright, larger than the collection's size") << 0 << false << QSize(40, 40) << QSize(40, 30)
                                                                    << false;
    }
    void storedAsTheCameraTookIt()
    {
        QFETCH(int, orientation);
        QFETCH(bool, icon);
        QFETCH(QSize, limit);
        QFETCH(QSize, stored);
        QFETCH(bool, sameBytes);
        env->store.imageSettings.maxImageSize = limit;
        // Top left black, top right red, bottom left green: each turn puts another colour first.
        QImage camera(80, 60, QImage::Format_RGB32);
        camera.fill(Qt::white);
        const auto block = [&camera](int x0, int y0, QRgb colour) {
            for (int y = y0; y < y0 + 20; ++y)
                for (int x = x0; x < x0 + 20; ++x)
                    camera.setPixel(x, y, colour);
        };
        // The fourth corner stays white, so all four differ and a wrong turn or a mirrored copy is
        // noticed. With tag 6, a quarter turn clockwise, green comes to the top left; with tag 8
        // it is red, and with tag 3 white.
        block(0, 0, qRgb(0, 0, 0));
        block(60, 0, qRgb(255, 0, 0));
        block(0, 40, qRgb(0, 200, 0));
        const QByteArray source = jpegBytes(camera, orientation);
        const QString path = files + "phone.jpg";
        QVERIFY(writeAll(path, source));
        // What a viewer that honours the tag shows: the reference to compare with.
        QImageReader viewer(path);
        // Off by default in QImageReader, which would then return the pixels as they lie in the
        // file, without the turn.
        viewer.setAutoTransform(true);
        const QImage seen = viewer.read();
        QVERIFY(!seen.isNull());

        make(icon ? 1 : 36);
        if (icon) {
            // Set on the manager after make(), which would otherwise discard them, and before the
            // import that reads them.
            mgr->scaleOnImport = true;
            mgr->importSize = QSize(64, 64);
        }
        QVERIFY(mgr->addImageFile(path));
        QCOMPARE(mgr->entries.size(), 1);
        const QString file = env->store.imageFilePath(mgr->entries.first().id);
        QFile kept(file);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Checked in both directions: a picture that was turned or scaled must differ from its
        // source, and an untouched one must match it byte for byte, including a tag that says
        // "upright".
        QCOMPARE(kept.readAll() == source, sameBytes);
        QImageReader reader(file);
        // The stored copy shows upright even to a reader that ignores orientation tags.
        reader.setAutoTransform(false);
        QCOMPARE(reader.transformation(), QImageIOHandler::TransformationNone);
        const QImage back = reader.read();
        QCOMPARE(back.size(), stored);
        // The reference is scaled to the stored size, so that the same corner pixel can be read
        // from both pictures.
        const QImage expected = seen.scaled(stored, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Samples a point two pixels in from each edge, well inside the corner block even at 40 x
        // 30, where a block is 10 pixels wide. Dividing by 64 leaves four steps per channel, which
        // absorbs the small shifts of JPEG coding and smooth scaling: green (0, 200, 0) reads as
        // "0,3,0".
        const auto corner = [](const QImage &image, int cx, int cy) {
            const QColor c = image.pixelColor(cx ? image.width() - 3 : 2, cy ? image.height() - 3 : 2);
            return QStringLiteral("%1,%2,%3").arg(c.red() / 64).arg(c.green() / 64).arg(c.blue() / 64);
        };
        for (int cy : {0, 1})
            for (int cx : {0, 1})
                QCOMPARE(corner(back, cx, cy), corner(expected, cx, cy));
    }

    // The batch stops at the first refusal: with 34 shown, two of five come in and the
    // last two files (which would fail loudly) are never tried.
    void chooserBatchStopsAtLimit()
    {
        make();
        // These entries have ids the store does not know. They count towards the limit all the
        // same, and 34 of them leave room for two.
        for (int i = 0; i < 34; ++i)
            mgr->addEntry(idNameImg(5000 + i, QString("old%1").arg(i)));
        QVERIFY(mgr->thumbList()->item(0)->icon().isNull()); // not in the store: caption only
        env->settings.storedAnswers.insert("openImage", "/start/here/");
        // The third file is a good picture, so what stops the batch is the limit. Had either
        // missing file been tried, a second box would have been recorded.
        chosen = QStringList{picture("one.png"), picture("two.jpg"), picture("three.png"), files + "missing4.png",
                  files + "missing5.png"};

        mgr->OnAddImage();
        QCOMPARE(chooserFolder, QString("/start/here/"));
        QCOMPARE(mgr->entries.size(), 36);
        QCOMPARE(names(*mgr).mid(34), QStringList({"one", "two"}));
        QCOMPARE(boxes("info"), QStringList{"info|Error|You have added max number of images!"});
        QCOMPARE(asked.size(), 2); // the chooser and that one box
        // The folder of the chosen files replaces the remembered one, with its trailing slash, and
        // is where the next chooser would open.
        QCOMPARE(env->settings.storedAnswers.value("openImage"), files);
        QVERIFY(!mgr->addButton()->isEnabled());

        // Full already: the box comes before any chooser.
        asked.clear();
        mgr->OnAddImage();
        QCOMPARE(asked, QStringList{"info|Error|You have added max number of images!"});
    }

    // init() left the chooser's answer empty. Nothing is added then, and the remembered folder
    // must not be overwritten.
    void chooserCancelled()
    {
        make();
        env->settings.storedAnswers.insert("openImage", "/start/");
        mgr->OnAddImage();
        QCOMPARE(mgr->entries.size(), 0);
        QCOMPARE(env->settings.storedAnswers.value("openImage"), QString("/start/"));
    }

    void iconScaledOnImport()
    {
        make(1);
        mgr->scaleOnImport = true;
        mgr->importSize = QSize(64, 64);
        QVERIFY(mgr->addImageFile(picture("wide.png", QSize(200, 100))));
        QCOMPARE(mgr->entries.size(), 1);
        // 200 x 100 fits into 64 x 64 at a factor of 0.32, so the stored file measures 64 x 32 and
        // keeps its proportions.
        QCOMPARE(QImage(env->store.imageFilePath(mgr->entries.first().id)).size(), QSize(64, 32));
        QVERIFY(!mgr->addButton()->isEnabled());
        // The second file is a valid picture, so only the limit of one can refuse it.
        QVERIFY(!mgr->addImageFile(picture("second.png")));
        QCOMPARE(asked, QStringList{"info|Error|You have added max number of images!"});
    }

    void drop_data()
    {
        QTest::addColumn<QStringList>("dropped"); // "pic:" picture, "text:" text file
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("upper-case suffix") << QStringList{"pic:SCAN.JPG"} << QStringList{"SCAN"} << QStringList();
        QTest::newRow("text file ignored") << QStringList{"text:notes.txt", "pic:b.bmp"} << QStringList{"b"}
                                           << QStringList();
        // The name ends in "bmp" without a dot and is still tried as a picture, which fails with a
        // box. That failure ends the drop: c.png, a good file behind it, is not added.
        QTest::newRow("suffix letters without a dot tried")
            << QStringList{"pic:a.jpeg", "text:scanbmp", "pic:c.png"} << QStringList{"a"}
            << QStringList{"info|zt-app|The file %Fscanbmp corrupted or is too large!"};
    }
    void drop()
    {
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, added);
        // Hides the method boxes() inside this case, so the complete record is compared instead.
        QFETCH(QStringList, boxes);
        QCoreApplication::setApplicationName("zt-app");
        make();
        QStringList paths;
        for (const QString &d : dropped) {
            const QString name = d.section(':', 1);
            paths << (d.startsWith("pic:") ? picture(name, QSize(40, 30), name.endsWith("JPG") ? "JPG" : nullptr)
                                            : textFile(name));
        }
        dropFiles(paths);
        QCOMPARE(names(*mgr), added);
        // The folder differs from row to row, because init() creates a new environment each time,
        // so the placeholder can only be filled in here.
        boxes.replaceInStrings("%F", files);
        QCOMPARE(asked, boxes);
    }

    void deleteImage_data()
    {
        QTest::addColumn<QString>("stored");   // "askDeleteImage" before
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("removed");
        QTest::addColumn<QString>("after");
        // The prepared answer is "no", so the removal also proves that no question was put.
        QTest::newRow("remembered: no question") << "skip_ask" << -1 << false << false << true << "skip_ask";
        QTest::newRow("yes, ticked") << "" << 0 << true << true << true << "skip_ask";
        QTest::newRow("yes") << "" << 0 << false << true << true << "";
        // The tick is set, yet nothing is remembered: only a "yes" may switch the question off for
        // later.
        QTest::newRow("no") << "" << -1 << true << true << false << "";
    }
    void deleteImage()
    {
        QFETCH(QString, stored);
        QFETCH(int, answer);
        QFETCH(bool, tick);
        QFETCH(bool, asks);
        QFETCH(bool, removed);
        QFETCH(QString, after);
        make();
        fill(3);
        env->doc.doc.props.insert(askDeleteImagesKey, stored);
        questionAnswer = answer;
        tickDoNotAsk = tick;
        // A copy, because the entry itself is gone after the deletion and its id is still needed
        // for the last check.
        const idNameImg middle = mgr->entries.at(1);
        mgr->thumbList()->setCurrentRow(1);

        mgr->OnDeleteImage();
        QCOMPARE(boxes("question").size(), asks ? 1 : 0);
        QCOMPARE(names(*mgr), removed ? QStringList({"p0", "p2"}) : QStringList({"p0", "p1", "p2"}));
        QCOMPARE(env->doc.doc.props.value(askDeleteImagesKey), after);
        // Deleting takes the picture out of the list only. Its file stays in the store whatever
        // the answer was.
        QVERIFY(QFile::exists(env->store.imageFilePath(middle.id)));
    }

    void clearAll_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("yes") << 0 << 0;
        QTest::newRow("no") << -1 << 2;
    }
    void clearAll()
    {
        QFETCH(int, answer);
        QFETCH(int, left);
        make();
        fill(2);
        questionAnswer = answer;
        mgr->OnClearAll();
        QCOMPARE(mgr->entries.size(), left);
        QCOMPARE(mgr->addButton()->isEnabled(), true);
        QCOMPARE(mgr->deleteButton()->isEnabled(), left > 0);
    }

    void moveFirst_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("first row") << 0 << QStringList{"p0", "p1", "p2"};
        QTest::newRow("no current row") << -1 << QStringList{"p0", "p1", "p2"};
        // The moved row goes to the front and the others keep their order among themselves.
        QTest::newRow("last row") << 2 << QStringList{"p2", "p0", "p1"};
    }
    void moveFirst()
    {
        QFETCH(int, current);
        QFETCH(QStringList, order);
        make();
        fill(3);
        mgr->thumbList()->setCurrentRow(current);
        // Kept as a pointer, to show that the same item object is still current after the move.
        // With no current row it is null before and after.
        QListWidgetItem *before = mgr->thumbList()->currentItem();
        mgr->OnMoveFirst();
        QCOMPARE(names(*mgr), order);
        QCOMPARE(mgr->thumbList()->currentItem(), before);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(mgr->thumbList()->item(i)->text(), order.at(i));
    }

    // OK stores the edited picture as a new file and keeps the name; the old file stays.
    // Cancel, or a store that cannot write (which says so, naming the picture folder %P), leaves
    // the entry as it was.
    void editImage_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("failWrite");
        QTest::addColumn<bool>("newId");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ok") << "ok" << false << true << QStringList();
        QTest::newRow("cancel") << "cancel" << false << false << QStringList();
        QTest::newRow("store cannot write")
            << "ok" << true << false
            << QStringList{"info|Error|The picture cannot be stored: the picture folder %P cannot be written."};
    }
    void editImage()
    {
        QFETCH(QString, button);
        QFETCH(bool, failWrite);
        QFETCH(bool, newId);
        QFETCH(QStringList, expected);
        QCoreApplication::setApplicationName("zt-app");
        expected.replaceInStrings("%P", env->store.imageSettings.imagesPath());
        make();
        fill(2);
        mgr->thumbList()->setCurrentRow(0);
        // Copied with its id and name, because OK replaces the id held in the entry.
        const idNameImg old = mgr->entries.at(0);
        const QByteArray oldBytes = readAll(env->store.imageFilePath(old.id));
        // Read before the edit: this is the id the store will give to the next picture it takes
        // in.
        const int nextId = env->store.nextImageId;
        editorButton = button;
        // Armed only after fill(), which writes to the store itself and would use up the failure.
        if (failWrite)
            env->store.failNextWrite();

        mgr->OnChangeImage();
        QCOMPARE(boxes("imageEditor").size(), 1);
        // The editor's own request has just been counted, so it is filtered out and only the
        // message boxes remain to be compared.
        asked = asked.filter(QRegularExpression("^info\\|"));
        QCOMPARE(asked, expected);
        QCOMPARE(mgr->entries.at(0).name, old.name);
        QCOMPARE(mgr->entries.at(0).id != old.id, newId);
        QCOMPARE(readAll(env->store.imageFilePath(old.id)), oldBytes);
        if (newId) {
            QCOMPARE(mgr->entries.at(0).id, nextId);
            QVERIFY(QFile::exists(env->store.imageFilePath(nextId)));
        }
        else {
            // After a cancel or a failed write no file may be left under the id that was not used.
            QVERIFY(!QFile::exists(env->store.imageFilePath(nextId)));
        }
        QCOMPARE(mgr->entries.at(1).name, QString("p1"));
    }

    // A double click ends a name edit begun by the first click, then opens the editor.
    void doubleClickEndsEditThenEdits()
    {
        make();
        fill(2);
        mgr->show();
        QVERIFY(QTest::qWaitForWindowExposed(mgr.get()));
        CEListWidget *list = mgr->thumbList();
        list->setCurrentRow(1);
        // Stands for the edit that the first click begins. The line edit it opens is a child of
        // the list's viewport, which is where it is looked up.
        list->editItem(list->item(1));
        auto *editor = list->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText("renamed");
        // The slot is called while the line edit is still open and its text not yet committed.
        // "renamed" has to reach the entry before the image editor replaces the picture.
        mgr->OnItemDoubleClicked(list->item(1));
        QCOMPARE(names(*mgr), QStringList({"p0", "renamed"}));
        QCOMPARE(boxes("imageEditor").size(), 1);
        QVERIFY(mgr->entries.at(1).id != 2);
    }

    void rename_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("new caption") << "beach" << QStringList{"p0", "beach", "p2"};
        QTest::newRow("same caption") << "p1" << QStringList{"p0", "p1", "p2"};
    }
    void rename()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, after);
        make();
        fill(3);
        mgr->show();
        QVERIFY(QTest::qWaitForWindowExposed(mgr.get()));
        // Renaming may change captions only, so the ids are kept to compare them afterwards.
        const QStringList idsBefore = ids(*mgr);
        CEListWidget *list = mgr->thumbList();
        QSignalSpy edited(list, &CEListWidget::signalEdited);
        list->editItem(list->item(1));
        auto *editor = list->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(text);
        // Once the edit is committed, the view hides the line edit and deletes it later. The
        // guarded pointer turns null on deletion, so either state can be waited for without
        // touching a dead object.
        QPointer<QLineEdit> open(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // The edit is committed from the event loop once the editor has seen its key.
        QTRY_VERIFY(!open || !open->isVisible());
        QCOMPARE(names(*mgr), after);
        QCOMPARE(ids(*mgr), idsBefore);
        // Return on an unchanged caption ends the edit without reporting a change.
        QCOMPARE(edited.count(), text == "p1" ? 0 : 1);
    }

    // A row dragged onto another row lands there; a drop past the rows moves nothing.
    void dragReorders_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("onto"); // -1: the empty space after the rows
        QTest::addColumn<QStringList>("order");
        // The row is taken out first and then placed at the target's index: without p0 the rows
        // are p1, p2, p3, and index 2 lies between p2 and p3.
        QTest::newRow("first onto third") << 0 << 2 << QStringList{"p1", "p2", "p0", "p3"};
        QTest::newRow("last onto first") << 3 << 0 << QStringList{"p3", "p0", "p1", "p2"};
        QTest::newRow("past the rows") << 1 << -1 << QStringList{"p0", "p1", "p2", "p3"};
    }
    void dragReorders()
    {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(QStringList, order);
        make();
        // Four grid cells of 88 pixels take up 352, so this width leaves empty space beside them
        // for the drop past the rows.
        mgr->resize(600, 300);
        fill(4);
        mgr->show();
        QVERIFY(QTest::qWaitForWindowExposed(mgr.get()));
        CEListWidget *list = mgr->thumbList();
        // Makes some other row current first, so that the check after the click proves the press
        // has selected the dragged row.
        list->setCurrentRow(from == 0 ? 3 : 0);

        const QPoint pressAt = list->visualItemRect(list->item(from)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, pressAt);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, pressAt);
        QCOMPARE(list->currentRow(), from);

        // The model builds the same data a real drag would carry. The caller owns it, and it must
        // outlive the three events, which only point to it.
        std::unique_ptr<QMimeData> payload(list->model()->mimeData({list->model()->index(from, 0)}));
        const QPoint at = onto >= 0 ? list->visualItemRect(list->item(onto)).center()
                                    : QPoint(list->viewport()->width() - 5, list->viewport()->height() - 5);
        const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
        // Enter, move and drop are sent in the order of a real drag, and to the viewport, which
        // receives the mouse and drag events of an item view.
        QDragEnterEvent enter(at, actions, payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        QDragMoveEvent move(at, actions, payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QDropEvent drop(at, actions, payload.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &drop);

        QCOMPARE(names(*mgr), order);
        // The entries were compared above; this confirms that the visible captions moved with
        // them.
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->item(i)->text(), order.at(i));
    }

    // A drag out of the list offers copying only: a move would let the view take rows away
    // after the manager has put its entries in order.
    void dragOffersCopyOnly()
    {
        make();
        fill(2);
        mgr->show();
        QVERIFY(QTest::qWaitForWindowExposed(mgr.get()));
        CEListWidget *list = mgr->thumbList();
        QWidget *viewport = list->viewport();
        const QPoint from = list->visualItemRect(list->item(0)).center();
        // The view takes a movement for a drag only once it exceeds the platform's start distance,
        // so the target lies 20 pixels beyond it.
        const QPoint to = from + QPoint(QApplication::startDragDistance() + 20, 0);
        QMouseEvent press(QEvent::MouseButtonPress, from, viewport->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        // The first move arms the drag, the second one starts it.
        for (int i = 0; i < 2; ++i) {
            // No button changes during a move, but the left one is reported as held. Without a
            // held button the view would not begin a drag.
            QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        // The drag object belongs to the list that started it, so it can be found among the list's
        // children and asked which actions it offers.
        auto *drag = list->findChild<QDrag *>();
        QVERIFY(drag);
        QCOMPARE(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
        QCOMPARE(mgr->entries.size(), 2);
    }

    // Texts with a file name are looked up in the language table before the name goes in.
    void messageTranslatedBeforeFilling()
    {
        // One line of the language file holds the original text and its translation, separated by
        // "##". The key contains the bare %1, so a lookup made after the file name had been filled
        // in would not match.
        const QString lang = env->folder() + "lang.txt";
        QFile f(lang);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QTextStream out(&f);
        out.setCodec("UTF-16LE");
        out << "The file %1 corrupted or is too large!##Datei %1 ist kaputt!\n";
        // The stream keeps its own buffer, so it is flushed before the file underneath is closed
        // and read back.
        out.flush();
        f.close();
        loadLanguageFile(lang);
        make();
        // The result is kept and checked later. A failing check leaves the method at once, and the
        // second language load below has to run in either case.
        const bool ok = mgr->addImageFile(files + "gone.png");
        loadLanguageFile(env->folder() + "none");
        QVERIFY(!ok);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().endsWith("|Datei " + files + "gone.png ist kaputt!"), qPrintable(asked.first()));
    }

    // The list follows the editor's mass-edit mark when painted.
    void listMirrorsMassEditMark()
    {
        make();
        mgr->setProperty("isMassEdit", "true");
        // grab() paints the widget without showing it, which is the moment the mark is passed on.
        // The second round proves that the list also follows when the mark is taken back.
        mgr->grab();
        QCOMPARE(mgr->thumbList()->property("isMassEdit").toString(), QString("true"));
        mgr->setProperty("isMassEdit", "false");
        mgr->grab();
        QCOMPARE(mgr->thumbList()->property("isMassEdit").toString(), QString("false"));
    }

    // Wider than tall puts the buttons in a column beside the list, otherwise in a row above;
    // a 75 % interface tightens the margins, and larger scales pull the strip left on a narrow
    // screen (the test screen is 800 pixels wide).
    void layout_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("listRect");
        QTest::addColumn<QPoint>("firstButton");
        QTest::addColumn<bool>("inRow");
        // Across, 4 + 192 leaves a margin of 4 in a width of 200. Down, 39 + 257 leaves 4 in a
        // height of 300, with the row of buttons above the list.
        QTest::newRow("tall") << 1.0 << 100 << QSize(200, 300) << QRect(4, 39, 192, 257) << QPoint(4, 2) << true;
        // The same 39 pixels now lie to the left of the list, for the column of buttons, and a
        // margin of 1 remains on the other three sides: 39 + 360 = 399 and 1 + 148 = 149.
        QTest::newRow("wide") << 1.0 << 100 << QSize(400, 150) << QRect(39, 1, 360, 148) << QPoint(2, 2) << false;
        // The list keeps its size of 192 x 257 and only moves, by 3 pixels to the left and 1 up.
        QTest::newRow("tall, 75 %") << 1.0 << 75 << QSize(200, 300) << QRect(1, 38, 192, 257) << QPoint(1, 1)
                                    << true;
        QTest::newRow("wide, 75 %") << 1.0 << 75 << QSize(400, 150) << QRect(39, 1, 360, 148) << QPoint(2, -1)
                                    << false;
        QTest::newRow("tall, scale 1.5") << 1.5 << 100 << QSize(200, 300) << QRect(4, 58, 192, 235)
                                         << QPoint(-13, 3) << true;
        QTest::newRow("tall, 0.77 on 75 %") << 0.77 << 75 << QSize(200, 300) << QRect(1, 29, 192, 266)
                                            << QPoint(-20, 2) << true;
    }
    void layout()
    {
        QFETCH(double, scale);
        QFETCH(int, percent);
        QFETCH(QSize, size);
        QFETCH(QRect, listRect);
        QFETCH(QPoint, firstButton);
        QFETCH(bool, inRow);
        if (percent != 100)
            QVERIFY(forceUiScalePercent(percent));
        // Runs on every way out, including the early return of a failing check, so that one row's
        // screen setting does not stay in force for the next.
        const auto restore = qScopeGuard([] { PlatformScreen::setPhysicalScreenWidth(0); });
        make(36, nullptr, scale);
        mgr->resize(size);
        mgr->show();
        QVERIFY(QTest::qWaitForWindowExposed(mgr.get()));
        QCOMPARE(mgr->thumbList()->geometry(), listRect);
        const QList<ButtonsWgt *> &strip = mgr->buttonEntries();
        QCOMPARE(strip.first()->wgt->pos(), firstButton);
        // From one button to the next only one coordinate may change, and it must grow: x in a
        // row, y in a column.
        for (int i = 1; i < strip.size(); ++i) {
            const QPoint step = strip.at(i)->wgt->pos() - strip.at(i - 1)->wgt->pos();
            QCOMPARE(inRow ? step.y() : step.x(), 0);
            QVERIFY((inRow ? step.x() : step.y()) > 0);
        }
        // The separator is a line one pixel wide exactly when the buttons stand in a column.
        QCOMPARE(mgr->separatorLabel()->width() == 1, !inRow);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the code that moc generates for it must be
// included here, after the class definition.
ZT_TEST_WIDGETS_MAIN(TestImageManager)
#include "tst_imagemanager.moc"
