/*
 * Tests the commands that write into many items at once: the field calculator, Replace and a mass
 * edit. A test builds a Controller, which holds a small collection in a temporary folder and
 * installs a handler that answers the modal windows in the user's place. The test sets callbacks
 * for those windows, starts the command and then compares the items, the recorded boxes and the
 * modified mark. Callbacks run inside the command while its window would be open, so they have to
 * be set before the command starts.
 */
#include <QtTest>

#include "ControllerTestSetup.h"
#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomePlainTextEdit.h"
#include "AweasomePushButton.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CInfoDlgWin.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CReplaceFieldDialog.h"
#include "CScriptDlg.h"
#include "CScriptDlgWin.h"
#include "CStats.h"
#include "CTab.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"
#include "ModalSeam.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// Both warnings have the form in which the handler records a box, title, bar and text, so a test
// can compare the whole list of boxes in one go.
const QString kCalcWarning = QStringLiteral(
    "Warning|Recalculation makes irreversible actions.\nDo You want to continue?");
const QString kReplaceWarning = QStringLiteral("Warning|Replace makes irreversible actions.\nDo You want to continue?");

// Replace's dialog with its first field ("name") checked and the two texts typed.
void fillReplace(CReplaceFieldDialog *dlg, const QString &find, const QString &with)
{
    // The cast is unchecked, so the list's first entry has to be a CheckboxListWidgetItem. The
    // lock is lifted only for the change of the check state and set again after it.
    auto *item = static_cast<CheckboxListWidgetItem *>(dlg->fieldList->item(0));
    item->setLocked(false);
    item->setCheckState(Qt::Checked, false);
    item->setLocked(true);
    dlg->findText->setText(find);
    dlg->replacementText->setText(with);
}

// A controller with an open collection: "name" (String), "price" (Number), "qty" (Integer),
// "stars" (Rating), "len" (a Formula of the name's length); one item per name.
struct Controller
{
    // Declared before the collector and so destroyed after it: the folder that the collection's
    // paths point into outlives the controller using it.
    QTemporaryDir dir;
    std::unique_ptr<CCollector> c = std::make_unique<CCollector>(nullptr);
    QStringList boxes; // title + "|" + text of every box
    // Gets the kind of each request in the order they arrive, dialogs included, while boxes takes
    // only those that no dialog branch of the handler has answered.
    QStringList kinds;
    // The tests pass -1 for No. The same answer goes to each box of kind "question", so it also
    // covers the one about stopping a running job.
    int question = 0;  // the answer to the warning: 0 Yes
    // Left empty, the calculator is answered with -1, which is what Close gives; 0 stands for
    // Apply.
    std::function<int(CInfoDlgWin *)> calculator;          // what the user does there; its result
    std::function<void(CReplaceFieldDialog *)> replace;    // what the user does there
    std::function<void(CScriptDlgWin *)> editor;           // what the user does there
    std::function<void(CEntryDlgWin *)> entry;             // what the user does in the entry form
    // The handler that was installed before this one; the destructor puts it back so that the next
    // Controller starts from the same state.
    ModalSeam::Handler previous;

