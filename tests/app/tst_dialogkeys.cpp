/*
 * Sends synthetic key presses to a table of dialog windows and checks that the pressed keys change
 * neither the window's visibility nor the results it reports. A table row is a Wrapper: one
 * function builds the dialog, another reads the value that must stay put. QtTest fills the table
 * first, then runs init, the test body and cleanup around each row, so a row gets its own
 * document, tile and statistics view. Two further tests cover an import window that does close on
 * Escape and the way keys travel from a focused child control up to its window.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "AweasomeListWidget.h"
#include "CAddDlg.h"
#include "CAddDlgWin.h"
#include "CBackupManagerDlg.h"
#include "CBackupManagerDlgWin.h"
#include "CCManagerThumbnailDlgWin.h"
#include "CCSVTransferDlg.h"
#include "CCSVTransferDlgWin.h"
#include "CCatManagerDlgWin.h"
#include "CCustomReportWin.h"
#include "CCurSettingsDlg.h"
#include "CCurSettingsDlgWin.h"
#include "CDBCreatorManagerWin.h"
#include "CDBStructureDlg.h"
#include "CDBStructureDlgWin.h"
#include "CDataFilterDlgWin.h"
#include "CFormulaDlgWin.h"
#include "CGetMyCollectionDlg.h"
#include "CGetMyCollectionDlgWin.h"
#include "CImgAdjWin.h"
#include "CInfoDlg.h"
#include "CInfoDlgWin.h"
#include "CLayoutManagerDlg.h"
#include "CLayoutManagerDlgWin.h"
#include "CManagerThumbnailDlg.h"
#include "CNewFileDlg.h"
#include "CNewFileDlgWin.h"
#include "COpenFileDlg.h"
#include "COpenFileDlgWin.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReplaceFieldDialog.h"
#include "CSDLItem.h"
#include "CScriptDlgWin.h"
#include "CSettingsDlgWin.h"
#include "CStats.h"
#include "CStatsDlg.h"
#include "CStatsDlgWin.h"
#include "CTEFieldDlg.h"
#include "CTEFieldDlgWin.h"
#include "CTEPageDlg.h"
#include "CTEPageDlgWin.h"
#include "CTagsDlgWin.h"
#include "CTextDlg.h"
#include "CTextDlgWin.h"
#include "CThumbnailSetting.h"
#include "CThumbnailSettingWin.h"
#include "CTmplEditor.h"
#include "CTmplEditorWin.h"
#include "CWizardContentList.h"
#include "CWizardContentListWin.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "Script.h"
#include "ZtTestEnvironment.h"

#include <QPushButton>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// One dialog wrapper: how to build it and the result its body keeps for its caller (the
// wrapper's own QDialog result where the body keeps none).
struct Wrapper
{
    // Called from the test body, not while the table is filled, because the environment does not
    // exist until init has run. The returned dialog belongs to the caller, which keeps it in a
    // unique_ptr.
    std::function<QDialog *(DocumentEnv &, CSDLItem *)> make;
    // Takes the dialog built by make of the same row. The readers cast down without a runtime
    // check, so pairing a reader with another row's window class would be undefined behaviour.
    std::function<int(QDialog *)> result;
    // The managers, and the "Create New" chooser, close with Escape, as with their window's
    // close button.
    bool escapeCloses = false;
};

// Fits windows whose body has a data member named result that converts to int. Rows that keep
// their outcome under another name, or behind a function call, supply their own lambda instead.
template <typename Win>
int bodyResult(QDialog *d)
{
    return static_cast<Win *>(d)->body->result;
}

int dialogResult(QDialog *d)
{
    return d->result();
}

} // namespace
// QtTest carries column values as QVariant, so the struct has to be a registered metatype. The
// macro belongs at global scope, after the complete definition.
Q_DECLARE_METATYPE(Wrapper)

// Enter, Return and Escape reach every dialog wrapper's key handling and go no further: the
// dialog stays open, nothing is accepted or rejected, and the key is used up. The managers
// and the "Create New" chooser are the exception for Escape, which closes them as their window's
// close button does.
class TestDialogKeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentEnv> env;
    // Built from addresses inside env, as stats is, so both must go before env does. The
    // declaration order gives the same sequence if the members are destroyed without cleanup.
    std::unique_ptr<CSDLItem> tile;
    // The statistics view the Statistic Manager edits.
    std::unique_ptr<CStats> stats;

    // Builds the smallest document with something in it: a header of two fields, one string and
    // one number, and a single record. The tile and the statistics view come last because they
    // take pointers to the settings and the document.
    void makeDocument()
    {
        env.reset(new DocumentEnv);
        env->doc.doc.docHeader = makeHeader({D::FT_STRING, D::FT_NUMBER});
        auto *record = new D::slinedata;
        env->doc.initRecordFields(record);
        // The list now holds the only pointer to the record kept here; nothing in this class
        // deletes it.
        env->doc.doc.records.append(record);
        env->doc.updateDocumentState();
        tile.reset(new CSDLItem(&env->settings));
        stats.reset(new CStats(&env->doc, &env->settings));
    }

    // Answers every box and dialog a wrapper might open with "cancelled".
    struct Quiet
    {
        // Installed for the lifetime of the object. Without an answer, a modal box opened by a
        // dialog could wait for a user and hang the test.
        Quiet()
        {
            ModalSeam::install([](const ModalSeam::Request &) {
                // Only answered is set; the other members keep their defaults, which stand for the
                // cancelled choice.
                ModalSeam::Answer a;
                a.answered = true;
                return a;
            });
        }
        // Puts back an empty handler, not the one that was there before, so two Quiet objects
        // should not overlap: the first to go would silence the other as well.
        ~Quiet() { ModalSeam::install(ModalSeam::Handler()); }
    };

private slots:
    // Dialogs may touch files below the home directory, so the run goes ahead only under a
    // throwaway home. A failure here makes QtTest skip all the test functions.
    void initTestCase() { QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath())); }
    void init() { makeDocument(); }
    // Runs after a failed check too, since QVERIFY and QCOMPARE merely return from the test
    // function. Dependants are released before the environment they point into.
    void cleanup()
    {
        tile.reset();
        stats.reset();
        env.reset();
    }

    // Runs before init, when env, tile and stats are still empty. That is why rows store functions
    // that take the environment as an argument instead of storing finished dialogs. To add a
    // dialog, give its builder, its reader and, if Escape closes it, a trailing true.
    void enterReturnEscapeAreDropped_data()
    {
        QTest::addColumn<Wrapper>("wrapper");
        using E = DocumentEnv;
        using T = CSDLItem;
        QTest::newRow("CInfoDlgWin") << Wrapper{[](E &e, T *) { return new CInfoDlgWin(&e.settings, nullptr, 0, 400); },
                                                bodyResult<CInfoDlgWin>};
        QTest::newRow("CTextDlgWin") << Wrapper{[](E &e, T *) { return new CTextDlgWin(nullptr, &e.settings, nullptr); },
                                                bodyResult<CTextDlgWin>};
        // The outcome is behind a function here, so bodyResult, which reads a data member, does
        // not fit.
        QTest::newRow("COpenFileDlgWin")
            << Wrapper{[](E &e, T *) { return new COpenFileDlgWin(&e.doc, &e.settings, nullptr); },
                       [](QDialog *d) { return static_cast<COpenFileDlgWin *>(d)->body->result(); }};
        QTest::newRow("CSettingsDlgWin")
            << Wrapper{[](E &e, T *) { return new CSettingsDlgWin(&e.settings, &e.doc, nullptr); }, dialogResult};
        QTest::newRow("CCatManagerDlgWin")
            << Wrapper{[](E &e, T *) { return new CCatManagerDlgWin(&e.doc, &e.settings, nullptr); }, dialogResult, true};
        QTest::newRow("CDataFilterDlgWin")
            << Wrapper{[](E &e, T *) { return new CDataFilterDlgWin(&e.doc, &e.settings, nullptr); }, dialogResult};
        QTest::newRow("CTagsDlgWin")
            << Wrapper{[](E &e, T *) { return new CTagsDlgWin(&e.doc, &e.settings, nullptr); }, dialogResult};
        QTest::newRow("CLayoutManagerDlgWin")
            << Wrapper{[](E &e, T *) { return new CLayoutManagerDlgWin(&e.doc, &e.settings, nullptr); },
                       bodyResult<CLayoutManagerDlgWin>, true};
        QTest::newRow("CImgAdjWin")
            << Wrapper{[](E &e, T *) { return new CImgAdjWin(nullptr, nullptr, &e.settings); }, dialogResult};
        QTest::newRow("CCurSettingsDlgWin")
            << Wrapper{[](E &e, T *) { return new CCurSettingsDlgWin(&e.doc, &e.settings, nullptr); },
                       bodyResult<CCurSettingsDlgWin>};
        QTest::newRow("CDBCreatorManagerWin")
            << Wrapper{[](E &e, T *) { return new CDBCreatorManagerWin(&e.doc, &e.settings, nullptr); }, dialogResult,
                       true};
        QTest::newRow("CDBStructureDlgWin")
            << Wrapper{[](E &e, T *) { return new CDBStructureDlgWin(&e.doc, &e.settings, nullptr); },
                       bodyResult<CDBStructureDlgWin>};
        QTest::newRow("CNewFileDlgWin")
            << Wrapper{[](E &e, T *) { return new CNewFileDlgWin(&e.doc, &e.settings, nullptr, 0, nullptr); },
                       bodyResult<CNewFileDlgWin>};
        QTest::newRow("CTEFieldDlgWin")
            << Wrapper{[](E &e, T *) { return new CTEFieldDlgWin(&e.doc, &e.settings, nullptr); },
                       bodyResult<CTEFieldDlgWin>};
        QTest::newRow("CTEPageDlgWin")
            << Wrapper{[](E &e, T *) { return new CTEPageDlgWin(&e.doc, &e.settings, nullptr); },
                       bodyResult<CTEPageDlgWin>};
        QTest::newRow("CTmplEditorWin")
            << Wrapper{[](E &e, T *) { return new CTmplEditorWin(&e.doc, &e.settings, nullptr); },
                       bodyResult<CTmplEditorWin>};
        // The value watched is the unsaved flag, converted to int; a key that altered it would
        // show up as a difference.
        QTest::newRow("CReportCreatorWin")
            << Wrapper{[](E &e, T *) { return new CReportCreatorWin(&e.doc, &e.settings, nullptr, 1); },
                       [](QDialog *d) { return static_cast<CReportCreatorWin *>(d)->body->unsaved; }};
        QTest::newRow("CPaperSizeDlgWin")
            << Wrapper{[](E &e, T *) { return new CPaperSizeDlgWin(&e.settings, nullptr, false, 0); },
                       bodyResult<CPaperSizeDlgWin>};
        QTest::newRow("CThumbnailSettingWin")
            << Wrapper{[](E &e, T *) { return new CThumbnailSettingWin(&e.doc, &e.settings, nullptr); },
                       bodyResult<CThumbnailSettingWin>};
        QTest::newRow("CCManagerThumbnailDlgWin")
            << Wrapper{[](E &e, T *) { return new CCManagerThumbnailDlgWin(&e.doc, &e.settings, nullptr); },
                       bodyResult<CCManagerThumbnailDlgWin>, true};
        QTest::newRow("CWizardContentListWin")
            << Wrapper{[](E &e, T *) { return new CWizardContentListWin(&e.doc, &e.settings, 1, nullptr); },
                       bodyResult<CWizardContentListWin>};
        QTest::newRow("CCustomReportWin")
            << Wrapper{[](E &e, T *) { return new CCustomReportWin(&e.doc, &e.settings, nullptr); }, dialogResult, true};
        QTest::newRow("CFormulaDlgWin")
            << Wrapper{[](E &e, T *) { return new CFormulaDlgWin(&e.doc, &e.settings, 1, nullptr); }, dialogResult};
        QTest::newRow("CReplaceFieldDialog")
            << Wrapper{[](E &e, T *) { return new CReplaceFieldDialog(&e.doc, nullptr); }, dialogResult};
        // Without a parser file the form is disabled; its keys are the wrapper's all the same.
        QTest::newRow("CAddDlgWin")
            << Wrapper{[](E &e, T *) { return new CAddDlgWin(&e.doc, &e.settings, nullptr); },
                       [](QDialog *d) { return static_cast<CAddDlgWin *>(d)->body->addStatus; }};
        QTest::newRow("CBackupManagerDlgWin")
            << Wrapper{[](E &e, T *) { return new CBackupManagerDlgWin(&e.doc, &e.settings, nullptr); },
                       [](QDialog *d) { return static_cast<CBackupManagerDlgWin *>(d)->dlg->restored; }, true};

        // The same class gets two rows that differ in the last constructor argument, 0 here and 1
        // in the next, so both modes are driven. Distinct row names let either be run alone.
        QTest::newRow("CCSVTransferDlgWin")
            << Wrapper{[](E &e, T *) { return new CCSVTransferDlgWin(&e.doc, &e.settings, nullptr, 0); },
                       [](QDialog *d) { return static_cast<CCSVTransferDlgWin *>(d)->body->accepted; }};
        QTest::newRow("CCSVTransferDlgWin, import")
            << Wrapper{[](E &e, T *) { return new CCSVTransferDlgWin(&e.doc, &e.settings, nullptr, 1); },
                       [](QDialog *d) { return static_cast<CCSVTransferDlgWin *>(d)->body->accepted; }};
        // The one row that uses the tile argument.
        QTest::newRow("CScriptDlgWin")
            << Wrapper{[](E &e, T *t) { return new CScriptDlgWin(&e.doc, &e.settings, t, nullptr); }, dialogResult};
        // Ok is the only thing that marks the collection modified.
        QTest::newRow("CStatsDlgWin")
            << Wrapper{[this](E &e, T *) { return new CStatsDlgWin(&e.doc, &e.settings, stats.get(), nullptr); },
                       [](QDialog *d) { return int(static_cast<CStatsDlgWin *>(d)->body->document->modified); }, true};
    }
    void enterReturnEscapeAreDropped()
    {
        QFETCH(Wrapper, wrapper);
        // Declared before the dialog so that it is destroyed after it; boxes raised while the
        // dialog is being torn down are still answered.
        Quiet quiet;
        std::unique_ptr<QDialog> dialog(wrapper.make(*env, tile.get()));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Baselines are read from the shown dialog instead of being fixed numbers, because bodies
        // start from different values: the cards manager, for one, holds -1 until it is finished.
        const int before = wrapper.result(dialog.get());
        const int dialogBefore = dialog->result();
        for (Qt::Key key : {Qt::Key_Enter, Qt::Key_Return, Qt::Key_Escape}) {
            // Escape would hide these windows and spoil the remaining checks, so it is left to the
            // end. They get six presses in this loop, the others nine.
            if (key == Qt::Key_Escape && wrapper.escapeCloses)
                continue;
            // QDialog itself ignores Enter and Return when Control or Shift is held, so an
            // accepted press with those modifiers has to come from the wrapper's own handling.
            for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier),
                                                    Qt::KeyboardModifiers(Qt::ControlModifier),
                                                    Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
                // Names the failing combination in hexadecimal: Return with Control reads "key
                // 1000004, modifiers 4000000".
                const QString what = QStringLiteral("key %1, modifiers %2").arg(key, 0, 16).arg(int(modifiers), 0, 16);
                QKeyEvent press(QEvent::KeyPress, key, modifiers);
                // Delivered straight to the dialog, whatever control has the focus, and handled
                // before the call returns, so the checks can follow at once.
                QApplication::sendEvent(dialog.get(), &press);
                QVERIFY2(press.isAccepted(), qPrintable(what));
                // Visibility is what reveals a rejection: QDialog's result starts at 0, which is
                // also the value of Rejected, so the result comparison below could not tell the
                // two apart.
                QVERIFY2(dialog->isVisible(), qPrintable(what));
                QCOMPARE(wrapper.result(dialog.get()), before);
                QCOMPARE(dialog->result(), dialogBefore);
            }
        }
        // Any other key goes on to QDialog, which leaves Space to others.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &space);
        // Guards against a wrapper that passes the loop above by swallowing every key.
        QVERIFY(!space.isAccepted());
        QVERIFY(dialog->isVisible());

        if (!wrapper.escapeCloses)
            return;
        // A manager closes with Escape as with its window's close button: rejected, and its
        // body's own result left as it was.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &escape);
        QVERIFY(escape.isAccepted());
        // Needed beside the result check that follows, since Rejected equals the untouched result.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(wrapper.result(dialog.get()), before);
    }

    // The catalogue import window keeps QDialog's keys: Escape rejects it, which stops the run.
    void escapeRejectsTheCatalogueImport()
    {
        Quiet quiet;
        CGetMyCollectionDlgWin win(&env->doc, 0, nullptr);
        // Connected before the key is sent, so that the signal is counted; exactly one is
        // expected.
        QSignalSpy rejected(&win, &QDialog::rejected);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&win, &escape);
        QVERIFY(!win.isVisible());
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(win.result(), int(QDialog::Rejected));
        QCOMPARE(win.form->resultCode, 0);
        // The window is a local object, so its form and script engine can still be inspected after
        // it has closed.
        QVERIFY(win.form->scriptEngine->isAborted());
    }

    // Return on the focused template list passes the list and is dropped by the wrapper; on a
    // focused push button it is the button's own click.
    void focusedControlsOfTheCardsManager()
    {
        Quiet quiet;
        CCManagerThumbnailDlgWin win(&env->doc, &env->settings, nullptr);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // Focus takes effect only in the active window, so activation is asked for before
        // setFocus.
        win.activateWindow();
        win.body->list->setFocus();
        // Sent to the list, not to the window as in the table test: the press reaches the wrapper
        // only if the list leaves it unaccepted and it travels up through the parents.
        QTest::keyClick(win.body->list, Qt::Key_Return);
        QVERIFY(win.isVisible());
        // -1 is the value before any outcome is stored; the button step below turns it into 0.
        QCOMPARE(win.body->result, -1);
        QVERIFY(!win.body->changed);

        // Has to come second, because this click closes the window. It also shows that the same
        // key does finish the dialog when the button has the focus.
        win.body->doneButton->setFocus();
        QTest::keyClick(win.body->doneButton, Qt::Key_Return);
        QCOMPARE(win.body->result, 0);
        QVERIFY(!win.isVisible());
    }
};

// The Q_OBJECT class is defined in a source file, so the moc output has to be included after it;
// without that the test slots would have no meta-object code.
ZT_TEST_WIDGETS_MAIN(TestDialogKeys)
#include "tst_dialogkeys.moc"
