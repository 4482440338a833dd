/*
 * Checks a drop-down list, made of a title button and a popup menu, and the combo box built on it,
 * which adds indexed entries with data and a current entry. Title text, width and menu depend on
 * each other: a new title or a wider entry can widen the control, a press on the title toggles the
 * menu, and choosing an entry changes the mark, the title and the current index together. Hover is
 * read from the title button's sheet, where the later of two background rules counts. Several
 * tests delete the menu or the entries and check what the control still reports.
 */
#include "ZtTestEnvironment.h"

#include "AweasomeAction.h"
#include "AweasomeActionComboBox.h"
#include "AweasomeDropDownComboBox.h"
#include "AweasomeDropDownList.h"
#include "AweasomeMenuActionWidget.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "HoverEvents.h"
#include "TextHelpers.h"

#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Both rules must match the sheet to the letter, two blanks after the brace included, or
// titleBackground() reports "none".
const QString kHoverRule = QStringLiteral("QToolButton {  background-color: #f2f2f2; }");
const QString kPlainRule = QStringLiteral("QToolButton {  background-color: white; }");

// Which of the list's own two background rules the title button's sheet applies last
// ("hover", "plain" or "none").
QString titleBackground(const AweasomeDropDownList &list)
{
    const QString sheet = list.titleButton()->styleSheet();
    // The last occurrence is taken because the sheet may hold either rule several times and the
    // later one wins. A rule that is absent gives -1 and so loses to one that is present.
    const int hover = sheet.lastIndexOf(kHoverRule);
    const int plain = sheet.lastIndexOf(kPlainRule);
    if (hover < 0 && plain < 0)
        return QStringLiteral("none");
    return hover > plain ? QStringLiteral("hover") : QStringLiteral("plain");
}

// Measures with the widget's own font. The title is bold, so another font would give other widths.
int textWidth(const QWidget *w, const QString &text)
{
    return QFontMetrics(w->font()).horizontalAdvance(text);
}

// The longest run of 'm' whose width in font stays at or below limit (wide == false) or the
// shortest whose width reaches limit (wide == true).
QString textOfWidth(const QFont &font, int limit, bool wide)
{
    const QFontMetrics fm(font);
    QString s;
    // With an 'm' 9 pixels wide and a limit of 40, this stops at four letters, 36 pixels. For wide
    // the loop below adds a fifth, making 45, unless the width already equals the limit.
    while (fm.horizontalAdvance(s + QLatin1Char('m')) <= limit)
        s += QLatin1Char('m');
    if (wide)
        while (fm.horizontalAdvance(s) < limit)
            s += QLatin1Char('m');
    return s;
}

