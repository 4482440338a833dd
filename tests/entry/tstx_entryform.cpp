/*
 * Checks the entry form and its window against a small in-memory document: sizes and layout,
 * shortcut keys, snapshot and restore of a record, remapping of tag positions, and what showing
 * and closing do. The cases build an EntryFormFixture first and a CEntryDlgWin on its storage and
 * settings second, so the window is destroyed before the data it uses. They then drive win.body
 * directly, often without showing it. The screen size, the camera source and the modal handler are
 * shared by the whole process, so helpers and cleanup() set them back after use.
 */
#include <QtTest>

#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "CCamCapture.h"
#include "CCamWidget.h"
#include "CCatManagerDlg.h"
#include "CCatManagerDlgWin.h"
#include "CCategoryManager.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CWebPage.h"
#include "EntryFormFixture.h"
#include "FieldNodeText.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "ScrollArea.h"
#include "WebTestSupport.h"

#include <QLineEdit>
#include <QListWidgetItem>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QWebEngineSettings>

#include <functional>
#include <memory>

namespace {

using D = CDataFile;
using F = EntryFormFixture;

// Pretends the primary screen has the given size (at 96 dots per inch) for one test.
class ScreenSize
{
public:
    // Must exist before the window is built, because the form works out its scale and button
    // styles from the screen during construction.
    explicit ScreenSize(const QSize &size) { setPrimaryScreenOverride(size, 96); }
    // Passes an invalid size, as cleanup() does, and does not go back to the 1280 x 1024 that
    // init() set. Nothing later in the same case should count on that size.
    ~ScreenSize() { setPrimaryScreenOverride(QSize()); }
};

// Answers every modal run with `act` (given the dialog) and the result 0.
class Seam
{
public:
    // The installed handler captures this object, so a Seam has to stay alive for as long as modal
    // runs can happen. The handler that was active before is kept and put back on destruction,
    // which lets seams nest.
    explicit Seam(std::function<void(const ModalSeam::Request &)> act)
    {
        // The kind is recorded before act runs. A modal run started from inside act comes back
        // through this same handler and is listed after the one that caused it, as with the
        // question asked while the category manager is open.
        m_previous = ModalSeam::install([this, act](const ModalSeam::Request &r) {
            ++runs;
            kinds.append(r.kind);
            act(r);
            ModalSeam::Answer a;
            a.answered = true;
            // The number reaches the caller as the outcome of the run: fitToScreen() returns it,
            // and the question before a delete takes it as Yes.
            a.result = 0;
            return a;
        });
    }
    ~Seam() { ModalSeam::install(m_previous); }

    int runs = 0;
    // Kinds of the modal runs in the order they began, so a test can check both which dialog ran
    // and how often.
    QStringList kinds;

private:
    ModalSeam::Handler m_previous;
};

// Turns a record into comparable text, one line for each field slot and the time of change last.
// Empty slots are described too, so a line's index equals its field number;
// snapshotRestoresEveryType relies on that when it replaces single lines.
QStringList recordText(const D::slinedata *r)
{
    QStringList out;
    for (const D::sfielddata *n : r->fields)
        out.append(describe(n));
    // Milliseconds are kept so that a time of change differing by less than a second still shows
    // up as a difference.
    out.append(r->dateTime.toString(Qt::ISODateWithMs));
    return out;
}

// A camera that delivers one grey frame forever.
class StillCapture : public CCamCapture
{
public:
    bool setProperty(int, double) override { return true; }
    bool grab() override { return true; }
    // Hands out a pointer into m_bytes without copying, so the frame's data is valid only while
    // this capture object lives.
    bool retrieve(CCamFrame &frame) override
    {
        frame.width = 8;
        frame.height = 6;
        frame.depth = CCamFrame::depth8U;
        frame.channels = 3;
        // Bytes from one row to the next: 8 pixels x 3 channels x 1 byte = 24, with no padding.
        frame.step = 24;
        frame.data = reinterpret_cast<const unsigned char *>(m_bytes.constData());
        return true;
    }

private:
    // Holds 144 bytes, which is the step of 24 times the height of 6. A change to the frame's size
    // has to change this product as well.
    QByteArray m_bytes = QByteArray(8 * 6 * 3, char(0x80));
};

// Looks for text painted on a light background: a grey value under 60 on the scale of 0 to 255
// counts as dark. The area must lie inside the image, since the pixels are read without a bounds
// check.
bool hasDarkPixel(const QImage &img, const QRect &area)
{
    // QRect::bottom() and right() name the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 60)
                return true;
    return false;
}

} // namespace

