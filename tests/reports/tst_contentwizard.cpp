/*
 * Drives the checklist and cards wizards the way a user would, dragging field chips into the order
 * list and pressing Ok, then loads the saved template and compares its contents with exact
 * expected strings. A typical test runs makeDocument, makeWizard, orderFields, an Answers object
 * and Ok, and ends with readTemplate. The document must come first, because the wizard is given
 * pointers into the shared env, and cleanup drops that env after the test. Two tests go further:
 * they render the template to an image and look for dark pixels, to catch text cut by the edge of
 * its box.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeSpinBox.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "CWizardContentList.h"
#include "CWizardContentListWin.h"
#include "CDrawMode.h"
#include "TemplateWalk.h"
#include "DocumentEnv.h"
#include "FieldChipScene.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using D = CDataFile;

namespace {

// "kind key x y w h" of a frame's element, with the picture index and alignment of an Image
// List element appended.
QString describe(const CREPageItem *frame)
{
    // The position and size come from the frame, while kind, key and picture data come from its
    // partner. A frame without a partner is still described, with kind 0 and an empty key, so a
    // stray element shows up in a comparison instead of vanishing. Numbers are fixed to two
    // decimals, which lets tests compare whole strings such as "5 f1 130.67 0.00 130.00 30.00".
    const QRectF r = frame->mappedSizeRect();
    const CREPageItem *c = frame->partner;
    QString text = QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(c ? c->kind : 0)
                       .arg(c ? c->key : QString())
                       .arg(r.x(), 0, 'f', 2)
                       .arg(r.y(), 0, 'f', 2)
                       .arg(r.width(), 0, 'f', 2)
                       .arg(r.height(), 0, 'f', 2);
    // Picture index and alignment are appended for image elements only, so a field shown as plain
    // text has no such ending. The test for cards without an Image List field depends on that
    // difference.
    if (c && c->kind == REKindImageField)
        text += QStringLiteral(" i%1 a%2").arg(c->listIndex).arg(c->alignment);
    return text;
}

QStringList describeAll(const CREPage *page)
{
    // The strings keep the order of the page's item list, so comparing two lists also checks the
    // order in which the wizard created the elements.
    QStringList out;
    for (const CREPageItem *frame : page->items)
        out << describe(frame);
    return out;
}

// A template file as the report manager reads it back.
struct ReadTemplate
{
    // Stays false both when the file cannot be opened and when loading fails; the other members
    // then keep their empty defaults.
    bool loaded = false;
    QString title;
    QSizeF page;
    QSizeF block;
    QPointF gridStep;
    // Elements of the first block only, placed relative to the block's own corner.
    QStringList blockItems;
    // Everything on the first page except labels, block references included. Comparing it with a
    // pure reference grid therefore also proves that no unexpected element lies on the page.
    QStringList pageItems;
    QStringList labels; // the kind-6 elements of the page, with their texts
    // Number of block references on the first page, which is how many items one page can take.
    int references = 0;
};

ReadTemplate readTemplate(const QString &path, D *doc, CAppSettings *settings)
{
    // The result holds only copied strings and numbers, so it stays valid after the local view is
    // destroyed on return.
    ReadTemplate t;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return t;
    QDataStream stream(&file);
    // The stream version decides how Qt types are decoded, so it has to be set before load reads
    // the first value.
    stream.setVersion(QDataStream::Qt_4_6);
    CReportPE view(doc, settings);
    // A return value of 0 from load means success.
    t.loaded = view.load(stream) == 0;
    if (!t.loaded)
        return t;
    t.title = view.title;
    t.gridStep = QPointF(view.gridStepX, view.gridStepY);
    // QList's value() gives a default for a missing index, so a template without groups or pages
    // yields a null page here instead of an out-of-range access.
    CREPage *page = view.pageGroups.value(0).value(0);
    if (page) {
        t.page = page->pageSize();
        for (const CREPageItem *frame : page->items) {
            const CREPageItem *c = frame->partner;
            // Block references are counted as well as described, so a test can check their number
            // apart from their places.
            if (c && c->kind == REKindBlock) {
                ++t.references;
                t.pageItems << describe(frame);
            } else if (c && c->kind == REKindLabel) {
                // Labels get three more parts: the shown text in quotes, then 1 or 0 for
                // literalText and for fixedContent. The title ends in "1 0", while the date and
                // the page number end in "0 1".
                t.labels << describe(frame)
                                + QStringLiteral(" \"%1\" %2 %3")
                                      .arg(c->displayText())
                                      .arg(c->literalText ? 1 : 0)
                                      .arg(c->fixedContent ? 1 : 0);
            } else {
                t.pageItems << describe(frame);
            }
        }
    }
    if (!view.blocks.isEmpty()) {
        t.block = view.blocks.first()->pageSize();
        t.blockItems = describeAll(view.blocks.first());
    }
    return t;
}

// The references a grid of blocks gives, column by column.
QStringList referenceGrid(const QList<double> &xs, const QList<double> &ys, QSizeF size)
{
    // The strings must match describe() character for character: kind 8, key 1, two decimals. With
    // x values 40 and 440, the whole column at 40 is listed before the first reference at 440.
    QStringList out;
    for (double x : xs)
        for (double y : ys)
            out << QStringLiteral("8 1 %1 %2 %3 %4")
                       .arg(x, 0, 'f', 2)
                       .arg(y, 0, 'f', 2)
                       .arg(size.width(), 0, 'f', 2)
                       .arg(size.height(), 0, 'f', 2);
    return out;
}

// Answers every box; remembers the texts of the message boxes. `onPaper` fills the paper dialog.
struct Answers
{
    // One entry for each request that reached the handler, whatever its kind. An empty list proves
    // that no box was opened at all.
    QStringList kinds;
    // Title and text of "info" boxes, joined by a bar, as in "Error|Can't save report!...".
    QStringList texts;
    std::function<void(CPaperSizeDlg *)> onPaper;
    // The handler that was installed before this object, put back by the destructor.
    ModalSeam::Handler previous;

    Answers()
    {
        // The handler captures this, so the object has to stay at its address for as long as it is
        // installed. Tests keep it as a local variable and create it before the action that may
        // open a box.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            // Each request is marked as answered with result 0, so no box waits for a user and
            // blocks the test run.
            a.answered = true;
            a.result = 0;
            if (r.kind == QLatin1String("info"))
                texts << r.title + "|" + r.text;
            // The paper dialog is recognised by its window type, and onPaper gets the body inside
            // it. Without an onPaper function the dialog is answered with its fields untouched.
            if (auto *paper = qobject_cast<CPaperSizeDlgWin *>(r.dialog)) {
                if (onPaper)
                    onPaper(paper->body);
            }
            return a;
        });
    }
    // Restoring in the destructor also covers a QVERIFY or QCOMPARE that fails and returns early,
    // so the next test does not call into a dead object.
    ~Answers() { ModalSeam::install(previous); }
};

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened gives the same empty array as an empty file, so callers compare
    // against content that is not empty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}


// The ink of a rendered page: pixels clearly darker than the white paper.
bool isInk(QRgb pixel)
{
    // White has grey value 255. The limit leaves out the pale edge pixels of smoothed text: grey
    // 169 counts as ink, 170 does not.
    return qGray(pixel) < 170;
}

// A field box of a rendered page, in the page's own units.
struct FieldBox
{
    QRectF rect;
    QString key;
};

// The field boxes of the page's block references, each at its reference's place.
QList<FieldBox> fieldBoxes(const CREPage *page)
{
    // Boxes are returned in page units, not pixels; the caller multiplies by its drawing scale.
    QList<FieldBox> boxes;
    for (const CREPageItem *frame : page->items) {
        const CREPageItem *reference = frame->partner;
        // References without a block have nothing to list, and those with a negative index are not
        // bound to an item. Both are skipped, so the result depends on the page being bound when
        // this is called.
        if (!reference || reference->kind != REKindBlock || !reference->block || reference->listIndex < 0)
            continue;
        // Elements of a block are placed relative to the block, so the reference's corner is
        // added. With a reference at 40,60 and an element at 130.67,0 the box lies at 170.67,60 on
        // the page.
        const QPointF at = frame->mappedSizeRect().topLeft();
        for (const CREPageItem *inner : reference->block->items) {
            // Only plain field elements count. The image slots of a card have another kind and are
            // left out, which keeps the expected number of boxes at three per item.
            if (inner->partner && inner->partner->kind == REKindField)
                boxes << FieldBox{inner->mappedSizeRect().translated(at), inner->partner->key};
        }
    }
    return boxes;
}

// Whether any pixel of row y between x0 and x1 is ink.
bool rowHasInk(const QImage &image, int y, int x0, int x1)
{
    // Rows outside the image count as empty, which lets callers probe just above or below a box
    // without checking the range themselves.
    if (y < 0 || y >= image.height())
        return false;
    // x1 is exclusive, and both ends are clamped to the image because QImage::pixel must not be
    // asked for a position outside it.
    for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
        if (isInk(image.pixel(x, y)))
            return true;
    return false;
}
} // namespace

// The tests share nothing but env, which each one fills anew through makeDocument. Slots ending in
// _data supply the rows for the slot of the same name, and QtTest runs that slot once for each
// row. Windows and Answers are locals, so they are gone before cleanup destroys the environment
// they point into.
class TestContentWizard : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentEnv> env;

    // The folder in which the wizard saves its templates. The string ends with a slash, so file
    // names are appended to it directly.
    QString folder() const { return env->folder() + "coll/"; }

    // Fields named "Country", "Issue", "Price", ... of the given types, keyed "f0", "f1", ...
    void makeDocument(const QList<int> &types)
    {
        // Replaces the whole environment, so pointers into an earlier one become invalid. Call
        // this before makeWizard.
        env.reset(new DocumentEnv);
        env->doc.doc.docHeader = makeHeader(types);
        const QStringList captions{"Country", "Issue", "Price", "Images"};
        // The loop stops at the shorter of the two lists: a header with more than four fields
        // keeps its own captions from index 4 on, and one with fewer uses only the first names.
        for (int i = 0; i < env->doc.doc.docHeader.size() && i < captions.size(); ++i)
            env->doc.doc.docHeader[i].caption = captions.at(i);
        // Called after the captions are set, so that the document state is brought up to date with
        // the finished header.
        env->doc.updateDocumentState();
    }

    std::unique_ptr<CWizardContentListWin> makeWizard(int mode)
    {
        // Mode 0 is the checklist and mode 1 the cards. The window keeps pointers to the document
        // and the settings, so it must not outlive env.
        auto win = std::make_unique<CWizardContentListWin>(&env->doc, &env->settings, mode, nullptr);
        win->show();
        // The tests drag, click and ask isVisible(), which is true for a child widget only while
        // its window is shown. If the window does not appear in time the result is null, so
        // callers check it first.
        if (!QTest::qWaitForWindowExposed(win.get()))
            return nullptr;
        return win;
    }

    // Drags the available chips of the header indexes, in this order, to the end of the field
    // order, as a user does.
    static bool orderFields(CWizardContentList *body, const QList<int> &fields)
    {
        // Returns false at the first field that has no chip or whose drop goes wrong; chips
        // dropped before that stay in the order list.
        FieldChipList *order = body->lists.at(CWizardContentList::OrderList)->content;
        for (int field : fields) {
            FieldChip *source = nullptr;
            // The list may contain null entries, so each one is tested. There is no break, so if
            // two chips had the same field index the last one would be dragged.
            for (FieldChip *c : body->lists.at(CWizardContentList::AvailableList)->content->items)
                if (c && c->fieldIndex == field)
                    source = c;
            if (!source)
                return false;
            const int before = order->items.size();
            // The drop point lies 2 pixels above the lower edge of the list, so that the chip goes
            // behind those already there. The list is measured again for each drag, since its
            // height may have changed.
            if (dragChip(source, order, QPoint(20, order->height() - 2)) != Qt::MoveAction)
                return false;
            // The return value of the drag alone does not show where the chip landed. Exactly one
            // chip must have been added, and it must be the last one and carry the requested
            // field.
            if (order->items.size() != before + 1 || order->items.last()->fieldIndex != field)
                return false;
        }
        return true;
    }

    QStringList wizardFiles() const
    {
        // Hidden files are listed too, and the pattern is open at its end, so a leftover with a
        // longer name would also be found. Directories are not listed.
        return QDir(folder()).entryList({"wizard_report*"}, QDir::Files | QDir::Hidden, QDir::Name);
    }

private slots:
    // QtTest calls this after each test function and after each of its data rows, so no row sees
    // the documents or template files of another.
    void cleanup() { env.reset(); }

    void form_data()
    {
        // The numbers are those that differ between the modes: the cards window is 100 pixels
        // taller to hold its extra controls, and its columns box is narrower to leave room for the
        // rows box.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("columnsWidth");
        QTest::addColumn<int>("lineHeight");
        QTest::newRow("checklist") << 0 << "Checklist Wizard" << 285 << 170 << 3;
        QTest::newRow("cards") << 1 << "Cards Wizard" << 385 << 80 << 4;
    }
    void form()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(int, height);
        QFETCH(int, columnsWidth);
        QFETCH(int, lineHeight);
        makeDocument({D::FT_STRING});
        auto win = makeWizard(mode);
        QVERIFY(win);
        CWizardContentList *body = win->body;
        QCOMPARE(win->windowTitle(), title);
        QCOMPARE(win->size(), QSize(580, height));
        // Equal minimum and maximum sizes mean that the user cannot resize the window, so the
        // fixed positions checked below hold.
        QCOMPARE(win->minimumSize(), win->maximumSize());
        QCOMPARE(body->size(), QSize(580, height));
        const Qt::WindowFlags flags = win->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(!(flags & Qt::WindowMinMaxButtonsHint));
        QVERIFY(win->property("CWizardContentListWin_").toBool());

        QCOMPARE(body->titleCombo->geometry(), QRect(400, 24, 170, 25));
        QCOMPARE(body->titleCombo->count(), 3);
        QCOMPARE(body->titleCombo->itemText(2), QStringLiteral("Bottom"));
        QCOMPARE(body->titleCombo->currentIndex(), 0);
        QCOMPARE(body->columnsSpin->geometry(), QRect(400, 70, columnsWidth, 25));
        QCOMPARE(body->columnsSpin->value(), 2);
        QCOMPARE(body->columnsSpin->maximum(), 10);
        // A zero would divide by zero: one column and one row at least.
        QCOMPARE(body->columnsSpin->minimum(), 1);
        QCOMPARE(body->rowsSpin->minimum(), 1);
        QCOMPARE(body->rowsSpin->maximum(), 20);
        QCOMPARE(body->rowsSpin->value(), 5);
        // The rows, layout and image controls exist in both modes, so they can be read without a
        // null check; only the cards show them.
        QCOMPARE(body->rowsSpin->isVisible(), mode == 1);
        QCOMPARE(body->dateCheck->geometry(), QRect(400, 103, 170, 25));
        QCOMPARE(body->pageNumbersCheck->geometry(), QRect(400, 129, 170, 25));
        QCOMPARE(body->pageSettingsButton->geometry(), QRect(400, 162, 170, 25));
        QCOMPARE(body->lineHeightSpin->geometry(), QRect(400, 208, 170, 25));
        QCOMPARE(body->lineHeightSpin->minimum(), 3);
        QCOMPARE(body->lineHeightSpin->maximum(), 10);
        QCOMPARE(body->lineHeightSpin->value(), lineHeight);
        QCOMPARE(body->layoutCombo->isVisible(), mode == 1);
        QCOMPARE(body->layoutCombo->itemText(1), QStringLiteral("Horizontal"));
        QCOMPARE(body->imagesSpin->isVisible(), mode == 1);
        QCOMPARE(body->imagesSpin->geometry(), QRect(400, 300, 170, 25));
        QCOMPARE(body->imagesSpin->minimum(), 1);
        QCOMPARE(body->imagesSpin->value(), 1);
        // The buttons are placed from the lower edge: 285 - 30 puts them at 255 in the checklist,
        // and 385 - 30 at 355 in the cards.
        QCOMPARE(body->okButton->geometry(), QRect(200, height - 30, 80, 20));
        QCOMPARE(body->cancelButton->geometry(), QRect(300, height - 30, 80, 20));
        // Letter paper, 8.5 by 11 inches, at 101.6 units an inch: 8.5 * 101.6 = 863.6 and 11 *
        // 101.6 = 1117.6.
        QCOMPARE(body->pageSize, QSizeF(863.6, 1117.6));
        QCOMPARE(body->title, QStringLiteral("Untitled"));
        // The result is -1 until a template has been saved and 0 after that, so callers can tell a
        // cancelled wizard from a finished one.
        QCOMPARE(body->result, -1);

        // Each list lies 1 pixel inside its frame label, which is lowered below it.
        const QList<QRect> rects{QRect(15, 25, 180, 190), QRect(205, 25, 180, 190)};
        for (int i = 0; i < 2; ++i) {
            QLabel *frame = body->listFrames.at(i);
            QCOMPARE(frame->geometry(), rects.at(i));
            QVERIFY(frame->property("werbkw_2").toBool());
            QVERIFY(frame->styleSheet().startsWith("QWidget, QLabel { background: transparent; border: none; }"
                                                   "                      QLabel[werbkw_2=true] { background: "
                                                   "transparent; border: 1px solid rgb("));
            // One pixel less on each side: the frame at 15,25 with size 180 x 190 leaves the list
            // at 16,26 with size 178 x 188.
            QCOMPARE(body->lists.at(i)->geometry(), rects.at(i).adjusted(1, 1, -1, -1));
            const QObjectList order = body->children();
            QVERIFY(order.indexOf(frame) < order.indexOf(body->lists.at(i)));
        }
        // Only the order list takes drops. The available list is just a source for drags.
        QVERIFY(body->lists.at(CWizardContentList::OrderList)->content->acceptsDrops);
        QVERIFY(!body->lists.at(CWizardContentList::AvailableList)->content->acceptsDrops);

        // Enter, Return and Escape leave the wizard open.
        QTest::keyClick(win.get(), Qt::Key_Escape);
        QVERIFY(win->isVisible());
        // Cancel closes it without a template.
        body->cancelButton->click();
        QVERIFY(!win->isVisible());
        QCOMPARE(body->result, -1);
    }

    // Chips for the field types a line or a card shows; cards take no Image List chip but keep
    // the last such field for their image slots.
    void availableChips_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("offered");
        QTest::addColumn<int>("imageListField");
        // The numbers are header indexes, not types. Indexes 5, 11, 12 and 13 get no chip in
        // either mode, and the cards also leave out 6 and 17, the two Image List fields.
        QTest::newRow("checklist") << 0 << QList<int>{0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 14, 15, 16, 17} << 0;
        QTest::newRow("cards") << 1 << QList<int>{0, 1, 2, 3, 4, 7, 8, 9, 10, 14, 15, 16} << 17;
    }
    void availableChips()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, offered);
        QFETCH(int, imageListField);
        QList<int> types = everyFieldType();
        types << D::FT_IMAGELIST; // a second Image List field, at 17
        makeDocument(types);
        auto win = makeWizard(mode);
        QVERIFY(win);
        // A reference to the list itself, so it is valid only while the window lives.
        const QList<FieldChip *> &available = win->body->lists.at(CWizardContentList::AvailableList)->content->items;
        QCOMPARE(available.size(), offered.size());
        for (int i = 0; i < offered.size(); ++i) {
            const FieldChip *c = available.at(i);
            QCOMPARE(c->fieldIndex, offered.at(i));
            QCOMPARE(c->fieldType, types.at(offered.at(i)));
            QCOMPARE(c->caption, env->doc.doc.docHeader.at(offered.at(i)).caption);
            // Template chips stay in the available list when they are dragged out, which is why a
            // field can be put into the order more than once.
            QVERIFY(c->isTemplate);
        }
        QVERIFY(win->body->lists.at(CWizardContentList::OrderList)->content->items.isEmpty());
        // The cards keep 17 rather than 6 because the last Image List field wins. In checklist
        // mode the value is 0 even though the header has two such fields.
        QCOMPARE(win->body->imageListField, imageListField);
    }

    void titleRowEnablesDateAndPageNumbers()
    {
        makeDocument({D::FT_STRING});
        auto win = makeWizard(0);
        QVERIFY(win);
        CWizardContentList *body = win->body;
        QVERIFY(!body->dateCheck->isEnabled());
        QVERIFY(!body->pageNumbersCheck->isEnabled());
        // Index 0 hides the title row, 1 puts it at the top and 2 at the bottom. The date and the
        // page number are part of that row, so they can be chosen only while it is shown.
        body->titleCombo->setCurrentIndex(2);
        QVERIFY(body->dateCheck->isEnabled());
        QVERIFY(body->pageNumbersCheck->isEnabled());
        body->titleCombo->setCurrentIndex(0);
        QVERIFY(!body->dateCheck->isEnabled());
    }

    // A click marks one chip of the field order; a drop clears the mark.
    void selection()
    {
        makeDocument({D::FT_STRING, D::FT_STRING, D::FT_STRING});
        auto win = makeWizard(0);
        QVERIFY(win);
        CWizardContentList *body = win->body;
        QVERIFY(orderFields(body, {0, 1}));
        FieldChipList *order = body->lists.at(CWizardContentList::OrderList)->content;
        FieldChip *first = order->items.at(0);
        FieldChip *second = order->items.at(1);
        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(first->selected);
        // The mark is kept in two places, in the chip's own flag and in the body's selectedItem.
        // Both are checked here and again after the drop.
        QCOMPARE(body->selectedItem, first);
        QTest::mouseClick(second, Qt::LeftButton);
        QVERIFY(!first->selected);
        QVERIFY(second->selected);
        // Dropping a third chip must clear the flag on the old one and reset selectedItem to null,
        // so that it does not refer to a chip that no longer shows a mark.
        QVERIFY(orderFields(body, {2}));
        QVERIFY(!second->selected);
        QVERIFY(!body->selectedItem);
    }

    // The checklist of three fields on Letter, two columns, line height 3, with each title row.
    void checklist_data()
    {
        QTest::addColumn<int>("titlePosition");
        QTest::addColumn<QStringList>("labels");
        // The labels are 22 units high (line height 3), or as high as one line of their font
        // needs where that is more.
        QFont labelFont = CREPageItem(nullptr).font;
        // The family is set before measuring because the height of a line depends on the font
        // installed on the machine. Setting it afterwards would compute the expected height for
        // another font.
        labelFont.setFamily(QStringLiteral("Arial"));
        const QString h = QString::number(std::max(22, CREPageItem::literalTextHeight(labelFont)), 'f', 2);
        // The date starts at 40, in line with the first column. The page number ends at 702.60 +
        // 160 = 862.60, one unit inside the page's right edge at 863.60.
        QTest::newRow("Top") << 1
                             << QStringList{"6 #text 401.33 9.33 160.00 " + h + " \"Untitled\" 1 0",
                                            "6 #date 40.00 9.33 160.00 " + h + " \"DATE\" 0 1",
                                            "6 #pagenumber 702.60 9.33 160.00 " + h + " \"PAGE #\" 0 1"};
        QTest::newRow("Bottom") << 2
                                << QStringList{"6 #text 401.33 1064.00 160.00 " + h + " \"Untitled\" 1 0",
                                               "6 #date 40.00 1064.00 160.00 " + h + " \"DATE\" 0 1",
                                               "6 #pagenumber 702.60 1064.00 160.00 " + h + " \"PAGE #\" 0 1"};
        // The boxes are ticked but disabled: no label at all.
        QTest::newRow("Hide") << 0 << QStringList();
    }
    void checklist()
    {
        QFETCH(int, titlePosition);
        QFETCH(QStringList, labels);
        makeDocument({D::FT_STRING, D::FT_STRING, D::FT_STRING});
        auto win = makeWizard(0);
        QVERIFY(win);
        CWizardContentList *body = win->body;
        QVERIFY(orderFields(body, {0, 1, 2}));
        // The row is switched on first so that both boxes are enabled when they are ticked, as
        // they would be for a user. Only then is the position under test chosen.
        body->titleCombo->setCurrentIndex(1);
        body->dateCheck->setChecked(true);
        body->pageNumbersCheck->setChecked(true);
        body->titleCombo->setCurrentIndex(titlePosition);
        // Created just before Ok so that an unexpected message box is recorded instead of
        // blocking; the empty list of texts below then proves that there was none.
        Answers answers;
        body->okButton->click();

        QVERIFY(answers.texts.isEmpty());
        QCOMPARE(body->result, 0);
        QVERIFY(!win->isVisible());
        QCOMPARE(body->reportPath, folder() + "wizard_report1.ztr");
        const ReadTemplate t = readTemplate(body->reportPath, &env->doc, &env->settings);
        QVERIFY(t.loaded);
        QCOMPARE(t.title, QStringLiteral("Untitled"));
        QCOMPARE(t.page, QSizeF(863.6, 1117.6));
        QCOMPARE(t.gridStep, QPointF(10, 10));
        QCOMPARE(t.block, QSizeF(390, 30));
        // The block's width is shared equally: 390 / 3 gives 130 for each field. The keys f0, f1,
        // f2 follow the order in which the chips were dropped.
        QCOMPARE(t.blockItems, (QStringList{"5 f0 0.00 0.00 130.00 30.00", "5 f1 130.67 0.00 130.00 30.00",
                                            "5 f2 259.00 0.00 130.00 30.00"}));
        QList<double> ys;
        // Rows start at 60 and are 40 apart, 30 for the block and 10 between. The last one, k =
        // 23, starts at 60 + 920 = 980 and ends at 1010, above the bottom title row at 1064.
        for (int k = 0; k < 24; ++k)
            ys << 60 + 40 * k;
        // Two columns of 24 rows.
        QCOMPARE(t.references, 48);
        QCOMPARE(t.pageItems, referenceGrid({40, 440}, ys, QSizeF(390, 30)));
        QCOMPARE(t.labels, labels);
    }

    // The cards of three text fields and the image slots on Letter, 2 x 5, line height 4.
    void cards_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("images");
        QTest::addColumn<QStringList>("blockItems");
        // In the vertical layout the text stands to the right of the pictures: it starts at 164,
        // past the 157 wide slot, and ends at 164 + 232 = 396 inside the 397 wide card.
        const QStringList verticalTexts{"5 f0 164.00 20.00 232.00 32.00", "5 f1 164.00 60.00 232.00 32.00",
                                        "5 f2 164.00 100.00 232.00 32.00"};
        // Here the text lies below the 75 high picture row. The third line starts at 154 and not
        // at 180, because 180 + 32 = 212 would pass the card's height of 187, while 154 + 32 = 186
        // fits.
        const QStringList horizontalTexts{"5 f0 9.33 100.00 285.00 32.00", "5 f1 9.33 140.00 285.00 32.00",
                                          "5 f2 9.33 154.00 285.00 32.00"};
        QTest::newRow("Vertical, 1 image")
            << 0 << 1 << verticalTexts + QStringList{"7 f3 0.00 0.00 157.00 180.00 i0 a4"};
        // Three slots share the height that one had: each is 52 high and they start 60 apart, so
        // the last ends at 120 + 52 = 172, within the 180 of the single slot. The i value counts
        // the pictures of the same field, from 0.
        QTest::newRow("Vertical, 3 images")
            << 0 << 3
            << verticalTexts
                   + QStringList{"7 f3 0.00 0.00 157.00 52.00 i0 a4", "7 f3 0.00 60.00 157.00 52.00 i1 a4",
                                 "7 f3 0.00 120.00 157.00 52.00 i2 a4"};
        QTest::newRow("Horizontal, 1 image")
            << 1 << 1 << horizontalTexts + QStringList{"7 f3 0.00 0.00 390.00 75.00 i0 a4"};
        QTest::newRow("Horizontal, 3 images")
            << 1 << 3
            << horizontalTexts
                   + QStringList{"7 f3 0.00 0.00 120.00 75.00 i0 a4", "7 f3 120.00 0.00 120.00 75.00 i1 a4",
                                 "7 f3 249.33 0.00 120.00 75.00 i2 a4"};
    }
    void cards()
    {
        QFETCH(int, layout);
        QFETCH(int, images);
        QFETCH(QStringList, blockItems);
        makeDocument({D::FT_STRING, D::FT_STRING, D::FT_STRING, D::FT_IMAGELIST});
        auto win = makeWizard(1);
        QVERIFY(win);
        CWizardContentList *body = win->body;
        QVERIFY(orderFields(body, {0, 1, 2}));
        body->layoutCombo->setCurrentIndex(layout);
        body->imagesSpin->setValue(images);
        Answers answers;
        body->okButton->click();

        QCOMPARE(body->result, 0);
        const ReadTemplate t = readTemplate(body->reportPath, &env->doc, &env->settings);
        QVERIFY(t.loaded);
        QCOMPARE(t.block, QSizeF(397, 187));
        QCOMPARE(t.blockItems, blockItems);
        // Two columns and five rows give ten cards a page. The last row ends at 809.33 + 187 =
        // 996.33.
        QCOMPARE(t.pageItems, referenceGrid({20, 420}, {60, 240, 429.33, 620, 809.33}, QSizeF(397, 187)));
        QVERIFY(t.labels.isEmpty());
        // The slots belong to that build: the field order keeps the user's chips.
        QCOMPARE(captions(body->lists.at(CWizardContentList::OrderList)->content),
                 (QStringList{"Country", "Issue", "Price"}));
    }

    // The title row of the cards starts at the page's left edge.
    void cardsTitleRow()
    {
        makeDocument({D::FT_STRING, D::FT_IMAGELIST});
        auto win = makeWizard(1);
        QVERIFY(win);
        QVERIFY(orderFields(win->body, {0}));
        win->body->titleCombo->setCurrentIndex(1);
        win->body->dateCheck->setChecked(true);
        Answers answers;
        win->body->OnOk();
        const ReadTemplate t = readTemplate(win->body->reportPath, &env->doc, &env->settings);
        // Both labels lie 40 units further left than in the checklist: 401.33 becomes 361.33 and
        // 40.00 becomes 0.00. The row is 30 units high here, with the cards' default line height
        // of 4.
        QCOMPARE(t.labels, (QStringList{"6 #text 361.33 9.33 160.00 30.00 \"Untitled\" 1 0",
                                        "6 #date 0.00 9.33 160.00 30.00 \"DATE\" 0 1"}));
    }

    void emptyFieldOrder_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("checklist") << 0;
        QTest::newRow("cards") << 1;
    }
    void emptyFieldOrder()
    {
        QFETCH(int, mode);
        makeDocument({D::FT_STRING, D::FT_IMAGELIST});
        auto win = makeWizard(mode);
        QVERIFY(win);
        Answers answers;
        win->body->okButton->click();
        // Ok without any field acts like Cancel: the window closes, the result stays -1, no path
        // is set, no box is shown and no file is written.
        QCOMPARE(win->body->result, -1);
        QVERIFY(win->body->reportPath.isEmpty());
        QVERIFY(!win->isVisible());
        QVERIFY(answers.kinds.isEmpty());
        QVERIFY(wizardFiles().isEmpty());
    }

    // Long values printed through a wizard's template show whole lines only: no line of a box
    // is cut by its lower edge (the box's last pixel rows hold no ink), and every box bound to
    // an item shows at least its first line.
    void longValuesShowWholeLines_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("checklist") << 0;
        QTest::newRow("cards") << 1;
    }
    void longValuesShowWholeLines()
    {
        QFETCH(int, mode);
        // The cards' image slot shows the Image List field, which holds no pictures here.
        makeDocument({D::FT_STRING, D::FT_STRING, D::FT_STRING, D::FT_IMAGELIST});
        const QStringList countries{QStringLiteral("Australia Birds 2004, 10 c"), QStringLiteral("Aa Odd, \"Quoted\""),
                                    QStringLiteral("Belgium Europa 1945 Resistance heroes, 3 F + 2 F")};
        const QStringList catalogues{QStringLiteral("Yvert et Tellier 795"), QStringLiteral("Stanley Gibbons 2134"),
                                     QStringLiteral("Edifil 1348")};
        const int items = 12;
        // Indexes into the document's records, handed to the page walk as the items to print.
        QList<int> records;
        for (int i = 0; i < items; ++i) {
            auto *record = new D::slinedata;
            // The fields are initialised before values are set, and the record is complete before
            // it is appended. The document state is updated once, after the whole loop.
            env->doc.initRecordFields(record);
            record->setStringValue(0, countries.at(i % 3), D::FT_STRING);
            record->setStringValue(1, catalogues.at(i % 3), D::FT_STRING);
            // Longer than a field box is wide, so that it has to wrap. The number makes each value
            // different.
            record->setStringValue(2, QStringLiteral("Definitives of the Commonwealth, %1 values").arg(i), D::FT_STRING);
            env->doc.doc.records.append(record);
            records << i;
        }
        env->doc.updateDocumentState();

        auto win = makeWizard(mode);
        QVERIFY(win);
        QVERIFY(orderFields(win->body, {0, 1, 2}));
        Answers answers;
        win->body->OnOk();
        QCOMPARE(win->body->result, 0);

        QFile file(win->body->reportPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream stream(&file);
        stream.setVersion(QDataStream::Qt_4_6);
        CReportPE view(&env->doc, &env->settings);
        QCOMPARE(view.load(stream), 0);

        // Two pixels a page unit: a cut line leaves ink in the box's last rows.
        constexpr double scale = 2.0;
        CDrawMode drawMode(&env->doc);
        // Set for both the page test and the title test before drawing, so that the elements are
        // drawn as output.
        drawMode.render = true;
        int pages = 0;
        int inked = 0;
        QStringList cut;
        // Pages are drawn and measured inside the callback, while each is bound to its items.
        // Problems are collected in cut and checked after the walk, since a QVERIFY in here would
        // only leave the callback and not the test.
        walkTemplatePages(&view, records, BlockBinding::Bind, [&](CREPage *page) {
            const QSizeF size = page->pageSize() * scale;
            QImage image(size.toSize(), QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                // The inner scope ends the painter before the image is saved and read; its pixels
                // should not be read while painting is still active.
                QPainter painter(&image);
                page->draw(&painter, QRectF(QPointF(0, 0), size), &drawMode, view.style, true, false);
            }
            ++pages;
            // Pages are written to disk only when this variable is set, which helps to look at a
            // failure; a normal run leaves no images.
            const QString shots = qEnvironmentVariable("ZT_SCREENSHOT_DIR");
            if (!shots.isEmpty() && QDir().mkpath(shots))
                image.save(shots + QStringLiteral("/wizard-%1-page%2.png").arg(mode).arg(pages));
            for (const FieldBox &box : fieldBoxes(page)) {
                // Rounding goes inwards, so a pixel that lies only partly in the box, and may
                // belong to its neighbour, is not counted. A box from 170.67 to 300.67 covers
                // pixel columns 342 to 600.
                const int x0 = int(std::ceil(box.rect.left() * scale));
                const int x1 = int(std::floor(box.rect.right() * scale));
                const int y0 = int(std::ceil(box.rect.top() * scale));
                const int y1 = int(std::floor(box.rect.bottom() * scale)); // first row below the box
                bool any = false;
                for (int y = y0; y < y1 && !any; ++y)
                    any = rowHasInk(image, y, x0, x1);
                if (any)
                    ++inked;
                // Two pixel rows are one page unit. A box at y 60 with height 30 ends before row
                // 180, so rows 178 and 179 must be empty. Ink there means that a line runs into
                // the lower edge.
                if (rowHasInk(image, y1 - 1, x0, x1) || rowHasInk(image, y1 - 2, x0, x1))
                    cut << QStringLiteral("%1 at %2,%3 on page %4").arg(box.key).arg(box.rect.x()).arg(box.rect.y()).arg(pages);
            }
        });
        // Twelve items fit on one checklist page with its 48 places, but need two pages of ten
        // cards.
        QCOMPARE(pages, mode == 0 ? 1 : 2);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
        // 12 items with 3 text boxes each make 36. This guards the check above, which would also
        // pass if the boxes were empty.
        QCOMPARE(inked, items * 3);
    }

    // The title row prints whole: the title's lowest ink ("y" of "My Checklist") lies as deep in
    // the wizard's box as in a box with room to spare, in both modes and both rows. A row as
    // tall as the checklist's line height alone cut the descender ("Mv Checklist").
    void titleRowPrintsWhole_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("position");
        QTest::newRow("checklist, top") << 0 << 1;
        QTest::newRow("checklist, bottom") << 0 << 2;
        QTest::newRow("cards, top") << 1 << 1;
    }
    void titleRowPrintsWhole()
    {
        QFETCH(int, mode);
        QFETCH(int, position);
        makeDocument({D::FT_STRING, D::FT_IMAGELIST});
        auto win = makeWizard(mode);
        QVERIFY(win);
        QVERIFY(orderFields(win->body, {0}));
        // Set directly on the body instead of through the paper dialog. The text needs a letter
        // that reaches below the baseline, or a cut lower edge would not show.
        win->body->title = QStringLiteral("My Checklist");
        win->body->titleCombo->setCurrentIndex(position);
        Answers answers;
        win->body->OnOk();
        QCOMPARE(win->body->result, 0);

        QFile file(win->body->reportPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream stream(&file);
        stream.setVersion(QDataStream::Qt_4_6);
        CReportPE view(&env->doc, &env->settings);
        QCOMPARE(view.load(stream), 0);
        CREPage *page = view.pageGroups.value(0).value(0);
        QVERIFY(page);
        CREPageItem *frame = nullptr;
        for (CREPageItem *item : page->items) {
            // The title is found by its key, since the page also holds block references.
            if (item->partner && item->partner->kind == REKindLabel && item->partner->key == QLatin1String("#text"))
                frame = item;
        }
        QVERIFY(frame);
        CREPageItem *title = frame->partner;
        QCOMPARE(title->displayText(), QStringLiteral("My Checklist"));

        // Two pixels a page unit; the lowest row of the title's ink below the box's top, drawn
        // as the page draws it in a box `height` units tall.
        constexpr double scale = 2.0;
        CDrawMode drawMode(&env->doc);
        drawMode.render = true;
        // The wizard's own size and place are stored before lowestInk changes them, so both
        // measurements start from the same top edge and the second uses the real height.
        const QSizeF kept = title->size;
        const QRectF box = frame->mappedSizeRect();
        const auto lowestInk = [&](double height) {
            const QSizeF size(kept.width(), height);
            QPainterPath outline;
            outline.addRect(QRectF(QPointF(0, 0), size));
            // Outline, frame and title are all given the same size; leaving one behind would let
            // the old height still limit the drawing.
            frame->setOutline(outline);
            frame->setSize(size);
            title->setSize(size);
            // The image is made taller than the page by the height of the box. A 200 unit box in
            // the bottom row starts near 1064 and would otherwise run past the page's end at
            // 1117.6.
            QImage image((page->pageSize() * scale).toSize() + QSize(0, int(height * scale)), QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.scale(scale, scale);
                frame->draw(&painter, &drawMode, view.style, nullptr, false, false);
            }
            int lowest = -1;
            for (int y = 0; y < image.height(); ++y) {
                if (rowHasInk(image, y, int(box.left() * scale), int(box.right() * scale) + 1))
                    lowest = y;
            }
            // Counted from the top of the box, so that both calls can be compared. Without any ink
            // lowest stays -1 and the result is negative, which the check on roomy catches.
            return lowest - int(box.top() * scale);
        };
        const int roomy = lowestInk(200);
        const int printed = lowestInk(kept.height());
        QVERIFY2(roomy > 0, "the title drew no ink");
        // Equal depth means that the wizard's box hides nothing of the text. Comparing with a
        // roomy box avoids fixed pixel numbers, which would change with the installed font.
        QCOMPARE(printed, roomy);
    }

    void checklistImageListChipShowsFirstPicture()
    {
        makeDocument({D::FT_STRING, D::FT_STRING, D::FT_STRING, D::FT_IMAGELIST});
        auto win = makeWizard(0);
        QVERIFY(win);
        QVERIFY(orderFields(win->body, {3, 0}));
        Answers answers;
        win->body->OnOk();
        const ReadTemplate t = readTemplate(win->body->reportPath, &env->doc, &env->settings);
        QCOMPARE(t.blockItems.size(), 2);
        // Two fields share the block, so each is 390 / 2 = 195 wide. Only the start is compared,
        // and the whole string is printed if it does not match.
        QVERIFY2(t.blockItems.at(0).startsWith("7 f3 0.00 0.00 195.00 30.00 i0 a4"), qPrintable(t.blockItems.at(0)));
        QVERIFY2(t.blockItems.at(1).startsWith("5 f0 "), qPrintable(t.blockItems.at(1)));
    }

    // Without an Image List field the slots show field 0 as a plain value at their places.
    void cardsWithoutImageListField()
    {
        makeDocument({D::FT_STRING, D::FT_STRING});
        auto win = makeWizard(1);
        QVERIFY(win);
        // 0 is also a valid field index, so this value alone does not tell whether the header has
        // an Image List field.
        QCOMPARE(win->body->imageListField, 0);
        QVERIFY(orderFields(win->body, {1}));
        Answers answers;
        win->body->OnOk();
        const ReadTemplate t = readTemplate(win->body->reportPath, &env->doc, &env->settings);
        // The chosen field comes first and the slot after it. The slot has the usual 157 x 180
        // place, but kind 5 and no picture index, since field 0 holds text.
        QCOMPARE(t.blockItems, (QStringList{"5 f1 164.00 20.00 232.00 32.00", "5 f0 0.00 0.00 157.00 180.00"}));
    }

    // The same field twice gives two elements of it.
    void sameFieldTwice()
    {
        makeDocument({D::FT_STRING, D::FT_STRING});
        auto win = makeWizard(0);
        QVERIFY(win);
        QVERIFY(orderFields(win->body, {1, 1}));
        Answers answers;
        win->body->OnOk();
        const ReadTemplate t = readTemplate(win->body->reportPath, &env->doc, &env->settings);
        // Both elements have the key f1 and differ only in their place.
        QCOMPARE(t.blockItems, (QStringList{"5 f1 0.00 0.00 195.00 30.00", "5 f1 190.67 0.00 195.00 30.00"}));
    }

    // The paper dialog shows the title and size in inches and hands back what it was given.
    void pageSettings()
    {
        makeDocument({D::FT_STRING});
        auto win = makeWizard(0);
        QVERIFY(win);
        CWizardContentList *body = win->body;
        Answers answers;
        QStringList shown;
        // Runs while the wizard waits for its dialog. The lambda refers to the local shown, so
        // that list must live until the last click.
        answers.onPaper = [&](CPaperSizeDlg *paper) {
            shown << paper->titleEdit->text() << paper->widthEdit->text() << paper->heightEdit->text()
                  << QString::number(paper->mode);
            paper->titleEdit->setText("Album list");
            paper->widthEdit->setText("8.27");
            paper->heightEdit->setText("11.69");
            // The handler always answers with result 0, so it is this call, and not the result of
            // the box, that makes the new values count.
            paper->OnOk();
        };
        body->pageSettingsButton->click();
        // The size is turned back into inches with two decimals: 863.6 / 101.6 = 8.50 and 1117.6 /
        // 101.6 = 11.00.
        QCOMPARE(shown, (QStringList{"Untitled", "8.50", "11.00", "-5"}));
        QCOMPARE(body->title, QStringLiteral("Album list"));
        QCOMPARE(body->pageSize.width(), 8.27 * 101.6);
        QCOMPARE(body->pageSize.height(), 11.69 * 101.6);

        // Closed without Ok: nothing changes.
        answers.onPaper = [&](CPaperSizeDlg *paper) { paper->widthEdit->setText("4.00"); };
        body->pageSettingsButton->click();
        QCOMPARE(body->pageSize.width(), 8.27 * 101.6);

        // Saving last shows that the title and size from the dialog reach the file and not just
        // the wizard's own members.
        QVERIFY(orderFields(body, {0}));
        body->OnOk();
        const ReadTemplate t = readTemplate(body->reportPath, &env->doc, &env->settings);
        QCOMPARE(t.title, QStringLiteral("Album list"));
        QCOMPARE(t.page, QSizeF(8.27 * 101.6, 11.69 * 101.6));
    }

    // The first free number is taken; a folder of a number takes it too.
    void numbering()
    {
        makeDocument({D::FT_STRING});
        QFile one(folder() + "wizard_report1.ztr");
        QVERIFY(one.open(QIODevice::WriteOnly));
        // The content need not be a valid template, because only the name counts. It is read again
        // at the end to show that the file was not replaced.
        one.write("one");
        one.close();
        QVERIFY(QDir().mkpath(folder() + "wizard_report2.ztr"));
        auto win = makeWizard(0);
        QVERIFY(win);
        QVERIFY(orderFields(win->body, {0}));
        Answers answers;
        win->body->OnOk();
        QCOMPARE(win->body->result, 0);
        QCOMPARE(win->body->reportPath, folder() + "wizard_report3.ztr");
        QCOMPARE(readFile(folder() + "wizard_report1.ztr"), QByteArray("one"));
        QVERIFY(readTemplate(win->body->reportPath, &env->doc, &env->settings).loaded);
    }

    // Every name taken: nothing is replaced, the wizard says so and stays open.
    void everyNameTaken()
    {
        makeDocument({D::FT_STRING});
        for (int n = 1; n <= 3; ++n) {
            QFile f(folder() + QStringLiteral("wizard_report%1.ztr").arg(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        auto win = makeWizard(0);
        QVERIFY(win);
        // Lowers the highest number the wizard may try, so three files are enough to use up every
        // name. The same limit appears in the message.
        win->body->lastReportNumber = 3;
        QVERIFY(orderFields(win->body, {0}));
        Answers answers;
        win->body->okButton->click();
        QCOMPARE(answers.texts, QStringList{"Error|Can't save report!\n" + folder()
                                            + "\nEvery name from wizard_report1.ztr to wizard_report3.ztr is taken."});
        QCOMPARE(win->body->result, -1);
        QVERIFY(win->isVisible());
        // Names and contents are both compared, so neither an extra file nor an overwritten one
        // would go unnoticed.
        QCOMPARE(wizardFiles(), (QStringList{"wizard_report1.ztr", "wizard_report2.ztr", "wizard_report3.ztr"}));
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(readFile(folder() + QStringLiteral("wizard_report%1.ztr").arg(n)), QByteArray("old"));
    }

    // A write that fails part-way leaves no file behind and the wizard open; the next Ok,
    // once the disk takes the file, saves it.
    void failedWriteLeavesNothing()
    {
        makeDocument({D::FT_STRING});
        auto win = makeWizard(0);
        QVERIFY(win);
        QVERIFY(orderFields(win->body, {0}));
        Answers answers;
        const bool root = geteuid() == 0;
        // Kept outside the branch because the old limit and signal handler are needed again after
        // the save.
        rlimit saved{};
        void (*savedHandler)(int) = SIG_DFL;
        if (root) {
            // Permissions do not stop root; a file size limit does.
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            // Going over the file size limit raises SIGXFSZ, which ends the process by default.
            // With the signal ignored the write fails with EFBIG instead, and the wizard gets an
            // error it can report.
            savedHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            // Only the soft limit is lowered; the hard limit stays, so the old value can be set
            // again. The template has to be larger than these 64 bytes for the write to fail.
            small.rlim_cur = 64;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        } else {
            // Without write permission no file can be created in the folder. The execute bit stays
            // so that the folder can still be entered, and the error is EACCES.
            QVERIFY(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        win->body->OnOk();
        // Undone before the first check, because a failing QCOMPARE returns at once and would
        // leave the limit on the whole process or the folder locked. The second Ok needs this as
        // well.
        if (root) {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, savedHandler);
        } else {
            QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // The message names the file and the system's reason.
        QCOMPARE(answers.texts, QStringList{"Error|Can't save report!\n" + folder() + "wizard_report1.ztr\n"
                                            + qt_error_string(root ? EFBIG : EACCES)});
        QCOMPARE(win->body->result, -1);
        QVERIFY(win->isVisible());
        // The whole folder is listed, hidden files included, so a partly written file under
        // another name would also be found.
        QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

        // The same window is used again without being filled in anew, so the failed save must have
        // kept its field order. The number 1 is still free and is taken.
        win->body->OnOk();
        QCOMPARE(win->body->result, 0);
        QCOMPARE(wizardFiles(), QStringList{"wizard_report1.ztr"});
    }

    // A failed save and a second Ok in cards mode: the second template has exactly the
    // chosen number of image slots.
    void secondOkAfterFailedSave()
    {
        makeDocument({D::FT_STRING, D::FT_IMAGELIST});
        auto win = makeWizard(1);
        QVERIFY(win);
        QVERIFY(orderFields(win->body, {0}));
        win->body->imagesSpin->setValue(2);
        Answers answers;
        // With its folder gone the save must fail, which works for root too, without limits or
        // permissions.
        QVERIFY(QDir(folder()).removeRecursively());
        win->body->OnOk();
        QCOMPARE(answers.texts.size(), 1);
        QCOMPARE(win->body->result, -1);
        QVERIFY(QDir().mkpath(folder()));
        win->body->OnOk();
        QCOMPARE(win->body->result, 0);
        const ReadTemplate t = readTemplate(win->body->reportPath, &env->doc, &env->settings);
        // One text field and two slots. Slots left over from the failed first build would make it
        // five.
        QCOMPARE(t.blockItems.size(), 3);
        QCOMPARE(t.blockItems.filter(QRegularExpression("^7 f1 ")).size(), 2);
    }
};

// The class is declared with Q_OBJECT in this source file and not in a header, so its moc output
// is included at the end, where the full class definition is already known.
ZT_TEST_WIDGETS_MAIN(TestContentWizard)
#include "tst_contentwizard.moc"
