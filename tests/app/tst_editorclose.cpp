/*
 * Runs seven editor windows through one table of close scenarios, so that each has to treat the
 * window's close in the same way. An Editor value carries the functions that differ per window;
 * closeAsksWhileChanged_data crosses these values with the answers, and closeAsksWhileChanged runs
 * one row: build, show, change, leave, compare. A ModalSeam handler stands in for the user,
 * counting the "Save changes?" questions and answering them from a variable the test can alter
 * between two closes. The document, the tile and the window live for one row, so no row sees the
 * edits of another.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "AweasomeCheckBox.h"
#include "AweasomePlainTextEdit.h"
#include "AweasomeTreeWidget.h"
#include "CFormulaDlg.h"
#include "CFormulaDlgWin.h"
#include "CLayoutManagerDlg.h"
#include "CLayoutManagerDlgWin.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CSDLItem.h"
#include "CTEFieldDlg.h"
#include "CTEFieldDlgWin.h"
#include "CTEPageDlg.h"
#include "CTEPageDlgWin.h"
#include "CScriptDlg.h"
#include "CScriptDlgWin.h"
#include "CTmplEditor.h"
#include "CTmplEditorWin.h"
#include "DocumentEnv.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QLineEdit>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// One editor window: how to build it as its caller does, one change made in it, its own
// Cancel, and whether the change reached what the caller reads after the window closed.
struct Editor
{
    // The window comes back unshown and owned by the test, which holds it in a unique_ptr.
    // Whatever is set up in here is the starting state: the untouched rows expect no question
    // about it.
    std::function<QDialog *(DocumentEnv &, CSDLItem &)> make;
    std::function<void(QDialog *)> change;
    std::function<void(QDialog *)> cancel; // empty: the editor's own way out asks too
    // Called while the window still exists, because several editors leave their result in the
    // window's body and not in the document or the tile.
    std::function<bool(DocumentEnv &, CSDLItem &, QDialog *)> kept;
};

constexpr int kNoAnswer = 99; // no "Save changes?" expected

// The change goes into the body's header while kept reads the document's, so the caption counts
// only if closing carried it across. It is written straight into the data with no widget involved,
// so the question cannot depend on a widget reporting an edit.
Editor templateEditor()
{
    Editor e;
    e.make = [](DocumentEnv &env, CSDLItem &) -> QDialog * {
        auto *w = new CTmplEditorWin(&env.doc, &env.settings, nullptr);
        w->body->protectedKeys << QString();
        w->body->reloadPagesAndFields();
        return w;
    };
    e.change = [](QDialog *w) { static_cast<CTmplEditorWin *>(w)->body->header[0].caption = QStringLiteral("Changed"); };
    e.cancel = [](QDialog *w) { static_cast<CTmplEditorWin *>(w)->body->OnCancel(); };
    e.kept = [](DocumentEnv &env, CSDLItem &, QDialog *) {
        return env.doc.doc.docHeader.at(0).caption == QLatin1String("Changed");
    };
    return e;
}

Editor layoutManager()
{
    Editor e;
    e.make = [](DocumentEnv &env, CSDLItem &) -> QDialog * {
        return new CLayoutManagerDlgWin(&env.doc, &env.settings, nullptr);
    };
    // Toggling is a change whichever state the box starts in, where setting a fixed value could
    // leave it as it was.
    e.change = [](QDialog *w) { static_cast<CLayoutManagerDlgWin *>(w)->body->hideEmptyBox->toggle(); };
    e.cancel = [](QDialog *w) { static_cast<CLayoutManagerDlgWin *>(w)->body->OnExit(); };
    // Ok stored the layouts; the flag is given back when the window goes, unless Ok kept it.
    e.kept = [](DocumentEnv &env, CSDLItem &, QDialog *w) {
        return static_cast<CLayoutManagerDlgWin *>(w)->body->result == 1 && env.doc.headerFlag;
    };
    return e;
}

Editor formulaEditor()
{
    Editor e;
    e.make = [](DocumentEnv &env, CSDLItem &) -> QDialog * {
        auto *w = new CFormulaDlgWin(&env.doc, &env.settings, -1, nullptr);
        w->body->setFormulaText(QStringLiteral("1 + 1"));
        return w;
    };
    e.change = [](QDialog *w) { static_cast<CFormulaDlgWin *>(w)->body->editor->setPlainText(QStringLiteral("2 + 2")); };
    e.cancel = [](QDialog *w) { static_cast<CFormulaDlgWin *>(w)->body->OnExit(); };
    e.kept = [](DocumentEnv &, CSDLItem &, QDialog *w) {
        const CFormulaDlg *body = static_cast<CFormulaDlgWin *>(w)->body;
        // The text box may still show "2 + 2" after No or Cancel, so the text alone could report a
        // dropped change as kept; accepted tells the two apart.
        return body->accepted == 1 && body->editor->toPlainText() == QLatin1String("2 + 2");
    };
    return e;
}

Editor scriptEditor()
{
    Editor e;
    e.make = [](DocumentEnv &env, CSDLItem &tile) -> QDialog * {
        // The tile has to be a script holding "1" before the dialog is built on it; kept then
        // expects "2" there after Yes, and not after No or Cancel.
        tile.kind = CSDLItem::scriptKind;
        tile.script = QStringLiteral("1");
        return new CScriptDlgWin(&env.doc, &env.settings, &tile, nullptr);
    };
    e.change = [](QDialog *w) { static_cast<CScriptDlgWin *>(w)->body->editor->setPlainText(QStringLiteral("2")); };
    e.cancel = [](QDialog *w) { static_cast<CScriptDlgWin *>(w)->body->OnExit(); };
    e.kept = [](DocumentEnv &, CSDLItem &tile, QDialog *) { return tile.script == QLatin1String("2"); };
    return e;
}

Editor fieldDialog()
{
    Editor e;
    e.make = [](DocumentEnv &env, CSDLItem &) -> QDialog * {
        auto *w = new CTEFieldDlgWin(&env.doc, &env.settings, nullptr);
        w->body->fieldTypes = {D::FT_STRING, D::FT_NUMBER};
        w->body->field = env.doc.doc.docHeader.at(0);
        w->body->loadField();
        return w;
    };
    e.change = [](QDialog *w) { static_cast<CTEFieldDlgWin *>(w)->body->captionEdit->setText(QStringLiteral("Grade")); };
    e.cancel = [](QDialog *w) { static_cast<CTEFieldDlgWin *>(w)->body->OnCancel(); };
    e.kept = [](DocumentEnv &, CSDLItem &, QDialog *w) {
        const CTEFieldDlg *body = static_cast<CTEFieldDlgWin *>(w)->body;
        // Here 0 is the accepted result, where the layout manager uses 1. The edit went into
        // captionEdit, so reading the caption from body->field also checks that it was taken over
        // from the box.
        return body->result == 0 && body->field.caption == QLatin1String("Grade");
    };
    return e;
}

Editor pageDialog()
{
    Editor e;
    e.make = [](DocumentEnv &env, CSDLItem &) -> QDialog * {
        auto *w = new CTEPageDlgWin(&env.doc, &env.settings, nullptr);
        w->body->titleEdit->setText(QStringLiteral("Main"));
        return w;
    };
    e.change = [](QDialog *w) { static_cast<CTEPageDlgWin *>(w)->body->titleEdit->setText(QStringLiteral("Details")); };
    e.cancel = [](QDialog *w) { static_cast<CTEPageDlgWin *>(w)->body->OnCancel(); };
    e.kept = [](DocumentEnv &, CSDLItem &, QDialog *w) {
        const CTEPageDlg *body = static_cast<CTEPageDlgWin *>(w)->body;
        // As in the formula editor, the box may keep "Details" after a No, so the result has to be
        // checked with it.
        return body->result == 0 && body->titleEdit->text() == QLatin1String("Details");
    };
    return e;
}

// No cancel function is given, so this editor gets four rows in the table and the others five.
Editor cardsCreator()
{
    Editor e;
    e.make = [](DocumentEnv &env, CSDLItem &) -> QDialog * {
        auto *w = new CReportCreatorWin(&env.doc, &env.settings, nullptr, 1);
        w->body->markStored();
        return w;
    };
    e.change = [](QDialog *w) {
        CReportCreator *c = static_cast<CReportCreatorWin *>(w)->body;
        c->toolBox->clearSelection();
        // Each tool is set one way or the other, so that "Text" is what is selected when
        // OnAddField is called for the point (60, 60).
        for (QTreeWidgetItem *item : qAsConst(c->toolItems))
            item->setSelected(item->text(0) == QLatin1String("Text"));
        c->OnAddField(QPoint(60, 60));
    };
    e.kept = [](DocumentEnv &env, CSDLItem &, QDialog *) { return env.doc.doc.cardTemplates.size() == 1; };
    return e;
}

} // namespace
// QTest::addColumn and QFETCH need the type known to Qt's meta-type system. The macro specialises
// a Qt template, so it has to stand outside the unnamed namespace and before the class that uses
// it.
Q_DECLARE_METATYPE(Editor)

// An editor window closed by its close button (or Escape, which closes the managers the same
// way) while it holds changes asks whether to keep them: Yes keeps them as Ok does, No drops
// them, and the box closed without an answer keeps the window open with the change. Untouched,
// or left by its own Cancel, it closes without a word.
class TestEditorClose : public QObject
{
    Q_OBJECT

private slots:
    // With a home outside the test directory this fails, and QTest then runs none of the rows, so
    // no editor opens there.
    void initTestCase() { QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath())); }

    void closeAsksWhileChanged_data()
    {
        QTest::addColumn<Editor>("editor");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("how");  // "close": the window's close; "cancel": its own Cancel
        QTest::addColumn<int>("answer");   // to "Save changes?"; kNoAnswer: not asked
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<bool>("kept");
        const QList<QPair<const char *, Editor>> editors{{"template editor", templateEditor()},
                                                         {"layout manager", layoutManager()},
                                                         {"formula editor", formulaEditor()},
                                                         {"script editor", scriptEditor()},
                                                         {"field dialog", fieldDialog()},
                                                         {"page dialog", pageDialog()},
                                                         {"cards creator", cardsCreator()}};
        for (const auto &e : editors) {
            const QString name = QString::fromLatin1(e.first);
            QTest::newRow(qPrintable(name + ", untouched")) << e.second << false << "close" << kNoAnswer << false << false;
            // The answers are the seam's results: 0 is Yes and -1 is No. For the formula editor
            // this row means one question, a closed window and "2 + 2" accepted.
            QTest::newRow(qPrintable(name + ", Yes")) << e.second << true << "close" << 0 << false << true;
            QTest::newRow(qPrintable(name + ", No")) << e.second << true << "close" << -1 << false << false;
            // kept is false although the change survives the first close: the test closes again
            // with No and looks at kept after that.
            QTest::newRow(qPrintable(name + ", not answered"))
                << e.second << true << "close" << questionDismissed << true << false;
            if (e.second.cancel)
                QTest::newRow(qPrintable(name + ", Cancel")) << e.second << true << "cancel" << kNoAnswer << false << false;
        }
    }

    void closeAsksWhileChanged()
    {
        QFETCH(Editor, editor);
        QFETCH(bool, changed);
        QFETCH(QString, how);
        QFETCH(int, answer);
        QFETCH(bool, staysOpen);
        QFETCH(bool, kept);

        DocumentEnv env;
        // Two fields, so that index 0, which the template editor and the field dialog use, exists.
        env.doc.doc.docHeader = makeHeader({D::FT_STRING, D::FT_NUMBER});
        env.doc.initRecordFields(env.doc.doc.templateRecord);
        env.doc.updateDocumentState();
        // Declared before the window, so it is destroyed after it; the script editor is given its
        // address.
        CSDLItem tile(&env.settings);

        int asked = 0;
        // The handler reads this by reference, so the second close can be answered differently
        // without installing another handler.
        int reply = answer;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            // Questions of the editors' own (the template editor's "apply?") are answered Yes.
            a.result = 0;
            // Matching the exact text keeps an editor's other questions out of the count.
            if (r.kind == QLatin1String("question") && r.text == QLatin1String("Save changes?")) {
                ++asked;
                a.result = reply;
            }
            return a;
        });

        std::unique_ptr<QDialog> window(editor.make(env, tile));
        window->show();
        // Without this, a window that never appeared would pass the later check that it is not
        // visible.
        QVERIFY2(QTest::qWaitForWindowExposed(window.get()), "the editor window did not come on screen");
        if (changed)
            editor.change(window.get());
        if (how == QLatin1String("close"))
            window->close();
        else
            editor.cancel(window.get());

        // The handler answers within the close or cancel call, so the count is compared at once,
        // without waiting for events.
        QCOMPARE(asked, answer == kNoAnswer ? 0 : 1);
        QCOMPARE(window->isVisible(), staysOpen);
        if (staysOpen) {
            // The change is still there: the next close asks again, and No drops it.
            reply = -1;
            window->close();
            QCOMPARE(asked, 2);
            QVERIFY(!window->isVisible());
        }
        // Has to come before the reset below, since kept looks into the window.
        QCOMPARE(editor.kept(env, tile, window.get()), kept);
        // The window goes while the test's handler is still installed, so a box opened on the way
        // out would not reach the previous one.
        window.reset();
        ModalSeam::install(previous);
    }
};

ZT_TEST_WIDGETS_MAIN(TestEditorClose)
#include "tst_editorclose.moc"
