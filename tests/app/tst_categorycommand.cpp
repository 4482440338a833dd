#include <QtTest>

#include "ControllerTestSetup.h"
#include "CCatManagerDlg.h"
#include "CCatManagerDlgWin.h"
#include "CCollector.h"
#include "CStatusWidget.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include "AweasomeListWidget.h"

using D = CDataFile;

class TestCategoryCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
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
        r->setTags(0, {2, 0});
        c.datafile->doc.records.append(r);
        c.datafile->updateDocumentState();
        c.datafile->modified = false;

        QStringList steps;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &req) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            if (req.kind == "question") {
                a.result = 0;
                return a;
            }
            steps << "dialog " + req.title;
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
        ModalSeam::install(previous);

        QCOMPARE(steps, QStringList{"dialog Category Manager"});
        QCOMPARE(c.datafile->doc.docHeader.at(0).values, QStringList({"b", "c"}));
        QCOMPARE(r->intList(0), QList<int>{1});
        QVERIFY(c.datafile->modified);
        QCOMPARE(c.stat->entries().first().text, QString("Categories updated"));
        QVERIFY(!c.isAutoSaveSuspended());
    }
};

ZT_TEST_WIDGETS_MAIN(TestCategoryCommand)
#include "tst_categorycommand.moc"
