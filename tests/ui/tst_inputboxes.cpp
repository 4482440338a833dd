/*
 * Drives the application's modal input boxes the way a user would and checks what each one shows,
 * returns and writes back to its caller. A test either queues a handler with whenBoxOpens, which
 * types into the open box and presses a button, or installs a ScopedSeam that answers the box
 * without showing it. In both cases the handler must be in place before the ask function is
 * called, because that call returns only once the box is answered. Handlers copy what they see
 * into locals captured by reference, and the test body compares these afterwards, along with the
 * return code and the output arguments.
 */
#include <QtTest>

#include "BoxDriver.h"
#include "CAppSettings.h"
#include "InputBoxes.h"
#include "ZtTestEnvironment.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>

namespace {
// Looks up a line edit by object name anywhere below the box's body. An unknown name gives null,
// and callers use the result unchecked, so these strings must match the object names the boxes
// set.
QLineEdit *field(CInfoDlgWin *win, const char *name)
{
    return win->body->findChild<QLineEdit *>(QString::fromLatin1(name));
}

// Clears first so that the typed text replaces any prefilled value instead of being appended. Key
// events are used rather than setText so the field's own key handling takes part; an empty text
// just leaves the field cleared.
void fill(CInfoDlgWin *win, const char *name, const QString &text)
{
    QLineEdit *line = field(win, name);
    line->clear();
    QTest::keyClicks(line, text);
}
} // namespace

// QtTest runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows, so the two names must stay paired and each QFETCH must match a column in
// name and type.
class TestInputBoxes : public QObject
{
    Q_OBJECT

    CAppSettings *settings = nullptr;

private slots:
    // Runs before every data row, not just once per test, so a scale of 1.3 set by one row or test
    // cannot leak into the next.
    void init()
    {
        settings = new CAppSettings;
        settings->uiScale = 1.0;
    }

    // Runs after each row even when a check failed and returned early, so the settings are
    // released on that path too.
    void cleanup()
    {
        delete settings;
        settings = nullptr;
    }

    void password_data()
    {
        QTest::addColumn<QString>("button"); // "" closes the window; "Return" is the key in the field
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("after");
        QTest::newRow("Ok") << "Ok" << 0 << "s3cret";
        QTest::newRow("Return accepts") << "Return" << 0 << "s3cret";
        QTest::newRow("keypad Enter accepts") << "Enter" << 0 << "s3cret";
        QTest::newRow("Cancel keeps") << "Cancel" << -1 << "before";
        QTest::newRow("closed keeps") << "" << -1 << "before";
    }

    // The caller's text starts as "before", so a row that does not accept the box can prove the
    // argument was left untouched and not merely emptied.
    void password()
    {
        QFETCH(QString, button);
        QFETCH(int, expected);
        QFETCH(QString, after);
        // The flags start at the failing value: if the handler did not run, the checks after the
        // call fail instead of passing by default.
        bool masked = false;
        bool focused = false;
        bool openAfterEscape = false;
        QString prompt;
        whenBoxOpens([&](CInfoDlgWin *win) {
            QLineEdit *line = field(win, "passwordEdit");
            masked = line->echoMode() == QLineEdit::Password;
            focused = win->focusWidget() == line;
            // Title and label are joined with a bar so one comparison covers both.
            prompt = win->windowTitle() + "|" + win->body->label->text();
            fill(win, "passwordEdit", "s3cret");
            // Escape neither answers nor closes the box.
            QTest::keyClick(line, Qt::Key_Escape);
            // Read before the box is answered, since any of the answers below would hide it and
            // make the Escape check meaningless.
            openAfterEscape = win->isVisible();
            if (button == "Return")
                QTest::keyClick(line, Qt::Key_Return);
            else if (button == "Enter")
                QTest::keyClick(line, Qt::Key_Enter, Qt::KeypadModifier);
            else if (button.isEmpty())
                win->close();
            else
                clickBoxButton(win, button);
        });
        QString text = "before";
        QCOMPARE(askPassword(settings, &text, nullptr), expected);
        QCOMPARE(text, after);
        QVERIFY(masked);
        QVERIFY(focused);
        QVERIFY(openAfterEscape);
        QCOMPARE(prompt, QString("Password request|File is password protected\r\nPlease enter your password:"));
    }

