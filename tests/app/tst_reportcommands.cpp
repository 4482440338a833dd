/*
 * Drives the report commands of one CCollector: the advanced report, the two wizards, the item
 * choice and the progress window. The controller is built once and reused, while init() gives each
 * test a fresh image folder, three records and a grid sorted in descending order. Modal dialogs
 * and opened URLs go to a Requests object, which logs them and returns prepared results, so a test
 * must create it before calling a command that asks something. Expected orders are written as
 * names and turned into record indexes, because grid order and record order differ.
 */
#include <QtTest>

#include "../reports/FieldChipScene.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCollector.h"
#include "CCustomReport.h"
#include "CCustomReportWin.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CWizardContentList.h"
#include "CWizardContentListWin.h"
#include "ControllerTestSetup.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "ModalSeam.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// Neither ascending nor descending, so a result in record order cannot pass for one in the grid's
// sorted order, Charlie, Bravo, Alpha.
const QStringList kNames{"Bravo", "Alpha", "Charlie"};

// Answers every modal request; remembers "kind|title" of each. A handler per kind may act on
// the dialog first.
struct Requests
{
    QStringList asked;
    // Keyed by the request's kind; the returned int becomes the answer's result in place of the
    // default.
    QMap<QString, std::function<int(QDialog *)>> on;
    ModalSeam::Handler previousSeam;
    UrlOpener::Handler previousUrls;
    QString savePath;
    QList<QUrl> opened;