    // Field indexes follow the order of appending: name 0, price 1, qty 2, stars 3, len 4. With
    // numericFields false only name and len are there, and len has index 1.
    explicit Controller(const QStringList &names, bool numericFields = true)
    {
        D *d = c->datafile;
        QList<QPair<int, QString>> fields{{D::FT_STRING, "name"}};
        if (numericFields)
            fields << qMakePair(int(D::FT_NUMBER), QStringLiteral("price")) << qMakePair(int(D::FT_INTEGER), QStringLiteral("qty"))
                   << qMakePair(int(D::FT_RATING), QStringLiteral("stars"));
        fields << qMakePair(int(D::FT_FORMULA), QStringLiteral("len"));
        for (const auto &f : fields) {
            D::sheaderdata h;
            h.type = f.first;
            h.key = f.second;
            h.caption = h.key.toUpper();
            h.listKind = 1;
            // Taken before the append, so positions count from 1: the first field gets 0 + 1 = 1,
            // the second 1 + 1 = 2.
            h.gridPosition = d->doc.docHeader.size() + 1;
            // A Formula field carries its script in values. The script reads another field as "f_"
            // followed by that field's key, so renaming the key "name" would break it.
            if (h.type == D::FT_FORMULA)
                h.values = QStringList{QStringLiteral("f_name.length")};
            d->doc.docHeader.append(h);
        }
        // Has to come after the header is complete. The items below are set up by the same call,
        // and their values are then written by header index.
        d->initRecordFields(d->doc.templateRecord);
        for (const QString &name : names) {
            auto *r = new D::slinedata;
            d->initRecordFields(r);
            // Sets the text and its search copy together; the tests that search the collection
            // depend on both.
            d->setStringWithSearchCopy(r, 0, name, D::FT_STRING);
            if (numericFields) {
                // The starting values 1.5, 3 and 2 are what the tests compare with when a command
                // must leave an item alone.
                r->setNumberValue(1, 1.5);
                r->setIntValue(2, 3, D::FT_INTEGER);
                r->setRatingValue(3, 2);
            }
            d->doc.records.append(r);
        }
        d->setCurrentFolder(dir.path());
        d->setCurrentFileName(QStringLiteral("coll.znt"));
        QDir().mkpath(dir.path() + "/coll");
        c->m_pStorage->imageSettings.setImagesPath(dir.path() + "/coll/");
        d->updateDocumentState();
        // The formulas are calculated before the views are filled, so the grid starts out with the
        // values of "len" and not with blanks or defaults.
        d->calcAllFormulas();
        c->gridHeader->setSortIndicator(0, Qt::AscendingOrder);
        c->refillViews(true, false, QString());
        c->updateControlStatus(false, true);
        // Cleared as the last step of the setup, so that a mark found later comes from the command
        // under test.
        d->modified = false;

        // The handler captures this, so it must not outlive the Controller. It goes by the
        // dialog's class or the request's kind first, and what is left over is recorded as a plain
        // box. It can be entered again while a callback is still running, as when the calculator's
        // callback opens the formula editor.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            kinds << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (auto *win = qobject_cast<CScriptDlgWin *>(r.dialog)) {
                if (editor)
                    editor(win);
                return a;
            }
            if (auto *win = qobject_cast<CEntryDlgWin *>(r.dialog)) {
                if (entry)
                    entry(win);
                return a;
            }
            if (r.kind == QLatin1String("fieldCalculator")) {
                a.result = calculator ? calculator(qobject_cast<CInfoDlgWin *>(r.dialog)) : -1;
                return a;
            }
            if (auto *dlg = qobject_cast<CReplaceFieldDialog *>(r.dialog)) {
                if (replace)
                    replace(dlg);
                // Here the callback gives no result of its own: the answer is whatever the dialog
                // holds after the callback has pressed its button.
                a.result = dlg->result();
                return a;
            }
            boxes << r.title + "|" + r.text;
            // Other boxes, such as the closing message, keep the result 0 set above, whatever the
            // test has chosen for the question.
            if (r.kind == QLatin1String("question"))
                a.result = question;
            return a;
        });
    }
    ~Controller() { ModalSeam::install(previous); }

    D *d() const { return c->datafile; }
    D::slinedata *record(int i) const { return d()->doc.records.at(i); }
    // Reads with the getter that fits the field's type, so a Number comes back as a double, a
    // String as text and the rest as an int. The key has to exist, since the index goes into at()
    // unchecked. Formula values are not read here but through formulaField().
    QVariant value(int i, const QString &key) const
    {
        const int index = d()->headerIndexByKey(key);
        switch (d()->doc.docHeader.at(index).type) {
        case D::FT_NUMBER:
            return record(i)->numberValue(index);
        case D::FT_STRING:
            return record(i)->stringValue(index, D::FT_STRING);
        default:
            return record(i)->intValue(index, d()->doc.docHeader.at(index).type);
        }
    }
    QStringList shownNames() const
    {
        QStringList names;
        const CDataGrid *grid = c->listWidget->dataGrid;
        for (int r = 0; r < grid->rowCount(); ++r)
            names << grid->item(r, 0)->text();
        // Sorted, so that the result does not depend on the order of the grid's rows.
        names.sort();
        return names;
    }
};

AweasomeComboBox *fieldCombo(CInfoDlgWin *win)
{
    return win->findChild<AweasomeComboBox *>(QStringLiteral("fieldCombo"));
}

