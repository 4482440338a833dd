/*
 * Checks when user actions set, keep or clear the "isMassEdit" marker on line, combo, text and
 * list editors. The main test builds one editor per row, shows it, sets the starting marker,
 * performs the named action and compares the marker afterwards. Control is passed to the editors
 * as a shared bool by pointer, and leaving it out stands for use outside the mass-edit form.
 * Smaller tests cover the combo's permanent text field, release of Control, the text scroll bar's
 * style, focus signals and when a click opens the combo's list.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CComboBox.h"
#include "CDataFile.h"
#include "CEListWidget.h"
#include "CLineEdit.h"
#include "CTextEdit.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"
#include "ZtTestEnvironment.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QApplication>
#include <memory>

// The mass-edit marker as the user drives it through the line, combo, text and list editors.
class TestEditorMarker : public QObject
{
    Q_OBJECT

    CAppSettings *m_settings = nullptr;

    // A property that was never set reads as an empty string, which is how marker() proves that an
    // editor carries no marker of its own.
    static QString marker(const QWidget *w) { return w->property("isMassEdit").toString(); }

    static void show(QWidget *w)
    {
        // Lists and text editors get 120 pixels of height so that two rows leave empty space below
        // them, which the "pressEmpty" action needs.
        w->resize(220, w->inherits("QComboBox") || w->inherits("QLineEdit") ? 26 : 120);
        w->show();
        // Clicks and popups need a window that is really on screen. On failure QVERIFY returns
        // from this helper only, and the calling test continues with the failure recorded.
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    static QComboBox *fillCombo(CComboBox *combo)
    {
        combo->addItems({"Birds", "Ships", "Planes"});
        // Makes "Birds" the shown entry, so later steps have a known current row 0 and a different
        // row 1 to move to.
        combo->setCurrentIndex(0);
        return combo;
    }

private slots:
    // Created once and shared by the tests. The editors and documents are locals of the test
    // functions, so they are gone before cleanupTestCase() deletes it.
    void initTestCase() { m_settings = new CAppSettings; }
    void cleanupTestCase() { delete m_settings; }

    void marker_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        // One item: nothing the user does paints a field.
        QTest::newRow("line, single item, typing") << "line" << "type" << false << "false" << "false";
        QTest::newRow("category, single item, highlight") << "combo" << "highlight" << false << "false" << "false";
        QTest::newRow("text, single item, typing") << "text" << "type" << false << "false" << "false";
        QTest::newRow("list, single item, press") << "list" << "pressRow" << false << "false" << "false";

        QTest::newRow("line, typing") << "line" << "type" << false << "true" << "true|edited";
        // A held Control does not stop typed text from counting as an edit; for a click it means
        // the opposite and clears the mark.
        QTest::newRow("line, typing with Control") << "line" << "type" << true << "true" << "true|edited";
        QTest::newRow("line, Control-click") << "line" << "click" << true << "true|edited" << "true";
        QTest::newRow("line, click") << "line" << "click" << false << "true" << "true";
        // Nothing can be deleted from an empty field, so the text does not change; the key press
        // itself has to mark it. With Control held, Delete leaves the marker alone.
        QTest::newRow("line, Delete when empty") << "line" << "delete" << false << "true" << "true|edited";
        QTest::newRow("line, Backspace when empty") << "line" << "backspace" << false << "true" << "true|edited";
        QTest::newRow("line, Delete with Control") << "line" << "delete" << true << "true" << "true";

        QTest::newRow("category, typing") << "combo" << "type" << false << "true" << "true|edited";
        QTest::newRow("category, highlight") << "combo" << "highlight" << false << "true" << "true|edited";
        // The index ends where it began, at 0, so a check for a changed index would miss this
        // pick. It still has to count as an edit.
        QTest::newRow("category, picking the shown entry") << "combo" << "pickShown" << false << "true"
                                                             << "true|edited";
        // The list reports the shown entry while it opens; that alone is no edit.
        QTest::newRow("category, list opened and closed") << "combo" << "openClose" << false << "true" << "true";
        QTest::newRow("category, Control-click on the arrow") << "combo" << "click" << true << "true|edited"
                                                                << "true";
        QTest::newRow("category, Control-click on the text") << "combo" << "clickText" << true << "true|edited"
                                                               << "true";

        QTest::newRow("text, typing") << "text" << "type" << false << "true" << "true|edited";
        // Unlike the line editor, where a plain click leaves the marker alone, clicking into the
        // text counts as an edit.
        QTest::newRow("text, click into the text") << "text" << "click" << false << "true" << "true|edited";
        QTest::newRow("text, Control-click") << "text" << "click" << true << "true|edited" << "true";
        QTest::newRow("text, Delete at the end") << "text" << "delete" << false << "true" << "true|edited";
        QTest::newRow("text, reset operation") << "text" << "ready" << false << "true|edited" << "true";

        QTest::newRow("list, press on a row") << "list" << "pressRow" << false << "true" << "true|edited";
        QTest::newRow("list, press on empty space") << "list" << "pressEmpty" << false << "true" << "true|edited";
        QTest::newRow("list, Control-press") << "list" << "pressRow" << true << "true|edited" << "true";
        QTest::newRow("list, right button") << "list" << "pressRight" << false << "true" << "true";
        // Built without the flag pointer, the list takes no part in marking, although its property
        // says "true".
        QTest::newRow("list without the Control flag") << "plainList" << "pressRow" << false << "true" << "true";
        // This list reports to the widget passed as its owner, so before and after describe the
        // owner's marker.
        QTest::newRow("check list marks its owner") << "checkList" << "pressRow" << false << "true"
                                                      << "true|edited";
    }

    void marker()
    {
        QFETCH(QString, editor);
        QFETCH(QString, action);
        QFETCH(bool, ctrl);
        QFETCH(QString, before);
        QFETCH(QString, after);

        // The simulated events below carry no modifier, so this variable is what tells an editor
        // that Control is down. It is separate from the fetched column because an editor may write
        // to it through the pointer.
        bool ctrlDown = ctrl;
        CDataFile doc(nullptr, m_settings);
        // Locals are destroyed in reverse order: the editor goes first, while its owner, the
        // document and the Control flag still exist. Keep w declared last of these.
        std::unique_ptr<QWidget> owner(new QWidget);
        std::unique_ptr<QWidget> w;
        QWidget *marked = nullptr;
        if (editor == "line") {
            w.reset(new CLineEdit(&ctrlDown, nullptr));
        } else if (editor == "combo") {
            auto *combo = new CComboBox(true, "Form", m_settings, &ctrlDown, nullptr);
            fillCombo(combo);
            // The combo's text field starts read-only, so the typing action needs this to have any
            // effect.
            combo->setEditable(true);
            w.reset(combo);
        } else if (editor == "text") {
            auto *text = new CTextEdit(&ctrlDown, "QWidget", nullptr, &doc);
            text->setPlainText("one two three four");
            w.reset(text);
        } else {
            CEListWidget *list;
            if (editor == "plainList")
                list = new CEListWidget(m_settings, "Form", nullptr);
            else if (editor == "checkList")
                list = new CheckBoxCEListWidget(m_settings, &ctrlDown, "Form", nullptr, owner.get());
            else
                list = new CEListWidget(m_settings, "Form", nullptr, &ctrlDown);
            list->addItems({"red", "green"});
            w.reset(list);
            if (editor == "checkList")
                marked = owner.get();
        }
        // Except for the check list, an editor carries its own marker.
        if (!marked)
            marked = w.get();
        show(w.get());
        // Set only after filling and showing, so that events from those steps cannot change the
        // starting value.
        marked->setProperty("isMassEdit", before);

        if (action == "type") {
            // QTest sends keys to exactly the widget it is given, so for a combo the typing must
            // go to the inner text field.
            QWidget *target = editor == "combo" ? static_cast<CComboBox *>(w.get())->textField() : w.get();
            QTest::keyClicks(target, "x");
        } else if (action == "delete" || action == "backspace") {
            // With the cursor at the end, Delete has nothing to remove, just as in the empty line
            // editor.
            if (auto *text = qobject_cast<CTextEdit *>(w.get()))
                text->moveCursor(QTextCursor::End);
            QTest::keyClick(w.get(), action == "delete" ? Qt::Key_Delete : Qt::Key_Backspace);
        } else if (action == "click") {
            if (auto *combo = qobject_cast<CComboBox *>(w.get())) {
                // Five pixels from the right edge is on the arrow, not on the text field. The
                // click may open the list, so it is closed again before the marker is compared.
                QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 5, combo->height() / 2));
                combo->hidePopup();
            } else if (auto *text = qobject_cast<CTextEdit *>(w.get())) {
                text->moveCursor(QTextCursor::Start);
                // Mouse events of a scroll area belong to its viewport, and cursorRect() uses the
                // same coordinates. Moving 60 pixels right from the start puts the click inside
                // the words.
                QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect().center() + QPoint(60, 0));
            } else {
                QTest::mouseClick(w.get(), Qt::LeftButton, {}, QPoint(5, 5));
            }
        } else if (action == "clickText") {
            QTest::mouseClick(static_cast<CComboBox *>(w.get())->textField(), Qt::LeftButton, {}, QPoint(5, 5));
        } else if (action == "openClose") {
            auto *combo = static_cast<CComboBox *>(w.get());
            combo->showPopup();
            // Without this check the row would also pass if the list never opened.
            QVERIFY(combo->view()->isVisible());
            combo->hidePopup();
        } else if (action == "highlight" || action == "pickShown") {
            auto *combo = static_cast<CComboBox *>(w.get());
            combo->showPopup();
            QAbstractItemView *view = combo->view();
            // Making row 1 current in the view acts as the user's highlight; the combo's own index
            // is not set here.
            view->setCurrentIndex(combo->model()->index(1, 0));
            if (action == "pickShown") {
                // Goes back to "Birds" and confirms it with Return, so the pick ends on the entry
                // that was already shown.
                view->setCurrentIndex(combo->model()->index(0, 0));
                QTest::keyClick(view, Qt::Key_Return);
                QCOMPARE(combo->currentIndex(), 0);
            }
            combo->hidePopup();
        } else if (action == "ready") {
            static_cast<CTextEdit *>(w.get())->ready();
        } else {
            // Remaining actions are the list presses. The cast is unchecked, so a new action needs
            // its own branch above, and a row must pair these names with a list editor.
            auto *list = static_cast<CEListWidget *>(w.get());
            // Five pixels above the bottom edge lies below both rows; the other presses hit the
            // middle of the first row.
            const QPoint pos = action == "pressEmpty" ? QPoint(10, list->viewport()->height() - 5)
                                                      : list->visualItemRect(list->item(0)).center();
            QTest::mouseClick(list->viewport(), action == "pressRight" ? Qt::RightButton : Qt::LeftButton, {}, pos);
        }
        QCOMPARE(marker(marked), after);
        // Applies to the check list: its owner was marked, and the list itself must not have
        // gained a marker.
        if (marked != w.get())
            QCOMPARE(marker(w.get()), QString());
    }

    // The combo's text field reports to the combo: the marker lives on the combo alone.
    void comboTextFieldMarksTheCombo()
    {
        bool ctrlDown = false;
        CComboBox combo(true, "Form", m_settings, &ctrlDown, nullptr);
        // A plain QComboBox has a line edit only while it is editable and drops it afterwards.
        // Here the same field must survive both switches and merely change between read-only and
        // writable, so pointers to it stay valid.
        CLineEdit *field = combo.textField();
        QCOMPARE(combo.lineEdit(), field);
        QVERIFY(field->isReadOnly());
        combo.setEditable(true);
        QVERIFY(!field->isReadOnly());
        QCOMPARE(combo.lineEdit(), field);
        combo.setEditable(false);
        QCOMPARE(combo.lineEdit(), field);
        QVERIFY(field->isReadOnly());
    }

    void textKeyReleaseClearsControl()
    {
        bool ctrlDown = true;
        CDataFile doc(nullptr, m_settings);
        CTextEdit text(&ctrlDown, "QWidget", nullptr, &doc);
        // The flag belongs to the caller; the editor lowers it through the pointer when Control is
        // released, so a later click is not taken for a Control click.
        QTest::keyRelease(&text, Qt::Key_Control);
        QVERIFY(!ctrlDown);
    }

    void textScrollBarRule()
    {
        CDataFile doc(nullptr, m_settings);
        CTextEdit text(nullptr, "QWidget", nullptr, &doc);
        QScrollBar *bar = text.verticalScrollBar();
        QCOMPARE(bar->property("scroll_idProperty").toBool(), true);
        QVERIFY(bar->styleSheet().endsWith(" CTextEdit QScrollBar[scroll_idProperty=true]:vertical { }"));
        // The expected ending is 58 characters long, so a length above 60 shows that other style
        // text stands in front of it and was not replaced.
        QVERIFY(bar->styleSheet().size() > 60);
    }

    void focusLossIsSignalled()
    {
        CDataFile doc(nullptr, m_settings);
        CComboBox combo(false, "Form", m_settings, nullptr, nullptr);
        CTextEdit text(nullptr, "QWidget", nullptr, &doc);
        QSignalSpy comboOut(&combo, &CComboBox::focusOut);
        QSignalSpy textOut(&text, &CTextEdit::focusOut);
        QFocusEvent e(QEvent::FocusOut);
        // One event object serves both editors, since sendEvent delivers at once and leaves
        // ownership here. No window is needed, and each signal must come exactly once.
        QApplication::sendEvent(&combo, &e);
        QApplication::sendEvent(&text, &e);
        QCOMPARE(comboOut.count(), 1);
        QCOMPARE(textOut.count(), 1);
    }

    void textClickOpensList_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("hasFlag");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("opens");
        QTest::newRow("fixed, outside the form") << false << false << "true" << true;
        QTest::newRow("fixed, one item") << false << true << "false" << true;
        QTest::newRow("fixed, no marker yet") << false << true << "" << true;
        // In a mass edit, clicking the text must not open the list, whether or not the field is
        // already edited. With an empty or "false" marker it opens as it does outside the form.
        QTest::newRow("fixed, mass edit") << false << true << "true" << false;
        QTest::newRow("fixed, mass edit, edited") << false << true << "true|edited" << false;
        // An editable combo keeps its list closed even for a single item, since the click places
        // the text cursor.
        QTest::newRow("category types instead") << true << true << "false" << false;
    }
    void textClickOpensList()
    {
        QFETCH(bool, editable);
        QFETCH(bool, hasFlag);
        QFETCH(QString, before);
        QFETCH(bool, opens);
        bool ctrlDown = false;
        // A null flag pointer is what makes the combo behave as outside the form; the flag's value
        // stays false throughout.
        CComboBox combo(true, "Form", m_settings, hasFlag ? &ctrlDown : nullptr, nullptr);
        fillCombo(&combo);
        combo.setEditable(editable);
        show(&combo);
        combo.setProperty("isMassEdit", before);
        QSignalSpy popup(combo.textField(), &CLineEdit::signalPopup);
        QTest::mouseClick(combo.textField(), Qt::LeftButton, {}, QPoint(5, 5));
        // The text field reports the click in each row, including those where the list stays
        // closed, so the decision to open lies with the combo and not with the field.
        QCOMPARE(popup.count(), 1);
        QCOMPARE(combo.view()->isVisible(), opens);
        combo.hidePopup();
    }
};

ZT_TEST_WIDGETS_MAIN(TestEditorMarker)
#include "tst_editormarker.moc"