    Requests()
    {
        // The handler captures this, so the object has to stay where it is until the destructor
        // uninstalls it. A request raised from inside a handler, such as the file chooser behind
        // OnPDF(), comes back through the same code and is logged after its parent.
        previousSeam = ModalSeam::install([this](const ModalSeam::Request &r) {
            asked << r.kind + "|" + r.title;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == "saveFile")
                a.path = savePath;
            // The default result 0 equals QDialog::Rejected, so this kind is accepted unless a
            // handler says otherwise.
            if (r.kind == "pageSetup")
                a.result = QDialog::Accepted;
            // Runs last, so a handler's return value wins over the defaults, while a path set
            // above is kept.
            if (on.contains(r.kind))
                a.result = on.value(r.kind)(r.dialog);
            return a;
        });
        previousUrls = UrlOpener::install([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    ~Requests()
    {
        ModalSeam::install(previousSeam);
        UrlOpener::install(previousUrls);
    }
    QStringList kinds() const
    {
        QStringList out;
        for (const QString &a : asked)
            out << a.section('|', 0, 0);
        return out;
    }
};

} // namespace

// The Report list's commands and what the report runs share: the item choice from the grid and
// the progress window.
class TestReportCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;
    std::unique_ptr<QTemporaryDir> m_dir;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }
    // Ends in a slash because file names are appended to it directly.
    QString folder() const { return m_dir->path() + "/images/"; }

    // Finds the row by way of the record: the id in column 0 gives the record index, whose field 0
    // is compared with the name. The index goes straight to at(), so the ids up to the match must
    // still name records; tests that spoil an id look the row up first. Returns -1 if no row
    // matches.
    int rowOf(const QString &name)
    {
        for (int row = 0; row < grid()->rowCount(); ++row) {
            const int index = doc().recordIndexById(grid()->item(row, 0)->data(GridRoles::ItemId).toInt());
            if (doc().fieldText(doc().doc.records.at(index), 0, true, false) == name)
                return row;
        }
        return -1;
    }
    int recordOf(const QString &name)
    {
        for (int i = 0; i < doc().doc.records.size(); ++i)
            if (doc().fieldText(doc().doc.records.at(i), 0, true, false) == name)
                return i;
        return -1;
    }
    QList<int> recordsOf(const QStringList &names)
    {
        QList<int> out;
        for (const QString &n : names)
            out << recordOf(n);
        return out;
    }

    // The wizard's answer: field 0 dragged into the field order, then Ok.
    static int fillAndAccept(QDialog *dialog)
    {
        auto *wizard = qobject_cast<CWizardContentListWin *>(dialog);
        if (!wizard)
            return 0;
        CWizardContentList *body = wizard->body;
        FieldChip *chip = body->lists.at(CWizardContentList::AvailableList)->content->items.value(0);
        if (chip) {
            FieldChipList *order = body->lists.at(CWizardContentList::OrderList)->content;
            dragChip(chip, order, QPoint(20, 10));
        }
        // Confirms the wizard in place of a user. The 0 returned below is the same result the
        // wizard gets in wizardClosedOpensNothing(), so it is the drag and this call that make the
        // difference, not the return value.
        body->OnOk();
        return 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
        m_collector = makeShownController();
        QVERIFY(m_collector);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(folder()));
        makeListedCollection(doc(), {D::FT_STRING, D::FT_STRING});
        appendNamedRecords(doc(), kNames);
        doc().updateDocumentState();
        doc().filterId = 0;
        doc().storage->imageSettings.setImagesPath(folder());
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->rowCount(), 3);
        // The controller outlives each test, so a selection left by the previous one is dropped
        // here; chooseReportItems() asks its question only when something is selected.
        grid()->clearSelection();
        // Gives the row order Charlie, Bravo, Alpha that the expected lists rely on.
        grid()->sortItems(0, Qt::DescendingOrder);
    }

    void cleanup() { m_dir.reset(); }

    void cleanupTestCase() { m_collector.reset(); }

    // "Advanced Report" runs the manager over the grid: printing asks which items.
    void advancedReportPrintsFromTheGrid()
    {
        Requests requests;
        CListWidget *pane = nullptr;
        requests.on["reportManager"] = [&](QDialog *d) {
            pane = static_cast<CCustomReportWin *>(d)->body->listPane;
            return 0;
        };
        c().OnTACT();
        QCOMPARE(requests.asked, QStringList{"reportManager|Choose Report"});
        QCOMPARE(pane, c().listWidget);
    }

    // The wizard's template opens in the editor over the shown manager; afterwards the manager
    // runs with every grid row preset in the order shown, and its print asks nothing.
    void wizardOpensTheManagerOnItsTemplate_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("checklist") << 0 << "Checklist Wizard";
        QTest::newRow("cards") << 1 << "Cards Wizard";
    }
    void wizardOpensTheManagerOnItsTemplate()
    {
        QFETCH(int, mode);
        QFETCH(QString, title);
        // A selection that the manager's print must not ask about.
        grid()->item(rowOf("Alpha"), 0)->setSelected(true);
        Requests requests;
        requests.savePath = m_dir->path() + "/list.pdf";
        requests.on["contentListWizard"] = fillAndAccept;
        bool managerShown = false;
        QString editedFile;
        requests.on["reportEditor"] = [&](QDialog *d) {
            // The editor's parent may be an inner widget, so window() climbs to its top-level
            // window before visibility is read.
            QWidget *manager = d->parentWidget() ? d->parentWidget()->window() : nullptr;
            managerShown = manager && manager->isVisible();
            editedFile = static_cast<CReportCreatorWin *>(d)->body->view->fileName;
            return 0;
        };
        QList<int> preset;
        QString chosen;
        // Starts true so that the check for a missing pane fails if the manager never shows.
        bool paneSet = true;
        requests.on["reportManager"] = [&](QDialog *d) {
            CCustomReport *body = static_cast<CCustomReportWin *>(d)->body;
            preset = body->recordIndexes;
            paneSet = body->listPane != nullptr;
            chosen = body->currentTemplate() ? body->currentTemplate()->path : QString();
            // Raises the saveFile and pageSetup requests from within this handler, which is why
            // they follow reportManager in the log.
            body->OnPDF();
            return 0;
        };
        if (mode == 0)
            c().slotOnContentList();
        else
            c().slotOnCards();

        QCOMPARE(requests.asked.value(0), "contentListWizard|" + title);
        // No printScope in the list although Alpha is selected: the preset rows take the place of
        // the question.
        QCOMPARE(requests.kinds(),
                 (QStringList{"contentListWizard", "reportEditor", "reportManager", "saveFile", "pageSetup"}));
        QVERIFY(managerShown);
        // The editor knows the template by its bare name, the manager by its full path.
        QCOMPARE(editedFile, QStringLiteral("wizard_report1.ztr"));
        QCOMPARE(chosen, folder() + "wizard_report1.ztr");
        QVERIFY(!paneSet);
        QCOMPARE(preset, recordsOf({"Charlie", "Bravo", "Alpha"}));
        QCOMPARE(requests.opened, QList<QUrl>{QUrl::fromLocalFile(requests.savePath)});
    }

    void wizardClosedOpensNothing()
    {
        // No handler is set, so the wizard gets the default 0 without OnOk() and the command stops
        // there.
        Requests requests;
        c().slotOnContentList(0);
        QCOMPARE(requests.kinds(), QStringList{"contentListWizard"});
        QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
    }

    // A grid row that names no record ends the command before the manager shows; the template
    // stays.
    void unresolvableRowShowsNoManager()
    {
        // The row is looked up before setData() runs, while the ids are still intact.
        grid()->item(rowOf("Bravo"), 0)->setData(GridRoles::ItemId, 987654);
        Requests requests;
        requests.on["contentListWizard"] = fillAndAccept;
        c().slotOnContentList(0);
        QCOMPARE(requests.kinds(), QStringList{"contentListWizard"});
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{"wizard_report1.ztr"});
        QVERIFY(c().findChildren<CCustomReportWin *>().isEmpty());
    }

    // The items of a report run: asked only with a selection; the answer picks the rows, which
    // come in the order shown; closing the question ends the run.
    void itemChoice_data()
    {
        // The answer is the number returned for printScope: 0 takes the selected rows, -1 every
        // row shown, -2 ends the run. Where nothing is asked it plays no part.
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("goesOn");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"Charlie", "Bravo", "Alpha"};
        QTest::newRow("none selected") << QStringList() << 0 << false << true << all;
        // Selected as Alpha, Charlie but expected as Charlie, Alpha: the grid's order decides, not
        // the order of selecting.
        QTest::newRow("Selected") << QStringList{"Alpha", "Charlie"} << 0 << true << true
                                  << QStringList{"Charlie", "Alpha"};
        QTest::newRow("Visible") << QStringList{"Alpha"} << -1 << true << true << all;
        QTest::newRow("closed") << QStringList{"Alpha"} << -2 << true << false << QStringList();
    }
    void itemChoice()
    {
        QFETCH(QStringList, selected);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, goesOn);
        QFETCH(QStringList, expected);
        grid()->setSelectionMode(QAbstractItemView::MultiSelection);
        for (const QString &name : selected)
            grid()->item(rowOf(name), 0)->setSelected(true);
        // A cell of another column alone does not choose its row.
        if (!selected.isEmpty())
            grid()->item(rowOf("Bravo"), 1)->setSelected(true);
        grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);
        Requests requests;
        requests.on["printScope"] = [answer](QDialog *) { return answer; };
        // Filled beforehand so that the closed case, which expects an empty list, shows that old
        // content is cleared.
        QList<int> records{42};
        QCOMPARE(c().chooseReportItems(&records), goesOn);
        QCOMPARE(requests.asked, asked ? QStringList{"printScope|Question"} : QStringList());
        QCOMPARE(records, recordsOf(expected));
    }

    // A row naming no record is handed on as -1: each run decides what to do with it.
    void itemChoiceMarksUnresolvableRows()
    {
        grid()->item(rowOf("Bravo"), 0)->setData(GridRoles::ItemId, QStringLiteral("none"));
        Requests requests;
        QList<int> records;
        QVERIFY(c().chooseReportItems(&records));
        // The -1 keeps Bravo's place in the middle, so positions still match the grid's rows.
        QCOMPARE(records, (QList<int>{recordOf("Charlie"), -1, recordOf("Alpha")}));
    }

    void progressWindow()
    {
        std::unique_ptr<CProgressDialog> progress = c().makeReportProgress(40, 3);
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->parentWidget(), m_collector.get());
        QCOMPARE(progress->label->text(), QStringLiteral("Generating report..."));
        QCOMPARE(progress->bar->minimum(), 0);
        QCOMPARE(progress->bar->maximum(), 40);
        QCOMPARE(progress->value(), 3);
        const Qt::WindowFlags flags = progress->windowFlags();
        // With CustomizeWindowHint a window shows only the title-bar parts asked for, here the
        // title without close, minimize or maximize buttons.
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
        QCOMPARE(progress->size(), QSize(250, 80));
        QCOMPARE(progress->minimumSize(), progress->maximumSize());
        QCOMPARE(progress->styleSheet(), c().settings->appstyle->progressBarSheet);
        QVERIFY(progress->cancelButton->isHidden());
        QPushButton *cancel = nullptr;
        // The dialog's own cancelButton is hidden, so the button in use is found as the one that
        // is not it.
        for (QPushButton *b : progress->findChildren<QPushButton *>())
            if (b != progress->cancelButton)
                cancel = b;
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        QCOMPARE(cancel->geometry(), QRect(160, 55, 80, 20));
        QVERIFY(!cancel->isHidden());
        QSignalSpy canceled(progress.get(), &CProgressDialog::canceled);
        cancel->click();
        QVERIFY(progress->wasCanceled);
        QCOMPARE(canceled.count(), 1);
        // The stop is the caller's to wire: the controller's flag is untouched.
        QVERIFY(!c().stopRequested);
    }
};

ZT_TEST_WIDGETS_MAIN(TestReportCommands)
#include "tst_reportcommands.moc"