// A Formula field "total" added to the collection, as its structure would hold it: the price
// times the quantity, and a sixty-fourth of the name's length.
void addTotalField(Controller &t)
{
    D *d = t.d();
    D::sheaderdata h;
    h.type = D::FT_FORMULA;
    h.key = QStringLiteral("total");
    h.caption = QStringLiteral("TOTAL");
    h.listKind = 1;
    h.gridPosition = d->doc.docHeader.size() + 1;
    // A sixty-fourth is exact in binary, so the sums are too: 1.5 × 3 + 11 / 64 is exactly
    // 4.671875. The search for the stored bytes in the saved file needs this. It also gives both
    // price times quantity and the name a visible share in the value.
    h.values = QStringList{QStringLiteral("f_price * f_qty + f_name.length / 64")};
    d->doc.docHeader.append(h);
    // A copy of the list, because the loop below appends the template to it; done on the
    // collection's own list, that would make the template an item. The pointers are shared, so the
    // new field still reaches the real items.
    QList<D::slinedata *> records = d->doc.records;
    for (D::slinedata *r : records << d->doc.templateRecord)
        r->appendField(D::createField(D::FT_FORMULA, h.key), h.key);
    // The same order as in the Controller's setup: state, formulas, views, and the modified mark
    // cleared last.
    d->updateDocumentState();
    d->calcAllFormulas();
    t.c->refillViews(true, false, QString());
    d->modified = false;
}

// How often `value` stands in `file` as a stored number: an 8-byte double, big-endian, as the
// collection file holds a Formula value.
int storedTimes(const QByteArray &file, double value)
{
    // QDataStream writes big-endian by default, so 4.671875 becomes the bytes 40 12 B0 00 00 00 00
    // 00.
    QByteArray pattern;
    QDataStream out(&pattern, QIODevice::WriteOnly);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << value;
    // Matches count at any byte offset, so the callers ask only whether there are none or some,
    // not for an exact number.
    return file.count(pattern);
}

// Each entry reads caption, slash, key, as in "PRICE/price", so one comparison covers what is
// shown, the key behind it and the order.
QStringList comboEntries(AweasomeComboBox *combo)
{
    QStringList entries;
    for (int i = 0; i < combo->count(); ++i)
        entries << combo->itemText(i) + "/" + combo->itemData(i).toString();
    return entries;
}

} // namespace