    // The cloud registration: the key shown as the settings hold it, the secret never shown
    // (typed unseen into an empty field, whatever the caller held).
    void cloudRegistration_data()
    {
        QTest::addColumn<QString>("button"); // "" closes the window
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("Ok") << "Ok" << 0 << QStringList({"typedkey", "typedsecret"});
        QTest::newRow("Cancel keeps") << "Cancel" << -1 << QStringList({"heldkey", "heldsecret"});
        QTest::newRow("closed keeps") << "" << -1 << QStringList({"heldkey", "heldsecret"});
    }

    void cloudRegistration()
    {
        QFETCH(QString, button);
        QFETCH(int, expected);
        QFETCH(QStringList, after);
        // Filled before the handler types anything, so it holds what the box opened with: the
        // caller's key, and an empty string in place of "heldsecret".
        QStringList shown;
        // Starts true while secretMasked starts false, because the key must be readable and the
        // secret must not; each begins at the value that fails.
        bool keyMasked = true;
        bool secretMasked = false;
        QString title;
        whenBoxOpens([&](CInfoDlgWin *win) {
            shown << field(win, "appKeyEdit")->text() << field(win, "appSecretEdit")->text();
            keyMasked = field(win, "appKeyEdit")->echoMode() != QLineEdit::Normal;
            secretMasked = field(win, "appSecretEdit")->echoMode() == QLineEdit::Password;
            title = win->windowTitle();
            fill(win, "appKeyEdit", "typedkey");
            fill(win, "appSecretEdit", "typedsecret");
            if (button.isEmpty())
                win->close();
            else
                clickBoxButton(win, button);
        });
        QString key = "heldkey";
        QString secret = "heldsecret";
        QCOMPARE(askCloudRegistration(settings, &key, &secret, nullptr), expected);
        QCOMPARE(QStringList({key, secret}), after);
        QCOMPARE(shown, QStringList({"heldkey", ""}));
        QVERIFY(!keyMasked);
        QVERIFY(secretMasked);
        QCOMPARE(title, QString("Dropbox"));
    }

    // Every box with fields opens with its first field taking the keyboard: what is typed at
    // once lands there.
    void firstFieldTakesTheKeyboard_data()
    {
        // The box column selects which ask function the test calls, and first is the object name
        // of the field expected to have the focus.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("first");
        QTest::newRow("Change Password") << "changePassword" << "oldPasswordEdit";
        QTest::newRow("Search") << "search" << "searchEdit";
        QTest::newRow("Generate Series") << "series" << "titleEdit";
        QTest::newRow("Dropbox registration") << "cloud" << "appKeyEdit";
    }

    void firstFieldTakesTheKeyboard()
    {
        QFETCH(QString, box);
        QFETCH(QString, first);
        QString focused;
        QString typed;
        whenBoxOpens([&](CInfoDlgWin *win) {
            // With no focus widget the name stays empty, and the comparison with the expected
            // field name fails after the box has closed.
            if (QWidget *w = win->focusWidget())
                focused = w->objectName();
            QLineEdit *line = field(win, qPrintable(first));
            line->clear();
            // As the keyboard sends it: to the widget that has the focus, once the box is active.
            QVERIFY(QTest::qWaitForWindowActive(win));
            // The application-wide focus widget is null when no window of the application is
            // active; the keys then go to the box itself. The text is read from the expected
            // field, so keys that landed elsewhere show up as a missing "abc".
            QWidget *target = QApplication::focusWidget();
            QTest::keyClicks(target ? target : win, "abc");
            typed = line->text();
            clickBoxButton(win, "Cancel");
        });
        // Only focus and typing matter here, so the return codes are ignored and the output
        // arguments are throwaways.
        QString a, b, c;
        QStringList list;
        int index = 0;
        if (box == "changePassword")
            askChangePassword(settings, &a, &b, &c, nullptr);
        else if (box == "search")
            askSearchText(settings, &a, {"Country"}, &index, nullptr);
        else if (box == "series")
            askSeriesParameters(settings, &list, nullptr);
        else
            askCloudRegistration(settings, &a, &b, nullptr);
        QCOMPARE(focused, first);
        QCOMPARE(typed, QString("abc"));
    }

