/*
 * Drives the page dialog with clicks, keys and window closes and reads the outcome from its body's
 * result, which is -1 until OK accepts a title and sets 0. Dialogs hold pointers into the
 * DocumentEnv that init() builds for each test, so they live in local variables and die before
 * cleanup() resets it. The flash tests rest on OnOk() running events while the border blinks: a
 * zero timer started beforehand then fires in the middle of the call.
 */
#include <QtTest>

#include "AweasomeListWidget.h"
#include "CTEPageDlg.h"
#include "CTEPageDlgWin.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

// Records every style sheet the line edit takes.
class SheetRecorder : public QObject
{
public:
    // The filter needs no removal: Qt drops it when the recorder is destroyed, which happens
    // before the edit dies because the recorder is declared after the dialog.
    explicit SheetRecorder(QLineEdit *edit) : edit(edit) { edit->installEventFilter(this); }
    QStringList sheets;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The edit already holds the new sheet when this event arrives, so styleSheet() gives the
        // sheet just set.
        if (watched == edit && event->type() == QEvent::StyleChange)
            sheets.append(edit->styleSheet());
        return false;
    }

private:
    QLineEdit *edit;
};

// Sheets are compared as whole strings, so this must match what the dialog appends, leading blank
// included.
const QString kErrorRule = QStringLiteral(" QLineEdit { border: 1 solid red;}");

} // namespace

class TestTEPageDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentEnv> env;

    std::unique_ptr<CTEPageDlgWin> shownDialog()
    {
        auto win = std::make_unique<CTEPageDlgWin>(&env->doc, &env->settings, nullptr);
        win->show();
        return win;
    }

