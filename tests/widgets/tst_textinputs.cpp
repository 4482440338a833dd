/*
 * Sends synthetic key, focus and paste events to the text entry widgets and checks the resulting
 * text, dialogs and styling. Key tests describe their input as KeyStroke values in a data slot,
 * and press delivers them straight to the widget, so no window has to be shown or focused. A
 * refusal is observed as a QMessageBox below the edit, which the helpers refusals and
 * closeRefusals find and remove. The clipboard is shared by the whole application, so a test that
 * depends on its content sets it first.
 */
#include <QtTest>

#include "AweasomeLineEdit.h"
#include "AweasomePlainTextEdit.h"
#include "CAppSettings.h"
#include "CPasswordLineEdit.h"
#include "PasteLineEdit.h"
#include "ScrollBarStyle.h"
#include "ZtTestEnvironment.h"

#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Key code and text are kept apart because a layout can pair a key with a character its code does
// not suggest, such as Key_Q giving "@" with AltGr.
struct KeyStroke
{
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
};

KeyStroke stroke(int key, QString text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {key, text, modifiers};
}

// sendEvent delivers at once and takes no ownership, so both events can live on the stack.
void press(QWidget *w, const KeyStroke &k)
{
    QKeyEvent down(QEvent::KeyPress, k.key, k.modifiers, k.text);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, k.key, k.modifiers, k.text);
    QApplication::sendEvent(w, &up);
}

// A box counts as long as the object exists, even when it has been closed but not yet deleted.
QList<QMessageBox *> refusals(QWidget *edit)
{
    return edit->findChildren<QMessageBox *>();
}