// Qt Test runs each private slot as a case, and a slot ending in _data fills the rows for the slot
// of the same name. init() and cleanup() run around each row, not just around each function, so a
// row starts from the same screen whatever the one before it did.
class TestEntryForm : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first case. Remap tables travel as QVector<int>, for example in the
    // data column of remapTableEdges.
    void initTestCase() { qRegisterMetaType<QVector<int>>(); }

    // Every case sees the same screen, whatever the display it runs on; cases that need
    // another set their own.
    void init() { setPrimaryScreenOverride(QSize(1280, 1024), 96); }

    // Runs after a failed row too. A failing QCOMPARE or QVERIFY returns from the test function at
    // once, so resetting at the end of the test itself would be skipped.
    void cleanup()
    {
        setPrimaryScreenOverride(QSize());
        // The source set by closeReleasesRecordAndCamera refers to a local counter of that
        // function, so it must not be left in place once the function has returned.
        CCamCapture::setSource({});
    }

    // The form shrinks its scale until 570 scaled pixels fit the screen less 100.
    void scaleFitsTheScreen_data()
    {
        QTest::addColumn<double>("uiScale");
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<double>("formScale");
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("1.0 on 768") << 1.0 << 768 << 1.0 << 40;
        // The limit is 768 - 100 = 668, but 570 x 1.5 = 855, so the scale drops to 668 / 570,
        // about 1.172. The row height is 40 x 1.172 = 46.9, cut to 46.
        QTest::newRow("1.5 on 768") << 1.5 << 768 << 668.0 / 570 << 46;
        // Here 855 is below 1080 - 100 = 980, so the wanted scale is kept.
        QTest::newRow("1.5 on 1080") << 1.5 << 1080 << 1.5 << 60;
        // The limit itself still fits: 784 - 100 = 684 and 570 x 1.2 = 684, so the scale is not
        // reduced.
        QTest::newRow("1.2 on 784 (exactly fits)") << 1.2 << 784 << 1.2 << 48;
    }

    void scaleFitsTheScreen()
    {
        QFETCH(double, uiScale);
        QFETCH(int, screenHeight);
        QFETCH(double, formScale);
        QFETCH(int, rowHeight);
        ScreenSize screen(QSize(1366, screenHeight));
        F f;
        // Has to be set before the window is constructed, because the checks follow with no
        // further call that could apply a new scale.
        f.settings->uiScale = uiScale;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        // 668 / 570 has no exact binary value, so the scale is compared with a tolerance, while
        // the sizes derived from it are whole numbers.
        QVERIFY(qAbs(win.body->formScale - formScale) < 1e-9);
        QCOMPARE(win.body->rowHeight, rowHeight);
        // Scaled sizes are cut, not rounded: at 668 / 570 a width of 800 becomes 937.5 and then
        // 937. The form has to cut in the same way for this to match.
        QCOMPARE(win.size(), QSize(int(800 * formScale), int(570 * formScale)));
        QCOMPARE(win.body->okButton->size(), QSize(int(80 * formScale), int(20 * formScale)));
    }

    // Checks the state right after construction, before any show, record or document.
    void construction()
    {
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        QVERIFY(win.property("CEntryDlgWin_").toBool());
        QCOMPARE(win.minimumSize(), QSize(600, 470));
        QCOMPARE(form->minimumSize(), QSize(600, 470));
        QCOMPARE(win.windowTitle(), QString("Edit Item"));
        // -1 is the value for a form closed without saving, so a window that is dropped before it
        // is used already reports that.
        QCOMPARE(form->exitCode, -1);
        for (QPushButton *b : {form->applyButton, form->prevButton, form->nextButton, form->okButton,
                               form->cancelButton, form->editTemplateButton}) {
            // In a QDialog, Enter clicks a default or auto-default button. With both switched off
            // on these buttons, the key is left to the form's own shortcut handling, which
            // shortcutFlags covers.
            QVERIFY(!b->isDefault());
            QVERIFY(!b->autoDefault());
            QVERIFY(b->property("redesign06062017").toBool());
        }
        QCOMPARE(form->navButtons(), QList<QPushButton *>({form->prevButton, form->nextButton}));
        QCOMPARE(form->scrollArea->widget(), static_cast<QWidget *>(form->pageStack));
        // No jQuery file in the test data: only the line that keeps a private copy.
        QVERIFY(form->jQueryScript.endsWith("\nvar qt = { 'jQuery': jQuery.noConflict(true) };\n\n"));

        QWebEngineSettings *web = form->hiddenPage->settings();
        QVERIFY(web->testAttribute(QWebEngineSettings::JavascriptEnabled));
        QVERIFY(!web->testAttribute(QWebEngineSettings::AutoLoadImages));
        QVERIFY(!web->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows));
        QVERIFY(!web->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
        QVERIFY(form->requestTimer->isSingleShot());

        // The different numbers of clicks, one and two, would reveal the two buttons being wired
        // to each other's signals.
        QSignalSpy left(form, &CEntryDlg::moveLeft);
        QSignalSpy right(form, &CEntryDlg::moveRight);
        form->prevButton->click();
        form->nextButton->click();
        form->nextButton->click();
        QCOMPARE(left.count(), 1);
        QCOMPARE(right.count(), 2);
    }

    // The navigation glyphs take the size that suits the zoom the screen gets.
    void navigationGlyphSize_data()
    {
        // The rules are compared as literal text, so the single and double spaces inside them
        // count.
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("rule");
        QTest::newRow("zoom 100") << QSize(3840, 2160) << "font-size: 18pt;  padding-top: -3px;";
        QTest::newRow("zoom 100, wide") << QSize(2560, 1080) << "font-size: 18pt;  padding-top: -3px;";
        QTest::newRow("zoom 125") << QSize(1920, 1080) << "font-size: 13pt; padding-top: -3px;";
        QTest::newRow("zoom 150") << QSize(1680, 1050) << "font-size: 21pt;  padding-top: -1px;";
        QTest::newRow("zoom 175") << QSize(1600, 900) << "font-size: 20pt;  padding-top: -1px;";
        QTest::newRow("zoom 200") << QSize(1366, 768) << "font-size: 15pt;  padding-top: -1px;";
    }

    void navigationGlyphSize()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, rule);
        ScreenSize screenSize(screen);
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        // The same selector starts the glyph rule shared by both buttons and the extra rule for
        // the next button.
        const QString selector = "CEntryDlgWin CEntryDlg QPushButton[QPushButton_2q3443=true] { ";
        for (QPushButton *b : win.body->navButtons())
            QVERIFY2(b->styleSheet().contains(selector + rule + "   }"), qPrintable(b->styleSheet()));
        // The padding rule has to be the last one here, before any fitToScreen(), which appends a
        // font rule of its own to the style sheet.
        QVERIFY(win.body->nextButton->styleSheet().endsWith(selector + "padding-left: 2px;  }"));
    }

    // The default-values form has no template to edit: its button stays out of sight.
    void editTemplateButtonPlace_data()
    {
        QTest::addColumn<bool>("defaultValues");
        QTest::newRow("item form") << false;
        QTest::newRow("default values") << true;
    }

    void editTemplateButtonPlace()
    {
        QFETCH(bool, defaultValues);
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), defaultValues);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // The sizes are above the minimum of 600 x 470, so none is clamped, and they go both down
        // and up to show that the button follows the right edge each way.
        for (const QSize &size : {QSize(800, 570), QSize(620, 480), QSize(1100, 700), QSize(700, 600)}) {
            win.resize(size);
            QCoreApplication::processEvents();
            QPushButton *b = win.body->editTemplateButton;
            // A button counts as out of sight if it is hidden or if it lies wholly outside the
            // form, so the form may use either way.
            const bool inSight = QRect(QPoint(0, 0), win.body->size()).intersects(b->geometry()) && b->isVisible();
            QCOMPARE(inSight, !defaultValues);
            if (!defaultValues)
                QCOMPARE(b->x(), win.width() - b->width() - 27);
        }
    }

    void okFollowsNavigationWhenNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("559") << 559 << true;
        QTest::newRow("560") << 560 << false;
        QTest::newRow("900") << 900 << false;
    }

    void okFollowsNavigationWhenNarrow()
    {
        QFETCH(int, width);
        QFETCH(bool, narrow);
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        // Lifts the minimum width of 600, which would otherwise turn the widths 559 and 560 into
        // 600.
        form->setMinimumSize(0, 0);
        form->resize(width, 500);
        // A hidden widget gets its resize event only when it is shown, and this window never is,
        // so the layout is asked for directly.
        form->layoutForm();
        // The button row ends 10 pixels above the bottom edge: at scale 1 its top is 500 - 10 - 20
        // = 470.
        const int y = int(500 - 10 - 20 * form->formScale);
        QCOMPARE(form->applyButton->pos(), QPoint(15, y));
        QCOMPARE(form->prevButton->x(), 15 + form->applyButton->width() + 10);
        QCOMPARE(form->nextButton->x(), form->prevButton->x() + form->prevButton->width() + 10);
        // From 560 up, OK and Cancel sit around the middle: at 900 OK starts at 450 - 90 = 360
        // and, being 80 wide, ends at 440, while Cancel starts at 460. Below 560 both line up
        // after the next button, with gaps of 10.
        const int okX = narrow ? form->nextButton->x() + form->nextButton->width() + 10 : width / 2 - 90;
        QCOMPARE(form->okButton->pos(), QPoint(okX, y));
        const int d = narrow ? okX + form->okButton->width() : width / 2;
        QCOMPARE(form->cancelButton->pos(), QPoint(d + 10, y));
        // areaSize is 3 pixels narrower than the scroll area checked below: for 559 it is 421,
        // against 424.
        QCOMPARE(form->areaSize, QSize(width - 23 - 115, 500 - 40));
        QCOMPARE(form->tabList->geometry(), QRect(width - 10 - 115, 0, 115, 500 - form->rowHeight));
        QCOMPARE(form->scrollArea->geometry(), QRect(10, 0, width - 115 - 20, 500 - form->rowHeight));
        // Laying out also starts the resize timer, so part of the work after a resize is left
        // until the timer fires.
        QVERIFY(form->resizeTimer->isActive());
    }

    // Control and Return set their flags, straight on the form or from inside a page through
    // the scroll area; any release clears both. (Both together save and close: the write-back
    // tests.)
    void shortcutFlags_data()
    {
        QTest::addColumn<bool>("insidePage");
        QTest::newRow("on the form") << false;
        QTest::newRow("inside a page") << true;
    }

    void shortcutFlags()
    {
        QFETCH(bool, insidePage);
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        auto *page = new QWidget;
        // Keys are sent to a child of the page, not to the page itself, to show that they get to
        // the form through more than one level of parents.
        auto *inner = new QWidget(page);
        inner->setFocusPolicy(Qt::StrongFocus);
        form->pageStack->addWidget(page);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QWidget *target = insidePage ? inner : static_cast<QWidget *>(form);

        QTest::keyPress(target, Qt::Key_Control);
        QVERIFY(form->ctrlDown);
        QVERIFY(!form->enterDown);
        // A is released although it was never pressed: the release of an unrelated key is enough
        // to clear the Control flag.
        QTest::keyRelease(target, Qt::Key_A);
        QVERIFY(!form->ctrlDown);
        QVERIFY(!form->enterDown);
        QTest::keyPress(target, Qt::Key_Enter);
        QVERIFY(form->enterDown);
        QVERIFY(!form->ctrlDown);
        QTest::keyRelease(target, Qt::Key_Enter);
        QVERIFY(!form->enterDown);
    }

    // Grabs the form twice, without and with the mass-edit hint, and looks for text where the
    // buttons normally are. A grab paints the form at once, so no event loop is needed between
    // setting the flag and reading the image.
    void massEditHint()
    {
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // Without the hint the same buttons are hidden by hand, so only the text differs.
        for (QPushButton *b : {form->applyButton, form->prevButton, form->nextButton})
            b->hide();
        const QImage plain = form->grab().toImage();
        form->massEdit = true;
        const QImage hinted = form->grab().toImage();
        QVERIFY(form->applyButton->isHidden());
        QVERIFY(form->prevButton->isHidden());
        QVERIFY(form->nextButton->isHidden());
        // OK has to stay, since mass editing still ends with it.
        QVERIFY(!form->okButton->isHidden());

        const int h = form->height();
        // The two hint lines are 12 pixels high and start 32 and 18 pixels above the bottom edge,
        // so the areas do not overlap and each line is proved on its own.
        const QRect firstLine(10, h - 32, 150, 12);
        const QRect secondLine(10, h - 18, 150, 12);
        // Makes sure the left end of the hint area is light without the hint; otherwise the dark
        // pixels found next could belong to the background.
        QVERIFY(!hasDarkPixel(plain, QRect(10, h - 32, 4, 26)));
        QVERIFY(hasDarkPixel(hinted, firstLine));
        QVERIFY(hasDarkPixel(hinted, secondLine));
        QVERIFY(hinted.copy(firstLine) != plain.copy(firstLine));

        // Clearing the flag is followed by hiding and showing the window, because it is the new
        // show that brings the buttons back. isHidden() tells a button's own state apart from that
        // of its parents.
        form->massEdit = false;
        win.hide();
        win.show();
        QVERIFY(!form->applyButton->isHidden());
        QVERIFY(!form->prevButton->isHidden());
    }

    // Every field comes back with its type, key and value in its own slot, the empty slots of
    // type 5 and of a missing value included, and the time of change with them.
    void snapshotRestoresEveryType_data()
    {
        // -1 stands for no missing field; other values are the number of the slot to empty before
        // the snapshot.
        QTest::addColumn<int>("missingField");
        QTest::addColumn<bool>("ignoreDiaeresis");
        QTest::newRow("all values") << -1 << false;
        QTest::newRow("all values, folded search") << -1 << true;
        QTest::newRow("missing text") << int(F::text) << false;
        QTest::newRow("missing time (last)") << int(F::time) << false;
    }

    // Takes a snapshot, overwrites the record with another set of values and restores it,
    // comparing the record's text before and after. The snapshot itself is checked in between,
    // because its search copy is made anew and depends on the folding setting.
    void snapshotRestoresEveryType()
    {
        QFETCH(int, missingField);
        QFETCH(bool, ignoreDiaeresis);
        F f;
        if (ignoreDiaeresis)
            f.document->doc.props.insert("Ignore diaeresis", "1");
        if (missingField >= 0)
            f.record->freeFieldAt(missingField);
        QVERIFY(f.record->fieldAt(F::none5) == nullptr);
        const QStringList before = recordText(f.record);

        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        form->document = f.document.get();
        form->record = f.record;
        form->snapshotRecord();
        // The snapshot keeps a slot for each field, with null for an empty one, so the index stays
        // the field number.
        QCOMPARE(form->recordSnapshot.size(), int(F::fieldCount));
        QVERIFY(form->recordSnapshot.at(F::none5) == nullptr);
        if (missingField >= 0)
            QVERIFY(form->recordSnapshot.at(missingField) == nullptr);
        const auto *searchCopy = static_cast<const D::sfieldString *>(form->recordSnapshot.at(F::string));
        // Folding lowers the case and drops the accent, so Sévres 1 is kept as sevres 1; without
        // it the text is taken unchanged.
        QCOMPARE(searchCopy->searchText, ignoreDiaeresis ? QString("sevres 1") : QString("Sévres 1"));

        f.fill(f.record, 2);
        f.record->dateTime = QDateTime::currentDateTimeUtc();
        // Guards the test itself: if the new values equalled the old ones, a restore that did
        // nothing would pass.
        QVERIFY(recordText(f.record) != before);

        form->restoreRecord();
        // Without folding the search copy is the text itself again.
        QStringList expected = before;
        if (!ignoreDiaeresis) {
            expected[F::string] = QString("type 3, key \"f3\":\"Sévres 1\" search \"Sévres 1\"");
            // When the text field is the missing one, its line must stay the description of an
            // empty slot, so it is not replaced.
            if (missingField != F::text)
                expected[F::text] = QString("type 4, key \"f4\":\"notes 1\" search \"notes 1\"");
        }
        QCOMPARE(recordText(f.record), expected);
        // Checks type and key against the document's header as well, so a value put back into a
        // neighbouring slot is caught.
        for (int i = 0; i < F::fieldCount; ++i) {
            const D::sfielddata *n = f.record->fieldAt(i);
            if (n) {
                QCOMPARE(n->type, f.document->doc.docHeader.at(i).type);
                QCOMPARE(n->key(), f.key(i));
            }
        }
        // Restoring uses the snapshot up, so a second Cancel has nothing to put back.
        QVERIFY(!form->hasSnapshot());
        QVERIFY(form->recordSnapshot.isEmpty());
    }

    // Apply takes a new snapshot: Cancel then goes back to the Apply, not to the opening.
    void restoreGoesBackToTheLastSnapshot()
    {
        F f;
        // With folding on, a restore gives back the search copies just as fill() wrote them, so
        // the record texts can be compared whole. Without it two lines would need adjusting, as in
        // snapshotRestoresEveryType.
        f.document->doc.props.insert("Ignore diaeresis", "1");
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        form->document = f.document.get();
        form->record = f.record;
        form->snapshotRecord();
        f.fill(f.record, 2);
        const QStringList applied = recordText(f.record);
        // Replaces the first snapshot. The record goes through value sets 1, 2 and 3, and the
        // restore has to end at 2.
        form->snapshotRecord();
        f.fill(f.record, 3);
        form->restoreRecord();
        QCOMPARE(recordText(f.record), applied);
    }

    // A restore puts a copy back only into the record it was taken of, and only once.
    void restoreNeedsItsOwnSnapshot()
    {
        F f;
        auto *other = new D::slinedata;
        // Creates the slots that fill() then writes to; a new record has to be prepared for this
        // document's fields first.
        f.document->initRecordFields(other);
        f.fill(other, 4);
        f.document->doc.records.append(other);
        const QStringList otherBefore = recordText(other);

        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        form->document = f.document.get();
        form->record = other;
        form->restoreRecord(); // no snapshot yet
        QCOMPARE(recordText(other), otherBefore);

        form->record = f.record;
        form->snapshotRecord();
        form->record = other;
        form->restoreRecord(); // the snapshot is the first record's
        QCOMPARE(recordText(other), otherBefore);

        form->record = f.record;
        f.fill(f.record, 2);
        form->restoreRecord();
        const QStringList restored = recordText(f.record);
        f.fill(f.record, 3);
        // Taken after the snapshot was used, so the next restore must leave value set 3 standing.
        const QStringList changedAgain = recordText(f.record);
        form->restoreRecord(); // already handed over
        QCOMPARE(recordText(f.record), changedAgain);
        QVERIFY(changedAgain != restored);
    }

    // The Tags editor's Manager renumbers the field's values in every record; the snapshot
    // follows its table, so Cancel restores the same tags under their new positions.
    void managerRemapsTheSnapshot_data()
    {
        // In restoredTags the tags keep the order they had in the record, not ascending order.
        // Deleting red moves blue from position 2 to 1, and red itself is gone, which leaves {1}.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("valuesAfter");
        QTest::addColumn<QList<int>>("restoredTags");
        // The record holds "red" (0) and "blue" (2).
        QTest::newRow("delete red") << "delete 0" << QStringList{"green", "blue"} << QList<int>{1};
        QTest::newRow("delete green") << "delete 1" << QStringList{"red", "blue"} << QList<int>{0, 1};
        QTest::newRow("sort descending") << "za" << QStringList{"red", "green", "blue"} << QList<int>{0, 2};
        // Red moves from 0 to 2 and blue from 2 to 0, so {0, 2} turns into {2, 0}.
        QTest::newRow("sort ascending") << "az" << QStringList{"blue", "green", "red"} << QList<int>{2, 0};
        QTest::newRow("move blue up") << "up 2" << QStringList{"red", "blue", "green"} << QList<int>{0, 1};
    }

    void managerRemapsTheSnapshot()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, valuesAfter);
        QFETCH(QList<int>, restoredTags);
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        form->document = f.document.get();
        form->record = f.record;
        // Has to come before the Manager runs: the positions kept here are the old ones, and the
        // Manager's table translates them.
        form->snapshotRecord();

        // The editor holds a pointer to the form's ctrlDown. Being declared after the window, it
        // is destroyed first and never outlives that flag.
        CCategoryManager tagsEditor(&form->ctrlDown, f.document.get(), f.settings.get(), F::tags, nullptr, 1.0);
        tagsEditor.record = f.record;
        // The property is the text false, not a bool.
        tagsEditor.setProperty("isMassEdit", "false");
        tagsEditor.setCategories(f.document->doc.docHeader.at(F::tags).values, {0, 2}, false);
        form->watchTagPositions(&tagsEditor);
        // A second connection would apply the table twice. After deleting red the table is {-1, 0,
        // 1}: blue goes from 2 to 1, and a second pass would take 1 to 0, which is green.
        form->watchTagPositions(&tagsEditor); // made once, however often asked

        // The user unticks everything, then runs the Manager.
        f.record->setTags(F::tags, {}, f.key(F::tags));
        // Plays the user inside the Manager while its modal run is in progress. A failing QVERIFY
        // in here returns from the lambda only, so the checks after the click still run.
        Seam seam([&](const ModalSeam::Request &r) {
            if (r.kind != "categoryManager")
                return; // the delete's question: Yes
            auto *dlg = qobject_cast<CCatManagerDlgWin *>(r.dialog);
            QVERIFY(dlg);
            CCatManagerDlg *body = dlg->body;
            const QStringList words = action.split(' ');
            if (words[0] == "delete") {
                // Delete works on ticked rows, while moving up, further down, works on the current
                // row; each action prepares its own kind of selection.
                body->valueList->item(words[1].toInt())->setCheckState(Qt::Checked);
                body->OnDelCat();
            }
            else if (words[0] == "az" || words[0] == "za") {
                body->OnAZSelCat(words[0] == "za");
            }
            else if (words[0] == "up") {
                body->valueList->setCurrentRow(words[1].toInt());
                body->OnUpSelCat(false);
            }
        });
        // The click returns only after the seam has answered the modal run, so the header's values
        // and the snapshot can be checked right away.
        tagsEditor.managerButton()->click();
        QCOMPARE(seam.kinds.count("categoryManager"), 1);
        QCOMPARE(f.document->doc.docHeader.at(F::tags).values, valuesAfter);

        form->restoreRecord();
        // The record itself was emptied above, so these tags can come only from the remapped
        // snapshot.
        QCOMPARE(f.record->intList(F::tags, D::FT_TAGS, f.key(F::tags)), restoredTags);
    }

    // The table is indexed by old position and holds the new one, with -1 for a deleted value. An
    // empty table means that nothing moved, which is not the same as everything being deleted.
    void remapTableEdges_data()
    {
        QTest::addColumn<QList<int>>("tags");
        QTest::addColumn<int>("field");
        QTest::addColumn<QVector<int>>("table");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("empty table keeps all") << QList<int>{0, 2} << int(F::tags) << QVector<int>{} << QList<int>{0, 2};
        QTest::newRow("other field untouched") << QList<int>{0, 2} << int(F::text) << QVector<int>{-1, -1, -1}
                                               << QList<int>{0, 2};
        // The table has three entries: 0 becomes 1, and 7 lies past the end and is dropped without
        // reading the table.
        QTest::newRow("position past the table dropped")
            << QList<int>{0, 7} << int(F::tags) << QVector<int>{1, 0, 2} << QList<int>{1};
        // A stored -1 is no valid index and is dropped; 2 becomes 0.
        QTest::newRow("negative position dropped")
            << QList<int>{-1, 2} << int(F::tags) << QVector<int>{0, 1, 0} << QList<int>{0};
        QTest::newRow("all deleted") << QList<int>{0, 1} << int(F::tags) << QVector<int>{-1, -1, 0} << QList<int>{};
        // A field number the document does not have leaves the snapshot as it is.
        QTest::newRow("field out of range") << QList<int>{0, 2} << 99 << QVector<int>{-1, -1, -1} << QList<int>{0, 2};
    }

    void remapTableEdges()
    {
        QFETCH(QList<int>, tags);
        QFETCH(int, field);
        QFETCH(QVector<int>, table);
        QFETCH(QList<int>, expected);
        F f;
        f.record->setTags(F::tags, tags, f.key(F::tags));
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        form->document = f.document.get();
        form->record = f.record;
        form->snapshotRecord();
        // Calls the step that the Tags editor's notification leads to, so tables can be tried that
        // the Manager would hardly produce.
        form->remapSnapshotTags(field, table);
        form->restoreRecord();
        QCOMPARE(f.record->intList(F::tags, D::FT_TAGS, f.key(F::tags)), expected);
        // In one row the table names this text field, which must not be treated as a list of tags.
        QCOMPARE(describe(f.record->fieldAt(F::text)), QString("type 4, key \"f4\":\"notes 1\" search \"notes 1\""));
    }

    // Centred positions are half of what is left over: for 800 x 568 on 1024 x 768 that is (1024 -
    // 800) / 2 = 112 and (768 - 568) / 2 = 100.
    void fitToScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("before");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QRect>("after");
        const QSize small(1024, 768);
        // High enough that a bottom edge at 490 stays above 0.6 x 1000 = 600, so these rows test
        // the rule for the right edge without centring.
        const QSize tall(1024, 1000);
        // 700 high is more than 768 - 100: 568 high and centred.
        QTest::newRow("too high") << small << QRect(10, 10, 800, 700) << false << QRect(112, 100, 800, 568);
        // Bottom at 620, below 0.6 x 768 = 460.8: centred.
        QTest::newRow("low bottom") << small << QRect(10, 20, 700, 600) << false << QRect(162, 84, 700, 600);
        // Bottom at 490, above 600; right edge at 1100: moved to x 0 and as wide as the screen.
        QTest::newRow("past the right edge") << tall << QRect(400, 10, 700, 480) << false << QRect(0, 10, 1024, 480);
        // 324 + 700 = 1024: touching the screen's edge already counts as running past it.
        QTest::newRow("right edge on the screen's") << tall << QRect(324, 10, 700, 480) << false
                                                    << QRect(0, 10, 1024, 480);
        QTest::newRow("fits") << tall << QRect(10, 10, 700, 480) << false << QRect(10, 10, 700, 480);
        // Centred, and still wider than the screen.
        QTest::newRow("too high and too wide") << small << QRect(10, 10, 1100, 700) << false
                                               << QRect(0, 100, 1024, 568);
        // After a maximised run nothing is fitted.
        QTest::newRow("was maximised") << small << QRect(400, 10, 800, 700) << true << QRect(400, 10, 800, 700);
    }

    void fitToScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, before);
        QFETCH(bool, maximised);
        QFETCH(QRect, after);
        ScreenSize screenSize(screen);
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        win.resize(before.size());
        win.move(before.topLeft());
        // Sets the mark of an earlier maximised run, then goes back to a normal window. The
        // geometry is set again, since the change of state may have altered it.
        if (maximised) {
            win.setWindowState(Qt::WindowMaximized);
            QVERIFY(win.rememberMaximized());
            win.setWindowState(Qt::WindowNoState);
            win.resize(before.size());
            win.move(before.topLeft());
        }
        QRect during;
        // The geometry is read during the modal run, because that is what the user would see.
        Seam seam([&](const ModalSeam::Request &r) {
            QCOMPARE(r.dialog, &win);
            during = QRect(win.pos(), win.size());
        });
        QCOMPARE(win.fitToScreen(), 0);
        QCOMPARE(seam.kinds, QStringList{"entryForm"});
        QCOMPARE(during, after);
        // The font rule is appended to the navigation buttons in the maximised row too, where the
        // geometry is left alone.
        for (QPushButton *b : win.body->navButtons())
            QVERIFY(b->styleSheet().endsWith("font-size: 15pt; font-family: '" + b->font().family() + "' }"));
    }

    // The method stores the current state and returns it, so a later call on a normal window
    // clears the mark again.
    void rememberMaximized()
    {
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        QVERIFY(!win.wasMaximized);
        win.setWindowState(Qt::WindowMaximized);
        QVERIFY(win.rememberMaximized());
        QVERIFY(win.wasMaximized);
        win.setWindowState(Qt::WindowNoState);
        QVERIFY(!win.rememberMaximized());
        QVERIFY(!win.wasMaximized);
    }

    // However a run ended before, each show starts with "closed without saving".
    void everyShowResetsExitCode()
    {
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        for (int code : {0, 10, 0}) {
            win.body->exitCode = code;
            win.show();
            QCOMPARE(win.body->exitCode, -1);
            win.close();
        }
        win.resize(900, 650);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // The form has no offset inside the window and fills it, also after a resize made while
        // the window was hidden.
        QCOMPARE(win.body->pos(), QPoint(0, 0));
        QCOMPARE(win.body->size(), win.size());
        QCOMPARE(win.storedSize, win.size());
    }

    void showKeepsTheMinimumSize()
    {
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        // With the minimum of 600 x 470 still in force, the resize to 500 x 300 would be clamped
        // and the show would start from another size.
        win.setMinimumSize(0, 0);
        win.body->setMinimumSize(0, 0);
        win.resize(500, 300);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QCOMPARE(win.size(), QSize(800, 570));
    }

    // Closing lets go of the record and stops the camera, whichever way the run ends.
    void closeReleasesRecordAndCamera_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close") << "close";
        QTest::newRow("escape") << "escape";
        QTest::newRow("done") << "done";
    }

    void closeReleasesRecordAndCamera()
    {
        QFETCH(QString, how);
        int opened = 0;
        // Counts how often a camera is opened and passes ownership of a new still camera to the
        // caller. The counter is captured by reference, so cleanup() has to remove this source
        // afterwards.
        CCamCapture::setSource([&opened](int, bool *) {
            ++opened;
            return std::unique_ptr<CCamCapture>(new StillCapture);
        });
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        auto *page = new QWidget;
        win.body->pageStack->addWidget(page);
        auto *camera = new CCamWidget(f.settings.get(), page);
        // Makes the camera known to the form, which is how closing can stop it.
        win.body->attachCamera(camera);
        win.body->record = f.record;
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // Started by hand: the checks after closing mean something only if the camera was running
        // and held a capture.
        camera->OnStartCam();
        QVERIFY(camera->running);
        QVERIFY(camera->capture);
        QCOMPARE(opened, 1);

        if (how == "close")
            win.close();
        else if (how == "escape")
            QTest::keyClick(win.body, Qt::Key_Escape);
        else
            win.done(0);
        // The three ways out must give the same result, so the checks are shared: no record
        // pointer left behind, the camera stopped and its capture released.
        QVERIFY(!win.isVisible());
        QVERIFY(win.body->record == nullptr);
        QVERIFY(!camera->running);
        QVERIFY(!camera->capture);
    }

    // The first form page scrolls at the size its fields need; the other pages fill the area.
    void changeTabSizesThePage()
    {
        // Builds three bare pages and their tabs by hand, in place of the form's own page
        // building, and then switches between them.
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        for (int i = 0; i < 3; ++i) {
            form->pageWidgets.append(new QWidget);
            form->pageStack->addWidget(form->pageWidgets.last());
        }
        // Tabs first, as the pages are built: the list then picks no page on its own.
        const QSignalBlocker quiet(form->tabList);
        for (int i = 0; i < 3; ++i) {
            auto *item = new QListWidgetItem(QStringLiteral("page %1").arg(i), form->tabList);
            // This role on an item marks the first form page; OnChangeTab() picks the scrolling
            // layout by it.
            if (i == 0)
                item->setData(CEntryDlg::firstFormPageRole, CEntryDlg::firstFormPageRole);
            form->pageItems.append(item);
        }
        // Tells the form that its pages are there, since the code that normally builds them has
        // not run.
        form->pagesBuilt = true;
        form->pageSize = QSize(640, 900);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));

        form->tabList->setCurrentRow(2);
        // The list's signals are blocked, so selecting the row changes no page and the slot is
        // called directly.
        form->OnChangeTab(form->pageItems[2], nullptr);
        QVERIFY(!form->firstFormShown);
        QCOMPARE(form->pageStack->currentIndex(), 2);
        QCOMPARE(form->pageStack->size(), form->areaSize);
        QCOMPARE(form->scrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form->size(), win.size());

        form->tabList->setCurrentRow(0);
        form->OnChangeTab(form->pageItems[0], form->pageItems[2]);
        QVERIFY(form->firstFormShown);
        QCOMPARE(form->pageStack->currentIndex(), 0);
        // 640 x 900 is higher than the scroll area, so this page needs the vertical scroll bar
        // that the other pages have switched off.
        QCOMPARE(form->pageStack->size(), QSize(640, 900));
        QCOMPARE(form->scrollArea->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

        // A resize keeps the first page at its own size and the others at the area's.
        win.resize(win.width() + 40, win.height() + 30);
        QCOMPARE(form->pageStack->size(), QSize(640, 900));
    }

    // The window grows until the page stack fits beside the tabs; it never shrinks here.
    void adjustSizeToContent_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QSize>("after");
        // The extra 115 is the width of the tab list, 20 the margins beside the scroll area and 40
        // the button row below it.
        QTest::newRow("wider and higher") << QSize(900, 700) << QSize(900 + 115 + 20, 700 + 40);
        // The width needed is 300 + 135 = 435, below the present 800, so only the height grows, to
        // 700 + 40.
        QTest::newRow("higher only") << QSize(300, 700) << QSize(800, 740);
        QTest::newRow("fits") << QSize(300, 200) << QSize(800, 570);
    }

    void adjustSizeToContent()
    {
        QFETCH(QSize, page);
        QFETCH(QSize, after);
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        win.resize(800, 570);
        // Confirms the starting point, 665 x 530, from which the expected sizes are worked out.
        QCOMPARE(win.body->scrollArea->size(), QSize(800 - 115 - 20, 570 - 40));
        win.body->pageStack->resize(page);
        win.adjustSizeToContent();
        QCOMPARE(win.size(), after);
    }

    // Width and height are raised separately, each to at least 800 and 570, and a side that is
    // already larger is kept.
    void ensureMinimumWindowSize_data()
    {
        QTest::addColumn<QSize>("before");
        QTest::addColumn<QSize>("after");
        QTest::newRow("narrow and low") << QSize(500, 300) << QSize(800, 570);
        QTest::newRow("narrow but high") << QSize(500, 900) << QSize(800, 900);
        QTest::newRow("wide but low") << QSize(1000, 300) << QSize(1000, 570);
        QTest::newRow("large enough") << QSize(900, 600) << QSize(900, 600);
    }

    void ensureMinimumWindowSize()
    {
        QFETCH(QSize, before);
        QFETCH(QSize, after);
        F f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        // Both minimum sizes have to go, the window's and the form's, or sizes such as 500 x 300
        // would never be reached.
        win.setMinimumSize(0, 0);
        win.body->setMinimumSize(0, 0);
        win.resize(before);
        win.body->ensureMinimumWindowSize();
        QCOMPARE(win.size(), after);
    }
};

// Supplies the program's main function. The moc output is included after it because the Q_OBJECT
// class is declared in a .cpp file and not in a header.
ZT_TEST_WEBENGINE_MAIN(TestEntryForm)

#include "tstx_entryform.moc"
