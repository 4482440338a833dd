/*
 * Tests the window in which report and card templates are edited, in report mode (0) and cards
 * mode (1). Tests select a tool box entry, call the drop handler directly and inspect the frames
 * on the current page, whose partner is the element's content. Saving goes to a file in the
 * "coll/" folder for reports and into the document's cardTemplates for cards. An Answers object
 * replies to every modal request and logs it, so a test can also prove that nothing was asked. All
 * tests share one environment, which init() puts back to a known state.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "AweasomeTreeWidget.h"
#include "CColorDialog.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportCreator.h"
#include "CReportCreatorW1.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "DocumentEnv.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QSplitter>

#include <functional>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Answers every modal request: questions with `answer`, file choosers with `path`, and hands the
// paper and colour dialogs to the test's functions (without one, the dialog is cancelled).
// Records what was asked.
struct Answers
{
    // Read at the moment of each request, so a test may change the answer between two steps.
    // Besides the two values named here, questionDismissed stands for a question closed without a
    // choice.
    int answer = -1; // questions: Yes 0, No -1
    QString path;
    // A function set here must end the dialog itself, with OnOk or OnCancel on its body, because
    // the dialog's result is read as soon as the function returns.
    std::function<void(CPaperSizeDlgWin *)> paper;
    std::function<void(CColorDialog *)> colour;
    // The four lists grow by one entry per request, so the same index in each belongs to the same
    // request.
    QStringList kinds;
    QStringList titles;
    QStringList texts;
    QStringList filters;

    Answers()
    {
        // The handler captures this, so an Answers object must not move. The tests declare it
        // before the window, which makes it outlive the window.
        ModalSeam::install([this](const ModalSeam::Request &r) {
            // Logged before the dialog is handled: a request made from inside it, like the colour
            // dialog opened by a button of the paper dialog, comes after it in the lists.
            kinds << r.kind;
            titles << r.title;
            texts << r.text;
            filters << r.filter;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = answer;
            a.path = path;
            if (auto *dlg = qobject_cast<CPaperSizeDlgWin *>(r.dialog)) {
                if (paper)
                    paper(dlg);
                else
                    dlg->body->OnCancel();
                // The paper dialog's own outcome replaces the general answer. For the colour
                // dialog a.result stays as it was.
                a.result = dlg->body->result;
            } else if (auto *dlg = qobject_cast<CColorDialog *>(r.dialog)) {
                if (colour)
                    colour(dlg);
                else
                    dlg->slotCancel();
            }
            return a;
        });
    }
    // Puts an empty handler in place, as the installed one refers to this object.
    ~Answers() { ModalSeam::install(ModalSeam::Handler()); }
};

// Sets the three values the tool box tests look at; the rest of the header entry keeps its
// defaults.
CDataFile::sheaderdata field(int type, const QString &caption, const QString &key)
{
    CDataFile::sheaderdata f;
    f.type = type;
    f.caption = caption;
    f.key = key;
    return f;
}

// Lists the first column of the direct children in tree order, so a comparison checks order as
// well as content.
QStringList childTexts(const QTreeWidgetItem *group)
{
    QStringList texts;
    for (int i = 0; i < group->childCount(); ++i)
        texts << group->child(i)->text(0);
    return texts;
}

// A viewport point well inside the page.
const QPoint kMiddle(200, 200);

} // namespace

// The environment is a plain member and lives for the whole run. What one test leaves in the
// header, the card list or the report folder would reach the next one without init().
class TestReportCreator : public QObject
{
    Q_OBJECT

    DocumentEnv env;

    // The window has no parent, so the caller owns it; the tests hold it in a QScopedPointer. The
    // header must be complete before this call, since the tool box is filled from it.
    CReportCreatorWin *makeWindow(int cardsMode)
    {
        return new CReportCreatorWin(&env.doc, &env.settings, nullptr, cardsMode);
    }

    // Finds an entry by its exact visible text and returns the first match, or null. The group
    // nodes are not in toolItems and cannot be found this way.
    static QTreeWidgetItem *entry(CReportCreator *c, const QString &text)
    {
        for (QTreeWidgetItem *item : qAsConst(c->toolItems))
            if (item->text(0) == text)
                return item;
        return nullptr;
    }

    // Replaces a real drag: OnAddField takes the entry from the tool box selection, so the old
    // selection is cleared first and a null item stands for a drop with nothing selected. The
    // position is in viewport coordinates.
    static void drop(CReportCreator *c, QTreeWidgetItem *item, QPoint pos = kMiddle)
    {
        c->toolBox->clearSelection();
        if (item)
            item->setSelected(true);
        c->OnAddField(pos);
    }

    // A reference to the live list, so it shows elements added after the call. It belongs to the
    // page that is current at the time of the call.
    static QList<CREPageItem *> &frames(CReportCreator *c) { return c->view->currentPage()->items; }

    // Hidden and system entries are included so that a temporary file left by a save cannot go
    // unnoticed.
    QStringList folderEntries() const
    {
        return QDir(env.folder() + "coll/").entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // A file that cannot be opened gives an empty array, the same as an empty file, so it suits
    // comparisons with known contents.
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void init()
    {
        // Mixes types for both modes: Pictures is offered only in reports and Thumb only in cards,
        // while Authors and the last two are offered in neither. Setting the whole header also
        // removes the many fields that fieldPastPosition999StaysAField appends.
        env.doc.doc.docHeader = {field(CDataFile::FT_NUMBER, "Price", "price"),
                                 field(CDataFile::FT_AUTHORS, "Authors", "authors"),
                                 field(CDataFile::FT_IMAGELIST, "Pictures", "pics"),
                                 field(CDataFile::FT_ICON, "Thumb", "thumb"),
                                 field(CDataFile::FT_RATING, "Stars", "stars"),
                                 field(CDataFile::FT_STRING, "Country", "country"),
                                 field(CDataFile::FT_12, "", "f12"),
                                 field(CDataFile::FT_NONE5, "Five", "f5")};
        env.doc.doc.cardTemplates.clear();
        // Files of an earlier test must go, because several tests compare the complete listing of
        // the folder.
        for (const QString &name : folderEntries())
            QFile::remove(env.folder() + "coll/" + name);
    }

    // Printing and the card view build the window only to hold a template: nothing is shown and
    // nothing is asked.
    void hiddenWindowAsksNothing()
    {
        Answers answers;
        for (int mode : {0, 1}) {
            QScopedPointer<CReportCreatorWin> win(makeWindow(mode));
            QVERIFY(!win->isVisible());
            QVERIFY(win->body->view->currentPage());
            // The value -1 means not saved yet; a successful save makes it 0. A cardIndex of -1
            // likewise means that the card has no place in the list.
            QCOMPARE(win->body->unsaved, -1);
            QCOMPARE(win->body->cardIndex, -1);
            // The cast is needed because QCOMPARE wants both sides to have the same type.
            QCOMPARE(win->body->background.mode, qint8(-1));
            QCOMPARE(win->windowTitle(), mode == 0 ? QStringLiteral("Report Creator") : QStringLiteral("Cards Creator"));
        }
        QVERIFY(answers.kinds.isEmpty());
    }

    // Reports offer the image list, the page number and the bar code; cards offer the icon instead
    // and have neither page number nor bar code. The key lists are the same in both modes: bar
    // codes take the number and string fields, and the general list has the rating as well.
    void toolBoxPerMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("data");
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QStringList>("objects");
        QTest::addColumn<QStringList>("barcodeKeys");
        QTest::addColumn<QStringList>("fieldKeys");
        QTest::addColumn<int>("panes");
        QTest::newRow("report") << 0 << QStringList{"Price", "Pictures", "Stars", "Country"}
                                << QStringList{"Page number", "Date", "DB Name"}
                                << QStringList{"Text", "Image", "Bar Code"} << QStringList{"price", "country"}
                                << QStringList{"price", "stars", "country"} << 3;
        QTest::newRow("cards") << 1 << QStringList{"Price", "Thumb", "Stars", "Country"}
                               << QStringList{"Date", "DB Name"} << QStringList{"Text", "Image"}
                               << QStringList{"price", "country"} << QStringList{"price", "stars", "country"} << 2;
    }
    void toolBoxPerMode()
    {
        QFETCH(QStringList, data);
        QFETCH(QStringList, variables);
        QFETCH(QStringList, objects);
        QFETCH(QStringList, barcodeKeys);
        QFETCH(QStringList, fieldKeys);
        QFETCH(int, mode);
        QFETCH(int, panes);
        QScopedPointer<CReportCreatorWin> win(makeWindow(mode));
        CReportCreator *c = win->body;
        QCOMPARE(c->toolBox->topLevelItemCount(), 3);
        QCOMPARE(childTexts(c->dataGroup), data);
        QCOMPARE(childTexts(c->variablesGroup), variables);
        QCOMPARE(childTexts(c->objectsGroup), objects);
        QCOMPARE(c->barcodeFieldKeys, barcodeKeys);
        QCOMPARE(c->fieldKeys, fieldKeys);
        // Only the entries count, not the three group nodes: 4 + 3 + 3 = 10 for a report and 4 + 2
        // + 2 = 8 for a card.
        QCOMPARE(c->toolItems.size(), c->dataGroup->childCount() + c->variablesGroup->childCount()
                                          + c->objectsGroup->childCount());
        QCOMPARE(c->splitter->count(), panes);
        // The pages panel is there in cards mode too, only never shown.
        QCOMPARE(c->leftPane->isHidden(), mode == 1);
        // In cards mode the pane is a direct child of the body and not of the splitter, which is
        // why the splitter then has 2 panes and not 3.
        QCOMPARE(c->leftPane->parentWidget() == c, mode == 1);
    }

    // One row per kind of entry. Fields have neither flag, the variables are fixed, and typed text
    // and bar codes are literal. Keys starting with "#" belong to elements that are not tied to a
    // document field; a new bar code has an empty key. The font is 16 points in reports and 12 in
    // cards.
    void dropsMakeElements_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("entryText");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<bool>("literal");
        QTest::addColumn<QString>("text");
        QTest::newRow("number, report") << 0 << "Price" << int(REKindField) << QSizeF(150, 25) << 16 << "price"
                                        << false << false << "Price";
        QTest::newRow("number, card") << 1 << "Price" << int(REKindField) << QSizeF(150, 25) << 12 << "price" << false
                                      << false << "Price";
        QTest::newRow("image list") << 0 << "Pictures" << int(REKindImageField) << QSizeF(120, 120) << 16 << "pics"
                                    << false << false << "Pictures";
        QTest::newRow("icon") << 1 << "Thumb" << int(REKindIconField) << QSizeF(120, 120) << 12 << "thumb" << false
                              << false << "Thumb";
        QTest::newRow("page number") << 0 << "Page number" << int(REKindLabel) << QSizeF(120, 25) << 16
                                     << "#pagenumber" << true << false << "PAGE #";
        QTest::newRow("date") << 1 << "Date" << int(REKindLabel) << QSizeF(120, 25) << 12 << "#date" << true << false
                              << "DATE";
        QTest::newRow("db name") << 0 << "DB Name" << int(REKindLabel) << QSizeF(120, 25) << 16 << "#dbname" << true
                                 << false << "DB NAME";
        // A height of -1: as high as one line of the font needs (newTextFitsItsFont).
        QTest::newRow("text") << 0 << "Text" << int(REKindLabel) << QSizeF(120, -1) << 16 << "#text" << false << true
                              << "Text";
        QTest::newRow("text, card") << 1 << "Text" << int(REKindLabel) << QSizeF(120, 25) << 12 << "#text" << false
                                    << true << "Text";
        QTest::newRow("bar code") << 0 << "Bar Code" << int(REKindBarcode) << QSizeF(120, 25) << 16 << "" << false
                                  << true << "Bar Code";
    }
    void dropsMakeElements()
    {
        QFETCH(int, mode);
        QFETCH(QString, entryText);
        QFETCH(int, kind);
        QFETCH(QSizeF, size);
        QFETCH(int, pointSize);
        QFETCH(QString, key);
        QFETCH(bool, fixed);
        QFETCH(bool, literal);
        QFETCH(QString, text);
        QScopedPointer<CReportCreatorWin> win(makeWindow(mode));
        CReportCreator *c = win->body;
        QTreeWidgetItem *item = entry(c, entryText);
        // Checked before the drop, because drop() accepts null and would then just add nothing.
        QVERIFY(item);
        drop(c, item);
        QCOMPARE(frames(c).size(), 1);
        // The frame carries position and size, its partner the kind, key, font and text.
        CREPageItem *content = frames(c).first()->partner;
        QCOMPARE(content->kind, kind);
        // The row's height is a marker here, so only the width is compared; the height depends on
        // the installed font.
        if (size.height() < 0)
            QCOMPARE(frames(c).first()->mappedSizeRect().width(), size.width());
        else
            QCOMPARE(frames(c).first()->mappedSizeRect().size(), size);
        QCOMPARE(content->font.pointSize(), pointSize);
        QCOMPARE(content->key, key);
        QCOMPARE(content->fixedContent, fixed);
        QCOMPARE(content->literalText, literal);
        // No record is shown in the editor, so the element displays a placeholder: the field's
        // caption or the name of the variable.
        QCOMPARE(content->displayText(), text);
    }

    // A new typed text shows whole in its box: the box, less the 3 units the text stands inside
    // it, is at least one line of its font high (a point is 1.25 units), and never lower than
    // the usual 25 units. The former 120 x 25 box was lower than a line of 16 points.
    void newTextFitsItsFont_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("report") << 0;
        QTest::newRow("cards") << 1;
    }
    void newTextFitsItsFont()
    {
        QFETCH(int, mode);
        QScopedPointer<CReportCreatorWin> win(makeWindow(mode));
        CReportCreator *c = win->body;
        drop(c, entry(c, "Text"));
        QCOMPARE(frames(c).size(), 1);
        const CREPageItem *content = frames(c).first()->partner;
        QFont font = content->font;
        // Converts points to page units: 16 points give 20 pixels and 12 points give 15, so the
        // measured line height is in the same units as the box.
        font.setPixelSize(int(content->font.pointSizeF() * 1.25));
        const qreal line = QFontMetricsF(font).height();
        const QSizeF box = frames(c).first()->mappedSizeRect().size();
        QVERIFY2(box.height() - 3 >= line, qPrintable(QStringLiteral("%1 units for a line of %2").arg(box.height()).arg(line)));
        QVERIFY(box.height() >= 25);
        // Frame and content must agree on the size; a frame enlarged alone would leave the text in
        // the lower box.
        QCOMPARE(content->size, box);
    }

    void dropsThatDoNothing()
    {
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        // Nothing is selected. The group nodes in the next step can be selected but stand for no
        // element.
        drop(c, nullptr);
        for (QTreeWidgetItem *group : {c->dataGroup, c->variablesGroup, c->objectsGroup})
            drop(c, group);
        // An entry whose code has no action.
        QTreeWidgetItem *odd = entry(c, "Date");
        // First a number that names no entry, then data that is no number at all. Both are put on
        // a working entry, so only the code can be the reason that nothing is added.
        odd->setData(0, Qt::UserRole, 1999);
        drop(c, odd);
        odd->setData(0, Qt::UserRole, QStringLiteral("x"));
        drop(c, odd);
        QVERIFY(frames(c).isEmpty());
    }

    // A field far down the list has a code in the variables' range; it is still a field.
    void fieldPastPosition999StaysAField()
    {
        // Starts at the present header size, so field "F999" really has position 999. The entry's
        // code is the position plus 1, here 1000.
        for (int i = env.doc.doc.docHeader.size(); i < 1001; ++i)
            env.doc.doc.docHeader.append(field(CDataFile::FT_STRING, QString("F%1").arg(i), QString("f%1").arg(i)));
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        QTreeWidgetItem *item = entry(c, "F999");
        QVERIFY(item);
        QCOMPARE(item->data(0, Qt::UserRole).toInt(), 1000);
        drop(c, item);
        QCOMPARE(frames(c).size(), 1);
        QCOMPARE(frames(c).first()->partner->key, QStringLiteral("f999"));
        QCOMPARE(frames(c).first()->partner->kind, int(REKindField));
    }

    // With Alt held a drop adds two elements: the field's value and, above it, a label with its
    // name. At the top edge there is no room for the label.
    void altAddsTheFieldsName_data()
    {
        QTest::addColumn<bool>("atTopEdge");
        QTest::newRow("inside") << false;
        QTest::newRow("top edge") << true;
    }
    void altAddsTheFieldsName()
    {
        QFETCH(bool, atTopEdge);
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        // Set directly to keep this test apart from key handling, which keysAltAndShift covers.
        c->altHeld = true;
        // Maps page point (300, 0) to the viewport, so the value lands at the very top of the page
        // whatever the zoom or scroll position is.
        const QPoint pos = atTopEdge ? c->view->pageTransform().map(QPointF(300, 0)).toPoint() : kMiddle;
        drop(c, entry(c, "Country"), pos);
        QCOMPARE(frames(c).size(), 2);
        // The value is added first and the label second. Both carry the field's key, but the label
        // is fixed and shows the caption.
        CREPageItem *value = frames(c).at(0)->partner;
        CREPageItem *label = frames(c).at(1)->partner;
        QCOMPARE(value->kind, int(REKindField));
        QVERIFY(!value->fixedContent);
        QCOMPARE(label->kind, int(REKindLabel));
        QCOMPARE(label->key, QStringLiteral("country"));
        QVERIFY(label->fixedContent);
        QCOMPARE(label->font.pointSize(), 16);
        QCOMPARE(label->displayText(), QStringLiteral("Country"));
        const QRectF v = frames(c).at(0)->mappedSizeRect();
        const QRectF l = frames(c).at(1)->mappedSizeRect();
        QCOMPARE(l.size(), QSizeF(150, 25));
        QCOMPARE(l.left(), v.left());
        // The label belongs one label height, 25 units, above the value. At the top edge that
        // would be off the page, so it stays at 0 and does not take a negative position.
        if (atTopEdge)
            QCOMPARE(l.top(), 0.0);
        else
            QCOMPARE(l.top(), v.top() - 25);
    }

    // Alt is remembered only while it is down. Shift turns off dragging from the tool box for as
    // long as it is held, and the release must turn it on again.
    void keysAltAndShift()
    {
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        QTest::keyPress(c, Qt::Key_Alt);
        QVERIFY(c->altHeld);
        QTest::keyRelease(c, Qt::Key_Alt);
        QVERIFY(!c->altHeld);
        QTest::keyPress(c, Qt::Key_Shift);
        QVERIFY(!c->toolBox->dragEnabled());
        QTest::keyRelease(c, Qt::Key_Shift);
        QVERIFY(c->toolBox->dragEnabled());
    }

    // The file "abcd" is a valid PNG, so its rejection is due to the length of the path alone;
    // "a.png" with five characters is the shortest one accepted. The file "b.png" has a fitting
    // name but no picture in it.
    void imageDrop_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("added");
        QTest::newRow("five characters") << "a.png" << true;
        QTest::newRow("four characters") << "abcd" << false;
        QTest::newRow("not a picture") << "b.png" << false;
        QTest::newRow("cancelled") << "" << false;
    }
    void imageDrop()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, added);
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        // Such short paths are possible only relative to the current folder, so the test moves
        // into its temporary one.
        QDir::setCurrent(dir.path());
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save("a.png", "PNG"));
        QVERIFY(picture.save("abcd", "PNG"));
        QFile text("b.png");
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("no picture");
        // Closed here so that the text is on disk when the program tries to read it as a picture.
        text.close();

        Answers answers;
        answers.path = chosen;
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        drop(c, entry(c, "Image"));
        // Put back before the comparisons, as a failing one returns from the test at once and the
        // temporary folder is about to vanish.
        QDir::setCurrent(before);
        // The chooser is opened in every row; what differs is whether its answer leads to an
        // element.
        QCOMPARE(answers.kinds, QStringList{"openFile"});
        QCOMPARE(answers.titles.first(), QStringLiteral("Open Image"));
        QCOMPARE(answers.filters.first(), QStringLiteral("Image Files (*.png *.jpg *.jpeg *.gif *.bmp)"));
        QCOMPARE(frames(c).size(), added ? 1 : 0);
        if (added) {
            QCOMPARE(frames(c).first()->partner->kind, int(REKindImage));
            QCOMPARE(frames(c).first()->partner->key, QStringLiteral("#image"));
            QCOMPARE(frames(c).first()->partner->font.pointSize(), 16);
        }
    }

    // Close asks until the template is saved, and again once it changed after the save.
    void closeAsksAboutUnsavedChanges()
    {
        Answers answers;
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        // A valid name, so that the saves in this test can succeed.
        c->view->fileName = "r.ztr";
        // Shows the window again, closes it and returns how many questions that took. Only kinds
        // is cleared, so the last entries of titles and texts remain available afterwards.
        auto closeNow = [&] {
            answers.kinds.clear();
            win->show();
            c->OnCancel();
            return answers.kinds.count("question");
        };

        // A template that was never saved asks even though it is empty. The default answer is No,
        // so the window closes and unsaved stays -1.
        QCOMPARE(closeNow(), 1);
        QCOMPARE(answers.texts.last(), QStringLiteral("Save changes?"));
        QCOMPARE(answers.titles.last(), QStringLiteral("Warning"));
        QVERIFY(!win->isVisible());
        QCOMPARE(c->unsaved, -1);

        drop(c, entry(c, "Text"));
        c->OnOk();
        QCOMPARE(c->unsaved, 0);
        QCOMPARE(closeNow(), 0);
        QVERIFY(!win->isVisible());

        // Moving an element is enough to be asked again. The field unsaved is still 0 after this,
        // so it alone does not tell whether there are changes.
        frames(c).first()->moveBy(8, 0);
        QCOMPARE(closeNow(), 1);
        QVERIFY(!win->isVisible());
        QCOMPARE(c->unsaved, 0);

        // The question closed without Yes or No: the window stays with the change.
        frames(c).first()->moveBy(8, 0);
        // Neither Yes nor No: closing is called off, and the next attempt has to ask again because
        // the change is still unsaved.
        answers.answer = questionDismissed;
        QCOMPARE(closeNow(), 1);
        QVERIFY(win->isVisible());
        QCOMPARE(closeNow(), 1);

        // Yes saves, then closes; the next close has nothing to ask.
        answers.answer = 0;
        drop(c, entry(c, "Date"));
        QCOMPARE(closeNow(), 1);
        QVERIFY(!win->isVisible());
        QCOMPARE(closeNow(), 0);
        // Read from the disk into a separate view, so the count of 2, the text and the date,
        // proves that Yes wrote the file and not just closed the window.
        CReportPE reread(&env.doc, &env.settings);
        QFile file(env.folder() + "coll/r.ztr");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(reread.load(in), 0);
        QCOMPARE(reread.currentPage()->items.size(), 2);
    }

    void closeStaysOpenWhenTheSaveFails()
    {
        Answers answers;
        answers.answer = 0;
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        // An empty name makes the save fail after the question was answered with Yes.
        c->view->fileName = "";
        win->show();
        c->OnCancel();
        // The order matters: first the question, then the message about the failure. Closing must
        // be given up at that point, or the user's changes would be lost.
        QCOMPARE(answers.kinds, (QStringList{"question", "info"}));
        QCOMPARE(answers.texts.last(), "Can't save report!\n" + env.folder() + "coll/\n"
                                           "This is not a file name of the report folder.");
        QVERIFY(win->isVisible());
        QCOMPARE(c->unsaved, -1);
    }

    void reportSaveReplacesTheFile()
    {
        Answers answers;
        const QString path = env.folder() + "coll/r.ztr";
        {
            // The inner block closes the old file before the save replaces it.
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        c->view->fileName = "r.ztr";
        c->view->title = "Stamps";
        c->OnOk();
        QVERIFY(answers.kinds.isEmpty());
        QCOMPARE(c->unsaved, 0);
        // Nothing beside the report: no ".000" or temporary file left.
        QCOMPARE(folderEntries(), QStringList{"r.ztr"});
        CReportPE reread(&env.doc, &env.settings);
        QFile file(path);
        // Reading the report back shows that the old contents are gone and the new file is
        // complete; load() returns 0 on success.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDataStream in(&file);
        in.setVersion(QDataStream::Qt_4_6);
        QCOMPARE(reread.load(in), 0);
        QCOMPARE(reread.title, QStringLiteral("Stamps"));
    }

    void reportNeedsABareFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        // This name would lead out of the report folder to the folder above, which the last check
        // of the test looks at. The backslash is refused too, although it is an ordinary character
        // in a Unix file name.
        QTest::newRow("slash") << "../r.ztr";
        QTest::newRow("backslash") << "..\\r.ztr";
    }
    void reportNeedsABareFileName()
    {
        QFETCH(QString, name);
        Answers answers;
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        c->view->fileName = name;
        c->OnOk();
        QCOMPARE(answers.kinds, QStringList{"info"});
        QCOMPARE(answers.titles.first(), QStringLiteral("Error"));
        // The message names the file and why it was not written.
        QCOMPARE(answers.texts.first(), "Can't save report!\n" + env.folder() + "coll/" + name
                                            + "\nThis is not a file name of the report folder.");
        // A refused name must not count as a save, so the next close would still ask.
        QCOMPARE(c->unsaved, -1);
        QVERIFY(folderEntries().isEmpty());
        QVERIFY(!QFile::exists(env.folder() + "r.ztr"));
    }

    // A write that fails half-way leaves the old report as it was.
    void failedWriteKeepsTheOldFile()
    {
        const QString folder = env.folder() + "coll/";
        const QString path = folder + "r.ztr";
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old contents");
        }
        Answers answers;
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        c->view->fileName = "r.ztr";

        // The failure is produced in one of two ways, as a test may run as root, for whom missing
        // write permission is no obstacle.
        const bool root = geteuid() == 0;
        rlimit saved {};
        void (*savedHandler)(int) = SIG_DFL;
        if (root) {
            // Permissions do not stop root; a file size limit does.
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            // Exceeding the file size limit sends SIGXFSZ, which ends the process by default. With
            // the signal ignored, the write fails with EFBIG instead.
            savedHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            // Only the soft limit is lowered, so it can be raised again afterwards. The report is
            // longer than 64 bytes, so the write breaks off part-way.
            small.rlim_cur = 64;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        } else {
            // Without write permission on the folder no new file can be made in it, which gives
            // EACCES. The old file's own permissions are unchanged.
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        c->OnOk();
        // Undone before any comparison, since a failing one would return and leave the limit or
        // the locked folder to all later tests.
        if (root) {
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, savedHandler);
        } else {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }

        // The message names the file and the system's reason.
        QCOMPARE(answers.texts, QStringList{"Can't save report!\n" + path + "\n" + qt_error_string(root ? EFBIG : EACCES)});
        QCOMPARE(c->unsaved, -1);
        QCOMPARE(readFile(path), QByteArray("old contents"));
        // The unfinished file must be gone as well, not only the old one intact.
        QCOMPARE(folderEntries(), QStringList{"r.ztr"});
    }

    void cardSaveAppendsThenReplaces()
    {
        Answers answers;
        QList<QByteArray> &cards = env.doc.doc.cardTemplates;
        cards << "first card";
        QScopedPointer<CReportCreatorWin> win(makeWindow(1));
        CReportCreator *c = win->body;
        // With cardIndex at -1 the first save appends. The index then points to the new entry,
        // which is what makes the second save replace it.
        c->OnOk();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(c->cardIndex, 1);
        QCOMPARE(c->unsaved, 0);
        // A copy, so it still holds the first version after the entry was replaced.
        const QByteArray firstSave = cards.at(1);

        drop(c, entry(c, "Text"));
        c->OnOk();
        QCOMPARE(cards.size(), 2);
        QVERIFY(cards.at(1) != firstSave);
        QCOMPARE(cards.at(0), QByteArray("first card"));

        // A position that is no longer in the list stores the card as a new one.
        c->cardIndex = 7;
        c->OnOk();
        QCOMPARE(cards.size(), 3);
        QCOMPARE(c->cardIndex, 2);
        QVERIFY(answers.kinds.isEmpty());
        QVERIFY(folderEntries().isEmpty());
    }

    // The card form shows page units / 1.18 truncated; an unchanged Ok multiplies back.
    void cardSizeRoundTrip_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("result");
        // 354 / 1.18 is 300, and 300 * 1.18 is 354 again. For 355 the quotient is 300.8, shown as
        // 300, so an unchanged Ok gives 354. An entry that is no positive number keeps the 355,
        // and one that is too large is cut to 5080 units.
        QTest::newRow("354") << 354.0 << "" << "300" << 354.0;
        QTest::newRow("355") << 355.0 << "" << "300" << 354.0;
        QTest::newRow("no number") << 355.0 << "abc" << "300" << 355.0;
        QTest::newRow("zero") << 355.0 << "0" << "300" << 355.0;
        QTest::newRow("negative") << 355.0 << "-40" << "300" << 355.0;
        QTest::newRow("too large") << 355.0 << "100000" << "300" << 5080.0;
    }
    void cardSizeRoundTrip()
    {
        QFETCH(double, start);
        QFETCH(QString, shown);
        QFETCH(double, result);
        QFETCH(QString, typed);
        Answers answers;
        QString seen;
        // Notes the width as first shown, then types over it. An empty value in the row means that
        // the form is accepted as it is.
        answers.paper = [&](CPaperSizeDlgWin *dlg) {
            seen = dlg->body->widthEdit->text();
            if (!typed.isEmpty())
                dlg->body->widthEdit->setText(typed);
            dlg->body->OnOk();
        };
        QScopedPointer<CReportCreatorWin> win(makeWindow(1));
        CReportCreator *c = win->body;
        // The height of 236 units is exactly 200 * 1.18, so it comes back unchanged and each row
        // tests the width alone.
        c->view->currentPage()->setSize(QSizeF(start, 236));
        c->OnProperties();
        QCOMPARE(seen, shown);
        QCOMPARE(c->view->currentPage()->pageSize(), QSizeF(result, 236));
    }

    // An unchanged Ok gives back the size the page had, also for a turned paper.
    void reportSizeRoundTrip_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("shownW");
        QTest::addColumn<QString>("shownH");
        // A page has 4 units per millimetre, so 840 is 210 mm. That makes 101.6 units per inch,
        // and the turned letter's 1117.6 is 11 inches. The custom width of 500 is 4.921 inches and
        // is shown as 4.92.
        QTest::newRow("a4") << QSizeF(840, 1188) << 9 << "210.00" << "297.00";
        QTest::newRow("letter turned") << QSizeF(1117.6, 863.6) << 2 << "11.00" << "8.50";
        QTest::newRow("custom") << QSizeF(500, 300) << 0 << "4.92" << "2.95";
    }
    void reportSizeRoundTrip()
    {
        QFETCH(int, paper);
        QFETCH(QString, shownW);
        QFETCH(QString, shownH);
        QFETCH(QSizeF, page);
        Answers answers;
        int seenPaper = -1;
        QString seenW, seenH, title;
        answers.paper = [&](CPaperSizeDlgWin *dlg) {
            seenPaper = dlg->body->paperCombo->currentIndex();
            seenW = dlg->body->widthEdit->text();
            seenH = dlg->body->heightEdit->text();
            title = dlg->body->titleEdit->text();
            // The title is changed in the same form, so one Ok has to carry over both the new
            // title and the unchanged size.
            dlg->body->titleEdit->setText("Renamed");
            dlg->body->OnOk();
        };
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        c->view->title = "Stamps";
        c->view->currentPage()->setSize(page);
        c->OnProperties();
        QCOMPARE(seenPaper, paper);
        QCOMPARE(seenW, shownW);
        QCOMPARE(seenH, shownH);
        QCOMPARE(title, QStringLiteral("Stamps"));
        QCOMPARE(c->view->title, QStringLiteral("Renamed"));
        const QSizeF now = c->view->currentPage()->pageSize();
        // Custom sizes pass through two decimals of an inch.
        QVERIFY2(qAbs(now.width() - page.width()) < 0.6 && qAbs(now.height() - page.height()) < 0.6,
                 qPrintable(QString("%1 x %2").arg(now.width()).arg(now.height())));
        // Index 0 is the custom size. A named paper must come back exactly, so its size may not
        // pass through the rounded text.
        if (paper != 0)
            QVERIFY(qAbs(now.width() - page.width()) < 1e-6 && qAbs(now.height() - page.height()) < 1e-6);
    }

    void cancelledPropertiesChangeNothing()
    {
        Answers answers; // no paper function: the dialog is cancelled
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        c->view->title = "Stamps";
        c->OnProperties();
        QCOMPARE(answers.kinds, QStringList{"paperSize"});
        QCOMPARE(c->view->title, QStringLiteral("Stamps"));
        QCOMPARE(c->view->currentPage()->pageSize(), QSizeF(840, 1188));
    }

    // The chosen background reaches the page only through an accepted card properties dialog.
    void cardBackground()
    {
        Answers answers;
        QString folder;
        bool chooseRed = true;
        // Both functions capture the flags by reference, so changing chooseRed or accept later
        // alters what the next OnProperties does.
        answers.colour = [&](CColorDialog *dlg) {
            folder = dlg->imageFolder;
            if (chooseRed) {
                dlg->slotSetColor(Qt::red);
                dlg->slotOk();
            } else {
                dlg->slotCancel();
            }
        };
        bool accept = true;
        answers.paper = [&](CPaperSizeDlgWin *dlg) {
            QPushButton *button = nullptr;
            // The button is found by its text among the form's children. The click runs the colour
            // dialog to its end before it returns, so the form is closed only after a colour was
            // chosen or refused.
            for (QPushButton *b : dlg->findChildren<QPushButton *>())
                if (b->text() == QStringLiteral("Set Background"))
                    button = b;
            QVERIFY(button);
            button->click();
            if (accept)
                dlg->body->OnOk();
            else
                dlg->body->OnCancel();
        };
        QScopedPointer<CReportCreatorWin> win(makeWindow(1));
        CReportCreator *c = win->body;
        CREPage *page = c->view->currentPage();

        // The colour is taken but the form is cancelled: c->background turns red while the page
        // keeps mode -1.
        accept = false;
        c->OnProperties();
        QCOMPARE(folder, env.settings.dataFolder + "cards/");
        QCOMPARE(c->background.color.rgb(), QColor(Qt::red).rgb());
        QCOMPARE(page->pageBackground.mode, qint8(-1));

        accept = true;
        c->OnProperties();
        QCOMPARE(page->pageBackground.color.rgb(), QColor(Qt::red).rgb());
        QVERIFY(page->pageBackground.mode != -1);

        // A colour dialog left with Cancel applies nothing.
        page->pageBackground = background{QColor(Qt::blue), QImage(), 3};
        chooseRed = false;
        c->OnProperties();
        QCOMPARE(c->background.mode, qint8(-1));
        QCOMPARE(page->pageBackground.color, QColor(Qt::blue));
    }

    void enterAndEscapeAreInert_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("enter") << int(Qt::Key_Enter);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("escape") << int(Qt::Key_Escape);
    }
    void enterAndEscapeAreInert()
    {
        QFETCH(int, key);
        Answers answers;
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        // With a valid name an unwanted save would succeed, and it would show up as a file in the
        // folder.
        win->body->view->fileName = "r.ztr";
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.data()));
        // The key goes to the window, the body and the save button, since a focused button or a
        // default dialog action could each react to it. The casts give the list one common element
        // type.
        for (QWidget *target : {static_cast<QWidget *>(win.data()), static_cast<QWidget *>(win->body),
                                static_cast<QWidget *>(win->body->saveButton)})
            QTest::keyClick(target, Qt::Key(key));
        QVERIFY(win->isVisible());
        QVERIFY(answers.kinds.isEmpty());
        QCOMPARE(win->body->unsaved, -1);
        QVERIFY(folderEntries().isEmpty());
    }

    void layoutFollowsThePanes()
    {
        QScopedPointer<CReportCreatorWin> win(makeWindow(0));
        CReportCreator *c = win->body;
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.data()));
        QCOMPARE(c->size(), win->size());
        // The body fills the window, and the splitter is 10 units smaller in both directions.
        QCOMPARE(c->splitter->size(), c->size() - QSize(10, 10));
        QWidget *centre = c->view->parentWidget();
        // Retried because the view gets its place while events are handled, after the window has
        // appeared. It leaves 30 pixels free above and 75 - 30 = 45 below.
        QTRY_COMPARE(c->view->geometry(), QRect(0, 30, centre->width(), centre->height() - 75));
        // The button's top is 30 pixels above the lower edge, 15 below the end of the view. For a
        // pane 510 wide its left side is at 500 / 2 - 90 = 160.
        QCOMPARE(c->saveButton->pos(), QPoint((centre->width() - 10) / 2 - 90, centre->height() - 30));
        QCOMPARE(c->backButton->pos(), QPoint(485, 0));
    }
};

// Supplies main() for the class; the moc include below is needed as the Q_OBJECT class is declared
// in this source file.
ZT_TEST_WIDGETS_MAIN(TestReportCreator)
#include "tst_reportcreator.moc"
