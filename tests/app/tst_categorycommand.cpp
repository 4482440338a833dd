/*
 * Runs the category manager command of a CCollector without a user, in two ways: by calling
 * OnCategoryManager directly and by triggering the last entry of the category menu. Each test
 * builds its own controller and a collection with one tags field. It then installs a ModalSeam
 * handler that answers the dialog in the user's place and notes what it saw. The results are
 * compared after the command returns and the former handler is back.
 */
#include <QtTest>

#include "ControllerTestSetup.h"
#include "CCatManagerDlg.h"
#include "CCatManagerDlgWin.h"
#include "CCollector.h"
#include "CStatusWidget.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include "AweasomeAction.h"
#include "AweasomeListWidget.h"
#include "AweasomePopupMenuColumnar.h"
#include "CCategoryList.h"
#include "CDataGrid.h"
#include "CEntryDlgWin.h"
#include "CListWidget.h"

#include <QPointer>

using D = CDataFile;

class TestCategoryCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // If this fails, Qt Test skips the test functions; the message shows the home path in use.
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    // The dialog runs over the open collection with its changes going in at once; only after
    // it closes is the collection marked modified and the status line told.
    void stepsInOrder()
    {
        CCollector c(nullptr);
        D::sheaderdata tags;
        tags.type = D::FT_TAGS;
        tags.key = QStringLiteral("colours");
        tags.caption = QStringLiteral("Colours");
        tags.values = QStringList{"a", "b", "c"};
        c.datafile->doc.docHeader = {tags};
        auto *r = new D::slinedata;
        c.datafile->initRecordFields(r);
        // Tags are held as indexes into the field's values, so {2, 0} stands for "c" and "a".
        r->setTags(0, {2, 0});
        c.datafile->doc.records.append(r);
        c.datafile->updateDocumentState();
        // Cleared after the setup, so that a set flag at the end comes from the command.
        c.datafile->modified = false;

        c.rebuildEntryWindow();
        // A QPointer turns null when its object is destroyed, which later shows that the old form
        // is gone and not just replaced.
        const QPointer<CEntryDlgWin> formBefore = c.edlg;

        QStringList steps;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &req) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            // Questions are answered with 0 and kept out of the steps, which leaves only dialogs
            // and broken expectations in the list.
            if (req.kind == "question") {
                a.result = 0;
                return a;
            }
            steps << "dialog " + req.title;
            // Broken expectations are noted as extra steps because QVERIFY contains a plain
            // return, which does not fit a lambda that returns an Answer. These checks run before
            // the deletion below.
            if (!c.isAutoSaveSuspended())
                steps << "autosave not suspended";
            if (c.datafile->modified)
                steps << "modified too early";
            if (!c.stat->entries().isEmpty() && c.stat->entries().first().text == "Categories updated")
                steps << "status too early";
            if (auto *win = qobject_cast<CCatManagerDlgWin *>(req.dialog)) {
                win->body->valueList->setCurrentRow(0);
                win->body->OnDelCat();
            }
            return a;
        });
        c.OnCategoryManager();
        // Put back before the first comparison: a failing QCOMPARE leaves the function at once,
        // and the handler refers to locals that end with it.
        ModalSeam::install(previous);

        QCOMPARE(steps, QStringList{"dialog Category Manager"});
        QCOMPARE(c.datafile->doc.docHeader.at(0).values, QStringList({"b", "c"}));
        // Deleting "a" at index 0 drops that tag and moves "c" from 2 to 1, so {2, 0} becomes {1}.
        QCOMPARE(r->intList(0), QList<int>{1});
        QVERIFY(c.datafile->modified);
        QCOMPARE(c.stat->entries().first().text, QString("Categories updated"));
        QVERIFY(!c.isAutoSaveSuspended());
        // The views and the form follow the changed values: the grid was filled again, and the
        // form was built anew for the field's new value list.
        QCOMPARE(c.listWidget->dataGrid->rowCount(), 1);
        QVERIFY(formBefore.isNull());
        QVERIFY(c.edlg);
    }

    // The category tree's field menu ends with the manager, which runs the command.
    void fieldMenuEndsWithTheManager()
    {
        CCollector c(nullptr);
        D::sheaderdata tags;
        tags.type = D::FT_TAGS;
        tags.key = QStringLiteral("colours");
        tags.caption = QStringLiteral("Colours");
        tags.values = QStringList{"a"};
        c.datafile->doc.docHeader = {tags};
        c.datafile->updateDocumentState();
        c.catList->buildCategoryMenu(c.datafile);
        const QList<AweasomeAction *> entries = c.catList->m_pPopupMenu->entries();
        // One field, the separator and the manager.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0)->caption(), QString("Colours"));
        QVERIFY(entries.at(1)->isSeparator());
        QCOMPARE(entries.at(2), c.categoryManagerEntry);
        QCOMPARE(entries.at(2)->text(), QString("Category Manager"));

        QStringList titles;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &req) {
            titles << req.title;
            ModalSeam::Answer a;
            a.answered = true;
            return a;
        });
        entries.at(2)->trigger();
        ModalSeam::install(previous);
        QCOMPARE(titles, QStringList{"Category Manager"});
        // A rebuild lists the entry once, still last.
        c.catList->buildCategoryMenu(c.datafile);
        QCOMPARE(c.catList->m_pPopupMenu->entries().size(), 3);
        QCOMPARE(c.catList->m_pPopupMenu->entries().last(), c.categoryManagerEntry);
    }
};

ZT_TEST_WIDGETS_MAIN(TestCategoryCommand)
#include "tst_categorycommand.moc"