// Each test makes its own Controller, so no collection, callback or recorded box carries over from
// one test to the next.
class TestCalcCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the others and skips them if it fails; the message then shows
    // the home folder in use.
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    void calculates_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("field");
        // The value expected in the first item. The second is checked only for the script that
        // starts with item_id.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("marked");

        const QString done = "Message|Recalculation completed";
        // The count is 2 of 2 because the test has two items and a stopped run writes to neither.
        const QString stopped = "Message|Recalculation stopped: the formula ran too long.\n"
                                "2 of 2 items were left unchanged.";
        // Only a run that left a value different marks the collection changed.
        QTest::newRow("Number as is") << "7.8" << "price" << QVariant(7.8) << done << true;
        // 7.8 gives 7 and not 8: the fraction is dropped, not rounded.
        QTest::newRow("Integer truncated") << "7.8" << "qty" << QVariant(7) << done << true;
        QTest::newRow("Rating at most 5") << "7.8" << "stars" << QVariant(5) << done << true;
        QTest::newRow("Rating at least 0") << "-2" << "stars" << QVariant(0) << done << true;
        // item_id counts from 0, so the first item gets 0 × 2 + 0.5 = 0.5 and the second 1 × 2 +
        // 0.5 = 2.5.
        QTest::newRow("per item") << "item_id * 2 + 0.5" << "price" << QVariant(0.5) << done << true;
        // 1.5 is the price the items start with, so the run completes but has nothing different to
        // write.
        QTest::newRow("the values there were") << "1.5" << "price" << QVariant(1.5) << done << false;
        QTest::newRow("text leaves the item alone") << "'seven'" << "price" << QVariant(1.5) << done << false;
        QTest::newRow("endless loop") << "for (;;) {}" << "price" << QVariant(1.5) << stopped << false;
        // Unlike the endless loop, all the work here lies inside a single call of a built-in
        // function, and it must end in the same message.
        QTest::newRow("built-in past the limit")
            << "Array.prototype.includes.call({length: 1e15}, 1)" << "price" << QVariant(1.5) << stopped << false;
        QTest::newRow("built-in crashing the engine")
            << "Array.prototype.copyWithin.call({length: 1e6}, 1, 0)" << "price" << QVariant(1.5) << stopped << false;
    }

    // Apply evaluates the formula for every item into the chosen field and keeps the choice.
    void calculates()
    {
        QFETCH(QString, script);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, box);
        QFETCH(bool, marked);

        Controller t({"Penny Black", "Inverted Jenny"});
        // The calculator takes its formula from this property; the check of lineText confirms that
        // it shows the same text.
        t.d()->doc.props.insert(QStringLiteral("calcFieldScript"), script);
        QStringList entries;
        QString lineText;
        t.calculator = [&](CInfoDlgWin *win) {
            AweasomeComboBox *combo = fieldCombo(win);
            entries = comboEntries(combo);
            lineText = win->findChild<QLineEdit *>(QStringLiteral("scriptEdit"))->text();
            // Chosen by key and not by position, so the row still fits if the order of the entries
            // changes.
            combo->setCurrentIndex(combo->findData(field));
            return 0;
        };
        // The click returns only when the whole command is over, callbacks included, so the checks
        // can follow at once.
        t.c->ribbon->calculateButton()->click();

        // "name" and "len" are missing on purpose: a String or a Formula field is no destination
        // for the calculator.
        QCOMPARE(entries, (QStringList{"PRICE/price", "QTY/qty", "STARS/stars"}));
        QCOMPARE(lineText, script);
        QCOMPARE(t.boxes, (QStringList{kCalcWarning, box}));
        QCOMPARE(t.value(0, field), value);
        if (script.startsWith(QLatin1String("item_id")))
            QCOMPARE(t.value(1, field), QVariant(2.5));
        // The choice is kept in each of the rows, also after a stopped run, and keeping it does
        // not by itself mark the collection changed.
        QCOMPARE(t.d()->doc.props.value(QStringLiteral("calcFieldId")), field);
        QCOMPARE(t.d()->modified, marked);
        QVERIFY(!t.c->calcFieldScriptLine);
        QVERIFY(!t.c->isAutoSaveSuspended());
    }

    // The field chosen last is chosen the next time; the first one when none was.
    void preselects()
    {
        Controller t({"Penny Black"});
        t.d()->doc.props.insert(QStringLiteral("calcFieldScript"), QStringLiteral("1"));
        QStringList chosen;
        t.calculator = [&](CInfoDlgWin *win) {
            AweasomeComboBox *combo = fieldCombo(win);
            // Noted before the callback changes the selection, so it is what the window opened
            // with.
            chosen << combo->currentData().toString();
            combo->setCurrentIndex(combo->findData(QStringLiteral("stars")));
            // The first run is applied, which stores "stars" as the choice; the second is closed,
            // as only its preselection matters.
            return chosen.size() == 1 ? 0 : -1;
        };
        t.c->OnFieldCalculator();
        t.c->OnFieldCalculator();
        QCOMPARE(chosen, (QStringList{"price", "stars"}));
    }

    // No to the warning opens nothing; Close changes nothing.
    void notRun()
    {
        Controller t({"Penny Black"});
        t.question = -1;
        t.c->OnFieldCalculator();
        QCOMPARE(t.kinds, QStringList{"question"});

        t.question = 0;
        t.kinds.clear();
        t.calculator = [](CInfoDlgWin *win) {
            // Index 2 is "stars". Applied, the formula 9 would have made its rating 5, so the 2
            // found below shows that nothing was written.
            fieldCombo(win)->setCurrentIndex(2);
            return -1;
        };
        t.d()->doc.props.insert(QStringLiteral("calcFieldScript"), QStringLiteral("9"));
        t.c->OnFieldCalculator();
        QCOMPARE(t.kinds, (QStringList{"question", "fieldCalculator"}));
        QCOMPARE(t.value(0, "stars"), QVariant(2));
        QVERIFY(!t.d()->doc.props.contains(QStringLiteral("calcFieldId")));
        QVERIFY(!t.d()->modified);
        QVERIFY(!t.c->calcFieldScriptLine);
    }

    // The grid follows the new values with the window repainting: the refill after the
    // calculation, or after Replace's writing, lets the events through while it runs, not only
    // once it is done.
    void refillLetsEventsThrough_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("message");
        QTest::newRow("field calculator") << false << "Message|Recalculation completed";
        QTest::newRow("Replace") << true << "Message|Replaced 400 values";
    }
    void refillLetsEventsThrough()
    {
        QFETCH(bool, replace);
        QFETCH(QString, message);
        QStringList names;
        for (int i = 0; i < 400; ++i)
            names << QStringLiteral("Stamp %1").arg(i);
        Controller t(names);
        t.d()->doc.props.insert(QStringLiteral("calcFieldScript"), QStringLiteral("item_id * 2"));
        t.calculator = [](CInfoDlgWin *win) {
            AweasomeComboBox *combo = fieldCombo(win);
            combo->setCurrentIndex(combo->findData(QStringLiteral("price")));
            return 0;
        };
        t.replace = [](CReplaceFieldDialog *dlg) {
            fillReplace(dlg, QStringLiteral("Stamp"), QStringLiteral("Mark"));
            dlg->doneButton->click();
        };
        int turns = 0;
        // A timer with interval 0 fires on each pass of the event loop, so turns grows only while
        // the command lets events through.
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [&turns] { ++turns; });
        turn.start();
        // The refill empties the grid first; the turns from then on to the command's end are
        // counted.
        int turnsAtRefill = -1;
        // Only the first removal is noted; the guard keeps later ones from moving the starting
        // point.
        QObject::connect(t.c->listWidget->dataGrid->model(), &QAbstractItemModel::rowsRemoved,
                         [&] { if (turnsAtRefill < 0) turnsAtRefill = turns; });
        if (replace)
            t.c->OnFieldReplace();
        else
            t.c->OnFieldCalculator();
        // Read directly after the command, before another pass of the event loop could add to the
        // count.
        const int turnsAtEnd = turns;
        // value() gives an empty text if no box came up, so that case fails the comparison and not
        // the access.
        QCOMPARE(t.boxes.value(t.boxes.size() - 1), message);
        QVERIFY2(turnsAtRefill >= 0, "the grid was not refilled");
        QVERIFY2(turnsAtEnd > turnsAtRefill, "no event got through while the grid was refilled");
        if (replace)
            QCOMPARE(t.value(399, "name"), QVariant(QStringLiteral("Mark 399")));
        else
            QCOMPARE(t.value(399, "price"), QVariant(399 * 2.0));
    }

    // Cancel in the progress window of the calculation or of Replace's search, or a close of
    // the program's window answered Yes to stopping it, ends the run with no item changed and
    // the collection unmodified; the close then goes on.
    void stoppedChangesNothing_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("close");
        QTest::newRow("calculator Cancel") << false << false;
        QTest::newRow("calculator close") << false << true;
        QTest::newRow("Replace Cancel") << true << false;
        QTest::newRow("Replace close") << true << true;
    }
    void stoppedChangesNothing()
    {
        QFETCH(bool, replace);
        QFETCH(bool, close);
        Controller t({"Penny Black", "Inverted Jenny"});
        // The run would give 7 and 8, both unlike the price 1.5, so a single value written despite
        // the stop would show.
        t.d()->doc.props.insert(QStringLiteral("calcFieldScript"), QStringLiteral("item_id + 7"));
        const QString key = replace ? QStringLiteral("name") : QStringLiteral("price");
        const QVariant before0 = t.value(0, key);
        const QVariant before1 = t.value(1, key);
        QSignalSpy exit(t.c.get(), &CCollector::exitAfterJob);
        bool stopped = false;
        // Once the run's progress window is up and lets events through.
        const auto stopOnceShown = [&] {
            // Started from the dialog's callback, the single shot waits until the event loop next
            // turns, which is when the run's progress window lets events through. The references
            // it captures stay valid because the command returns only after the run.
            QTimer::singleShot(0, this, [&] {
                for (CProgressDialog *progress : t.c->findChildren<CProgressDialog *>()) {
                    // The controller may own progress windows that are not on screen; only a
                    // visible one belongs to the run.
                    if (!progress->isVisible())
                        continue;
                    stopped = true;
                    if (close) {
                        // The close is refused at this moment because the job still has to wind
                        // down; exitAfterJob reports later that it may go on.
                        QVERIFY(!t.c->OnExit());
                        continue;
                    }
                    for (QPushButton *b : progress->findChildren<QPushButton *>())
                        if (b->isVisible() && b->text() == QStringLiteral("Cancel"))
                            b->click();
                }
            });
        };
        t.calculator = [&](CInfoDlgWin *win) {
            AweasomeComboBox *combo = fieldCombo(win);
            combo->setCurrentIndex(combo->findData(QStringLiteral("price")));
            stopOnceShown();
            return 0;
        };
        t.replace = [&](CReplaceFieldDialog *dlg) {
            // Both names contain a small "e", so a search that was not stopped would have changed
            // both items.
            fillReplace(dlg, QStringLiteral("e"), QStringLiteral("E"));
            dlg->caseSensitive->setChecked(true);
            // Armed before the button is pressed, so that the shot is already pending when the
            // search begins.
            stopOnceShown();
            dlg->doneButton->click();
        };
        if (replace)
            t.c->OnFieldReplace();
        else
            t.c->OnFieldCalculator();
        // Without this check the test could pass on a run that was never interrupted.
        QVERIFY2(stopped, "the run showed no progress window that let events through");
        QCOMPARE(t.value(0, key), before0);
        QCOMPARE(t.value(1, key), before1);
        QVERIFY(!t.d()->modified);
        QVERIFY(!t.c->isAutoSaveSuspended());
        const QString warning = replace ? kReplaceWarning : kCalcWarning;
        // The list ends with the warning or the question: a stopped run shows no closing message.
        QCOMPARE(t.boxes, close ? (QStringList{warning, "Question|A job is still running. Stop it and close the program?"})
                                : QStringList{warning});
        // The signal may come after the command has returned, so it is waited for. After Cancel
        // the expected count is 0, which is met at once.
        QTRY_COMPARE_WITH_TIMEOUT(exit.size(), close ? 1 : 0, 5000);
    }

    // Without a Number, Integer or Rating field there is nothing to write into: Apply says so
    // and leaves the collection unmodified.
    void noDestination()
    {
        Controller t({"Penny Black"}, false);
        t.d()->doc.props.insert(QStringLiteral("calcFieldScript"), QStringLiteral("7"));
        // Starts at -1 to tell a callback that never ran from an empty list of fields.
        int entries = -1;
        t.calculator = [&](CInfoDlgWin *win) {
            entries = fieldCombo(win)->count();
            return 0;
        };
        t.c->OnFieldCalculator();
        QCOMPARE(entries, 0);
        QCOMPARE(t.boxes, (QStringList{kCalcWarning, "Message|No destination field"}));
        QVERIFY(!t.d()->modified);
        QVERIFY(!t.d()->doc.props.contains(QStringLiteral("calcFieldId")));
    }

    // Edit opens the formula editor; its Ok shows the formula in the calculator's line and
    // keeps it even when the calculator is then closed.
    void editsTheFormula()
    {
        Controller t({"Penny Black"});
        t.d()->doc.props.insert(QStringLiteral("calcFieldScript"), QStringLiteral("f_price"));
        t.editor = [](CScriptDlgWin *win) {
            win->body->editor->setPlainText(QStringLiteral("f_price * 2"));
            win->body->okButton->click();
        };
        QString shown;
        t.calculator = [&](CInfoDlgWin *win) {
            // The click returns only after the editor has been answered, so the next line already
            // reads the new formula.
            win->findChild<QPushButton *>(QStringLiteral("editButton"))->click();
            shown = win->findChild<QLineEdit *>(QStringLiteral("scriptEdit"))->text();
            return -1;
        };
        t.c->OnFieldCalculator();
        QCOMPARE(t.kinds, (QStringList{"question", "fieldCalculator", "script"}));
        QCOMPARE(shown, QStringLiteral("f_price * 2"));
        QCOMPARE(t.d()->doc.props.value(QStringLiteral("calcFieldScript")), QStringLiteral("f_price * 2"));
        // The formula would have made the price 3; it stays 1.5 because the calculator was closed
        // without Apply.
        QCOMPARE(t.value(0, "price"), QVariant(1.5));
    }

    // A command that writes the values another field's formula reads leaves that formula's
    // values right: in the items, in the grid and in the file saved next, as a reopen would
    // compute them.
    void formulasFollowTheCommand_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<double>>("before");
        QTest::addColumn<QList<double>>("after");
        // "total": 1.5 × 3 and 11 or 14 characters of name, to begin with.
        const QList<double> before{4.5 + 11 / 64.0, 4.5 + 14 / 64.0};
        // The price goes from 1.5 to 3, and 3 × 3 = 9; the share of the name stays.
        QTest::newRow("field calculator, the price doubled")
            << "calculator" << before << QList<double>{9 + 11 / 64.0, 9 + 14 / 64.0};
        // "Pfennig Black" has 13 characters instead of 11. "Inverted Jenny" does not contain
        // "Penny", so its total is the same before and after.
        QTest::newRow("Replace in the name")
            << "replace" << before << QList<double>{4.5 + 13 / 64.0, 4.5 + 14 / 64.0};
        // The quantity goes from 3 to 5, and 1.5 × 5 = 7.5.
        QTest::newRow("mass edit of the quantity")
            << "mass edit" << before << QList<double>{7.5 + 11 / 64.0, 7.5 + 14 / 64.0};
    }
    void formulasFollowTheCommand()
    {
        QFETCH(QString, command);
        QFETCH(QList<double>, before);
        QFETCH(QList<double>, after);
        Controller t({"Penny Black", "Inverted Jenny"});
        addTotalField(t);
        const int total = t.d()->headerIndexByKey(QStringLiteral("total"));
        for (int i = 0; i < 2; ++i)
            QCOMPARE(t.record(i)->formulaField(total).value, before.at(i));
        // The statistics pane shows the sum of the totals.
        CStatDataSet sum;
        sum.name = QStringLiteral("Sum");
        sum.kind = CStats::KindSummation;
        sum.width = 30;
        sum.sourceKey = QStringLiteral("total");
        t.d()->doc.statVersion = QStringLiteral("1");
        t.d()->doc.statSettings = QStringList{QStringLiteral("0"), QStringLiteral("Sums[NAM]") + CStats::dataSetText(sum)};
        t.c->resize(1000, 700);
        t.c->show();
        QVERIFY(QTest::qWaitForWindowExposed(t.c.get()));
        CStats *stats = t.c->itemPreview->statview;
        // The settings written to the document above have to be loaded before OnStat computes the
        // rows from them.
        stats->loadSettings();
        t.c->OnStat();
        // Reads the pane's rows afresh on each call. If there is no row "Sum" it returns NaN, and
        // since comparisons with NaN are false, the checks then fail.
        const auto shownSum = [stats]() {
            for (const CStatResult &row : qAsConst(stats->rows)) {
                if (row.name == QLatin1String("Sum"))
                    return row.text.toDouble();
            }
            return qQNaN();
        };
        // The sum is read back from displayed text, which may be rounded, hence the tolerance. To
        // begin with it is 9 + 25 / 64, about 9.39.
        QVERIFY2(qAbs(shownSum() - (before.at(0) + before.at(1))) < 0.01, qPrintable(QString::number(shownSum())));

        if (command == "calculator") {
            t.d()->doc.props.insert(QStringLiteral("calcFieldScript"), QStringLiteral("f_price * 2"));
            t.calculator = [](CInfoDlgWin *win) {
                AweasomeComboBox *combo = fieldCombo(win);
                combo->setCurrentIndex(combo->findData(QStringLiteral("price")));
                return 0;
            };
            t.c->OnFieldCalculator();
        } else if (command == "replace") {
            t.replace = [](CReplaceFieldDialog *dlg) {
                fillReplace(dlg, QStringLiteral("Penny"), QStringLiteral("Pfennig"));
                dlg->doneButton->click();
            };
            t.c->OnFieldReplace();
        } else {
            const int qty = t.d()->headerIndexByKey(QStringLiteral("qty"));
            // The form has a page to show.
            t.d()->doc.forms.append(D::sForm{QStringLiteral("Main"), QIcon()});
            // Comes after the form is added, so that the rebuilt entry window has the page.
            t.c->rebuildEntryWindow();
            // Only the quantity changed in the form: the other fields keep no value of it.
            t.entry = [qty](CEntryDlgWin *win) {
                // The loop goes on with unchanged indexes, and qty is still used after it, so this
                // relies on a freed field keeping its place in the record.
                D::slinedata *common = win->body->record;
                for (int i = 0; i < common->fieldCount(); ++i) {
                    if (i != qty)
                        common->freeFieldAt(i);
                }
                common->setIntValue(qty, 5, D::FT_INTEGER);
                win->body->exitCode = 0;
                win->done(0);
            };
            // The positions of the two items that the mass edit is to change.
            QList<int> both{0, 1};
            t.c->OnAddItem(true, &both, false, true);
        }

        // The items and the grid.
        const CDataGrid *grid = t.c->listWidget->dataGrid;
        int column = -1;
        for (int c = 0; c < grid->columnCount(); ++c) {
            // The column is found by the field index kept in its header item, as a column's place
            // need not match the field's.
            if (grid->horizontalHeaderItem(c)->data(Qt::UserRole).toInt() == total)
                column = c;
        }
        QVERIFY(column >= 0);
        QStringList shown;
        for (int r = 0; r < grid->rowCount(); ++r)
            shown << grid->item(r, column)->text();
        shown.sort();
        QStringList expected;
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(t.record(i)->formulaField(total).value, after.at(i));
            // The expected text comes from the document's own formatting, so the test does not fix
            // how a number is written. Both lists are sorted because the grid's row order may
            // differ from the items'.
            expected << t.d()->fieldText(t.record(i), total, false, false);
        }
        expected.sort();
        QCOMPARE(shown, expected);
        // OnStat is not called again after the command, so the pane has to have followed the new
        // values by itself.
        QVERIFY2(qAbs(shownSum() - (after.at(0) + after.at(1))) < 0.01,
                 qPrintable(QString("the statistic shows %1").arg(shownSum())));

        // The file saved next.
        QVERIFY(t.c->saveDocument(false));
        const QByteArray file = readAll(t.dir.path() + "/coll.znt");
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(storedTimes(file, after.at(i)) > 0, qPrintable(QString("item %1: %2 not stored").arg(i).arg(after.at(i))));
            // An item whose total did not change is left out, since its old value rightly still
            // stands in the file.
            if (before.at(i) != after.at(i))
                QVERIFY2(storedTimes(file, before.at(i)) == 0,
                         qPrintable(QString("item %1: %2 still stored").arg(i).arg(before.at(i))));
        }
    }

    void replaces_data()
    {
        QTest::addColumn<int>("question");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("refreshed");

        const QStringList before{"Penny Black", "Penny Red", "Inverted Jenny"};
        QTest::newRow("No opens nothing") << -1 << "Penny" << before << QStringList{kReplaceWarning} << false;
        // "Penny Black" is hidden by the search for "Red" when Replace runs, and it has to change
        // all the same.
        QTest::newRow("every item, the filter notwithstanding")
            << 0 << "Penny" << QStringList{"Pfennig Black", "Pfennig Red", "Inverted Jenny"}
            << QStringList{kReplaceWarning, "Message|Replaced 2 values"} << true;
        QTest::newRow("nothing found refreshes nothing")
            << 0 << "Mauritius" << before << QStringList{kReplaceWarning, "Message|Replaced 0 values"} << false;
    }

    // Replace changes every item, whatever the views show; the views and formulas follow only
    // when something was replaced.
    void replaces()
    {
        QFETCH(int, question);
        QFETCH(QString, find);
        QFETCH(QStringList, names);
        QFETCH(QStringList, boxes);
        QFETCH(bool, refreshed);

        Controller t({"Penny Black", "Penny Red", "Inverted Jenny"});
        t.d()->doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
        // The views show only the Red one.
        t.c->slotOnSearch(QStringLiteral("Red"));
        // The search does not run within the call but after a timer; an id of -1 shows that none
        // is pending any more.
        QTRY_VERIFY_WITH_TIMEOUT(t.c->searchTimerId == -1, 10000);
        QCOMPARE(t.shownNames(), QStringList{"Penny Red"});
        t.question = question;
        t.replace = [&](CReplaceFieldDialog *dlg) {
            fillReplace(dlg, find, QStringLiteral("Pfennig"));
            dlg->doneButton->click();
        };
        t.c->ribbon->replaceButton()->click();

        QCOMPARE(t.boxes, boxes);
        QStringList after;
        // Read from the items in collection order and not from the grid, which shows only the
        // filtered ones.
        for (int i = 0; i < 3; ++i)
            after << t.value(i, "name").toString();
        QCOMPARE(after, names);
        // The length formula follows the new names only after the refresh.
        const int len = t.d()->headerIndexByKey(QStringLiteral("len"));
        // "Pfennig Black" has 13 characters and "Penny Black" 11.
        QCOMPARE(t.record(0)->formulaField(len).value, double(refreshed ? 13 : 11));
        QVERIFY(!t.c->isAutoSaveSuspended());

        // A search for the new text finds the replaced items.
        t.c->slotOnSearch(QStringLiteral("Pfennig"));
        QTRY_VERIFY_WITH_TIMEOUT(t.c->searchTimerId == -1, 10000);
        // Two names now hold "Pfennig". They are found only if Replace has renewed the search
        // copies along with the texts.
        QCOMPARE(t.shownNames().size(), refreshed ? 2 : 0);
    }
};

ZT_TEST_WIDGETS_MAIN(TestCalcCommands)
#include "tst_calccommands.moc"