    // Scaled values are cut to whole pixels, not rounded: at 1.3 the height 22 gives 28.6 and is
    // expected as 28, while 10, 70 and 380 give exactly 13, 91 and 494.
    void passwordGeometry_data()
    {
        QTest::addColumn<double>("uiScale");
        QTest::addColumn<QRect>("line");
        QTest::addColumn<QSize>("box");
        QTest::newRow("scale 1") << 1.0 << QRect(10, 70, 380, 22) << QSize(400, 230);
        QTest::newRow("scale 1.3") << 1.3 << QRect(13, 91, 494, 28) << QSize(520, 299);
    }

    void passwordGeometry()
    {
        QFETCH(double, uiScale);
        QFETCH(QRect, line);
        QFETCH(QSize, box);
        // Must be set before askPassword, which receives the settings and lays the box out from
        // them.
        settings->uiScale = uiScale;
        QRect shown;
        QSize size;
        QString sheet;
        // Geometry can be read without showing the box; the handler then answers -1 so the call
        // returns.
        ScopedSeam seam([&](const ModalSeam::Request &r) {
            auto *win = qobject_cast<CInfoDlgWin *>(r.dialog);
            shown = field(win, "passwordEdit")->geometry();
            sheet = field(win, "passwordEdit")->styleSheet();
            size = win->size();
            return answerWith(-1);
        });
        QString text;
        askPassword(settings, &text, nullptr);
        QCOMPARE(shown, line);
        QCOMPARE(size, box);
        // The entry style's 12 px font follows the box scale.
        if (uiScale != 1.0)
            QVERIFY(!sheet.contains("font-size: 12px;"));
    }