private slots:
    void init() { env = std::make_unique<DocumentEnv>(); }
    void cleanup() { env.reset(); }

    void layout()
    {
        CTEPageDlgWin win(&env->doc, &env->settings, nullptr);
        CTEPageDlg *b = win.body;
        QCOMPARE(win.windowTitle(), QStringLiteral("Edit"));
        QCOMPARE(win.size(), QSize(250, 235));
        QCOMPARE(win.minimumSize(), QSize(250, 235));
        QCOMPARE(win.maximumSize(), QSize(250, 235));
        QVERIFY(!(win.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(b->size(), QSize(250, 235));
        QCOMPARE(b->result, -1);
        QCOMPARE(b->titleEdit->geometry(), QRect(10, 30, 230, 28));
        QCOMPARE(b->iconList->geometry(), QRect(10, 80, 230, 100));
        QCOMPARE(b->iconList->viewMode(), QListView::IconMode);
        QCOMPARE(b->iconList->flow(), QListView::TopToBottom);
        QCOMPARE(b->iconList->iconSize(), QSize(64, 64));
        QCOMPARE(b->iconList->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(b->titleLabel->text(), QStringLiteral("Title:"));
        QCOMPARE(b->iconLabel->text(), QStringLiteral("Icon:"));
        QCOMPARE(b->okButton->geometry(), QRect(35, 205, 80, 20));
        QCOMPARE(b->cancelButton->geometry(), QRect(135, 205, 80, 20));
    }

    void titleWithAnyCharacterPasses_data()
    {
        QTest::addColumn<QString>("title");
        // A blank counts as a title: the check is for an empty text and does not trim.
        QTest::newRow("one blank") << QStringLiteral(" ");
        QTest::newRow("a word") << QStringLiteral("Main");
    }

    void titleWithAnyCharacterPasses()
    {
        QFETCH(QString, title);
        auto win = shownDialog();
        CTEPageDlg *b = win->body;
        const QString sheet = b->titleEdit->styleSheet();
        b->titleEdit->setText(title);
        QTest::mouseClick(b->okButton, Qt::LeftButton);
        QCOMPARE(b->result, 0);
        QVERIFY(!win->isVisible());
        QCOMPARE(b->titleEdit->styleSheet(), sheet);
    }

    void emptyTitleFlashes()
    {
        auto win = shownDialog();
        CTEPageDlg *b = win->body;
        // The extra rule makes this sheet differ from the one the dialog sets up, so putting back
        // a fixed default instead of the former sheet would fail.
        b->titleEdit->setStyleSheet(b->titleEdit->styleSheet() + QStringLiteral(" QLineEdit { color: #010203; }"));
        const QString former = b->titleEdit->styleSheet();
        const QString error = former + kErrorRule;
        // Starts the focus elsewhere, so that the last check shows the refusal moving it to the
        // title.
        b->okButton->setFocus();
        SheetRecorder recorder(b->titleEdit);
        bool pumped = false;
        QTimer::singleShot(0, this, [&pumped] { pumped = true; });

        QTest::mouseClick(b->okButton, Qt::LeftButton);

        QVERIFY2(pumped, "events waited while the border flashed");
        // Four blinks of error then former give eight entries, the last one the former sheet.
        QCOMPARE(recorder.sheets, QStringList({error, former, error, former, error, former, error, former}));
        QCOMPARE(b->titleEdit->styleSheet(), former);
        QCOMPARE(b->result, -1);
        QVERIFY(win->isVisible());
        QCOMPARE(win->focusWidget(), static_cast<QWidget *>(b->titleEdit));
    }

    // The second OnOk() runs inside the first one's event loop, closes the window and sets 0. The
    // outer call then has to finish without undoing that result and still put the former sheet
    // back.
    void okDuringTheFlashStillCloses()
    {
        auto win = shownDialog();
        CTEPageDlg *b = win->body;
        const QString former = b->titleEdit->styleSheet();
        // The user types a title and confirms while the first flash still runs.
        QTimer::singleShot(0, this, [b] {
            b->titleEdit->setText(QStringLiteral("Page"));
            b->OnOk();
        });
        b->OnOk();
        QCOMPARE(b->result, 0);
        QVERIFY(!win->isVisible());
        QCOMPARE(b->titleEdit->styleSheet(), former);
    }

    void keysDoNotClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void keysDoNotClose()
    {
        QFETCH(int, key);
        // Only the filled title can expose a key taken as OK, since OK refuses an empty one and
        // leaves -1 anyway.
        for (const QString &title : {QString(), QStringLiteral("Main")}) {
            auto win = shownDialog();
            CTEPageDlg *b = win->body;
            b->titleEdit->setText(title);
            // Wherever the focus is: a focused button must not take Enter as a click either.
            for (QWidget *focus : {static_cast<QWidget *>(b->titleEdit), static_cast<QWidget *>(b->okButton)}) {
                focus->setFocus();
                QTest::keyClick(focus, Qt::Key(key));
            }
            // The window gets the key directly as well, because that is where a QDialog would
            // handle Escape and Enter.
            QTest::keyClick(win.get(), Qt::Key(key));
            QVERIFY(win->isVisible());
            QCOMPARE(b->result, -1);
        }
    }

    // Cancel asks nothing; the window's close with a changed title asks, and No leaves -1.
    void cancelAndCloseLeaveMinusOne()
    {
        QStringList asked;
        // Answers in place of a message box, so no modal loop blocks the test; install() hands
        // back the handler that was active before.
        const ModalSeam::Handler previous = ModalSeam::install([&asked](const ModalSeam::Request &r) {
            asked << r.text;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            return a;
        });
        {
            auto win = shownDialog();
            win->body->titleEdit->setText(QStringLiteral("Main"));
            QTest::mouseClick(win->body->cancelButton, Qt::LeftButton);
            QVERIFY(!win->isVisible());
            QCOMPARE(win->body->result, -1);
            QCOMPARE(asked, QStringList());
        }
        {
            auto win = shownDialog();
            win->body->titleEdit->setText(QStringLiteral("Main"));
            win->close();
            QVERIFY(!win->isVisible());
            QCOMPARE(win->body->result, -1);
            QCOMPARE(asked, QStringList{"Save changes?"});
        }
        // The handler refers to the local asked, so it has to go before this function returns.
        ModalSeam::install(previous);
    }
};

ZT_TEST_WIDGETS_MAIN(TestTEPageDlg)
#include "tst_tepagedlg.moc"
