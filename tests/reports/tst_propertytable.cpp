/*
 * Drives CPropertiesWidget through its real editors and checks what ends up in the CPWItem rows.
 * The usual path is to build rows, pass them to setItems, change a combo, button or cell, then
 * compare the row's fields and the number of dataChanged signals. Rows that open a dialog need a
 * live DialogAnswers before the click, because it answers the modal request while the click is
 * still running. One settings object, created before the tests, is shared by the widgets.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "AweasomeTableWidget.h"
#include "CAppSettings.h"
#include "CColorDialog.h"
#include "CPWItem.h"
#include "CPropertiesWidget.h"
#include "CTextDlg.h"
#include "CTextDlgWin.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScopedPointer>

#include <functional>

namespace {

// Answers the colour and text dialogs: `confirm` clicks their OK after `prepare` has set the
// dialog up, otherwise Cancel. Records what each dialog showed when it was asked.
struct DialogAnswers
{
    bool confirm = true;
    // Runs before the button click, with the dialog already built. Left empty, the dialog is
    // answered just as it opened.
    std::function<void(QDialog *)> prepare;
    QStringList kinds;
    QString sample;
    QWidget *textParent = nullptr;

    // The handler captures this object, so it may stay installed only as long as the object lives;
    // the destructor replaces it with an empty handler for that reason.
    DialogAnswers()
    {
        ModalSeam::install([this](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            // Set for every request, so a dialog of neither class below still counts as answered,
            // with the result left at its default.
            a.answered = true;
            if (auto *color = qobject_cast<CColorDialog *>(r.dialog)) {
                if (prepare)
                    prepare(color);
                (confirm ? color->okButton : color->cancelButton)->click();
                // Read after the click, since the clicked button is what gives the dialog its
                // result.
                a.result = color->result();
            } else if (auto *text = qobject_cast<CTextDlgWin *>(r.dialog)) {
                // Taken before prepare runs, so it holds the text the dialog opened with and not
                // something the test put there.
                sample = text->body->text;
                textParent = text->parentWidget();
                if (prepare)
                    prepare(text);
                (confirm ? text->body->okButton : text->body->cancelButton)->click();
                a.result = text->result();
            }
            return a;
        });
    }
    ~DialogAnswers() { ModalSeam::install(ModalSeam::Handler()); }
};

// Builds a row with a list of choices. The index is stored unchecked, which lets tests pass -1 or
// 99. The row has no owner until setItems receives it.
CPWItem *choiceRow(const QString &name, int kind, const QStringList &choices, int index, const QString &value = {})
{
    auto *row = new CPWItem(name, kind);
    row->choices = choices;
    row->index = index;
    row->value = value;
    return row;
}

// Accepts any int, including values such as 0 or 3 that are no single horizontal alignment flag.
CPWItem *alignmentRow(int alignment)
{
    auto *row = new CPWItem("Align", int(CPWItem::Alignment));
    row->alignment = alignment;
    return row;
}

// deleteLater only posts an event, and a test body does not return to the event loop by itself.
// Delivering those events here, for all receivers, lets a test check what is gone at a point it
// chooses.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a test once per row of the slot
// with the same name plus _data. As the class is declared in a source file, its moc output has to
// be included at the end.
class TestPropertyTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { settings = new CAppSettings(this); }

    // The type of the second argument selects the kind: QString gives a text row, QColor a colour
    // row, QFont a font row, and an int is taken as the kind itself. Without arguments the row is
    // an empty text row.
    void rowConstructors()
    {
        const CPWItem plain;
        const CPWItem text("Caption", QString("abc"));
        const CPWItem color("Colour", QColor(1, 2, 3));
        const CPWItem font("Font", QFont("Serif", 12));
        const CPWItem choice("Kind", int(CPWItem::Choice));
        QCOMPARE(plain.kind, int(CPWItem::Text));
        QVERIFY(plain.name.isEmpty() && plain.value.isEmpty());
        QCOMPARE(text.kind, int(CPWItem::Text));
        QCOMPARE(text.value, QString("abc"));
        QCOMPARE(color.kind, int(CPWItem::Color));
        QCOMPARE(color.color, QColor(1, 2, 3));
        QCOMPARE(font.kind, int(CPWItem::Font));
        QCOMPARE(font.font.family(), QString("Serif"));
        QCOMPARE(choice.kind, int(CPWItem::Choice));
        // Editors do not exist yet at this point; button and combo are filled when the row is put
        // into a table.
        for (const CPWItem *r : {&plain, &text, &color, &font, &choice}) {
            QCOMPARE(r->index, 0);
            QVERIFY(!r->button && !r->combo);
        }
    }

    void emptyTableShowsOnlyTheHeaders()
    {
        CPropertiesWidget w(nullptr, settings);
        // Created before setItems, so a signal sent while the table is being filled would be
        // counted.
        QSignalSpy changed(&w, &CPropertiesWidget::dataChanged);
        w.setItems({});
        QCOMPARE(w.table->rowCount(), 0);
        QCOMPARE(w.table->columnCount(), 2);
        QCOMPARE(w.table->horizontalHeaderItem(0)->text(), QString("Property"));
        QCOMPARE(w.table->horizontalHeaderItem(1)->text(), QString("Value"));
        QVERIFY(w.table->verticalHeader()->isHidden());
        QCOMPARE(changed.count(), 0);
    }

    void buildingShowsEveryKindAndEmitsNothing()
    {
        CPropertiesWidget w(nullptr, settings);
        QSignalSpy changed(&w, &CPropertiesWidget::dataChanged);
        auto *text = new CPWItem("Caption", QString("Hello"));
        auto *color = new CPWItem("Colour", QColor(Qt::red));
        auto *font = new CPWItem("Font", QFont("Serif"));
        auto *align = alignmentRow(Qt::AlignRight);
        auto *choice = choiceRow("Kind", CPWItem::Choice, {"a", "b", "c"}, 2);
        // The index points at "y" while the value is "typed"; the check further down shows that
        // the value wins in an editable combo.
        auto *editable = choiceRow("Field", CPWItem::EditableChoice, {"x", "y"}, 1, "typed");
        // A kind the table has no editor for still gets its name cell, but its value column holds
        // neither a widget nor an item.
        auto *other = new CPWItem("Unknown", 4);
        w.setItems({text, color, font, align, choice, editable, other});
        QCOMPARE(w.table->rowCount(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(w.table->rowHeight(i), 22);
            QVERIFY(!(w.table->item(i, 0)->flags() & Qt::ItemIsEditable));
        }
        QCOMPARE(w.table->item(0, 0)->text(), QString("Caption"));
        QCOMPARE(w.table->item(0, 1)->text(), QString("Hello"));
        QVERIFY(w.table->item(0, 1)->flags() & Qt::ItemIsEditable);
        QCOMPARE(w.table->cellWidget(1, 1), color->button.data());
        QCOMPARE(color->button->text(), QString("..."));
        QCOMPARE(w.table->cellWidget(2, 1), font->button.data());
        QCOMPARE(align->combo->currentText(), QString("Right"));
        QCOMPARE(w.table->cellWidget(4, 1), choice->combo.data());
        QCOMPARE(choice->combo->currentIndex(), 2);
        QVERIFY(editable->combo->isEditable());
        QCOMPARE(editable->combo->currentText(), QString("typed"));
        QVERIFY(!w.table->cellWidget(6, 1));
        QVERIFY(!w.table->item(6, 1));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(w.items, (QList<CPWItem *>{text, color, font, align, choice, editable, other}));
    }

    // "choose" is a combo index (0 Left, 1 Center, 2 Right) and "stored" the Qt flag expected in
    // the row. In each row "choose" differs from the index shown at first, because a combo sends
    // no change signal when set to its current index.
    void alignmentChoice_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("choose");
        QTest::addColumn<int>("stored");
        QTest::newRow("0 shows Left") << 0 << "Left" << 2 << int(Qt::AlignRight);
        // 3 is AlignLeft (1) and AlignRight (2) together, so it matches no single entry. The combo
        // falls back to Left, the row keeps 3, and choosing index 1 then stores AlignHCenter (4).
        QTest::newRow("3 shows Left") << 3 << "Left" << 1 << int(Qt::AlignHCenter);
        QTest::newRow("centre") << int(Qt::AlignHCenter) << "Center" << 0 << int(Qt::AlignLeft);
        QTest::newRow("right") << int(Qt::AlignRight) << "Right" << 1 << int(Qt::AlignHCenter);
    }
    void alignmentChoice()
    {
        QFETCH(int, initial);
        QFETCH(QString, shown);
        QFETCH(int, choose);
        QFETCH(int, stored);
        CPropertiesWidget w(nullptr, settings);
        QSignalSpy changed(&w, &CPropertiesWidget::dataChanged);
        CPWItem *row = alignmentRow(initial);
        w.setItems({row});
        QCOMPARE(row->combo->currentText(), shown);
        QCOMPARE(row->alignment, initial); // showing does not store
        row->combo->setCurrentIndex(choose);
        QCOMPARE(row->alignment, stored);
        QCOMPARE(changed.count(), 1);
        // Back to "Left" stores the flag for left.
        if (choose != 0) {
            row->combo->setCurrentIndex(0);
            QCOMPARE(row->alignment, int(Qt::AlignLeft));
            QCOMPARE(changed.count(), 2);
        }
    }

    // With three choices the valid indexes are 0 to 2. So -1, 3 and 99 all show entry 0, while 1
    // is shown as it is.
    void choiceIndexOutOfRange_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::newRow("-1") << -1 << 0;
        QTest::newRow("count") << 3 << 0;
        QTest::newRow("far beyond") << 99 << 0;
        QTest::newRow("in range") << 1 << 1;
    }
    void choiceIndexOutOfRange()
    {
        QFETCH(int, index);
        QFETCH(int, shown);
        CPropertiesWidget w(nullptr, settings);
        QSignalSpy changed(&w, &CPropertiesWidget::dataChanged);
        CPWItem *row = choiceRow("Kind", CPWItem::Choice, {"a", "b", "c"}, index);
        w.setItems({row});
        QCOMPARE(row->combo->currentIndex(), shown);
        QCOMPARE(row->index, index); // shown, not stored
        QCOMPARE(changed.count(), 0);
        // Entry 2 differs from both possible starting entries, 0 and 1, so the combo really
        // changes in every data row.
        row->combo->setCurrentIndex(2);
        QCOMPARE(row->index, 2);
        QCOMPARE(changed.count(), 1);
    }

    void editableChoiceStoresTheText()
    {
        CPropertiesWidget w(nullptr, settings);
        QSignalSpy changed(&w, &CPropertiesWidget::dataChanged);
        // "own text" is not among the choices, so it can only come from the row's value and not
        // from index 0.
        CPWItem *row = choiceRow("Field", CPWItem::EditableChoice, {"x", "y", "z"}, 0, "own text");
        w.setItems({row});
        QCOMPARE(row->combo->currentText(), QString("own text"));
        row->combo->setCurrentIndex(2);
        QCOMPARE(row->value, QString("z"));
        // An editable choice records the picked text in value and leaves index alone, unlike a
        // plain choice.
        QCOMPARE(row->index, 0);
        QCOMPARE(changed.count(), 1);
    }

    void editingATextCellCopiesEveryTextRow()
    {
        CPropertiesWidget w(nullptr, settings);
        QSignalSpy changed(&w, &CPropertiesWidget::dataChanged);
        auto *first = new CPWItem("First", QString("one"));
        auto *color = new CPWItem("Colour", QColor(Qt::blue));
        auto *second = new CPWItem("Second", QString("two"));
        w.setItems({first, color, second});
        // A cell whose change was not announced is still picked up with the next edit.
        {
            const QSignalBlocker quiet(w.table);
            w.table->item(0, 1)->setText("uno");
        }
        // The blocker's scope has ended, so this edit is announced. Row 2 is the second text row,
        // as the colour row sits at 1. The single signal makes both text rows read their cells
        // again, which is how "uno" arrives too.
        w.table->item(2, 1)->setText("dos");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(first->value, QString("uno"));
        QCOMPARE(second->value, QString("dos"));
        // The colour row has a button in place of a text cell, so copying the texts must pass over
        // it.
        QCOMPARE(color->value, QString());
    }

    void colorButton_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void colorButton()
    {
        QFETCH(bool, confirm);
        CPropertiesWidget w(nullptr, settings);
        QSignalSpy changed(&w, &CPropertiesWidget::dataChanged);
        auto *row = new CPWItem("Colour", QColor(10, 20, 30));
        w.setItems({row});
        DialogAnswers answers;
        answers.confirm = confirm;
        QList<int> shownAtStart;
        // Called from inside click() below, so the captured locals are filled by the time click()
        // returns.
        answers.prepare = [&](QDialog *d) {
            auto *dlg = static_cast<CColorDialog *>(d);
            shownAtStart = {dlg->hue, dlg->sat, dlg->val};
            dlg->slotSetColor(QColor(200, 0, 0));
        };
        row->button->click();
        QCOMPARE(answers.kinds, QStringList{"color"});
        // The dialog keeps its colour as hue, saturation and value, so the expected numbers are
        // converted the same way: 10, 20, 30 becomes 210, 170, 30.
        int h, s, v;
        QColor(10, 20, 30).getHsv(&h, &s, &v);
        QCOMPARE(shownAtStart, (QList<int>{h, s, v}));
        QCOMPARE(row->color, confirm ? QColor(200, 0, 0) : QColor(10, 20, 30));
        // Cancel leaves the colour as it was but is still reported once, just like OK.
        QCOMPARE(changed.count(), 1);
    }

    // The first row decides the sample. If its value is empty the dialog shows "Text"; otherwise
    // it shows the font row's own value, even when that is empty. A font row in first place is
    // tested against its own value.
    void fontSample_data()
    {
        QTest::addColumn<QString>("firstValue");
        QTest::addColumn<bool>("fontFirst");
        QTest::addColumn<QString>("fontValue");
        QTest::addColumn<QString>("sample");
        QTest::newRow("first row has text") << "Title" << false << "Own sample" << "Own sample";
        QTest::newRow("first row empty") << "" << false << "Own sample" << "Text";
        QTest::newRow("first row has text, font row none") << "Title" << false << "" << "";
        QTest::newRow("font row is first, with text") << "" << true << "Own sample" << "Own sample";
        QTest::newRow("font row is first, empty") << "" << true << "" << "Text";
    }
    void fontSample()
    {
        QFETCH(QString, firstValue);
        QFETCH(bool, fontFirst);
        QFETCH(QString, fontValue);
        QFETCH(QString, sample);
        // The text dialog is placed over the creator window: three levels above the table.
        QWidget window;
        auto *splitter = new QWidget(&window);
        auto *pane = new QWidget(splitter);
        auto *w = new CPropertiesWidget(nullptr, settings, pane);
        QSignalSpy changed(w, &CPropertiesWidget::dataChanged);
        auto *fontRow = new CPWItem("Font", QFont("Serif", 11));
        fontRow->value = fontValue;
        auto *textRow = new CPWItem("Caption", firstValue);
        w->setItems(fontFirst ? QList<CPWItem *>{fontRow, textRow} : QList<CPWItem *>{textRow, fontRow});
        DialogAnswers answers;
        fontRow->button->click();
        QCOMPARE(answers.kinds, QStringList{"text"});
        QCOMPARE(answers.sample, sample);
        // The parent chain runs from the widget over pane and splitter to window, so the dialog
        // must be parented to the outermost one.
        QCOMPARE(answers.textParent, &window);
        QCOMPARE(changed.count(), 1);
    }

    void fontDialog_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void fontDialog()
    {
        QFETCH(bool, confirm);
        CPropertiesWidget w(nullptr, settings);
        QSignalSpy changed(&w, &CPropertiesWidget::dataChanged);
        auto *row = new CPWItem("Font", QFont("Serif", 11));
        w.setItems({row});
        DialogAnswers answers;
        answers.confirm = confirm;
        QFont shown;
        answers.prepare = [&](QDialog *d) {
            auto *dlg = static_cast<CTextDlgWin *>(d);
            shown = dlg->body->textFont();
            QFont bigger = shown;
            bigger.setPointSize(20);
            // The dialog's font is changed in both data rows, so with Cancel the row keeping 11
            // points proves that the edit was dropped.
            dlg->body->setTextFont(bigger);
        };
        row->button->click();
        QCOMPARE(shown.family(), QString("Serif"));
        QCOMPARE(row->font.pointSize(), confirm ? 20 : 11);
        QCOMPARE(changed.count(), 1);
    }

    void actionForARowNotShownOnlyReports()
    {
        CPropertiesWidget w(nullptr, settings);
        auto *shown = new CPWItem("Caption", QString("a"));
        w.setItems({shown});
        QSignalSpy changed(&w, &CPropertiesWidget::dataChanged);
        // Lives on the stack and is never passed to setItems, so the table neither shows nor owns
        // it.
        CPWItem stranger("Colour", QColor(Qt::green));
        DialogAnswers answers;
        w.OnItemsActions(&stranger);
        // Null is accepted like an unknown row: no dialog opens, yet dataChanged is sent, which
        // makes two signals in total.
        w.OnItemsActions(nullptr);
        QVERIFY(answers.kinds.isEmpty());
        QCOMPARE(stranger.color, QColor(Qt::green));
        QCOMPARE(changed.count(), 2);
    }

    // The property sheet rebuilds the table from inside dataChanged, while the signal of the row
    // or of its editor that started it is still being delivered.
    void refillFromInsideDataChanged_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("choice") << "choice";
        QTest::newRow("alignment") << "alignment";
        QTest::newRow("colour button") << "colour";
        QTest::newRow("font button") << "font";
        QTest::newRow("text cell") << "text";
    }
    void refillFromInsideDataChanged()
    {
        QFETCH(QString, trigger);
        DialogAnswers answers;
        CPropertiesWidget w(nullptr, settings);
        // Creates five fresh rows on each call. The indexes used below follow this order: 0 text,
        // 1 colour, 2 font, 3 alignment, 4 choice.
        auto build = [] {
            return QList<CPWItem *>{new CPWItem("Caption", QString("a")), new CPWItem("Colour", QColor(Qt::red)),
                                    new CPWItem("Font", QFont("Serif")), alignmentRow(Qt::AlignLeft),
                                    choiceRow("Kind", CPWItem::Choice, {"a", "b", "c"}, 0)};
        };
        w.setItems(build());
        // QPointer turns null when its object is destroyed, so it can be checked after the rows
        // and editors are gone.
        QList<QPointer<QObject>> old;
        for (CPWItem *r : w.items)
            old << QPointer<QObject>(r);
        old << QPointer<QObject>(w.items.at(1)->button.data()) << QPointer<QObject>(w.items.at(4)->combo.data());

        int emitted = 0;
        // Refilling here relies on setItems sending no dataChanged of its own; otherwise the slot
        // would call itself without end.
        connect(&w, &CPropertiesWidget::dataChanged, this, [&] {
            ++emitted;
            w.setItems(build());
        });

        if (trigger == "choice")
            w.items.at(4)->combo->setCurrentIndex(2);
        else if (trigger == "alignment")
            w.items.at(3)->combo->setCurrentIndex(1);
        else if (trigger == "colour")
            w.items.at(1)->button->click();
        else if (trigger == "font")
            w.items.at(2)->button->click();
        else
            w.table->item(0, 1)->setText("b");

        QCOMPARE(emitted, 1);
        QCOMPARE(w.items.size(), 5);
        QCOMPARE(w.table->rowCount(), 5);
        // The old rows and editors lived through the delivery and go once it is over.
        for (const QPointer<QObject> &p : old)
            QVERIFY(!p.isNull());
        // Until this call the replaced objects are only queued for deletion. Destroying them
        // directly in setItems would free the sender while its signal is still running.
        flushDeferredDeletes();
        for (const QPointer<QObject> &p : old)
            QVERIFY(p.isNull());
        QCOMPARE(emitted, 1);
        // The new rows work.
        w.items.at(4)->combo->setCurrentIndex(1);
        QCOMPARE(emitted, 2);
    }

    void handingTheSameRowsBackKeepsThem()
    {
        CPropertiesWidget w(nullptr, settings);
        QSignalSpy changed(&w, &CPropertiesWidget::dataChanged);
        auto *text = new CPWItem("Caption", QString("kept"));
        CPWItem *choice = choiceRow("Kind", CPWItem::Choice, {"a", "b"}, 1);
        w.setItems({text, choice});
        QPointer<CPWItem> t(text), c(choice);
        QPointer<AweasomeComboBox> oldCombo(choice->combo.data());
        // The argument is the widget's own list, so the rows being replaced are also the new ones
        // and must survive the refill.
        w.setItems(w.items);
        w.setItems({text, text, choice}); // a row listed twice is shown twice and released once
        flushDeferredDeletes();
        QVERIFY(t && c);
        // Only the rows are kept; their editors are built anew by each fill, so the first combo is
        // gone.
        QVERIFY(oldCombo.isNull());
        QCOMPARE(w.table->rowCount(), 3);
        QCOMPARE(choice->combo->currentIndex(), 1);
        // One connection per row: a change still reports once.
        choice->combo->setCurrentIndex(0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(choice->index, 0);
        // Now no list holds the rows any more, so they are released, again through deferred
        // deletion.
        w.clearItems();
        QCOMPARE(w.table->rowCount(), 0);
        flushDeferredDeletes();
        QVERIFY(t.isNull() && c.isNull());
    }

    void columnsFollowTheWidth()
    {
        CPropertiesWidget w(nullptr, settings);
        w.resize(300, 200);
        // Showing the widget makes the pending resize take effect, without which the table would
        // not have been laid out yet.
        w.show();
        // The table leaves 3 pixels on the left and 2 on the other sides: 300 - 5 = 295 wide and
        // 200 - 4 = 196 high. The columns come from the widget's width: 300 * 0.4 - 5 = 115 and
        // 300 * 0.6 - 15 = 165.
        QCOMPARE(w.table->geometry(), QRect(3, 2, 295, 196));
        QCOMPARE(w.table->columnWidth(0), 115);
        QCOMPARE(w.table->columnWidth(1), 165);
        w.resize(251, 200);
        // An odd width shows that fractions are cut off, not rounded: 95.4 becomes 95 and 135.6
        // becomes 135.
        QCOMPARE(w.table->columnWidth(0), int(251 * 0.4 - 5));
        QCOMPARE(w.table->columnWidth(1), int(251 * 0.6 - 15));
    }

private:
    // Null until initTestCase runs, then owned by the test object as its parent.
    CAppSettings *settings = nullptr;
};

ZT_TEST_WIDGETS_MAIN(TestPropertyTable)
#include "tst_propertytable.moc"