    // The box does not compare the new password with its repetition: "abc" and "abd" still return
    // 0 and both reach the caller, so any mismatch is for the caller to handle. Cancel returns -1
    // and leaves all three strings as they were, even after editing.
    void changePassword_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("unchanged Ok") << "Ok" << false << 0 << QStringList({"old1", "new2", "new3"});
        QTest::newRow("edited Ok, mismatch kept") << "Ok" << true << 0 << QStringList({"old1", "abc", "abd"});
        QTest::newRow("edited Cancel") << "Cancel" << true << -1 << QStringList({"old1", "new2", "new3"});
        // Return in a field accepts the box: no character, no refusal box.
        QTest::newRow("edited, Return") << "Return" << true << 0 << QStringList({"old1", "abc", "abd"});
        QTest::newRow("edited, keypad Enter") << "Enter" << true << 0 << QStringList({"old1", "abc", "abd"});
    }

    void changePassword()
    {
        QFETCH(QString, button);
        QFETCH(bool, edit);
        QFETCH(int, expected);
        QFETCH(QStringList, after);
        QStringList prefilled;
        QStringList buttons;
        bool upper = true;
        int refusals = 0;
        // Starts at the expected value because only the Return and Enter rows read the field
        // again; the other rows must pass the final check unchanged.
        QString typedAfterReturn = "abd";
        whenBoxOpens([&](CInfoDlgWin *win) {
            // The order old, new, repeat fixes the order of the prefilled list compared below.
            for (const char *name : {"oldPasswordEdit", "newPasswordEdit", "repeatPasswordEdit"}) {
                prefilled << field(win, name)->text();
                QCOMPARE(field(win, name)->echoMode(), QLineEdit::Password);
                QVERIFY(field(win, name)->inherits("CPasswordLineEdit"));
            }
            buttons << win->body->okButton->text() << win->body->cancelButton->text();
            // True if either button carries the property as true. A property that was not set
            // reads as an invalid variant and counts as false.
            upper = win->body->okButton->property("theUpperCase2").toBool()
                || win->body->cancelButton->property("theUpperCase2").toBool();
            if (edit) {
                fill(win, "newPasswordEdit", "abc");
                fill(win, "repeatPasswordEdit", "abd");
            }
            if (button == "Return" || button == "Enter") {
                QLineEdit *line = field(win, "repeatPasswordEdit");
                if (button == "Return")
                    QTest::keyClick(line, Qt::Key_Return);
                else
                    QTest::keyClick(line, Qt::Key_Enter, Qt::KeypadModifier);
                // Looks for message boxes parented to the field. Both reads happen after the key
                // may have closed the box, so the box must outlive its closing until the handler
                // returns.
                refusals = line->findChildren<QMessageBox *>().size();
                typedAfterReturn = line->text();
                // A box Return did not answer is closed so the run ends.
                if (win->isVisible())
                    clickBoxButton(win, "Cancel");
            } else {
                clickBoxButton(win, button);
            }
        });
        // Three different values, so fields wired to the wrong argument would show up in the
        // comparison.
        QString o = "old1", n = "new2", r = "new3";
        QCOMPARE(askChangePassword(settings, &o, &n, &r, nullptr), expected);
        QCOMPARE(QStringList({o, n, r}), after);
        QCOMPARE(prefilled, QStringList({"old1", "new2", "new3"}));
        QCOMPARE(buttons, QStringList({"Ok", "Cancel"}));
        QVERIFY(!upper);
        QCOMPARE(refusals, 0);
        QCOMPARE(typedAfterReturn, QString("abd"));
    }

    // Pins the layout at scale 1.3. Each caption ends where its field begins: 39 + 32 = 71, 117 +
    // 32 = 149 and 182 + 32 = 214. The first caption sits at x 16, the other two at 13.
    void changePasswordLayout()
    {
        settings->uiScale = 1.3;
        QList<QRect> lines;
        QList<QRect> captions;
        ScopedSeam seam([&](const ModalSeam::Request &r) {
            auto *win = qobject_cast<CInfoDlgWin *>(r.dialog);
            for (const char *name : {"oldPasswordEdit", "newPasswordEdit", "repeatPasswordEdit"})
                lines << field(win, name)->geometry();
            // The body's main label is also found by this search, so it is skipped here and put in
            // front afterwards; that keeps it first wherever it stands among the children.
            for (QLabel *l : win->body->findChildren<QLabel *>()) {
                if (l != win->body->label)
                    captions << l->geometry();
            }
            captions.prepend(win->body->label->geometry());
            return answerWith(-1);
        });
        QString o, n, r;
        askChangePassword(settings, &o, &n, &r, nullptr);
        QCOMPARE(lines, QList<QRect>({QRect(13, 71, 494, 28), QRect(13, 149, 494, 28), QRect(13, 214, 494, 28)}));
        QCOMPARE(captions, QList<QRect>({QRect(16, 39, 494, 32), QRect(13, 117, 494, 32), QRect(13, 182, 494, 32)}));
    }

    // The two boxes differ on an empty name. The plain name box returns 101 and still writes the
    // empty string back, while the filter box accepts it with 0. Cancelling or closing returns -1
    // and keeps "Used", whatever was typed.
    void names_data()
    {
        QTest::addColumn<bool>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("after");
        QTest::newRow("name Ok") << false << "Mint" << "Ok" << 0 << "Mint";
        QTest::newRow("name Ok empty") << false << "" << "Ok" << 101 << "";
        QTest::newRow("name Cancel empty") << false << "" << "Cancel" << -1 << "Used";
        QTest::newRow("name closed") << false << "x" << "" << -1 << "Used";
        QTest::newRow("filter Ok") << true << "Blue" << "Ok" << 0 << "Blue";
        QTest::newRow("filter Ok empty") << true << "" << "Ok" << 0 << "";
        QTest::newRow("filter Cancel") << true << "Blue" << "Cancel" << -1 << "Used";
        // Return in the name answers the box as Ok does.
        QTest::newRow("filter Return") << true << "Blue" << "Return" << 0 << "Blue";
        QTest::newRow("filter keypad Enter") << true << "Blue" << "Enter" << 0 << "Blue";
        QTest::newRow("name Return") << false << "Mint" << "Return" << 0 << "Mint";
    }

    void names()
    {
        QFETCH(bool, filter);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(int, expected);
        QFETCH(QString, after);
        QString shown;
        QString title;
        bool focused = false;
        whenBoxOpens([&](CInfoDlgWin *win) {
            shown = field(win, "nameEdit")->text();
            // What is typed goes into the name at once.
            focused = win->focusWidget() == field(win, "nameEdit");
            title = win->windowTitle() + "|" + win->body->label->text();
            fill(win, "nameEdit", typed);
            if (button == "Return" || button == "Enter") {
                // The keypad's Enter is a different key code from Return and arrives with the
                // keypad modifier, so both are sent as a real keyboard would send them.
                QTest::keyClick(field(win, "nameEdit"), button == "Return" ? Qt::Key_Return : Qt::Key_Enter,
                                button == "Return" ? Qt::NoModifier : Qt::KeypadModifier);
                // A box Return did not answer is closed so the run ends.
                if (win->isVisible())
                    win->close();
            } else if (button.isEmpty()) {
                win->close();
            } else {
                clickBoxButton(win, button);
            }
        });
        QString name = "Used";
        // Both name boxes share the field name and the handler; the filter flag only chooses the
        // function called and the title and prompt expected.
        QCOMPARE(filter ? askNewFilterName(settings, &name, nullptr) : askNewName(settings, &name, nullptr), expected);
        QCOMPARE(name, after);
        QCOMPARE(shown, QString("Used"));
        QVERIFY(focused);
        QCOMPARE(title, filter ? QString("New Filter|Enter new filter name") : QString("Edit name|Enter new name"));
    }

    // The index goes in as the preselected choice and comes back as the chosen one. With no
    // choices, the 0 passed in comes back as -1, the current index of an empty combo box. Cancel
    // keeps both the index and the text.
    void searchText_data()
    {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("shownChoice");
        QTest::addColumn<int>("indexAfter");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<int>("expected");
        const QStringList fields = {"Country", "Year", "Colour", "Value"};
        QTest::newRow("third selected") << fields << 2 << "Ok" << "Colour" << 2 << "red" << 0;
        QTest::newRow("no choices") << QStringList() << 0 << "Ok" << "" << -1 << "red" << 0;
        QTest::newRow("cancelled") << fields << 1 << "Cancel" << "Year" << 1 << "old" << -1;
    }

    void searchText()
    {
        QFETCH(QStringList, choices);
        QFETCH(int, index);
        QFETCH(QString, button);
        QFETCH(QString, shownChoice);
        QFETCH(int, indexAfter);
        QFETCH(QString, textAfter);
        QFETCH(int, expected);
        settings->uiScale = 1.3; // ignored by this box
        QString current;
        QRect comboRect, lineRect;
        QSize size;
        whenBoxOpens([&](CInfoDlgWin *win) {
            auto *combo = win->body->findChild<QComboBox *>("searchCombo");
            current = combo->currentText();
            QVERIFY(combo->inherits("AweasomeComboBox"));
            // The combo's own rules, named for this box, follow the role sheet.
            QVERIFY(combo->styleSheet().contains("CInfoDlgWin AweasomeComboBox"));
            comboRect = combo->geometry();
            lineRect = field(win, "searchEdit")->geometry();
            size = win->size();
            // The caller's "old" is not shown: the search field opens empty, and the old text
            // survives only if the box is cancelled.
            QVERIFY(field(win, "searchEdit")->text().isEmpty());
            fill(win, "searchEdit", "red");
            clickBoxButton(win, button);
        });
        QString text = "old";
        QCOMPARE(askSearchText(settings, &text, choices, &index, nullptr), expected);
        QCOMPARE(current, shownChoice);
        QCOMPARE(index, indexAfter);
        QCOMPARE(text, textAfter);
        // These are the unscaled sizes although the scale is 1.3. The combo is centred in the box:
        // 125 + 150 / 2 = 200, half of 400.
        QCOMPARE(size, QSize(400, 230));
        QCOMPARE(comboRect, QRect(125, 102, 150, 22));
        QCOMPARE(lineRect, QRect(10, 70, 380, 22));
    }

    // The returned list is ordered title, prefix, start, end, suffix, which is not the order in
    // which the test fills the fields. Unlike the other boxes, cancelling or closing does not keep
    // the caller's value but empties the list.
    void series_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("Ok") << "Ok" << 0 << QStringList({"Set", "A-", "1", "10", "-x"});
        QTest::newRow("Cancel empties") << "Cancel" << -1 << QStringList();
        QTest::newRow("closed empties") << "" << -1 << QStringList();
    }

    void series()
    {
        QFETCH(QString, button);
        QFETCH(int, expected);
        QFETCH(QStringList, after);
        settings->uiScale = 1.3; // ignored by this box
        QSize size;
        QList<QRect> lines;
        whenBoxOpens([&](CInfoDlgWin *win) {
            size = win->size();
            // Listed row by row to match the expected rectangles: the title spans the full width,
            // then prefix and suffix share the row at y 80, and start and end the row at y 130.
            for (const char *name : {"titleEdit", "prefixEdit", "suffixEdit", "startEdit", "endEdit"})
                lines << field(win, name)->geometry();
            fill(win, "titleEdit", "Set");
            fill(win, "prefixEdit", "A-");
            fill(win, "suffixEdit", "-x");
            fill(win, "startEdit", "1");
            fill(win, "endEdit", "10");
            if (button.isEmpty())
                win->close();
            else
                clickBoxButton(win, button);
        });
        // Starts with an entry so that the cancelled rows prove the list is cleared, and the Ok
        // row proves it is replaced rather than appended to.
        QStringList list = {"stale"};
        QCOMPARE(askSeriesParameters(settings, &list, nullptr), expected);
        QCOMPARE(list, after);
        QCOMPARE(size, QSize(400, 230));
        QCOMPARE(lines, QList<QRect>({QRect(10, 30, 380, 22), QRect(10, 80, 180, 22), QRect(210, 80, 180, 22),
                                      QRect(10, 130, 180, 22), QRect(210, 130, 180, 22)}));
    }

    void seamFillsFields()
    {
        // A handler answers every input box without showing it, filling fields by name.
        ScopedSeam seam([](const ModalSeam::Request &r) {
            auto *win = qobject_cast<CInfoDlgWin *>(r.dialog);
            if (r.kind == "password")
                field(win, "passwordEdit")->setText("pw");
            else if (r.kind == "newName")
                field(win, "nameEdit")->setText("");
            else if (r.kind == "searchText") {
                field(win, "searchEdit")->setText("blue");
                win->body->findChild<QComboBox *>("searchCombo")->setCurrentIndex(1);
            } else if (r.kind == "seriesParameters")
                field(win, "endEdit")->setText("5");
            // Answers 0 only while the box is hidden, so a box that was shown would return -1 and
            // fail the checks below.
            return answerWith(win->isVisible() ? -1 : 0);
        });
        QString pw;
        QCOMPARE(askPassword(settings, &pw, nullptr), 0);
        QCOMPARE(pw, QString("pw"));
        QString name = "A";
        // The handler answered 0, yet the call returns 101: the empty name is judged after the box
        // is answered, so the rule holds for seam answers as well.
        QCOMPARE(askNewName(settings, &name, nullptr), 101);
        QString text;
        int index = 0;
        QCOMPARE(askSearchText(settings, &text, {"a", "b"}, &index, nullptr), 0);
        QCOMPARE(text, QString("blue"));
        QCOMPARE(index, 1);
        QStringList list;
        QCOMPARE(askSeriesParameters(settings, &list, nullptr), 0);
        // Only the end field was filled, and it lands at position 3; untouched fields come back as
        // empty strings, so the list keeps its five entries.
        QCOMPARE(list, QStringList({"", "", "", "5", ""}));
    }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the generated
// moc code has to be included after it.
ZT_TEST_WIDGETS_MAIN(TestInputBoxes)
#include "tst_inputboxes.moc"