// Sends a release as well, so that the button is up again and the next call is a new press.
void pressTitle(AweasomeDropDownList &list)
{
    QTest::mousePress(list.titleButton(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseRelease(list.titleButton(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

} // namespace

// Has no members, so a test depends only on the list or combo it builds itself.
class TestDropDownLists : public QObject
{
    Q_OBJECT
private slots:
    void listStartsSmallAndPlain();
    void titleIsTrimmedAndIndented_data();
    void titleIsTrimmedAndIndented();
    void widthNeverShrinksThroughTitle_data();
    void widthNeverShrinksThroughTitle();
    void sizeOperationsKeepTextWidth();
    void sizeChangedOnlyWhenAsked();
    void menuForwarding();
    void missingMenuIsSurvived();
    void pressTogglesMenuAndHoverStays();
    void enabledStateReachesTitle();
    void titleWidthExtraWidensTitle();

    void comboStartState();
    void comboEntriesAndData();
    void comboGrowsToWidestCaption();
    void setCurrentIndex_data();
    void setCurrentIndex();
    void longCaptionIsShortenedBeforeSuffix_data();
    void longCaptionIsShortenedBeforeSuffix();
    void choosingEntryMakesItCurrent();
    void clearDeletesEntriesKeepsCurrent();
    void selectionColourReachesRows();
};

void TestDropDownLists::listStartsSmallAndPlain()
{
    AweasomeDropDownList list;
    QCOMPARE(list.objectName(), QStringLiteral("widgets/aweasome/DropDownList"));
    QCOMPARE(list.size(), QSize(50, 50));
    QCOMPARE(list.titleButton()->size(), QSize(50, 50));
    QCOMPARE(list.textWidth(), 0);
    // A list made without a title has truly empty text. Passing an empty title to the constructor
    // gives the two blanks of the indent instead.
    QVERIFY(list.titleText().isEmpty());
    QCOMPARE(list.titleButton()->glyph(), 0xF107);
    // Right to left puts the icon, which comes first beside the text, at the right end as the
    // drop-down arrow.
    QCOMPARE(list.titleButton()->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(list.titleButton()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QVERIFY(list.titleButton()->font().bold());
    QCOMPARE(list.titleButton()->font().pointSize(), 9);
    QCOMPARE(list.menu()->parentWidget(), &list);
    QCOMPARE(list.menuItemHeight(), 40);
}

void TestDropDownLists::titleIsTrimmedAndIndented_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    // Blanks around the title are removed first and two are then put in front, so the indent is
    // the same however the title was written.
    QTest::newRow("blanks both sides") << QStringLiteral("   Save As  ") << QStringLiteral("  Save As");
    QTest::newRow("plain") << QStringLiteral("Export") << QStringLiteral("  Export");
    QTest::newRow("empty") << QString() << QStringLiteral("  ");
}

void TestDropDownLists::titleIsTrimmedAndIndented()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    AweasomeDropDownList list(title);
    QCOMPARE(list.titleText(), shown);
    QCOMPARE(list.titleButton()->text(), shown);
    // The text width includes the two blanks of the indent.
    QCOMPARE(list.textWidth(), textWidth(list.titleButton(), shown));
}

void TestDropDownLists::widthNeverShrinksThroughTitle_data()
{
    QTest::addColumn<bool>("combo");
    QTest::newRow("list") << false;
    QTest::newRow("combo box, fitted to its text") << true;
}

void TestDropDownLists::widthNeverShrinksThroughTitle()
{
    QFETCH(bool, combo);
    // Held through the base class, so the same steps run against both kinds. Only the combo box
    // fits itself to its text.
    QScopedPointer<AweasomeDropDownList> list(combo ? new AweasomeDropDownComboBox : new AweasomeDropDownList);
    QCOMPARE(list->fitsToText(), combo);
    const QString longTitle = QStringLiteral("A rather long title for a list");
    list->setTitle(longTitle);
    // Remembered as the width that the shorter title below must leave alone. For the combo box it
    // covers the text and the 35 pixels of extraWidth().
    const int wide = list->width();
    if (combo)
        QVERIFY(wide >= textWidth(list->titleButton(), QStringLiteral("  ") + longTitle) + 35);
    else
        QVERIFY(wide >= list->titleButton()->minimumWidth());
    list->setTitle(QStringLiteral("Short"));
    QCOMPARE(list->width(), wide);
    // Only the control keeps its width. The text width follows the new title, so it can be much
    // smaller than the control.
    QCOMPARE(list->textWidth(), textWidth(list->titleButton(), QStringLiteral("  Short")));
}

void TestDropDownLists::sizeOperationsKeepTextWidth()
{
    AweasomeDropDownList list(QStringLiteral("Layout"));
    const int tw = list.textWidth();
    // Makes sure that the widths 5 and 3 requested below really are too small for the text.
    QVERIFY(tw > 10);

    list.resizeTitle(5, 22);
    // A shrunk title keeps room for its arrow beside the text.
    QVERIFY2(list.width() > tw + 20, qPrintable(QString::number(list.width())));
    QCOMPARE(list.height(), 22);
    QCOMPARE(list.titleButton()->size().height(), 22);
    // A size with enough room is taken exactly, and equal minimum and maximum then keep a layout
    // from changing it.
    list.resizeTitle(QSize(tw + 40, 30));
    QCOMPARE(list.size(), QSize(tw + 40, 30));
    QCOMPARE(list.minimumSize(), list.maximumSize());

    // The lower limit here is the bare text width, without the room for the arrow that
    // resizeTitle() keeps: 3 becomes tw, and tw + 7 is taken as it is.
    list.setFixedWidth(3);
    QCOMPARE(list.width(), tw);
    list.setFixedWidth(tw + 7);
    QCOMPARE(list.width(), tw + 7);
    // Changing the width leaves the height of the last resizeTitle() in place, just as the height
    // change below leaves the width.
    QCOMPARE(list.titleButton()->height(), 30);

    list.setFixedHeight(18);
    QCOMPARE(list.size(), QSize(tw + 7, 18));
    QCOMPARE(list.titleButton()->height(), 18);
}

void TestDropDownLists::sizeChangedOnlyWhenAsked()
{
    AweasomeDropDownList list(QStringLiteral("Sort"));
    QSignalSpy spy(&list, &AweasomeDropDownList::sizeChanged);
    list.setFixedWidth(200);
    list.resizeTitle(150, 20);
    QCOMPARE(spy.count(), 0);

    // Reporting is off by default, so the two size changes above went unannounced.
    list.setEmitSizeChanged(true);
    list.setFixedWidth(210);
    QCOMPARE(spy.count(), 1);
    // The width is the new one, and the height of 20 still comes from the silent resizeTitle()
    // above.
    QCOMPARE(spy.at(0).at(0).toSize(), QSize(210, 20));
    list.resizeTitle(160, 24);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toSize(), QSize(160, 24));
    list.setFixedHeight(30);
    // A change of height alone is not announced, even with reporting switched on.
    QCOMPARE(spy.count(), 2);
}

void TestDropDownLists::menuForwarding()
{
    AweasomeDropDownList list(QStringLiteral("Export"));
    // Set before an entry exists, so the entry added below must pick up the colour when it is
    // created.
    list.setMenuSelectionColor(QColor(QStringLiteral("#F44336")));
    list.setMenuItemHeight(24);
    list.setMenuCheckable(true);
    QCOMPARE(list.menuItemHeight(), 24);
    QVERIFY(list.menu()->checkMode());
    QCOMPARE(list.menuFont(), list.menu()->menuFont());
    // The list's own font is the menu's font. The title button's font has to be asked for
    // separately.
    QCOMPARE(list.font(), list.menu()->menuFont());

    AweasomeAction *plain = list.addItem(QStringLiteral("CSV"));
    QVERIFY(plain);
    QCOMPARE(plain->menuWidget()->hoverBackgroundColor(), QColor(QStringLiteral("#F44336")));
    AweasomeAction *glyph = list.addGlyphItem(0xF1C3, QStringLiteral("Excel"));
    QVERIFY(glyph);
    QCOMPARE(list.menu()->entries(), (QList<AweasomeAction *>{plain, glyph}));

    // A guarded pointer shows that refreshMenu() has deleted the entry by the time it returns, so
    // action pointers from addItem() must not be used afterwards.
    QPointer<AweasomeAction> gone = plain;
    list.refreshMenu();
    QVERIFY(!gone);
    QVERIFY(list.menu()->entries().isEmpty());
}

void TestDropDownLists::missingMenuIsSurvived()
{
    AweasomeDropDownComboBox list;
    // The list does not insist on its menu. After this, menu() gives null, adding gives null, the
    // getters give fallback values and the setters do nothing.
    delete list.menu();
    QVERIFY(!list.menu());
    QVERIFY(!list.addItem(QStringLiteral("x")));
    QVERIFY(!list.addItem(QStringLiteral("x"), 1));
    QVERIFY(!list.addItemWithData(QStringLiteral("x"), QStringLiteral(" (A-Z)"), 1));
    // The qualified call reaches the base class version, which the combo box's own addItem() would
    // otherwise hide.
    QVERIFY(!list.AweasomeDropDownList::addItem(QStringLiteral("x")));
    QVERIFY(!list.addGlyphItem(0xF00C, QStringLiteral("x")));
    QCOMPARE(list.menuItemHeight(), -1);
    QCOMPARE(list.menuFont(), QFont());
    list.setMenuItemHeight(20);
    list.setMenuCheckable(true);
    list.setMenuCentered(false);
    list.setMenuSelectionColor(Qt::red);
    list.setSelectionColor(Qt::red);
    list.refreshMenu();
    list.clear();
    pressTitle(list);
    // The title still counts as pressed after its release, although no menu could open.
    QVERIFY(list.isPressed());
    // The failed additions above must not have been counted as entries.
    QCOMPARE(list.count(), 0);
}

void TestDropDownLists::pressTogglesMenuAndHoverStays()
{
    AweasomeDropDownList list(QStringLiteral("Report"));
    list.move(0, 0);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.addItem(QStringLiteral("One"));
    list.addItem(QStringLiteral("Two"));

    pressTitle(list);
    QVERIFY(list.menu()->isVisible());
    QCOMPARE(titleBackground(list), QStringLiteral("hover"));
    // The pointer goes to the menu: the title keeps its hover background meanwhile.
    sendLeave(&list);
    QCOMPARE(titleBackground(list), QStringLiteral("hover"));
    // Emitted by hand, so the title drops its hover background while the menu itself stays open.
    // The next press therefore finds a visible menu and closes it.
    emit list.menu()->signalHide();
    QCOMPARE(titleBackground(list), QStringLiteral("plain"));

    pressTitle(list);
    QVERIFY(!list.menu()->isVisible());
    QCOMPARE(titleBackground(list), QStringLiteral("hover"));
    pressTitle(list);
    QVERIFY(list.menu()->isVisible());
    list.menu()->close();
    // The first Leave after the press is passed over even though the menu has closed by now. Only
    // the second brings the plain background back.
    sendLeave(&list);
    QCOMPARE(titleBackground(list), QStringLiteral("hover"));
    sendLeave(&list);
    QCOMPARE(titleBackground(list), QStringLiteral("plain"));
}

void TestDropDownLists::enabledStateReachesTitle()
{
    AweasomeDropDownList list(QStringLiteral("Import"));
    list.setDisabled(true);
    QVERIFY(!list.isEnabled());
    QVERIFY(!list.titleButton()->isEnabled());
    sendEnter(&list);
    // "none" means that neither rule has been added so far: the constructor leaves both out, and
    // entering a disabled list adds nothing.
    QCOMPARE(titleBackground(list), QStringLiteral("none"));
    list.setEnabled(true);
    QVERIFY(list.titleButton()->isEnabled());
    sendEnter(&list);
    QCOMPARE(titleBackground(list), QStringLiteral("hover"));
}

void TestDropDownLists::titleWidthExtraWidensTitle()
{
    AweasomeDropDownList list(QStringLiteral("Save As"));
    const int text = textWidth(list.titleButton(), list.titleText());
    list.setTitleWidthExtra(40);
    // The extra room comes from the width alone, not from blanks added to the text.
    QCOMPARE(list.titleText(), QStringLiteral("  Save As"));
    // Text width, the extra and the button's own 16 pixels of room.
    QVERIFY(list.titleButton()->width() >= text + 40 + 16);
    QVERIFY(list.width() >= list.titleButton()->width());
}

void TestDropDownLists::comboStartState()
{
    AweasomeDropDownComboBox combo;
    QCOMPARE(combo.count(), 0);
    // -1 stands for no current entry. Looking up a position without an entry gives a null pointer
    // or an invalid QVariant.
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(combo.extraWidth(), 35);
    // Half of the plain list's 40.
    QCOMPARE(combo.menuItemHeight(), 20);
    QCOMPARE(combo.menuFont().pointSize(), 10);
    QVERIFY(combo.menu()->checkMode());
    QCOMPARE(combo.menu()->maxHeight(), 800);
    QVERIFY(!combo.itemAt(0));
    QVERIFY(!combo.itemData(0).isValid());
}

void TestDropDownLists::comboEntriesAndData()
{
    AweasomeDropDownComboBox combo;
    AweasomeActionComboBox *a = combo.addItem(QStringLiteral("Country"));
    AweasomeActionComboBox *b = combo.addItem(QStringLiteral("Year"), 7);
    AweasomeActionComboBox *c = combo.addItemWithData(QStringLiteral("Value "), QStringLiteral("(Z-A)"), -3);
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemAt(0), a);
    QCOMPARE(combo.itemAt(2), c);
    QVERIFY(!combo.itemAt(3));
    QVERIFY(!combo.itemAt(-1));
    QCOMPARE(a->index(), 0);
    QCOMPARE(c->index(), 2);
    QVERIFY(a->isCheckable());
    // An entry added without data has an invalid QVariant, the same answer as for an index past
    // the end. Use itemAt() to tell the two apart.
    QVERIFY(!combo.itemData(0).isValid());
    QCOMPARE(combo.itemData(1), QVariant(7));
    QCOMPARE(combo.itemData(2), QVariant(-3));
    QVERIFY(!combo.itemData(3).isValid());
    // Text and suffix are joined without a separator, so the blank between them has to be part of
    // one of them, here of the text.
    QCOMPARE(c->caption(), QStringLiteral("Value (Z-A)"));
    QCOMPARE(c->captionText(), QStringLiteral("Value "));
    QCOMPARE(c->suffixText(), QStringLiteral("(Z-A)"));
    // The menu is the parent of the entries, so deleting it deletes them too.
    QCOMPARE(b->parent(), combo.menu());
    // Adding entries selects none of them, not even the first.
    QCOMPARE(combo.currentIndex(), -1);
}

void TestDropDownLists::comboGrowsToWidestCaption()
{
    AweasomeDropDownComboBox combo;
    combo.setEmitSizeChanged(true);
    QSignalSpy spy(&combo, &AweasomeDropDownList::sizeChanged);
    const QString widest = QStringLiteral("Catalogue number (Michel)");
    combo.addItem(QStringLiteral("Id"));
    // The widest caption is in the middle, so the narrower one after it must not shrink the combo
    // again.
    combo.addItem(widest);
    combo.addItem(QStringLiteral("Year"));
    QVERIFY(combo.width() >= textWidth(combo.titleButton(), widest) + 35);
    // The last announcement carries the final size, so a receiver that follows the signal ends up
    // with the right one.
    QCOMPARE(spy.last().at(0).toSize(), combo.size());
}

void TestDropDownLists::setCurrentIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("emitted");
    // -1 and 3, one past the last of three entries, are stored as the current index all the same,
    // but without a signal.
    QTest::newRow("none") << -1 << 0;
    QTest::newRow("past the end") << 3 << 0;
    QTest::newRow("first") << 0 << 1;
    QTest::newRow("last") << 2 << 1;
}

void TestDropDownLists::setCurrentIndex()
{
    QFETCH(int, index);
    QFETCH(int, emitted);
    AweasomeDropDownComboBox combo;
    combo.addItem(QStringLiteral("Country"));
    combo.addItem(QStringLiteral("Year"));
    combo.addItem(QStringLiteral("Value"));
    // Starts from the middle entry, which none of the rows uses, so every row is a real change of
    // index.
    combo.setCurrentIndex(1);
    QVERIFY(combo.itemAt(1)->isChecked());
    const QString titleBefore = combo.titleText();
    QCOMPARE(titleBefore, QStringLiteral("  Year"));

    QSignalSpy spy(&combo, &AweasomeDropDownComboBox::currentIndexChanged);
    combo.setCurrentIndex(index);
    QCOMPARE(spy.count(), emitted);
    // Holds for the out of range rows too, so currentIndex() may name no entry. Check itemAt() for
    // null before using it.
    QCOMPARE(combo.currentIndex(), index);
    if (emitted) {
        QCOMPARE(spy.at(0).at(0).toInt(), index);
        QCOMPARE(combo.titleText(), QStringLiteral("  ") + combo.itemAt(index)->caption());
        QVERIFY(combo.itemAt(index)->isChecked());
        QCOMPARE(combo.itemAt(1)->isChecked(), index == 1);
    } else {
        // Without a matching entry, title and mark stay with the previous one and so no longer
        // agree with currentIndex().
        QCOMPARE(combo.titleText(), titleBefore);
        QVERIFY(combo.itemAt(1)->isChecked());
    }
}

void TestDropDownLists::longCaptionIsShortenedBeforeSuffix_data()
{
    QTest::addColumn<int>("captionWidth");
    QTest::addColumn<bool>("shortened");
    // The limit is 200 pixels for the caption alone. The second row stays at or just below it, to
    // show that a caption that still fits is left whole.
    QTest::newRow("300 px") << 300 << true;
    QTest::newRow("200 px") << 200 << false;
    QTest::newRow("short") << 40 << false;
}

void TestDropDownLists::longCaptionIsShortenedBeforeSuffix()
{
    QFETCH(int, captionWidth);
    QFETCH(bool, shortened);
    AweasomeDropDownComboBox combo;
    const QFont titleFont = combo.titleButton()->font();
    const QString caption = textOfWidth(titleFont, captionWidth, shortened);
    const int w = QFontMetrics(titleFont).horizontalAdvance(caption);
    // Checks the made-up caption itself, so that an unusual font cannot turn a row into the
    // opposite case.
    QVERIFY(shortened ? w >= captionWidth : w <= 200);
    const QString suffix = QStringLiteral(" (A-Z)");
    combo.addItemWithData(caption, suffix, 1);
    combo.setCurrentIndex(0);

    const QString title = combo.titleText();
    QVERIFY(title.endsWith(suffix));
    if (shortened) {
        // Only the caption is shortened. The suffix is added afterwards and stays complete, and
        // neither it nor the indent counts towards the 200 pixels.
        QCOMPARE(title, QStringLiteral("  ") + elideText(caption, 200, titleFont) + suffix);
        QVERIFY(title.contains(QStringLiteral("...") + suffix));
        // The shortened caption keeps within the title's caption width.
        const QString shown = title.mid(2, title.size() - 2 - suffix.size());
        QVERIFY2(QFontMetrics(titleFont).horizontalAdvance(shown) <= 200, qPrintable(shown));
        QVERIFY(title.size() < caption.size() + suffix.size());
    } else {
        QCOMPARE(title, QStringLiteral("  ") + caption + suffix);
    }
}

void TestDropDownLists::choosingEntryMakesItCurrent()
{
    AweasomeDropDownComboBox combo;
    for (const char *t : {"Country", "Year", "Value"})
        combo.addItem(QString::fromLatin1(t));
    combo.setCurrentIndex(0);
    QSignalSpy spy(&combo, &AweasomeDropDownComboBox::currentIndexChanged);

    // trigger() does what choosing the entry in the open menu does, so the menu need not be shown.
    combo.itemAt(2)->trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
    QCOMPARE(combo.currentIndex(), 2);
    QCOMPARE(combo.titleText(), QStringLiteral("  Value"));
    QVERIFY(combo.itemAt(2)->isChecked());
    QVERIFY(!combo.itemAt(0)->isChecked());

    // Choosing the current entry again changes nothing and keeps it marked.
    combo.itemAt(2)->trigger();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(combo.currentIndex(), 2);
    // QAction::trigger() flips the mark of a checkable action, so the current entry would lose its
    // mark here if it were not set again.
    QVERIFY(combo.itemAt(2)->isChecked());
    QCOMPARE(combo.titleText(), QStringLiteral("  Value"));

    // A press on the entry's row is a choice as well.
    emit combo.itemAt(1)->menuWidget()->signalMousePress();
    QCOMPARE(combo.currentIndex(), 1);
    QCOMPARE(spy.count(), 2);
    QVERIFY(!combo.itemAt(2)->isChecked());
}

void TestDropDownLists::clearDeletesEntriesKeepsCurrent()
{
    AweasomeDropDownComboBox combo;
    QPointer<AweasomeActionComboBox> a = combo.addItem(QStringLiteral("Country"));
    QPointer<AweasomeActionComboBox> b = combo.addItem(QStringLiteral("Year"));
    combo.setCurrentIndex(1);
    combo.clear();
    QVERIFY(!a);
    QVERIFY(!b);
    QCOMPARE(combo.count(), 0);
    QVERIFY(combo.menu()->entries().isEmpty());
    // Index and title outlive the entries, so after clear() the index points at nothing until a
    // new one is set.
    QCOMPARE(combo.currentIndex(), 1);
    QVERIFY(!combo.itemAt(1));

    // Refilled afterwards, as the controller does for a new collection.
    combo.addItem(QStringLiteral("Id"));
    combo.addItem(QStringLiteral("Name"));
    // Numbering starts at 0 again after clear().
    QCOMPARE(combo.itemAt(0)->index(), 0);
    QSignalSpy spy(&combo, &AweasomeDropDownComboBox::currentIndexChanged);
    combo.setCurrentIndex(0);
    // The index left from before was 1, so setting 0 is a change and is announced.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(combo.titleText(), QStringLiteral("  Id"));
}

void TestDropDownLists::selectionColourReachesRows()
{
    AweasomeDropDownComboBox combo;
    combo.addItem(QStringLiteral("Country"));
    combo.addItem(QStringLiteral("Year"));
    // Set after the entries were added, so the colour has to reach rows that already exist and not
    // just the menu.
    combo.setSelectionColor(QColor(QStringLiteral("#e8e8e8")));
    QCOMPARE(combo.menu()->selectionColor(), QColor(QStringLiteral("#e8e8e8")));
    for (int i = 0; i < combo.count(); ++i)
        QCOMPARE(combo.itemAt(i)->menuWidget()->hoverBackgroundColor(), QColor(QStringLiteral("#e8e8e8")));
}

ZT_TEST_WIDGETS_MAIN(TestDropDownLists)
#include "tst_dropdownlists.moc"
