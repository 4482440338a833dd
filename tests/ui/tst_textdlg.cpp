/*
 * Drives the text style dialog, in which CTextDlgWin is the window and its body, a CTextDlg, holds
 * the controls and the chosen font, colour, alignment and result. The tests reach into the body
 * directly and compare its fields with what the controls and the preview show. Tests that run the
 * dialog modally queue their clicks on timers before ModalSeam::exec blocks, and a later timer
 * closes a dialog that stayed open. The body's result is -1 until OK sets it to 0, separate from
 * the code that exec returns.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "AweasomeFontComboBox.h"
#include "CAppSettings.h"
#include "CTextDlg.h"
#include "CTextDlgWin.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The character format over the whole sample, as a caller would see it.
QTextCharFormat sampleFormat(QTextEdit *edit)
{
    // charFormat() describes the character before the cursor, so position 1 reads the first
    // character. The edit must therefore hold some text.
    QTextCursor c(edit->document());
    c.setPosition(1);
    return c.charFormat();
}

} // namespace

class TestTextDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Owned by the test object, so it outlives the dialogs that are handed this pointer.
        settings = new CAppSettings(this);
    }

    void construction()
    {
        // Only its address matters: the dialog has to keep the caller's pointer unchanged.
        int marker = 0;
        CTextDlgWin win(&marker, settings, nullptr);
        CTextDlg *b = win.body;
        QVERIFY(b);
        QCOMPARE(b->parentWidget(), &win);
        QCOMPARE(b->context, static_cast<void *>(&marker));
        QCOMPARE(win.windowTitle(), QString("Style"));
        QCOMPARE(win.size(), QSize(350, 300));
        // Minimum and maximum both equal the size, so the user cannot resize the window.
        QCOMPARE(win.minimumSize(), QSize(350, 300));
        QCOMPARE(win.maximumSize(), QSize(350, 300));
        QCOMPARE(b->size(), QSize(350, 300));
        const Qt::WindowFlags flags = win.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        // With this hint the title bar gets only the buttons asked for by name, which is why close
        // is present and the other two are not.
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(b->result, -1);
        QCOMPARE(b->alignment, int(Qt::AlignCenter));
        // An invalid colour means that none has been chosen yet.
        QVERIFY(!b->textColor.isValid());
        QVERIFY(b->previewEdit->isReadOnly());
        // The buttons follow the body's size once it is shown.
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // The two buttons are centred as a pair: 80 + 20 + 80 = 180 leaves 85 on either side of
        // 350. They end at 290, 10 above the lower edge.
        QCOMPARE(b->okButton->geometry(), QRect(85, 270, 80, 20));
        QCOMPARE(b->cancelButton->geometry(), QRect(185, 270, 80, 20));
        QCOMPARE(b->okButton->text(), QString("Ok"));
        QCOMPARE(b->okButton->property("theUpperCase").toBool(), true);
        QCOMPARE(b->familyCombo->geometry(), QRect(10, 15, 240, 25));
        QCOMPARE(b->sizeCombo->geometry(), QRect(260, 15, 80, 25));
        // Leaves 10 on the left and right, and ends at 88 + 172 = 260, 10 above the buttons.
        QCOMPARE(b->previewEdit->geometry(), QRect(10, 88, 330, 172));
        // Sizes that are not in the list can only be entered if the field is editable.
        QVERIFY(b->sizeCombo->isEditable());
        QStringList sizes;
        for (int s : QFontDatabase::standardSizes())
            sizes << QString::number(s);
        QStringList listed;
        for (int i = 0; i < b->sizeCombo->count(); ++i)
            listed << b->sizeCombo->itemText(i);
        // Compares the order as well as the values.
        QCOMPARE(listed, sizes);
        for (QToolButton *t : {b->boldButton, b->italicButton, b->underlineButton}) {
            QVERIFY(t->isCheckable());
            QCOMPARE(t->iconSize(), QSize(24, 24));
            QVERIFY(t->text().isEmpty());
        }
        QCOMPARE(b->boldButton->toolTip(), QString("Bold"));
        QCOMPARE(b->underlineButton->geometry(), QRect(80, 45, 30, 30));
        QVERIFY(b->sizeCombo->styleSheet().contains("CTextDlg"));
    }

    void setTextFont_data()
    {
        QTest::addColumn<QFont>("given");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("underline");
        QFont none;
        none.setFamily(QString());
        // The size is given on purpose: without a family the whole font is replaced, so 9 is
        // expected and not 30.
        none.setPointSize(30);
        QTest::newRow("no family means Arial 9") << none << "Arial" << 9 << false << false << false;
        QFont styled("DejaVu Sans", 13);
        styled.setBold(true);
        styled.setUnderline(true);
        QTest::newRow("bold underlined, size not listed") << styled << "DejaVu Sans" << 13 << true << false << true;
        QFont italic("Liberation Serif", 24);
        italic.setItalic(true);
        QTest::newRow("italic, listed size") << italic << "Liberation Serif" << 24 << false << true << false;
        QFont semiBold("DejaVu Sans", 10);
        semiBold.setWeight(QFont::DemiBold);
        // The bold button stays up for DemiBold, yet the weight itself must survive OK, as the
        // last check of the test shows.
        QTest::newRow("only weight 75 counts as bold") << semiBold << "DejaVu Sans" << 10 << false << false << false;
    }
    void setTextFont()
    {
        QFETCH(QFont, given);
        QFETCH(QString, family);
        QFETCH(int, pointSize);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, underline);
        CTextDlgWin win(nullptr, settings, nullptr);
        CTextDlg *b = win.body;
        b->setText("Example Text");
        b->setTextFont(given);
        QCOMPARE(b->textFont().family(), family);
        QCOMPARE(b->textFont().pointSize(), pointSize);
        QCOMPARE(b->sizeCombo->currentText(), QString::number(pointSize));
        const int listedIndex = b->sizeCombo->findText(QString::number(pointSize));
        // A size outside the list has no index to compare; for 13 the text in the field is all
        // there is to check.
        if (listedIndex >= 0)
            QCOMPARE(b->sizeCombo->currentIndex(), listedIndex);
        QCOMPARE(b->boldButton->isChecked(), bold);
        QCOMPARE(b->italicButton->isChecked(), italic);
        QCOMPARE(b->underlineButton->isChecked(), underline);
        // The preview keeps its own 14 points whatever size is given; only the family follows the
        // font.
        QCOMPARE(b->previewEdit->font().pointSize(), 14);
        QCOMPARE(b->previewEdit->font().family(), family);
        // The list shows what the font system resolves the family to, when it lists it.
        const QString resolved = QFontInfo(b->textFont()).family();
        const int familyIndex = b->familyCombo->findText(resolved, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // When the resolved family is not listed, findText gives -1 and the list must show no
        // selection.
        QCOMPARE(b->familyCombo->currentIndex(), familyIndex);

        // OK without changes hands the font back as given.
        b->okButton->click();
        QCOMPARE(b->result, 0);
        QCOMPARE(b->textFont().family(), family);
        QCOMPARE(b->textFont().pointSize(), pointSize);
        // The font that replaces one without a family has the default weight.
        QCOMPARE(b->textFont().weight(), given.family().isEmpty() ? QFont().weight() : given.weight());
    }

    void typedSizeAtOk_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pointSize");
        // Unusable sizes become 16. The font starts at 11, so 16 cannot be the old value left in
        // place.
        QTest::newRow("zero") << "0" << 16;
        QTest::newRow("negative") << "-5" << 16;
        QTest::newRow("not a number") << "big" << 16;
        QTest::newRow("empty") << "" << 16;
        // 200 is far above the listed sizes and is taken as typed.
        QTest::newRow("large") << "200" << 200;
        QTest::newRow("listed") << "12" << 12;
    }
    void typedSizeAtOk()
    {
        QFETCH(QString, typed);
        QFETCH(int, pointSize);
        CTextDlgWin win(nullptr, settings, nullptr);
        win.body->setTextFont(QFont("DejaVu Sans", 11));
        // Goes straight into the edit field, with no entry picked from the list.
        win.body->sizeCombo->lineEdit()->setText(typed);
        // Runs as soon as the modal loop starts. Passing win as context drops the timer if the
        // window is destroyed first, so the captured reference cannot dangle.
        QTimer::singleShot(0, &win, [&] { win.body->okButton->click(); });
        // If the click does not close the dialog, this ends it with 42. That is neither Accepted
        // nor Rejected, so the test fails instead of hanging.
        QTimer::singleShot(2000, &win, [&] { win.done(42); });
        QCOMPARE(ModalSeam::exec(&win, "text"), int(QDialog::Accepted));
        // The two codes are easily mixed up: 0 in the body means OK, while 0 from exec is
        // Rejected.
        QCOMPARE(win.body->result, 0);
        QCOMPARE(win.body->textFont().pointSize(), pointSize);
    }

    void cancelAndClose_data()
    {
        QTest::addColumn<bool>("cancelButton");
        QTest::newRow("Cancel") << true;
        QTest::newRow("window closed") << false;
    }
    void cancelAndClose()
    {
        QFETCH(bool, cancelButton);
        CTextDlgWin win(nullptr, settings, nullptr);
        win.body->setTextFont(QFont("DejaVu Sans", 11));
        // Makes a change first, so that there is something to cancel.
        QTest::mouseClick(win.body->boldButton, Qt::LeftButton);
        QTimer::singleShot(0, &win, [&] {
            if (cancelButton)
                win.body->cancelButton->click();
            else
                win.close();
        });
        QTimer::singleShot(2000, &win, [&] { win.done(42); });
        QCOMPARE(ModalSeam::exec(&win, "text"), int(QDialog::Rejected));
        // Both ways of leaving keep the initial -1, by which a caller can tell them from OK.
        QCOMPARE(win.body->result, -1);
    }

    void enterAndEscapeAreDropped_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void enterAndEscapeAreDropped()
    {
        QFETCH(int, key);
        CTextDlgWin win(nullptr, settings, nullptr);
        win.body->setText("Sample");
        bool stillOpen = false;
        // The expected value is -1, so the start value must differ to show that the timer really
        // ran.
        int resultAfterKey = 99;
        QTimer::singleShot(0, &win, [&] {
            // QDialog itself would press a default button on Enter and reject on Escape. The key
            // goes to the window and then to the preview, since a focused child sees keys first.
            QTest::keyClick(&win, Qt::Key(key));
            QTest::keyClick(win.body->previewEdit, Qt::Key(key));
            // Has to be read before the OK click below, which closes the window.
            stillOpen = win.isVisible();
            resultAfterKey = win.body->result;
            win.body->okButton->click();
        });
        QTimer::singleShot(2000, &win, [&] { win.done(42); });
        QCOMPARE(ModalSeam::exec(&win, "text"), int(QDialog::Accepted));
        QVERIFY(stillOpen);
        QCOMPARE(resultAfterKey, -1);
    }

    void controlsShowInThePreview()
    {
        CTextDlgWin win(nullptr, settings, nullptr);
        CTextDlg *b = win.body;
        b->setTextFont(QFont("DejaVu Sans", 11));
        b->setText("A <b>sample</b>");
        // The text is taken literally, so the tags show up as characters and do not format
        // anything.
        QCOMPARE(b->previewEdit->toPlainText(), QString("A <b>sample</b>"));
        QCOMPARE(b->text, QString("A <b>sample</b>"));
        const QTextCharFormat before = sampleFormat(b->previewEdit);

        b->OnTextSize("30");
        // The size goes into the font only; the preview's letters stay as they were.
        QCOMPARE(sampleFormat(b->previewEdit).fontPointSize(), before.fontPointSize());
        QCOMPARE(b->textFont().pointSize(), 30);
        b->OnTextSize("nonsense");
        // Unusable text is ignored here and 30 stays, whereas the same text in the field at OK
        // turns into 16.
        QCOMPARE(b->textFont().pointSize(), 30);

        QTest::mouseClick(b->boldButton, Qt::LeftButton);
        // On the weight scale used here 75 is bold and 50, expected after the second click, is
        // normal.
        QCOMPARE(sampleFormat(b->previewEdit).fontWeight(), 75);
        QVERIFY(b->textFont().bold());
        QTest::mouseClick(b->italicButton, Qt::LeftButton);
        QVERIFY(sampleFormat(b->previewEdit).fontItalic());
        QVERIFY(b->textFont().italic());
        QTest::mouseClick(b->underlineButton, Qt::LeftButton);
        QVERIFY(sampleFormat(b->previewEdit).fontUnderline());
        QVERIFY(b->textFont().underline());
        QTest::mouseClick(b->boldButton, Qt::LeftButton);
        QCOMPARE(sampleFormat(b->previewEdit).fontWeight(), 50);
        QVERIFY(!b->textFont().bold());

        const QString other = b->familyCombo->itemText(b->familyCombo->count() - 1);
        // Sends the signal a user's pick would send, without opening the list. The last entry is
        // used so that the family is likely to change.
        emit b->familyCombo->textActivated(other);
        QCOMPARE(sampleFormat(b->previewEdit).fontFamily(), other);
        QCOMPARE(b->textFont().family(), other);

        // A null argument means left. The dialog starts out centred, so this is a real change.
        b->OnTextAlign(nullptr);
        QCOMPARE(b->alignment, int(Qt::AlignLeft));
        QCOMPARE(b->previewEdit->alignment(), Qt::AlignLeft);
        // The size typed last is what OK keeps.
        b->sizeCombo->lineEdit()->setText("18");
        // The font still has the 30 set above; OK reads the field once more and takes 18.
        b->OnOk();
        QCOMPARE(b->textFont().pointSize(), 18);
    }

    void textColourThroughTheSeam()
    {
        CTextDlgWin win(nullptr, settings, nullptr);
        win.body->setText("Sample");
        QStringList kinds;
        ModalSeam::install([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            // The request carries the real colour dialog, so the handler can work it without it
            // being shown.
            if (auto *chooser = qobject_cast<QColorDialog *>(r.dialog)) {
                chooser->setCurrentColor(QColor(10, 20, 30));
                // setCurrentColor only moves the current colour; accepting is what makes it the
                // selected one.
                chooser->accept();
                a.result = QDialog::Accepted;
            }
            return a;
        });
        win.body->OnTextColor();
        // Removed before the checks, because a failed QCOMPARE leaves the function at once and the
        // handler refers to the local list.
        ModalSeam::install(ModalSeam::Handler());
        // One request and no other: choosing a colour asks the seam exactly once.
        QCOMPARE(kinds, QStringList({"color"}));
        QCOMPARE(win.body->textColor, QColor(10, 20, 30));
        QCOMPARE(sampleFormat(win.body->previewEdit).foreground().color(), QColor(10, 20, 30));
    }

    void placement()
    {
        QWidget window;
        window.setGeometry(100, 80, 750, 500);
        auto *inner = new QWidget(&window);
        inner->setGeometry(300, 300, 20, 20);
        CTextDlgWin over(nullptr, settings, inner);
        // Centred over the whole window and not over the small inner widget: x is 100 + (750 -
        // 350) / 2 = 300, y is 80 + (500 - 300) / 2 = 180.
        QCOMPARE(over.pos(), QPoint(window.x() + (window.width() - 350) / 2, window.y() + (window.height() - 300) / 2));

        QWidget small;
        small.setGeometry(5, 5, 100, 100);
        CTextDlgWin clamped(nullptr, settings, &small);
        // Centring would give 5 + (100 - 350) / 2 = -120 and 5 + (100 - 300) / 2 = -95; negative
        // positions become 0.
        QCOMPARE(clamped.pos(), QPoint(0, 0));

        CTextDlgWin alone(nullptr, settings, nullptr);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Without a parent the full screen geometry is used, not the area left free by panels. The
        // limit of 0 matters on a screen smaller than the dialog.
        QCOMPARE(alone.pos(), QPoint(qMax(0, screen.x() + (screen.width() - 350) / 2),
                                     qMax(0, screen.y() + (screen.height() - 300) / 2)));
    }

    void configureSizeCombo()
    {
        CTextDlgWin win(nullptr, settings, nullptr);
        win.configureSizeCombo(); // must not disturb the list
        // An equal count shows that the call neither empties the list nor adds the sizes a second
        // time.
        QCOMPARE(win.body->sizeCombo->count(), QFontDatabase::standardSizes().size());
    }

private:
    // Null until initTestCase has run, which QtTest calls before the first test.
    CAppSettings *settings = nullptr;
};

ZT_TEST_WIDGETS_MAIN(TestTextDlg)
#include "tst_textdlg.moc"