// Relies on boxes that delete themselves on close, which refusalMessage verifies. Closing merely
// posts that deletion and no event loop runs here to carry it out, so the pending DeferredDelete
// events are sent by hand.
void closeRefusals(QWidget *edit)
{
    for (QMessageBox *box : refusals(edit))
        box->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Lets QList<KeyStroke> be a test data column. The macro specialises a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(KeyStroke)

class TestTextInputs : public QObject
{
    Q_OBJECT
private slots:
    // The refused ASCII characters are direct neighbours of the three ranges: '/' is 47 and '0' is
    // 48, '9' is 57 and ':' is 58. An off-by-one at either end of a range fails a row.
    void passwordCharacters_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("a") << int('a') << true;
        QTest::newRow("z") << int('z') << true;
        QTest::newRow("A") << int('A') << true;
        QTest::newRow("Z") << int('Z') << true;
        QTest::newRow("0") << int('0') << true;
        QTest::newRow("9") << int('9') << true;
        QTest::newRow("before 0") << int('/') << false;
        QTest::newRow("after 9") << int(':') << false;
        QTest::newRow("before A") << int('@') << false;
        QTest::newRow("after Z") << int('[') << false;
        QTest::newRow("before a") << int('`') << false;
        QTest::newRow("after z") << int('{') << false;
        QTest::newRow("e acute") << 0xE9 << false;
        // 'A' is 65, so losing the sign would turn this into an allowed code.
        QTest::newRow("negative") << -65 << false;
        QTest::newRow("key code") << int(Qt::Key_Left) << false;
    }
    void passwordCharacters()
    {
        QFETCH(int, code);
        QFETCH(bool, allowed);
        QCOMPARE(isPasswordChar(code), allowed);
    }

    void passwordTyping_data()
    {
        QTest::addColumn<QList<KeyStroke>>("keys");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<bool>("refused");
        QTest::newRow("letters and digits")
            << QList<KeyStroke>{stroke(Qt::Key_A, "a"), stroke(Qt::Key_Z, "Z", Qt::ShiftModifier), stroke(Qt::Key_0, "0"),
                                stroke(Qt::Key_9, "9")}
            << "aZ09" << false;
        QTest::newRow("blank") << QList<KeyStroke>{stroke(Qt::Key_A, "a"), stroke(Qt::Key_Space, " ")} << "a" << true;
        QTest::newRow("accented letter") << QList<KeyStroke>{stroke(Qt::Key_Eacute, QString(QChar(0xE9)))} << "" << true;
        QTest::newRow("hyphen") << QList<KeyStroke>{stroke(Qt::Key_Minus, "-")} << "" << true;
        // Return answers the box the field stands in: no character, no refusal.
        QTest::newRow("return") << QList<KeyStroke>{stroke(Qt::Key_Return, "\r")} << "" << false;
        QTest::newRow("tab") << QList<KeyStroke>{stroke(Qt::Key_Tab, "\t")} << "" << true;
        // Home carries no text and is still refused, whereas Left in the editing row is let
        // through.
        QTest::newRow("home") << QList<KeyStroke>{stroke(Qt::Key_Home)} << "" << true;
        QTest::newRow("keypad enter") << QList<KeyStroke>{stroke(Qt::Key_Enter, "\r", Qt::KeypadModifier)} << "" << false;
        // Left puts the cursor between "a" and "b", Backspace removes "a" and Delete removes "b".
        // If Left were swallowed, Backspace would take "b", Delete would find nothing and "a"
        // would remain.
        QTest::newRow("editing keys")
            << QList<KeyStroke>{stroke(Qt::Key_A, "a"), stroke(Qt::Key_B, "b"), stroke(Qt::Key_Left),
                                stroke(Qt::Key_Backspace, "\b"), stroke(Qt::Key_Shift), stroke(Qt::Key_CapsLock),
                                stroke(Qt::Key_Delete, "\x7f")}
            << "" << false;
        // A layout whose letter key enters another character: the key code passes, the text not.
        QTest::newRow("letter key, foreign text") << QList<KeyStroke>{stroke(Qt::Key_A, QString(QChar(0xE4)))} << "" << false;
        QTest::newRow("AltGr symbol on a letter key")
            << QList<KeyStroke>{stroke(Qt::Key_Q, "@", Qt::GroupSwitchModifier)} << "" << false;
    }
    void passwordTyping()
    {
        QFETCH(QList<KeyStroke>, keys);
        QFETCH(QString, expectedText);
        QFETCH(bool, refused);
        // Declared before the edit, which is handed its address, so that it is destroyed after it.
        CAppSettings settings;
        CPasswordLineEdit edit(&settings);
        for (const KeyStroke &k : keys)
            press(&edit, k);
        QCOMPARE(edit.text(), expectedText);
        QCOMPARE(!refusals(&edit).isEmpty(), refused);
        closeRefusals(&edit);
    }

    // That press returns while the box is still visible shows that the box opens without a nested
    // event loop; exec would hold the test until someone answered. It is modal all the same.
    void refusalMessage()
    {
        CAppSettings settings;
        CPasswordLineEdit edit(&settings);
        press(&edit, stroke(Qt::Key_Space, " "));
        const QList<QMessageBox *> boxes = refusals(&edit);
        QCOMPARE(boxes.size(), 1);
        QMessageBox *box = boxes.first();
        QVERIFY(box->isVisible());
        QVERIFY(box->isModal());
        QCOMPARE(box->text(), QStringLiteral("Incorrect password\nUse English letters and Digits"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->styleSheet(), QStringLiteral("font-size: 12px;"));
        QCOMPARE(box->buttons().size(), 1);
        QCOMPARE(box->buttons().first()->text(), QStringLiteral("    OK     "));
        box->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(refusals(&edit).isEmpty());
    }

    // A pasted text is taken whole or not at all: "Secret 42" leaves the field empty instead of
    // entering "Secret42". One bad character is enough, even a line break at the end, while an
    // empty clipboard causes no refusal.
    void passwordCtrlV_data()
    {
        QTest::addColumn<QString>("clipboardText");
        QTest::addColumn<bool>("controlKeyFirst");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<bool>("refused");
        QTest::newRow("clean") << "Secret42" << false << "Secret42" << false;
        QTest::newRow("clean, Control pressed first") << "Secret42" << true << "Secret42" << false;
        QTest::newRow("blank") << "Secret 42" << false << "" << true;
        QTest::newRow("blank, Control pressed first") << "Secret 42" << true << "" << true;
        QTest::newRow("accented") << QString("S%1cret").arg(QChar(0xE9)) << false << "" << true;
        QTest::newRow("outside Latin-1") << QString("pass%1").arg(QChar(0x65E5)) << false << "" << true;
        QTest::newRow("line break") << "Secret\n" << false << "" << true;
        QTest::newRow("empty") << "" << false << "" << false;
    }
    void passwordCtrlV()
    {
        QFETCH(QString, clipboardText);
        QFETCH(bool, controlKeyFirst);
        QFETCH(QString, expectedText);
        QFETCH(bool, refused);
        QApplication::clipboard()->setText(clipboardText);
        CAppSettings settings;
        CPasswordLineEdit edit(&settings);
        // This extra Control press gets no matching release; the paste has to end the same way
        // with and without it.
        if (controlKeyFirst) {
            QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
            QApplication::sendEvent(&edit, &control);
        }
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit.text(), expectedText);
        QCOMPARE(!refusals(&edit).isEmpty(), refused);
        closeRefusals(&edit);
    }

    // The V press carries no ControlModifier, so it must type "v" although the edit last heard of
    // Control as pressed. The clipboard text contains a blank, so a mistaken paste would show up
    // as a refusal and a missing "v".
    void controlReleasedElsewhereDoesNotBlockV()
    {
        QApplication::clipboard()->setText("two words");
        CAppSettings settings;
        CPasswordLineEdit edit(&settings);
        // Control goes down here and comes up after the focus has moved on.
        QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(&edit, &control);
        press(&edit, stroke(Qt::Key_V, "v"));
        QCOMPARE(edit.text(), QStringLiteral("v"));
        QVERIFY(refusals(&edit).isEmpty());
    }

    void passwordOtherWaysIn_data()
    {
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("clean") << "abc123" << "ab123c";
        QTest::newRow("blank") << "abc 123" << "abc";
        QTest::newRow("hyphen") << "abc-123" << "abc";
        QTest::newRow("accented") << QString("%1").arg(QChar(0xE9)) << "abc";
        QTest::newRow("empty") << "" << "abc";
    }
    void passwordOtherWaysIn()
    {
        QFETCH(QString, incoming);
        QFETCH(QString, expectedText);
        // The compared text is built from incoming, not read from expectedText: "abc123" inserted
        // at position 2 of "abc" gives "ababc123c". expectedText merely tells accepted rows from
        // refused ones, and for an empty incoming both branches yield "abc".
        const bool clean = expectedText != "abc" || incoming.isEmpty();
        CAppSettings settings;
        CPasswordLineEdit edit(&settings);
        QVERIFY(!edit.acceptDrops());
        QCOMPARE(edit.contextMenuPolicy(), Qt::NoContextMenu);

        edit.setText("abc");
        edit.setCursorPosition(2);
        edit.insert(incoming);
        QCOMPARE(edit.text(), clean ? QString("ab" + incoming + "c") : QString("abc"));

        // Starts over because an accepted insert has changed the text; setText also moves the
        // cursor to the end, so it is placed again.
        edit.setText("abc");
        edit.setCursorPosition(2);
        QApplication::clipboard()->setText(incoming);
        edit.paste();
        QCOMPARE(edit.text(), clean ? QString("ab" + incoming + "c") : QString("abc"));
        // Neither way asks the user anything.
        QVERIFY(refusals(&edit).isEmpty());
    }

    // 22 and 64 are the shortest and longest accepted lengths, with 21 and 65 just outside. The
    // last row has an accepted length, so the switch alone keeps its text out.
    void pasteTakesCodeSizedTexts_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("autoPaste");
        QTest::addColumn<bool>("pasted");
        QTest::newRow("empty") << 0 << true << false;
        QTest::newRow("21") << 21 << true << false;
        QTest::newRow("22") << 22 << true << true;
        QTest::newRow("43") << 43 << true << true;
        QTest::newRow("64") << 64 << true << true;
        QTest::newRow("65") << 65 << true << false;
        QTest::newRow("43, off") << 43 << false << false;
    }
    void pasteTakesCodeSizedTexts()
    {
        QFETCH(int, length);
        QFETCH(bool, autoPaste);
        QFETCH(bool, pasted);
        const QString code(length, QLatin1Char('k'));
        QApplication::clipboard()->setText(code);
        PasteLineEdit edit;
        edit.setAutoPaste(autoPaste);
        QSignalSpy autoPasted(&edit, &PasteLineEdit::textPastedAutoSignal);
        // Every focus-in tries again, replacing whatever was typed since.
        for (int i = 0; i < 2; ++i) {
            // Puts back a known text, so the second pass proves a new paste and not a leftover of
            // the first.
            edit.setText("typed");
            QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
            QApplication::sendEvent(&edit, &in);
            QCOMPARE(edit.text(), pasted ? code : QString("typed"));
        }
        QCOMPARE(autoPasted.count(), pasted ? 2 : 0);
    }

    void pasteClipboardCanBeCleared()
    {
        // 30 characters lie within the accepted 22 to 64, so the length alone would not keep this
        // text out of the field.
        QApplication::clipboard()->setText(QString(30, QLatin1Char('k')));
        PasteLineEdit::clearClipboard();
        QCOMPARE(QApplication::clipboard()->text(), QString());
        PasteLineEdit edit;
        QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(&edit, &in);
        QCOMPARE(edit.text(), QString());
    }

    void plainTextEditStylesBothBars_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("named") << "CAgreementDlg";
        QTest::newRow("unnamed") << "";
    }
    // Both bars carry the same sheet, so the vertical one starts with the horizontal rule too. The
    // name is the selector in front of that rule; without a name the sheet begins with the blank.
    void plainTextEditStylesBothBars()
    {
        QFETCH(QString, name);
        CAppSettings settings;
        AweasomePlainTextEdit edit(&settings, name);
        for (QScrollBar *bar : {edit.verticalScrollBar(), edit.horizontalScrollBar()}) {
            QCOMPARE(bar->property("scroll_idProperty"), QVariant(true));
            QCOMPARE(bar->styleSheet(), scrollBarStyleSheet(&settings, name));
            QVERIFY(bar->styleSheet().startsWith(name + " QScrollBar:horizontal"));
        }
    }

    void lineEditPlacesItsLine()
    {
        AweasomeLineEdit edit;
        QCOMPARE(edit.styleSheet(), QStringLiteral("QLineEdit {background-color: rgba(0, 0, 0, 0); border-width: 0px; "
                                                   "padding-left: 0px; padding-right: 0px;}"));
        QCOMPARE(edit.lineColor, QColor("gray"));
        // With the default ratios 0.65 and 0.02, the line's distance from the bottom and its width
        // are both height * ratio / 5.
        QCOMPARE(edit.lineY, edit.height() - edit.height() * 0.65 / 5);
        QCOMPARE(edit.lineWidth, edit.height() * 0.02 / 5);

        // The search box's values, and its resizes: the line stays put however often it resizes.
        edit.resize(200, 30);
        edit.setLineRatios(1.0, 0.35);
        // 30 - 30 * 1.0 / 5 = 24, so setLineRatios recomputes the line at once, without waiting
        // for a resize.
        QCOMPARE(edit.lineY, 24.0);
        // Repeating the same size must give the same line, y 19.2 and width 1.68. A position
        // derived from the previous one instead of the height would drift.
        for (int i = 0; i < 3; ++i) {
            edit.resizeTo(180, 24);
            QCOMPARE(edit.size(), QSize(180, 24));
            QCOMPARE(edit.lineY, 24 - 24 * 1.0 / 5);
            QCOMPARE(edit.lineWidth, 24 * 0.35 / 5);
        }
    }

    void lineEditPaintsTheLine()
    {
        AweasomeLineEdit edit;
        edit.resizeTo(120, 40);
        edit.setLineRatios(2.0, 1.0); // line at y 24, 8 px wide
        edit.lineColor = Qt::red;
        // grab renders the widget without showing it. The 8 px stroke around y 24 covers about 20
        // to 28, so row 24 is well inside and row 10 well clear, while columns 2 and 117 lie near
        // the ends of the 120 px width.
        const QImage image = edit.grab().toImage();
        for (int x : {2, 60, 117}) {
            QCOMPARE(image.pixelColor(x, 24), QColor(Qt::red));
            QVERIFY(image.pixelColor(x, 10) != QColor(Qt::red));
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestTextInputs)
#include "tst_textinputs.moc"
