/*
 * Drives the quick card dialog through its real widgets and checks the card it builds. Each test
 * fills a small document, opens CThumbnailSettingWin on it and sets sizes, chips or background. Ok
 * then runs the card editor as a modal dialog; an EditorAnswer installed beforehand stands in for
 * the user, copies what the editor shows and may save it. The preview is judged by counting inked
 * pixels in bands worked out from card units. The document must be filled before the dialog is
 * built, and the dialog must be gone before cleanup() drops the document.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "AweasomeComboBox.h"
#include "AweasomeSpinBox.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CThumbnailSetting.h"
#include "CThumbnailSettingWin.h"
#include "CardTestHelpers.h"
#include "DocumentEnv.h"
#include "FieldChipScene.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// What the card editor held when Ok ran it.
struct EditedCard
{
    // Counts editor runs over the life of one EditorAnswer. A second run overwrites the single
    // values below but appends to elements, so elements is meaningful only after one run.
    int runs = 0;
    QString title;
    QSizeF page;
    QStringList elements; // "kind key x y w h", in page order
    QImage backgroundPicture;
    int backgroundMode = 0;
};

// Turns a frame into one comparable line. Position and size come from the frame, kind and key from
// its partner, the content; a frame without partner gives kind 0 and an empty key. Two decimals
// hide tiny remainders, so a top of 152.0044 reads 152.00.
QString describe(const CREPageItem *frame)
{
    const QRectF r = frame->mappedSizeRect();
    const CREPageItem *c = frame->partner;
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(c ? c->kind : 0)
        .arg(c ? c->key : QString())
        .arg(r.x(), 0, 'f', 2)
        .arg(r.y(), 0, 'f', 2)
        .arg(r.width(), 0, 'f', 2)
        .arg(r.height(), 0, 'f', 2);
}

// Answers the card editor that Ok runs: records what it shows and, with `save`, saves it as
// the user would with its Save button.
struct EditorAnswer
{
    EditedCard card;
    bool save = false;

    EditorAnswer()
    {
        // The handler captures this, so the object must stay where it was built for as long as the
        // handler is installed. Every request is marked as answered, also one for another dialog,
        // but only a report creator window is counted and recorded.
        ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            auto *editor = qobject_cast<CReportCreatorWin *>(r.dialog);
            if (!editor)
                return a;
            // The snapshot is taken before OnOk, so it holds what the quick card dialog handed
            // over and not what saving may have changed.
            ++card.runs;
            CReportPE *view = editor->body->view;
            card.title = view->title;
            CREPage *page = view->currentPage();
            card.page = page->pageSize();
            for (const CREPageItem *frame : qAsConst(page->items))
                card.elements << describe(frame);
            card.backgroundPicture = page->pageBackground.image;
            card.backgroundMode = page->pageBackground.mode;
            if (save)
                editor->body->OnOk();
            return a;
        });
    }
    // Puts an empty handler in place, because the installed one points into this object.
    ~EditorAnswer() { ModalSeam::install(ModalSeam::Handler()); }
};

// Asks for the pixmap by value, so the result stays valid when the label gets a new one. A label
// without pixmap yields a null image, whose width and height are 0.
QImage preview(const CThumbnailSetting *body)
{
    return body->previewLabel->pixmap(Qt::ReturnByValue).toImage();
}

QStringList captionsOf(const CThumbnailSetting *body, int list)
{
    return captions(body->lists.at(list)->content);
}

// The row counts chips in the list, not document fields: in the stamp document row 1 of the
// available fields is field 2, since the Icon field is left out. The row must exist, as at() does
// not check it in a release build. The result is null if the chip is no CTSItem.
CTSItem *chip(const CThumbnailSetting *body, int list, int row)
{
    return qobject_cast<CTSItem *>(body->lists.at(list)->content->items.at(row));
}

// Sends press and release to the widget itself at its centre, so no button is left held when a
// test goes on to drag a chip.
void press(QWidget *widget)
{
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

// A failed open ends only this helper, but QVERIFY still marks the running test as failed. The
// file is closed when f goes out of scope, so the bytes are on disk when the caller builds its
// dialog.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Each test, and each data row, makes its own document environment in env. The dialogs keep
// pointers into it, so they live as locals of the test and are destroyed before cleanup() runs.
class TestQuickCards : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentEnv> env;

    // Fields: 0 String "Country", 1 Icon "Picture", 2 String "Issue", 3 Number "Price"; one
    // record unless `records` says otherwise.
    void makeDocument(const QList<int> &types, int records)
    {
        // A fresh environment replaces the former one, so no card template or setting is carried
        // over. The header is set before the records, since the record fields are filled by
        // walking the same types.
        env.reset(new DocumentEnv);
        env->doc.doc.docHeader = makeHeader(types);
        const QStringList captions{"Country", "Picture", "Issue", "Price"};
        // Bounded by both lists: a header longer than four fields keeps the captions from
        // makeHeader for the rest, as in formAndLists.
        for (int i = 0; i < env->doc.doc.docHeader.size() && i < captions.size(); ++i)
            env->doc.doc.docHeader[i].caption = captions.at(i);
        for (int n = 0; n < records; ++n) {
            auto *record = new D::slinedata;
            env->doc.initRecordFields(record);
            // Only String fields get a text. Its wide letters leave clear ink in the preview,
            // which the pixel counts rely on; the other types keep what initRecordFields gave
            // them.
            for (int i = 0; i < types.size(); ++i)
                if (types.at(i) == D::FT_STRING)
                    record->setStringValue(i, QStringLiteral("WWMMWWMM"), D::FT_STRING);
            env->doc.doc.records.append(record);
        }
        env->doc.updateDocumentState();
    }
    void makeStampDocument(int records = 1)
    {
        makeDocument({D::FT_STRING, D::FT_ICON, D::FT_STRING, D::FT_NUMBER}, records);
    }
    std::unique_ptr<CThumbnailSettingWin> makeDialog()
    {
        // The window has no parent, so the returned pointer is its only owner. It reads the fields
        // and the background folder while being built; both must be ready before this call.
        return std::unique_ptr<CThumbnailSettingWin>(new CThumbnailSettingWin(&env->doc, &env->settings, nullptr));
    }

    // Puts chips of `fields` into a target list as a drop would leave them.
    static void placeChips(CThumbnailSetting *body, int list, const QList<int> &fields)
    {
        // The chips that are there, such as the preset one in the bottom list, are deleted first.
        // Clearing the list must follow, or it would keep pointers to deleted chips. The same
        // field may be placed more than once, and the caption is left empty since the card is
        // checked by field keys.
        FieldChipList *content = body->lists.at(list)->content;
        qDeleteAll(content->items);
        content->items.clear();
        for (int field : fields)
            FieldChipScene<CTSContainer, CTSItem>::addChip(body->lists.at(list), QString(), field, false);
    }

private slots:
    // Qt Test calls this after every test function and data row, also after a failed one.
    void cleanup() { env.reset(); }

    void formAndLists()
    {
        makeDocument(everyFieldType(), 1);
        auto win = makeDialog();
        CThumbnailSetting *body = win->body;
        QCOMPARE(win->windowTitle(), QStringLiteral("Quick cards creator"));
        QCOMPARE(win->size(), QSize(765, 560));
        // Equal limits make the window's size fixed.
        QCOMPARE(win->minimumSize(), win->maximumSize());
        QCOMPARE(body->cardSizeSpin->minimum(), 20);
        QCOMPARE(body->cardSizeSpin->maximum(), 400);
        QCOMPARE(body->cardSizeSpin->value(), 200);
        QCOMPARE(body->iconSizeSpin->minimum(), 20);
        QCOMPARE(body->iconSizeSpin->maximum(), 200);
        QCOMPARE(body->iconSizeSpin->value(), 70);
        QCOMPARE(body->backgroundCombo->itemText(0), QStringLiteral("None"));
        QCOMPARE(body->result, 0);

        // Only the types a card shows as text: no Image List, Icon, 5, 12 or 13.
        const QList<int> offered{0, 1, 2, 3, 4, 7, 8, 9, 10, 14, 15, 16};
        const QList<FieldChip *> &available = body->lists.at(CThumbnailSetting::AvailableList)->content->items;
        QCOMPARE(available.size(), offered.size());
        // Here each field's index equals its type number, so one number is expected for both. With
        // Image List at 5 or below left out, row and index drift apart: row 5 is field 7.
        for (int i = 0; i < offered.size(); ++i) {
            const FieldChip *c = available.at(i);
            QCOMPARE(c->fieldIndex, offered.at(i));
            QCOMPARE(c->fieldType, offered.at(i));
            QCOMPARE(c->caption, env->doc.doc.docHeader.at(offered.at(i)).caption);
            QVERIFY(c->isTemplate);
            QCOMPARE(c->carriedA, 0);
            QCOMPARE(c->carriedB, 1);
        }
        // The default card: the first field below the icon, nothing right of it.
        const CTSItem *preset = chip(body, CThumbnailSetting::BottomList, 0);
        QCOMPARE(captionsOf(body, CThumbnailSetting::BottomList), QStringList{"Country"});
        QCOMPARE(preset->fieldIndex, 0);
        QCOMPARE(preset->fieldType, 0);
        QVERIFY(!preset->isTemplate);
        QVERIFY(captionsOf(body, CThumbnailSetting::RightList).isEmpty());
        // The available fields are a source only; the two target lists take drops.
        QVERIFY(body->lists.at(CThumbnailSetting::BottomList)->content->acceptsDrops);
        QVERIFY(body->lists.at(CThumbnailSetting::RightList)->content->acceptsDrops);
        QVERIFY(!body->lists.at(CThumbnailSetting::AvailableList)->content->acceptsDrops);
    }

    // The rows list the elements in page order: icon, bottom fields, right fields. Fields follow
    // each other every 20 units and are 24 high. One that would pass an edge is pulled back to
    // leave 1 unit: on the card of 177.0044 units the fourth and fifth bottom fields, due at 160
    // and 180, both land at 177.0044 - 24 - 1 = 152. Where that gives a negative position, as on
    // the card of size 20, it becomes 0.
    void cardGeometry_data()
    {
        QTest::addColumn<bool>("withIcon");
        QTest::addColumn<int>("cardSize");
        QTest::addColumn<int>("iconSize");
        QTest::addColumn<QList<int>>("bottom");
        QTest::addColumn<QList<int>>("right");
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QStringList>("elements");

        // A card size of 200 gives a width of 200 * 1.18 = 236 units and a height of 236 / 1.3333
        // = 177.0044.
        const QSizeF card200(236, 177.0044);
        // The last bottom field starts at 120 and ends 1 unit above the card's edge: 177.0044 -
        // 120 - 1 = 56. Field 0 appears below and to the right, as the two lists do not exclude
        // each other's fields.
        QTest::newRow("defaults") << true << 200 << 70 << QList<int>{0, 3} << QList<int>{2, 0} << card200
                                  << QStringList{"9 f1 0.00 0.00 91.00 91.00", "5 f0 0.00 100.00 208.00 24.00",
                                                 // The last one below takes the rest of the card.
                                                 "5 f3 0.00 120.00 208.00 56.00",
                                                 // 100 + 136 + 1 passes 236: pulled back to 99.
                                                 "5 f2 99.00 0.00 136.00 24.00", "5 f0 99.00 20.00 136.00 24.00"};
        // Without an icon the bottom field still starts at 100, so its height is 177.0044 - 100 -
        // 1 = 76.
        QTest::newRow("no Icon field: the icon's room stays")
            << false << 200 << 70 << QList<int>{0} << QList<int>{} << card200
            << QStringList{"5 f0 0.00 100.00 208.00 76.00"};
        // The fifth one starts below the card: no room to take, it keeps one line.
        QTest::newRow("five bottoms: the last ones pulled up")
            << true << 200 << 70 << QList<int>{0, 2, 3, 0, 2} << QList<int>{} << card200
            << QStringList{"9 f1 0.00 0.00 91.00 91.00",    "5 f0 0.00 100.00 208.00 24.00",
                           "5 f2 0.00 120.00 208.00 24.00", "5 f3 0.00 140.00 208.00 24.00",
                           "5 f0 0.00 152.00 208.00 24.00", "5 f2 0.00 152.00 208.00 24.00"};
        // Right fields of width 0 become 24 square; the icon, wider than this card, is pushed
        // into its corner.
        QTest::newRow("card size = icon size") << true << 150 << 150 << QList<int>{0} << QList<int>{2}
                                               << QSizeF(177, 132.7533)
                                               << QStringList{"9 f1 0.00 0.00 203.00 203.00",
                                                              "5 f0 0.00 107.75 160.00 24.00",
                                                              "5 f2 152.00 0.00 24.00 24.00"};
        // An icon larger than the card: the right width would be negative; it counts as 0.
        QTest::newRow("icon 200 on card 20") << true << 20 << 200 << QList<int>{0} << QList<int>{2}
                                             << QSizeF(23.6, 17.7004)
                                             << QStringList{"9 f1 0.00 0.00 264.00 264.00",
                                                            "5 f0 0.00 0.00 16.00 24.00",
                                                            "5 f2 0.00 0.00 24.00 24.00"};
        // There is room here for the right field to stay at 100, since 100 + 352 + 1 = 453 is
        // within 472. The bottom field gets 354.0089 - 100 - 1 = 253.
        QTest::newRow("card 400") << true << 400 << 70 << QList<int>{0} << QList<int>{2} << QSizeF(472, 354.0089)
                                  << QStringList{"9 f1 0.00 0.00 91.00 91.00", "5 f0 0.00 100.00 424.00 253.00",
                                                 "5 f2 100.00 0.00 352.00 24.00"};
    }
    void cardGeometry()
    {
        QFETCH(bool, withIcon);
        QFETCH(int, cardSize);
        QFETCH(int, iconSize);
        QFETCH(QList<int>, bottom);
        QFETCH(QList<int>, right);
        QFETCH(QSizeF, page);
        QFETCH(QStringList, elements);

        // The other document has a Number where the Icon was, so the field indexes in the rows
        // mean the same in both.
        if (withIcon)
            makeStampDocument();
        else
            makeDocument({D::FT_STRING, D::FT_NUMBER, D::FT_STRING, D::FT_NUMBER}, 1);
        auto win = makeDialog();
        CThumbnailSetting *body = win->body;
        // All sizes in the rows lie within the spin boxes' limits, 20 to 400 and 20 to 200, so
        // setValue does not clamp them.
        body->cardSizeSpin->setValue(cardSize);
        body->iconSizeSpin->setValue(iconSize);
        placeChips(body, CThumbnailSetting::BottomList, bottom);
        placeChips(body, CThumbnailSetting::RightList, right);

        // Installed before OnOk, which runs the editor and would otherwise have nobody to answer
        // it.
        EditorAnswer answer;
        body->OnOk();
        QCOMPARE(answer.card.runs, 1);
        QCOMPARE(answer.card.page.width(), page.width());
        // The expected heights are written with four decimals, too coarse for QCOMPARE's relative
        // check of doubles, hence the explicit tolerance.
        QVERIFY2(qAbs(answer.card.page.height() - page.height()) < 0.0001,
                 qPrintable(QString::number(answer.card.page.height(), 'f', 6)));
        QCOMPARE(answer.card.elements, elements);
        // The background choice was left at its default, and the page then keeps mode -1.
        QCOMPARE(answer.card.backgroundMode, -1);
    }

    // The editor runs in both rows; only its own save decides whether a template is added and
    // whether the dialog's result becomes 1.
    void okStoresTheCardOnlyWhenTheEditorSaves_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved") << true;
        QTest::newRow("closed unsaved") << false;
    }
    void okStoresTheCardOnlyWhenTheEditorSaves()
    {
        QFETCH(bool, save);
        makeStampDocument();
        // An entry that is already there tells appending from replacing: the list must grow to 2
        // after a save and stay at 1 otherwise.
        env->doc.doc.cardTemplates << QByteArray("an older card");
        auto win = makeDialog();
        // Shown first, so that the later check for a hidden window proves that Ok closed it.
        win->show();
        EditorAnswer answer;
        answer.save = save;
        QTest::mouseClick(win->body->okButton, Qt::LeftButton);
        QCOMPARE(answer.card.runs, 1);
        QCOMPARE(answer.card.title, QStringLiteral("Cards"));
        QVERIFY(!win->isVisible());
        QCOMPARE(win->body->result, save ? 1 : 0);
        QCOMPARE(env->doc.doc.cardTemplates.size(), save ? 2 : 1);
        if (!save)
            return;
        // Read back as the card list reads it.
        QByteArray bytes = env->doc.doc.cardTemplates.last();
        // The buffer works on the local copy, which has to outlive it.
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QDataStream stream(&buffer);
        // The version must be set before load(), since the way Qt types are streamed depends on
        // it.
        stream.setVersion(QDataStream::Qt_4_6);
        CReportPE loaded(&env->doc, &env->settings);
        // load() returns 0 on success. The item count is compared with the snapshot, so icon and
        // field must both have survived the round trip.
        QCOMPARE(loaded.load(stream), 0);
        QCOMPARE(loaded.title, QStringLiteral("Cards"));
        QCOMPARE(loaded.currentPage()->items.size(), answer.card.elements.size());
    }

    void cancelStoresNothing()
    {
        makeStampDocument();
        auto win = makeDialog();
        win->show();
        // Installed although no editor is expected: an editor that did open would be counted and
        // answered instead of blocking the test.
        EditorAnswer answer;
        QTest::mouseClick(win->body->cancelButton, Qt::LeftButton);
        QVERIFY(!win->isVisible());
        QCOMPARE(answer.card.runs, 0);
        QCOMPARE(win->body->result, 0);
        QVERIFY(env->doc.doc.cardTemplates.isEmpty());
    }

    void backgroundsFromTheDataFolder()
    {
        makeStampDocument();
        QTemporaryDir data;
        const QString cards = data.path() + "/cards/";
        QDir().mkpath(cards);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(10, 120, 200));
        // The files are made in the order b, A, so the expected order A, b, c cannot come from the
        // order of creation.
        QVERIFY(picture.save(cards + "b.png"));
        QVERIFY(picture.save(cards + "A.png"));
        // Two decoys: the text file must be left out by its name, while c.png is listed although
        // its content is no picture, because listing does not decode the files.
        writeFile(cards + "n.txt", "not a card");
        writeFile(cards + "c.png", "no picture either");
        // Ends with a slash and is set before the dialog is built, which is when the folder is
        // read.
        env->settings.dataFolder = data.path() + "/";

        auto win = makeDialog();
        CThumbnailSetting *body = win->body;
        QStringList shown;
        for (int i = 0; i < body->backgroundCombo->count(); ++i)
            shown << body->backgroundCombo->itemText(i);
        // The combo box shows names without extension and has "None" in front, so entry i stands
        // for backgrounds[i - 1].
        QCOMPARE(shown, (QStringList{"None", "A", "b", "c"}));
        QCOMPARE(body->backgrounds, (QStringList{"A.png", "b.png", "c.png"}));

        EditorAnswer answer;
        // Entry 2 is backgrounds[1], b.png. Its colour can be compared exactly because PNG is
        // lossless.
        body->backgroundCombo->setCurrentIndex(2);
        body->OnOk();
        QCOMPARE(answer.card.backgroundMode, 2);
        QCOMPARE(answer.card.backgroundPicture.size(), QSize(40, 30));
        QCOMPARE(answer.card.backgroundPicture.pixelColor(5, 5), QColor(10, 120, 200));

        // A file that holds no picture leaves the page its colour.
        auto again = makeDialog();
        // Entry 3 is c.png. The same EditorAnswer records this second run, so the picture of the
        // first run must have been replaced by a null one, while the mode is again 2.
        again->body->backgroundCombo->setCurrentIndex(3);
        again->body->OnOk();
        QCOMPARE(answer.card.runs, 2);
        QCOMPARE(answer.card.backgroundMode, 2);
        QVERIFY(answer.card.backgroundPicture.isNull());
    }

    void shippedBackgroundsAreOffered()
    {
        makeStampDocument();
        auto win = makeDialog();
        const CThumbnailSetting *body = win->body;
        // A lower bound, so more pictures can be added to the data folder without touching the
        // test. Each listed one must load, though, as a null image means an unreadable file.
        QVERIFY(body->backgrounds.size() >= 3);
        QCOMPARE(body->backgroundCombo->count(), body->backgrounds.size() + 1);
        for (const QString &name : body->backgrounds) {
            const QImage picture(QDir(env->settings.dataFolder).filePath("cards/" + name));
            QVERIFY2(!picture.isNull(), qPrintable(name));
        }
    }

    void previewFollowsTheChoices()
    {
        makeStampDocument();
        auto win = makeDialog();
        win->show();
        CThumbnailSetting *body = win->body;
        // The preview is drawn as soon as the dialog exists, from the preset card. This image is
        // the base for the comparisons below.
        const QImage first = preview(body);
        // The default card (236 × 177 units) drawn at the label's height: 266 pixels high, no
        // larger than the label in either direction.
        QCOMPARE(first.size(), QSize(354, 266));
        // Units to preview pixels.
        const double k = 266.0 / 177.0044;
        // With k about 1.503, 100 units become pixel 150 and a field's 24 units become 36 pixels.
        // The two bands are where a first right field and a first bottom field are drawn.
        const QRect rightOfIcon(int(100 * k), 0, first.width() - int(100 * k), int(24 * k));
        const QRect belowIcon(0, int(100 * k), first.width(), int(24 * k));
        // An empty band must have no ink at all. For a drawn text more than 50 pixels are asked,
        // which shows that it is there without depending on the exact font.
        QCOMPARE(inkedPixels(first, rightOfIcon), 0);
        QVERIFY(inkedPixels(first, belowIcon) > 50);

        // "Issue" dragged from the available fields into "Field Right".
        FieldChip *issue = chip(body, CThumbnailSetting::AvailableList, 1);
        QCOMPARE(issue->caption, QStringLiteral("Issue"));
        QCOMPARE(dragChip(issue, body->lists.at(CThumbnailSetting::RightList)->content, QPoint(20, 10)),
                 Qt::MoveAction);
        QCOMPARE(captionsOf(body, CThumbnailSetting::RightList), QStringList{"Issue"});
        // The drag reports a move, yet the available list keeps all its chips, so a field can be
        // used again.
        QCOMPARE(captionsOf(body, CThumbnailSetting::AvailableList), (QStringList{"Country", "Issue", "Price"}));
        const QImage dropped = preview(body);
        QVERIFY(inkedPixels(dropped, rightOfIcon) > 50);

        // A larger icon moves the bottom field down to 140 units.
        const QRect lower(0, int(140 * k), first.width(), int(24 * k));
        QCOMPARE(inkedPixels(dropped, lower), 0);
        // Steps from 70 to 100 through the spin box, which must redraw the preview by itself.
        body->iconSizeSpin->stepBy(30);
        QCOMPARE(body->iconSizeSpin->value(), 100);
        const QImage larger = preview(body);
        QVERIFY(inkedPixels(larger, lower) > 50);

        // The largest card is drawn at the label's size too, not at 30 times.
        body->cardSizeSpin->setValue(400);
        QVERIFY(preview(body).width() <= 555);
        QVERIFY(preview(body).height() <= 266);
    }

    // The preview draws the item the user has chosen, a title of two lines whole; a position
    // that names no item draws the first one.
    void previewShowsTheChosenItemWhole_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("twoLines");
        QTest::newRow("chosen item, long title") << 1 << true;
        QTest::newRow("first item") << 0 << false;
        QTest::newRow("past the last item: the first") << 7 << false;
    }
    void previewShowsTheChosenItemWhole()
    {
        QFETCH(int, position);
        QFETCH(bool, twoLines);
        makeStampDocument(3);
        env->doc.doc.records.at(1)->setStringValue(
            0, QStringLiteral("United Kingdom Landscapes 1996, 100 p, the second line"), D::FT_STRING);
        auto win = makeDialog();
        win->show();
        CThumbnailSetting *body = win->body;
        // Set after the dialog is built, so this call has to redraw the preview too.
        body->setPreviewRecord(position);
        const QImage image = preview(body);
        const double k = 266.0 / 177.0044;
        // The first line's band below the icon, and most of the second line's, past the one
        // line a field has when others follow it.
        const QRect firstLine(0, int(100 * k), image.width(), int(18 * k));
        // The field starts at 100 and one line is 24 units high, so a band from 126 on gets ink
        // only if the field was allowed more than that one line.
        const QRect secondLine(0, int(126 * k), image.width(), int(12 * k));
        QVERIFY(inkedPixels(image, firstLine) > 50);
        if (twoLines)
            QVERIFY2(inkedPixels(image, secondLine) > 50, "the second line of the title is cut off");
        else
            QCOMPARE(inkedPixels(image, secondLine), 0);
    }

    void withoutItemsThePreviewStays()
    {
        makeStampDocument(0);
        auto win = makeDialog();
        CThumbnailSetting *body = win->body;
        QVERIFY(body->previewLabel->pixmap(Qt::ReturnByValue).isNull());
        // The marker stands for whatever the label showed before. A pixmap's cache key is shared
        // by its copies and differs for a newly drawn one, so an equal key proves that the label
        // was left alone.
        QPixmap marker(20, 20);
        marker.fill(Qt::red);
        body->previewLabel->setPixmap(marker);
        const qint64 key = body->previewLabel->pixmap(Qt::ReturnByValue).cacheKey();
        body->cardSizeSpin->setValue(300);
        body->iconSizeSpin->setValue(50);
        QCOMPARE(body->previewLabel->pixmap(Qt::ReturnByValue).cacheKey(), key);

        // Ok still builds the card from the lists.
        EditorAnswer answer;
        body->OnOk();
        QCOMPARE(answer.card.runs, 1);
        // The icon and the preset bottom field; neither needs a record.
        QCOMPARE(answer.card.elements.size(), 2);
    }

    // Three kinds of chips are pressed: the preset one, one of the available fields and one that
    // came by a drop. Only the last takes the selection, and pressing another kind does not take
    // it away.
    void onlyDroppedChipsAreSelected()
    {
        makeStampDocument();
        auto win = makeDialog();
        win->show();
        CThumbnailSetting *body = win->body;
        CTSItem *preset = chip(body, CThumbnailSetting::BottomList, 0);
        CTSItem *offered = chip(body, CThumbnailSetting::AvailableList, 0);
        press(preset);
        press(offered);
        QVERIFY(!preset->selected);
        QVERIFY(!offered->selected);
        QVERIFY(!body->selectedItem);

        FieldChipList *right = body->lists.at(CThumbnailSetting::RightList)->content;
        dragChip(offered, right, QPoint(20, 10));
        CTSItem *dropped = chip(body, CThumbnailSetting::RightList, 0);
        press(dropped);
        QVERIFY(dropped->selected);
        QCOMPARE(body->selectedItem, dropped);
        press(preset);
        QVERIFY(!preset->selected);
        QVERIFY(dropped->selected);

        // The next drop clears the selection.
        dragChip(chip(body, CThumbnailSetting::AvailableList, 2), right, QPoint(20, 60));
        QVERIFY(!dropped->selected);
        QVERIFY(!body->selectedItem);
    }

    // Keys and modifiers travel as int, a type QTest columns take without registration, and are
    // cast back in the test. Enter carries the keypad modifier, as Qt reports the keypad's key
    // that way.
    void dialogKeysLeaveItOpen_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier);
    }
    void dialogKeysLeaveItOpen()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        makeStampDocument();
        auto win = makeDialog();
        win->show();
        EditorAnswer answer;
        // Sent to the window and then to a child, because a key that a child does not use is
        // passed on to its parents and could reach the window that way.
        QTest::keyClick(win.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyClick(win->body->backgroundCombo, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(win->isVisible());
        QCOMPARE(answer.card.runs, 0);
        QCOMPARE(win->body->result, 0);
    }
};

// Supplies main() for the class. The moc include after it is needed because the Q_OBJECT class is
// declared in this source file.
ZT_TEST_WIDGETS_MAIN(TestQuickCards)
#include "tst_quickcards.moc"
