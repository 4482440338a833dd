#include <QtTest>

#include "AweasomeComboBox.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CheckboxListWidgetItem.h"
#include "CheckBoxCEListWidget.h"
#include "CCategoryList.h"
#include "CCategoryManager.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CFastEdit.h"
#include "CItemPreview.h"
#include "CLineEdit.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CStorage.h"
#include "CTab.h"
#include "CWView.h"
#include "CollectionFile.h"
#include "CProgressDialog.h"
#include "FieldNodes.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "OpenDocFixture.h"
#include "HandOffPayload.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ScrollArea.h"
#include "MyQWebEnginePage.h"
#include "WaitFor.h"
#include "WebTestSupport.h"

#include <QPointer>
#include <QAction>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QScreen>
#include <QWindow>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// A controller with an open collection of the given field types, its grid filled and its entry
// window built; the store keeps its images in a folder of its own.
struct Controller
{
    QTemporaryDir dir;
    std::unique_ptr<CCollector> c;

    explicit Controller(const QList<int> &types, const QStringList &titles = {})
        : c(std::make_unique<CCollector>(nullptr))
    {
        QDir().mkpath(dir.path() + "/images");
        QDir().mkpath(dir.path() + "/cache");
        c->m_pStorage->imageSettings.setImagesPath(dir.path() + "/images/");
        c->m_pStorage->imageSettings.setCachePath(dir.path() + "/cache/");
        makeListedCollection(*c->datafile, types);
        c->datafile->doc.forms.append(D::sForm{QStringLiteral("Main"), QIcon()});
        for (const QString &title : titles)
            appendRecord(*c->datafile)->setStringValue(0, title, D::FT_STRING);
        c->datafile->updateDocumentState();
        // Rows in record order, the sort every refill keeps.
        c->gridHeader->setSortIndicator(0, Qt::AscendingOrder);
        c->refillViews(true, false, QString());
        rebuildForm();
        c->datafile->modified = false;
    }

    // The rebuild builds the form's pages for the open collection, as every rebuild in the
    // program does.
    void rebuildForm() const { c->rebuildEntryWindow(); }

    // Gives a field an editor on the form's first page, its caption at `row` and the editor two
    // rows below, and builds the form again.
    void giveFieldAnEditor(int index, int row) const
    {
        D::sheaderdata &field = c->datafile->doc.docHeader[index];
        field.page = 1;
        field.titlePos = (row << 8) | 0x01;
        field.editPos = ((row + 2) << 8) | 0x01;
        field.titleSize = 0x0210;
        field.editSize = 0x0310;
        rebuildForm();
    }
    void giveTitleAnEditor() const { giveFieldAnEditor(0, 1); }
    QLineEdit *titleEditor() const
    {
        for (const CEntryDlg::fieldWidgetEntry &e : c->edlg->body->fieldWidgets) {
            if (e.headerIndex != 0)
                continue;
            if (auto *line = qobject_cast<QLineEdit *>(e.editor()))
                return line;
            return e.editor()->findChild<QLineEdit *>();
        }
        return nullptr;
    }
    // The controller on screen with its panes laid out as the main window lays them out.
    bool showOnScreen() const
    {
        c->resize(1000, 700);
        c->addWidgetRedesignContentLayput(c->outerSplitter);
        c->show();
        return QTest::qWaitForWindowExposed(c.get());
    }
    // A click on the grid row as the user makes it: the row becomes current and is reported.
    void clickRow(int row) const
    {
        const QRect cell = grid()->visualItemRect(grid()->item(row, 0));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    // Shows the row's item in fast edit (the ribbon's Edit) and types `text` over its title,
    // without leaving the editor; false when the form did not come up with a title editor.
    bool typeTitleInFastEdit(int row, const QString &text) const
    {
        clickRow(row);
        c->ribbon->editButton()->click();
        QLineEdit *title = titleEditor();
        if (!c->itemPreview->isFastEditActive() || !title)
            return false;
        title->setFocus();
        title->selectAll();
        QTest::keyClicks(title, text);
        return true;
    }

    CDataGrid *grid() const { return c->listWidget->dataGrid; }
    QList<D::slinedata *> &records() const { return c->datafile->doc.records; }
    QString title(int position) const { return records().at(position)->stringValue(0, D::FT_STRING); }
    // The title the grid row shows.
    QString rowTitle(int row) const { return grid()->item(row, 0)->text(); }
    int currentRecord() const
    {
        const QTableWidgetItem *cell = grid()->currentItem();
        return cell ? c->datafile->recordIndexById(cell->data(GridRoles::ItemId).toInt()) : -1;
    }
    void select(const QList<int> &rows) const
    {
        grid()->clearSelection();
        for (int row : rows)
            grid()->item(row, 0)->setSelected(true);
    }
};

// Answers the entry form with `act` (which sees the form's body) and a result code, and every
// question with `questionAnswer`; remembers what was asked and how autosave stood meanwhile.
class FormDriver
{
public:
    FormDriver(CCollector *c, int result, std::function<void(CEntryDlg *)> act = {})
    {
        m_previous = ModalSeam::install([=](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            kinds.append(r.kind);
            if (r.kind == QLatin1String("question")) {
                a.result = questionAnswer;
                return a;
            }
            if (r.kind != QLatin1String("entryForm"))
                return a;
            suspendedInside = c->isAutoSaveSuspended();
            auto *win = qobject_cast<CEntryDlgWin *>(r.dialog);
            massEditInside = win->body->massEdit;
            if (act)
                act(win->body);
            win->body->exitCode = result;
            win->done(0);
            a.result = 0;
            return a;
        });
    }
    ~FormDriver() { ModalSeam::install(m_previous); }

    QStringList kinds;
    int questionAnswer = 0;
    bool suspendedInside = false;
    bool massEditInside = false;

private:
    ModalSeam::Handler m_previous;
};

// Lets the entry form run as a real window and acts in it once it is up, the way a person
// would; every other box is answered at once. A window that does not show within its bound is
// closed unacted (`missed` counts it), and one the act leaves open is closed after a few
// seconds, so that a failing test cannot hang. (Under a bare X server a window shown again
// need not become the active one: keys go to the window's focus widget, as they would in it.)
class WindowDriver
{
public:
    WindowDriver(std::function<void(CEntryDlgWin *)> act)
    {
        m_previous = ModalSeam::install([this, act](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            kinds.append(r.kind);
            if (r.kind != QLatin1String("entryForm")) {
                a.answered = true;
                a.result = 0;
                return a;
            }
            auto *win = qobject_cast<CEntryDlgWin *>(r.dialog);
            auto *timer = new QTimer;
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            timer->setInterval(10);
            QObject::connect(timer, &QTimer::timeout, [this, timer, clock, win, act] {
                const bool shown = win->isVisible() && win->windowHandle() && win->windowHandle()->isExposed()
                    && QApplication::activeModalWidget() == win;
                if (!shown) {
                    if (clock->elapsed() < 20000)
                        return;
                    timer->stop();
                    timer->deleteLater();
                    ++missed;
                    win->body->OnExit();
                    return;
                }
                timer->stop();
                timer->deleteLater();
                act(win);
                if (win->isVisible())
                    QTimer::singleShot(3000, win, [win] { win->body->OnExit(); });
            });
            timer->start();
            return a;
        });
    }
    ~WindowDriver() { ModalSeam::install(m_previous); }
    QStringList kinds;
    int missed = 0;

private:
    ModalSeam::Handler m_previous;
};

// How many dark pixels each column of the picture holds, from column `from` on, `count` columns.
QVector<int> inkColumns(const QImage &image, int from, int count)
{
    QVector<int> columns;
    for (int x = from; x < from + count && x < image.width(); ++x) {
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        columns << ink;
    }
    return columns;
}

QString columnsText(const QVector<int> &columns)
{
    QStringList parts;
    for (int v : columns)
        parts << QString::number(v);
    return parts.join(',');
}

// One field value as a variant, for the tables: Location as a point, Tags as a list.
QVariant fieldValue(const D::slinedata *r, int index, int type)
{
    const D::sfielddata *f = r->fieldAt(index);
    if (!f)
        return QVariant();
    switch (type) {
    case D::FT_NUMBER:
        return static_cast<const D::sfieldNumber *>(f)->value;
    case D::FT_STRING:
    case D::FT_TEXT:
        return static_cast<const D::sfieldString *>(f)->value;
    case D::FT_CATEGORY:
        return static_cast<const D::sfieldCategory *>(f)->value;
    case D::FT_TAGS: {
        QVariantList tags;
        for (int tag : static_cast<const D::sfieldTags *>(f)->value)
            tags << tag;
        return tags;
    }
    case D::FT_FORMULA:
        return static_cast<const D::sfieldFormula *>(f)->script;
    case D::FT_LOCATION: {
        const auto *l = static_cast<const D::sfieldLocation *>(f);
        return QPointF(l->latitude, l->longitude);
    }
    default:
        return static_cast<const D::sfieldInteger *>(f)->value;
    }
}

void setFieldValue(D::slinedata *r, int index, int type, const QVariant &v)
{
    D::sfielddata *f = r->fieldAt(index);
    switch (type) {
    case D::FT_NUMBER:
        static_cast<D::sfieldNumber *>(f)->value = v.toDouble();
        break;
    case D::FT_STRING:
    case D::FT_TEXT:
        static_cast<D::sfieldString *>(f)->value = v.toString();
        static_cast<D::sfieldString *>(f)->searchText = v.toString();
        break;
    case D::FT_CATEGORY:
        static_cast<D::sfieldCategory *>(f)->value = v.toString();
        break;
    case D::FT_TAGS:
        static_cast<D::sfieldTags *>(f)->value.clear();
        for (const QVariant &tag : v.toList())
            static_cast<D::sfieldTags *>(f)->value << tag.toInt();
        break;
    case D::FT_FORMULA:
        static_cast<D::sfieldFormula *>(f)->script = v.toString();
        break;
    case D::FT_LOCATION:
        static_cast<D::sfieldLocation *>(f)->latitude = v.toPointF().x();
        static_cast<D::sfieldLocation *>(f)->longitude = v.toPointF().y();
        break;
    default:
        static_cast<D::sfieldInteger *>(f)->value = v.toInt();
        break;
    }
}

QImage picture(QRgb colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Saves the controller's collection as `path` and reads it back as the program's own reader
// does: the first field of each item, in the file's order.
bool savedTitles(Controller &f, const QString &path, QStringList *titles)
{
    const QFileInfo file(path);
    f.c->datafile->setCurrentFolder(file.absolutePath());
    f.c->datafile->setCurrentFileName(file.fileName());
    if (!f.c->saveDocument(false))
        return false;
    CAppSettings settings;
    CStorage store(nullptr, CStorage::sImageSettings());
    D back(&store, &settings);
    if (readCollectionFile(path, back) != 0)
        return false;
    for (D::slinedata *r : qAsConst(back.doc.records))
        *titles << r->stringValue(0, D::FT_STRING);
    return true;
}

// Presses Delete on `view`, answering every question Yes; the questions asked, in order.
QStringList deleteByKey(QWidget *view)
{
    QStringList questions;
    const ModalSeam::Handler previous = ModalSeam::install([&questions](const ModalSeam::Request &r) {
        ModalSeam::Answer a;
        a.answered = true;
        a.result = 0;
        questions << r.text;
        return a;
    });
    QTest::keyClick(view, Qt::Key_Delete);
    ModalSeam::install(previous);
    return questions;
}

} // namespace

class TestItemCommands : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("ZT_DATA_DIR", ZT_TEST_DATA);
        CCollector::setDeferredStartEnabled(false);
    }

    // ---- Adding and mass editing -----------------------------------------------------------

    // Every way out of the form gives autosave back; only OK keeps the record, but the item id
    // is spent either way. Leaving an editor saves the form as it goes, which reads as OK: a
    // Cancel after it still keeps nothing.
    void formEndings_data()
    {
        QTest::addColumn<bool>("massEdit");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("add, OK") << false << 0 << false;
        QTest::newRow("add, Cancel") << false << -1 << false;
        QTest::newRow("add, saved on leaving an editor, then Cancel") << false << 0 << true;
        QTest::newRow("add, Edit Template") << false << 10 << false;
        QTest::newRow("mass edit, OK") << true << 0 << false;
        QTest::newRow("mass edit, Cancel") << true << -1 << false;
        QTest::newRow("mass edit, Edit Template") << true << 10 << false;
    }

    void formEndings()
    {
        QFETCH(bool, massEdit);
        QFETCH(int, result);
        QFETCH(bool, cancelled);
        Controller f({D::FT_STRING, D::FT_NUMBER}, {"a", "b", "c"});
        const int nextId = f.c->datafile->doc.nextItemId;
        FormDriver form(f.c.get(), result, [cancelled](CEntryDlg *body) {
            body->record->setStringValue(0, QStringLiteral("typed"), D::FT_STRING);
            if (cancelled)
                body->OnCancel();
        });
        if (massEdit) {
            f.select({0, 2});
            f.c->OnEditItems();
        }
        else {
            f.c->OnAddItemNoWeb();
        }

        // Edit Template hands over to the template command, which asks first (the collection has
        // items) and then runs the form editor.
        const QStringList kinds =
            result == 10 ? QStringList{"entryForm", "question", "templateEditor"} : QStringList{"entryForm"};
        QCOMPARE(form.kinds, kinds);
        QVERIFY(form.suspendedInside);
        QCOMPARE(form.massEditInside, massEdit);
        QVERIFY(!f.c->isAutoSaveSuspended());
        QCOMPARE(f.c->datafile->doc.nextItemId, nextId + 1);
        const bool added = result == 0 && !massEdit && !cancelled;
        // After an add the form shows the new item as an existing one.
        QCOMPARE(f.c->edlg->body->record, added ? f.records().value(3) : nullptr);
        QCOMPARE(f.records().size(), added ? 4 : 3);
        QCOMPARE(f.c->datafile->modified, result == 0 && !cancelled);
        QCOMPARE(f.grid()->rowCount(), f.records().size());
        if (added) {
            QCOMPARE(f.title(3), QString("typed"));
            // The new item gets its static id at once.
            QVERIFY(f.records().at(3)->uid != 0);
            QCOMPARE(f.currentRecord(), 3);
        }
        const QStringList expected = result == 0 && massEdit ? QStringList{"typed", "b", "typed"}
                                                               : QStringList{"a", "b", "c"};
        for (int i = 0; i < 3; ++i)
            QCOMPARE(f.title(i), expected.at(i));
    }

    // The new-item form takes the keyboard in its first field whenever it opens, also after an
    // item was edited and its OK clicked (which left the window's focus on OK): what is typed at
    // once becomes the new item's title.
    void newItemFormTakesTheTyping()
    {
        Controller f({D::FT_STRING, D::FT_NUMBER}, {"a", "b"});
        f.giveTitleAnEditor();
        QVERIFY(f.showOnScreen());
        {
            WindowDriver edit([](CEntryDlgWin *win) { QTest::mouseClick(win->body->okButton, Qt::LeftButton); });
            f.c->OnGridItemDoubleClicked(f.grid()->item(0, 0));
            QCOMPARE(edit.kinds, QStringList{"entryForm"});
            QCOMPARE(edit.missed, 0);
        }
        QWidget *focused = nullptr;
        QLineEdit *title = f.titleEditor();
        {
            WindowDriver add([&](CEntryDlgWin *win) {
                focused = win->focusWidget();
                // As the keyboard sends it: to the widget that has the window's focus.
                QTest::keyClicks(focused ? focused : win, "Penny Black");
                QTest::mouseClick(win->body->okButton, Qt::LeftButton);
            });
            f.c->OnAddItemNoWeb();
            QCOMPARE(add.kinds, QStringList{"entryForm"});
            QCOMPARE(add.missed, 0);
        }
        QVERIFY2(focused == title, focused ? focused->metaObject()->className() : "nothing had the focus");
        QCOMPARE(f.records().size(), 3);
        QCOMPARE(f.title(2), QString("Penny Black"));
    }

    // OK on a form the user changed nothing in leaves the collection unmodified, by every road
    // that runs the form; a change marks it, and a change Cancel took back does not.
    void okWithoutAChangeLeavesTheCollection_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("act");
        QTest::addColumn<bool>("modified");
        QTest::newRow("Edit Item, OK") << "edit" << "ok" << false;
        QTest::newRow("Edit Item, stepped to the next item, OK") << "edit" << "next, ok" << false;
        QTest::newRow("Edit Item, changed, OK") << "edit" << "type, ok" << true;
        QTest::newRow("Edit Item, changed and left, Cancel") << "edit" << "type, leave, cancel" << false;
        QTest::newRow("Edit Item, changed and left, stepped, OK") << "edit" << "type, leave, next, ok" << true;
        QTest::newRow("mass edit, OK") << "mass" << "ok" << false;
        QTest::newRow("default values, OK") << "defaults" << "ok" << false;
        QTest::newRow("default values, changed, OK") << "defaults" << "type, ok" << true;
    }

    void okWithoutAChangeLeavesTheCollection()
    {
        QFETCH(QString, road);
        QFETCH(QString, act);
        QFETCH(bool, modified);
        Controller f({D::FT_STRING, D::FT_NUMBER}, {"a", "b", "c"});
        f.giveTitleAnEditor();
        QVERIFY(f.showOnScreen());
        f.c->datafile->modified = false;
        WindowDriver form([&](CEntryDlgWin *win) {
            CEntryDlg *body = win->body;
            QLineEdit *title = nullptr;
            for (const CEntryDlg::fieldWidgetEntry &e : body->fieldWidgets) {
                if (e.headerIndex == 0)
                    title = qobject_cast<QLineEdit *>(e.editor());
            }
            QVERIFY(title);
            for (const QString &step : act.split(", ")) {
                if (step == "type")
                    title->setText("typed");
                else if (step == "leave")
                    body->OnOkNotExit(); // what leaving the editor does
                else if (step == "next")
                    QTest::mouseClick(body->nextButton, Qt::LeftButton);
                else if (step == "cancel")
                    QTest::mouseClick(body->cancelButton, Qt::LeftButton);
                else
                    QTest::mouseClick(body->okButton, Qt::LeftButton);
            }
        });
        if (road == "edit") {
            f.clickRow(0);
            f.c->OnGridItemDoubleClicked(f.grid()->item(0, 0));
        } else if (road == "mass") {
            f.select({0, 2});
            f.c->OnEditItems();
        } else {
            f.c->OnDataDefValues();
        }
        QCOMPARE(form.kinds, QStringList{"entryForm"});
        QCOMPARE(form.missed, 0);
        QCOMPARE(f.c->datafile->modified, modified);
        if (road == "edit")
            QCOMPARE(f.title(0), QString(modified ? "typed" : "a"));
    }

    // The form left other than by Ok or Cancel (its window's close button, Escape, its Edit
    // Template) while it holds a Tags tick (written at once) and a typed title (not written yet)
    // asks "Save changes?": Yes keeps both as Ok does, No keeps neither as Cancel does, and a
    // question closed without an answer leaves the form open with both. Nothing is ever half
    // kept: what was kept is asked about at the window's close and reaches the file, whatever
    // the template command was then told; what was not is in neither.
    void formClosedWithChangesAsks_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("templateAnswer"); // Edit Template: Yes runs the editor, cancelled
        for (const QString road : {"new item", "edit", "mass edit", "default values"}) {
            for (const QString way : {"close button", "Escape"}) {
                const QString how = road + ", " + way;
                QTest::newRow(qPrintable(how + ", Yes")) << road << way << 0 << -1;
                QTest::newRow(qPrintable(how + ", No")) << road << way << -1 << -1;
                QTest::newRow(qPrintable(how + ", no answer")) << road << way << int(questionDismissed) << -1;
            }
            const QString how = road + ", Edit Template";
            QTest::newRow(qPrintable(how + ", Yes, template No")) << road << "Edit Template" << 0 << -1;
            QTest::newRow(qPrintable(how + ", No")) << road << "Edit Template" << -1 << -1;
            QTest::newRow(qPrintable(how + ", no answer")) << road << "Edit Template" << int(questionDismissed) << -1;
            if (road != "default values") {
                QTest::newRow(qPrintable(how + ", Yes, template Yes, editor cancelled"))
                    << road << "Edit Template" << 0 << 0;
            }
        }
    }

    void formClosedWithChangesAsks()
    {
        QFETCH(QString, road);
        QFETCH(QString, way);
        QFETCH(int, answer);
        QFETCH(int, templateAnswer);
        Controller f({D::FT_STRING, D::FT_TAGS}, {"a", "b", "c"});
        D::sheaderdata &tagsField = f.c->datafile->doc.docHeader[1];
        tagsField.page = 1;
        tagsField.titlePos = 0x0601;
        tagsField.editPos = 0x0801;
        tagsField.titleSize = 0x0210;
        tagsField.editSize = 0x0c30;
        f.giveTitleAnEditor();
        QVERIFY(f.showOnScreen());
        // The category tree's first choice of a field is made now, not by the refill an edit ends in.
        f.c->catList->buildCategoryMenu(f.c->datafile);
        const QString path = f.dir.path() + "/coll.znt";
        f.c->datafile->setCurrentFolder(f.dir.path());
        f.c->datafile->setCurrentFileName("coll.znt");
        QVERIFY(f.c->saveDocument(false));
        f.c->datafile->modified = false;

        QStringList asked;
        bool openAfterQuestion = false;
        bool tickWrittenBeforeQuestion = false;
        bool templateEditorRan = false;
        QString missing;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            if (r.kind == QLatin1String("templateEditor")) {
                // Left as its Cancel leaves it.
                templateEditorRan = true;
                return a;
            }
            if (r.kind != QLatin1String("entryForm")) {
                const QString first = r.text.section("\r\n", 0, 0);
                asked << r.title + "|" + first;
                a.result = first == "Are You sure?" ? templateAnswer : answer;
                return a;
            }
            auto *win = qobject_cast<CEntryDlgWin *>(r.dialog);
            win->show();
            if (!QTest::qWaitForWindowExposed(win)) {
                missing = "the entry form did not show";
                win->done(0);
                return a;
            }
            CEntryDlg *body = win->body;
            QLineEdit *title = nullptr;
            CCategoryManager *tags = nullptr;
            for (const CEntryDlg::fieldWidgetEntry &e : body->fieldWidgets) {
                if (e.headerIndex == 0)
                    title = qobject_cast<QLineEdit *>(e.editor());
                if (e.headerIndex == 1)
                    tags = qobject_cast<CCategoryManager *>(e.editor());
            }
            if (!title || !tags || tags->checkList()->count() < 1) {
                missing = "the form has no title or Tags editor";
                win->done(0);
                return a;
            }
            CheckBoxCEListWidget *list = tags->checkList();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->item(0)).center());
            tickWrittenBeforeQuestion =
                !body->massEdit && body->record && body->record->intList(1, D::FT_TAGS).contains(0);
            title->setFocus();
            title->selectAll();
            QTest::keyClicks(title, "typed");
            if (way == "Escape")
                QTest::keyClick(title, Qt::Key_Escape);
            else if (way == "Edit Template")
                QTest::mouseClick(body->editTemplateButton, Qt::LeftButton);
            else
                win->close();
            openAfterQuestion = win->isVisible();
            // The form left open is ended by its Cancel.
            if (openAfterQuestion)
                QTest::mouseClick(body->cancelButton, Qt::LeftButton);
            if (win->isVisible()) {
                missing = "the entry form stayed open after Cancel";
                win->done(0);
            }
            return a;
        });
        const int items = f.records().size();
        if (road == "new item") {
            f.c->OnAddItemNoWeb();
        } else if (road == "edit") {
            f.clickRow(0);
            f.c->OnGridItemDoubleClicked(f.grid()->item(0, 0));
        } else if (road == "mass edit") {
            f.select({0, 2});
            f.c->OnEditItems();
        } else {
            f.c->OnDataDefValues();
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        QStringList expectedAsked{"Warning|Save changes?"};
        // The form's Edit Template hands over to the template command, which asks about the
        // template; the defaults' form goes back to the defaults command, which has none.
        if (way == "Edit Template" && answer != questionDismissed && road != "default values")
            expectedAsked << "Question|Are You sure?";
        QCOMPARE(asked, expectedAsked);
        QCOMPARE(templateEditorRan, expectedAsked.size() > 1 && templateAnswer == 0);
        QCOMPARE(openAfterQuestion, answer == questionDismissed);
        if (road != "mass edit")
            QVERIFY2(tickWrittenBeforeQuestion, "the tick was not written into the record at once");
        QVERIFY(!f.c->isAutoSaveSuspended());

        const bool kept = answer == 0;
        QCOMPARE(f.c->datafile->modified, kept);
        // Where the form's values land: the new item, the item edited, the items of the mass
        // edit, the default values; in the collection and, after the window's close saved it,
        // in its file.
        asked.clear();
        QVERIFY(f.c->OnExit());
        ModalSeam::install(previous);
        QCOMPARE(asked, kept ? QStringList{"Warning|Save changes?"} : QStringList());
        CAppSettings settings;
        CStorage store(nullptr, CStorage::sImageSettings());
        D file(&store, &settings);
        QCOMPARE(readCollectionFile(path, file), 0);
        for (D *collection : {f.c->datafile, &file}) {
            QList<const D::slinedata *> targets;
            const QList<D::slinedata *> &records = collection->doc.records;
            if (road == "new item") {
                QCOMPARE(records.size(), items + (kept ? 1 : 0));
                if (kept)
                    targets << records.last();
            } else if (road == "edit") {
                targets << records.at(0);
            } else if (road == "mass edit") {
                targets << records.at(0) << records.at(2);
            } else {
                targets << collection->doc.templateRecord;
            }
            for (const D::slinedata *r : qAsConst(targets)) {
                QVERIFY(r);
                const QString title = r->stringValue(0, D::FT_STRING);
                const QList<int> tags = r->intList(1, D::FT_TAGS);
                if (kept) {
                    QCOMPARE(title, QString("typed"));
                    QCOMPARE(tags, QList<int>{0});
                } else {
                    QVERIFY2(title != "typed", qPrintable(title));
                    QVERIFY2(tags.isEmpty(), "the tick was kept");
                }
            }
            if (!kept && road == "edit")
                QCOMPARE(collection->doc.records.at(0)->stringValue(0, D::FT_STRING), QString("a"));
        }
    }

    // A double click opens the row's item; the form's Edit Template hands over to the template
    // command, as from the add command.
    void doubleClickEndings_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("OK") << 0 << QStringList{"entryForm"};
        QTest::newRow("Cancel") << -1 << QStringList{"entryForm"};
        QTest::newRow("Edit Template") << 10 << QStringList{"entryForm", "question", "templateEditor"};
    }

    void doubleClickEndings()
    {
        QFETCH(int, result);
        QFETCH(QStringList, kinds);
        Controller f({D::FT_STRING, D::FT_NUMBER}, {"a", "b", "c"});
        FormDriver form(f.c.get(), result);
        f.c->OnGridItemDoubleClicked(f.grid()->item(1, 0));
        QCOMPARE(form.kinds, kinds);
        QVERIFY(form.suspendedInside);
        QVERIFY(!f.c->isAutoSaveSuspended());
    }

    // The values a mass edit starts from: shared values stay, differing ones fall back to the
    // type's neutral value.
    void commonValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<QVariant>("common");
        const int date = D::sfieldDate::pack(2019, 5, 4);
        QTest::newRow("number equal") << int(D::FT_NUMBER) << QVariant(2.5) << QVariant(2.5) << QVariant(2.5);
        QTest::newRow("number differs") << int(D::FT_NUMBER) << QVariant(2.5) << QVariant(3.0) << QVariant(0.0);
        QTest::newRow("integer differs") << int(D::FT_INTEGER) << QVariant(4) << QVariant(5) << QVariant(0);
        QTest::newRow("date equal") << int(D::FT_DATE) << QVariant(date) << QVariant(date) << QVariant(date);
        QTest::newRow("date differs") << int(D::FT_DATE) << QVariant(date) << QVariant(date + 1)
                                      << QVariant(D::sfieldDate::kDefault);
        QTest::newRow("rating differs") << int(D::FT_RATING) << QVariant(3) << QVariant(5) << QVariant(1);
        QTest::newRow("time differs") << int(D::FT_TIME) << QVariant(70) << QVariant(80) << QVariant(0);
        QTest::newRow("text equal") << int(D::FT_TEXT) << QVariant("same") << QVariant("same") << QVariant("same");
        QTest::newRow("text differs") << int(D::FT_TEXT) << QVariant("one") << QVariant("two") << QVariant("");
        QTest::newRow("category differs") << int(D::FT_CATEGORY) << QVariant("Red") << QVariant("Blue")
                                          << QVariant("");
        QTest::newRow("tags equal") << int(D::FT_TAGS) << QVariant(QVariantList{0, 2}) << QVariant(QVariantList{0, 2})
                                    << QVariant(QVariantList{0, 2});
        QTest::newRow("tags differ") << int(D::FT_TAGS) << QVariant(QVariantList{0}) << QVariant(QVariantList{1})
                                     << QVariant(QVariantList());
        QTest::newRow("formula differs") << int(D::FT_FORMULA) << QVariant("1+1") << QVariant("2") << QVariant("");
        QTest::newRow("location, latitude shared") << int(D::FT_LOCATION) << QVariant(QPointF(10, 20))
                                                   << QVariant(QPointF(10, 30)) << QVariant(QPointF(10, 20));
        QTest::newRow("location, longitude shared") << int(D::FT_LOCATION) << QVariant(QPointF(10, 20))
                                                    << QVariant(QPointF(11, 20)) << QVariant(QPointF(10, 20));
        QTest::newRow("location, both differ") << int(D::FT_LOCATION) << QVariant(QPointF(10, 20))
                                               << QVariant(QPointF(11, 30)) << QVariant(QPointF(0, 0));
    }

    void commonValues()
    {
        QFETCH(int, type);
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        QFETCH(QVariant, common);
        Controller f({D::FT_STRING, type}, {"a", "b"});
        setFieldValue(f.records().at(0), 1, type, first);
        setFieldValue(f.records().at(1), 1, type, second);
        QVariant shown;
        FormDriver form(f.c.get(), -1, [&](CEntryDlg *body) { shown = fieldValue(body->record, 1, type); });
        f.select({0, 1});
        f.c->OnEditItems();
        QCOMPARE(shown, common);
        QCOMPARE(fieldValue(f.records().at(1), 1, type), second);
    }

    // Only the fields the user changed reach the records, image and author fields never; the
    // records keep their time, static id and item id.
    void massEditWritesChangedFieldsOnly()
    {
        Controller f({D::FT_STRING, D::FT_NUMBER, D::FT_IMAGELIST, D::FT_AUTHORS}, {"a", "b", "c"});
        for (int i = 0; i < 3; ++i) {
            D::slinedata *r = f.records().at(i);
            r->setNumberValue(1, i);
            r->uid = 100 + i;
            r->appendAuthor(3, QStringLiteral("author %1").arg(i));
        }
        const QDateTime time = f.records().at(0)->dateTime;
        const int id = f.records().at(0)->id;
        FormDriver form(f.c.get(), 0, [](CEntryDlg *body) {
            body->record->setStringValue(0, QStringLiteral("changed"), D::FT_STRING);
            body->record->appendImage(2, idNameImg(7, QStringLiteral("img")));
            body->record->appendAuthor(3, QStringLiteral("someone"));
            // The form's write-back leaves the fields the user did not change without a node.
            body->record->freeFieldAt(1);
        });
        f.select({0, 2});
        f.c->OnEditItems();

        QCOMPARE(f.title(0), QString("changed"));
        QCOMPARE(f.title(1), QString("b"));
        QCOMPARE(f.title(2), QString("changed"));
        QCOMPARE(f.records().at(0)->searchText(0, D::FT_STRING), QString("changed"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.records().at(i)->numberValue(1), double(i));
            QCOMPARE(f.records().at(i)->imageCount(2), 0);
            QCOMPARE(f.records().at(i)->authors(3), QStringList{QStringLiteral("author %1").arg(i)});
            QCOMPARE(f.records().at(i)->uid, quint64(100 + i));
        }
        QCOMPARE(f.records().at(0)->dateTime, time);
        QCOMPARE(f.records().at(0)->id, id);
        QCOMPARE(f.rowTitle(2), QString("changed"));
    }

    // ---- Deleting ----------------------------------------------------------------------------

    void deleteItems_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("remembered"); // "askDeleteItemDB"
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("selected"); // the title of the selected record; "" none
        QTest::newRow("middle row") << QList<int>{1} << "" << 0 << true << QStringList{"a", "c", "d"} << "c";
        QTest::newRow("two apart") << QList<int>{0, 2} << "" << 0 << true << QStringList{"b", "d"} << "d";
        QTest::newRow("last rows") << QList<int>{2, 3} << "" << 0 << true << QStringList{"a", "b"} << "b";
        QTest::newRow("answered No") << QList<int>{1} << "" << 1 << true << QStringList{"a", "b", "c", "d"} << "";
        QTest::newRow("not asked again") << QList<int>{0} << "skip_ask" << 1 << false << QStringList{"b", "c", "d"}
                                         << "b";
        QTest::newRow("every row") << QList<int>{0, 1, 2, 3} << "" << 0 << true << QStringList() << "";
        QTest::newRow("nothing selected") << QList<int>() << "" << 0 << false << QStringList{"a", "b", "c", "d"}
                                          << "";
    }

    void deleteItems()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, remembered);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(QStringList, remaining);
        QFETCH(QString, selected);
        Controller f({D::FT_STRING}, {"a", "b", "c", "d"});
        f.c->datafile->doc.props.insert(askDeleteItemsKey, remembered);
        f.grid()->setCurrentCell(-1, -1);
        f.select(rows);
        FormDriver boxes(f.c.get(), -1);
        boxes.questionAnswer = answer;
        f.c->OnDelItem();

        QCOMPARE(boxes.kinds.contains("question"), asked);
        QStringList titles;
        for (int i = 0; i < f.records().size(); ++i)
            titles << f.title(i);
        QCOMPARE(titles, remaining);
        QCOMPARE(f.grid()->rowCount(), remaining.size());
        const bool deleted = remaining.size() < 4;
        QCOMPARE(f.c->datafile->modified, deleted);
        QCOMPARE(f.currentRecord() >= 0 ? f.title(f.currentRecord()) : QString(), selected);
        if (remaining.isEmpty())
            QVERIFY(f.c->itemPreview->shownHtml().contains("Welcome"));
        for (int i = 0; i < f.records().size(); ++i)
            QCOMPARE(f.c->datafile->recordIndexById(f.records().at(i)->id), i);
    }

    // A row clicked, then a key that moves the current item, then Delete, in the real window:
    // the highlight is what the key gives (the current item alone, or with Shift the rows from
    // the clicked one to the current one), the preview shows the current item, the question
    // names the highlighted items, and those are the ones gone from the saved file.
    void keyMoveThenDelete_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("onScreen");
        QTest::addColumn<QStringList>("highlighted"); // in row order; empty: onScreen alone
        const int ctrl = int(Qt::ControlModifier);
        const int shift = int(Qt::ShiftModifier);
        const QStringList toEnd{"Blue Mauritius", "Inverted Jenny", "Penny Black", "Penny Red"};
        QTest::newRow("grid, Ctrl+End") << false << 1 << int(Qt::Key_End) << ctrl << "Penny Red" << QStringList();
        QTest::newRow("grid, Ctrl+Home") << false << 3 << int(Qt::Key_Home) << ctrl << "Basel Dove" << QStringList();
        QTest::newRow("grid, Ctrl+Down") << false << 1 << int(Qt::Key_Down) << ctrl << "Inverted Jenny"
                                         << QStringList();
        QTest::newRow("grid, Page Up") << false << 3 << int(Qt::Key_PageUp) << 0 << "Basel Dove" << QStringList();
        QTest::newRow("grid, Page Down") << false << 1 << int(Qt::Key_PageDown) << 0 << "Penny Red" << QStringList();
        QTest::newRow("grid, Ctrl+Shift+End") << false << 1 << int(Qt::Key_End) << (ctrl | shift) << "Penny Red"
                                              << toEnd;
        QTest::newRow("grid, Ctrl+Shift+Home") << false << 3 << int(Qt::Key_Home) << (ctrl | shift) << "Basel Dove"
                                               << QStringList{"Basel Dove", "Blue Mauritius", "Inverted Jenny",
                                                              "Penny Black"};
        QTest::newRow("grid, Shift+Page Down") << false << 1 << int(Qt::Key_PageDown) << shift << "Penny Red"
                                               << toEnd;
        QTest::newRow("grid, Shift+Down") << false << 1 << int(Qt::Key_Down) << shift << "Inverted Jenny"
                                          << QStringList{"Blue Mauritius", "Inverted Jenny"};
        QTest::newRow("grid, Ctrl+Shift+Up") << false << 3 << int(Qt::Key_Up) << (ctrl | shift) << "Inverted Jenny"
                                             << QStringList{"Inverted Jenny", "Penny Black"};
        QTest::newRow("cards, Ctrl+End") << true << 1 << int(Qt::Key_End) << ctrl << "Penny Red" << QStringList();
        QTest::newRow("cards, Ctrl+Right") << true << 1 << int(Qt::Key_Right) << ctrl << "Inverted Jenny"
                                           << QStringList();
        QTest::newRow("cards, Ctrl+Shift+End") << true << 1 << int(Qt::Key_End) << (ctrl | shift) << "Penny Red"
                                               << toEnd;
    }

    void keyMoveThenDelete()
    {
        QFETCH(bool, cards);
        QFETCH(int, clicked);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, onScreen);
        QFETCH(QStringList, highlighted);
        if (highlighted.isEmpty())
            highlighted << onScreen;
        // In title order: Basel Dove, Blue Mauritius, Inverted Jenny, Penny Black, Penny Red.
        // Two columns: Ctrl+End and Ctrl+Home move between the rows and stay in the column.
        Controller f({D::FT_STRING, D::FT_STRING},
                     {"Penny Black", "Blue Mauritius", "Inverted Jenny", "Basel Dove", "Penny Red"});
        QVERIFY(f.showOnScreen());
        QWidget *view = f.grid();
        if (cards) {
            f.c->OnThumb();
            view = f.c->listWidget->thumbview;
            QTRY_VERIFY(view->isVisible());
            auto *list = f.c->listWidget->thumbview;
            const QModelIndex card = list->model()->index(clicked, 0);
            list->scrollTo(card);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(card).center());
        } else {
            f.clickRow(clicked);
        }
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.c->itemPreview->shownRecord() ? f.c->itemPreview->shownRecord()->stringValue(0, D::FT_STRING)
                                                 : QString(),
                 onScreen);
        // The highlight is whole rows, and nothing else.
        QModelIndexList rows = f.grid()->selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end());
        QStringList shown;
        for (const QModelIndex &row : qAsConst(rows))
            shown << f.rowTitle(row.row());
        QCOMPARE(shown, highlighted);

        const QStringList questions = deleteByKey(view);
        const QString asked = highlighted.size() == 1
                                  ? QStringLiteral("Do You want to delete selected item?")
                                  : QStringLiteral("Do You want to delete %1 selected items?").arg(highlighted.size());
        QCOMPARE(questions, QStringList{"Are You sure?\r\n" + asked + "\r\n" + highlighted.join("\r\n")});

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList left;
        QVERIFY(savedTitles(f, dir.path() + "/keys.znt", &left));
        QCOMPARE(left.size(), 5 - highlighted.size());
        for (const QString &gone : qAsConst(highlighted))
            QVERIFY2(!left.contains(gone), qPrintable(left.join(", ")));
    }

    // Ctrl+Alt+N on a clicked row, then Delete, in the real window: the copy is the one item
    // highlighted (Control is still down when it arrives), so Delete takes the copy alone,
    // as the item menu's Copy does.
    void copyKeyThenDeleteRemovesTheCopy_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("Ctrl+Alt+N") << "keys";
        QTest::newRow("item menu Copy") << "menu";
    }
    void copyKeyThenDeleteRemovesTheCopy()
    {
        QFETCH(QString, source);
        Controller f({D::FT_STRING}, {"Basel Dove", "Penny Black", "Penny Red"});
        QVERIFY(f.showOnScreen());
        f.clickRow(1);
        QCOMPARE(f.title(f.currentRecord()), QStringLiteral("Penny Black"));
        const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        if (source == QLatin1String("keys")) {
            QTest::keyPress(f.grid(), Qt::Key_Control, Qt::ControlModifier);
            QTest::keyPress(f.grid(), Qt::Key_Alt, ctrlAlt);
            QTest::keyPress(f.grid(), Qt::Key_N, ctrlAlt);
        } else {
            f.c->OnCopyItem();
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.records().size(), 4, WebTest::ceilingMs);
        QTRY_VERIFY2_WITH_TIMEOUT(!f.c->copyProgress, "the copy's progress window did not close", WebTest::ceilingMs);
        if (source == QLatin1String("keys")) {
            QTest::keyRelease(f.grid(), Qt::Key_N, ctrlAlt);
            QTest::keyRelease(f.grid(), Qt::Key_Alt, Qt::ControlModifier);
            QTest::keyRelease(f.grid(), Qt::Key_Control, Qt::NoModifier);
        }
        const QModelIndexList highlighted = f.grid()->selectionModel()->selectedRows();
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(f.rowTitle(highlighted.first().row()), QStringLiteral("Penny Black (Copy)"));

        const QStringList questions = deleteByKey(f.grid());
        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions.first().contains("delete selected item?"), qPrintable(questions.first()));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList left;
        QVERIFY(savedTitles(f, dir.path() + "/copy.znt", &left));
        QCOMPARE(left, (QStringList{"Basel Dove", "Penny Black", "Penny Red"}));
    }

    // Several items selected: the question says how many go and which.
    void deleteQuestionCountsSelectedItems()
    {
        Controller f({D::FT_STRING}, {"a", "b", "c", "d"});
        f.select({0, 2, 3});
        QString question;
        const ModalSeam::Handler previous = ModalSeam::install([&question](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 1;
            question = r.text;
            return a;
        });
        f.c->OnDelItem();
        ModalSeam::install(previous);
        QCOMPARE(question, QStringLiteral("Are You sure?\r\nDo You want to delete 3 selected items?\r\na\r\nc\r\nd"));
        QCOMPARE(f.records().size(), 4);
    }

    // ---- Copying -----------------------------------------------------------------------------

    void copyItems()
    {
        Controller f({D::FT_NUMBER, D::FT_STRING, D::FT_IMAGELIST}, {});
        for (const QString title : {"a", "b", "c"}) {
            D::slinedata *r = appendRecord(*f.c->datafile);
            r->setStringValue(1, title, D::FT_STRING);
            r->setSearchText(1, title, D::FT_STRING);
            r->appendImage(2, f.c->m_pStorage->addImage(picture(qRgb(200, 10, title.at(0).unicode())), title));
            r->uid = 5;
        }
        f.c->refillViews(true, false, QString());
        f.select({0, 2});
        f.c->OnCopyItem();
        QPointer<CProgressDialog> progress = f.c->copyProgress;
        QVERIFY(progress);
        QTRY_COMPARE_WITH_TIMEOUT(f.records().size(), 5, WebTest::ceilingMs);
        QTRY_VERIFY(!progress);
        QVERIFY(!f.c->copyProgress);

        const QStringList titles{"a (Copy)", "c (Copy)"};
        for (int k = 0; k < 2; ++k) {
            const D::slinedata *source = f.records().at(k * 2);
            const D::slinedata *copy = f.records().at(3 + k);
            QCOMPARE(copy->stringValue(1, D::FT_STRING), titles.at(k));
            QCOMPARE(copy->searchText(1, D::FT_STRING), titles.at(k));
            QVERIFY(copy->uid != 0);
            QVERIFY(copy->uid != source->uid);
            QVERIFY(copy->id != source->id);
            const idNameImg original = source->imageAt(2, 0);
            const idNameImg copied = copy->imageAt(2, 0);
            QVERIFY(copied.id != original.id);
            const QString copiedPath = f.c->m_pStorage->imageFilePath(copied.id);
            QVERIFY(QFile::exists(copiedPath));
            // The copy's picture survives the original's file.
            QVERIFY(QFile::remove(f.c->m_pStorage->imageFilePath(original.id)));
            QVERIFY(!QImage(copiedPath).isNull());
        }
        QCOMPARE(f.currentRecord(), 3);
        QVERIFY(f.c->datafile->modified);
        QCOMPARE(f.grid()->rowCount(), 5);
    }

    // ---- Selecting and keys -----------------------------------------------------------------

    void selectItem_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("selected");
        QTest::newRow("none") << -1 << -1;
        QTest::newRow("past the end") << 3 << -1;
        QTest::newRow("last") << 2 << 2;
    }

    void selectItem()
    {
        QFETCH(int, position);
        QFETCH(int, selected);
        Controller f({D::FT_STRING}, {"a", "b", "c"});
        f.grid()->setCurrentCell(-1, -1);
        QSignalSpy clicks(f.grid(), &QTableWidget::itemClicked);
        f.c->onSelectItem(position);
        QCOMPARE(f.currentRecord(), selected);
        QCOMPARE(clicks.count(), selected < 0 ? 0 : 1);
    }

    void keys_data()
    {
        QTest::addColumn<QList<int>>("held"); // keys pressed before, and not released
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("records");
        QTest::newRow("Ctrl+N adds") << QList<int>() << int(Qt::Key_N) << int(Qt::ControlModifier) << "entryForm" << 3;
        QTest::newRow("Alt, A adds") << QList<int>{Qt::Key_Alt} << int(Qt::Key_A) << 0 << "entryForm" << 3;
        QTest::newRow("Alt, Ctrl+N copies") << QList<int>{Qt::Key_Alt} << int(Qt::Key_N) << int(Qt::ControlModifier)
                                            << "" << 3;
        QTest::newRow("Delete deletes") << QList<int>() << int(Qt::Key_Delete) << 0 << "question" << 1;
        QTest::newRow("Backspace deletes") << QList<int>() << int(Qt::Key_Backspace) << 0 << "question" << 1;
    }

    void keys()
    {
        QFETCH(QList<int>, held);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, asked);
        QFETCH(int, records);
        Controller f({D::FT_STRING}, {"a", "b"});
        f.select({0});
        FormDriver boxes(f.c.get(), 0);
        for (int k : held)
            QTest::keyPress(f.c.get(), Qt::Key(k));
        QTest::keyPress(f.c.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(boxes.kinds.value(0), asked);
        QTRY_COMPARE(f.records().size(), records);
        QVERIFY(!f.c->altHeld || !f.c->aHeld);
    }

    // The item menu, the tool bar's Add and the ribbon's Edit reach their commands.
    void commandSources_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("records");
        QTest::newRow("menu Edit Selected") << "Edit Selected" << "entryForm" << 2;
        QTest::newRow("menu Copy") << "Copy" << "" << 3;
        QTest::newRow("menu Delete") << "Delete" << "question" << 1;
        QTest::newRow("tool bar Add") << "add" << "entryForm" << 3;
        QTest::newRow("ribbon Edit") << "edit" << "" << 2;
    }

    void commandSources()
    {
        QFETCH(QString, source);
        QFETCH(QString, asked);
        QFETCH(int, records);
        Controller f({D::FT_STRING}, {"a", "b"});
        f.grid()->setCurrentCell(0, 0);
        f.select({0, 1});
        // An Edit Selected run is cancelled; an add is confirmed.
        FormDriver boxes(f.c.get(), source == "add" ? 0 : -1);
        if (source == "add") {
            emit f.c->addBtn->clicked();
        }
        else if (source == "edit") {
            f.c->ribbon->editButton()->click();
        }
        else {
            QAction *entry = nullptr;
            for (QAction *a : f.c->itemMenu->actions()) {
                if (a->text() == source)
                    entry = a;
            }
            QVERIFY(entry);
            if (source != "Edit Selected")
                f.select({0});
            entry->trigger();
        }
        QCOMPARE(boxes.kinds.value(0), asked);
        QTRY_COMPARE(f.records().size(), records);
        if (source == "edit") {
            QVERIFY(f.c->itemPreview->isFastEditActive());
            // Clicked, not checked: the form's own buttons stay hidden.
            QVERIFY(f.c->itemPreview->fastEdit->isAncestorOf(f.c->edlg->body));
            QVERIFY(f.c->edlg->body->okButton->isHidden());
        }
    }

    // ---- Fast edit ---------------------------------------------------------------------------

    void fastEditShowsTheCurrentRow()
    {
        Controller f({D::FT_STRING, D::FT_NUMBER}, {"a", "b", "c"});
        f.giveTitleAnEditor();
        f.records().at(1)->uid = 9;
        f.records().at(2)->uid = 7;
        f.grid()->setCurrentCell(1, 0);
        f.c->ribbon->detailsButton()->setChecked(true);
        f.c->OnFastEdit();
        CEntryDlg *body = f.c->edlg->body;
        QCOMPARE(body->record, f.records().at(1));
        QVERIFY(f.c->itemPreview->isFastEditActive());
        QCOMPARE(f.c->itemPreview->fastEditWidget.data(), static_cast<QWidget *>(body));
        QVERIFY(body->okButton->isHidden());
        QVERIFY(body->editTemplateButton->isHidden());
        QVERIFY(f.c->ribbon->editButton()->isChecked());
        QVERIFY(!f.c->ribbon->detailsButton()->isChecked());
        // Showing an item in the form changes nothing: no "*", no question on closing, the
        // static id kept.
        QCOMPARE(f.records().at(1)->uid, quint64(9));
        QVERIFY(!f.c->datafile->modified);

        // The next row: the item shown before is written and its row filled again first.
        f.records().at(1)->setStringValue(0, QStringLiteral("b, edited"), D::FT_STRING);
        f.grid()->setCurrentCell(2, 0);
        f.c->OnFastEdit();
        QCOMPARE(body->record, f.records().at(2));
        // Nothing was typed into the form: still no change.
        QCOMPARE(f.records().at(1)->uid, quint64(9));
        QCOMPARE(f.records().at(2)->uid, quint64(7));
        QVERIFY(!f.c->datafile->modified);
        int row = -1;
        for (int r = 0; r < f.grid()->rowCount(); ++r) {
            if (f.grid()->item(r, 0)->data(GridRoles::ItemId).toInt() == f.records().at(1)->id)
                row = r;
        }
        QCOMPARE(f.rowTitle(row), QString("b, edited"));

        // What the user types into fast edit is written when the next row is chosen.
        QLineEdit *title = f.titleEditor();
        QVERIFY(title);
        title->selectAll();
        title->insert(QStringLiteral("c, typed"));
        f.grid()->setCurrentCell(0, 0);
        f.c->OnFastEdit();
        QCOMPARE(body->record, f.records().at(0));
        QCOMPARE(f.records().at(2)->stringValue(0, D::FT_STRING), QString("c, typed"));
        QCOMPARE(f.records().at(1)->stringValue(0, D::FT_STRING), QString("b, edited"));
        // A written value is a change; the edited item gets a new static id later.
        QVERIFY(f.c->datafile->modified);
        QCOMPARE(f.records().at(2)->uid, quint64(0));
        QCOMPARE(f.records().at(1)->uid, quint64(9));
    }

    // The ribbon's Edit puts the live form into the panel on screen at the panel's size; what is
    // typed there is written when another row is clicked, and Escape in it keeps the panel.
    void fastEditFormIsLiveInThePanel()
    {
        Controller f({D::FT_STRING, D::FT_NUMBER}, {"a", "b", "c"});
        f.giveTitleAnEditor();
        QVERIFY(f.showOnScreen());
        f.clickRow(1);
        f.c->ribbon->editButton()->click();
        CEntryDlg *body = f.c->edlg->body;
        CFastEdit *panel = f.c->itemPreview->fastEdit;
        QCOMPARE(body->record, f.records().at(1));
        QVERIFY(panel->isVisible());
        QVERIFY(panel->isAncestorOf(body));
        QVERIFY(body->isVisible());
        QVERIFY(!body->size().isEmpty());
        QCOMPARE(body->size(), panel->size());
        QVERIFY(body->okButton->isHidden());
        QLineEdit *title = f.titleEditor();
        QVERIFY(title);
        QVERIFY(title->isVisible());
        QCOMPARE(title->text(), QString("b"));
        QVERIFY(!f.c->datafile->modified);

        title->selectAll();
        QTest::keyClicks(title, "b, typed");
        QTest::keyClick(title, Qt::Key_Escape);
        QVERIFY(panel->isVisible());
        QVERIFY(body->isVisible());

        f.clickRow(2);
        QCOMPARE(body->record, f.records().at(2));
        QCOMPARE(f.title(1), QString("b, typed"));
        QVERIFY(f.c->datafile->modified);
        QCOMPARE(title->text(), QString("c"));
        QVERIFY(panel->isAncestorOf(body));
        QVERIFY(body->isVisible());
    }

    // Text typed into the fast-edit form and not yet written (no "*" yet) is written into its
    // item before anything that ends the fast edit asks about unsaved changes: the window's
    // close, opening another collection, a collection handed over by a second start. The
    // question comes, and the item and its row hold the text while it is up.
    void fastEditTypingWrittenBeforeTheQuestion_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("question");
        QTest::newRow("window closed") << "close" << "Warning|Save changes?";
        QTest::newRow("another collection opened") << "open" << "Warning|Would you like to save changes?";
        QTest::newRow("a collection handed over") << "hand-off" << "Warning|Would you like to save changes?";
    }

    void fastEditTypingWrittenBeforeTheQuestion()
    {
        QFETCH(QString, road);
        QFETCH(QString, question);
        Controller f({D::FT_STRING, D::FT_NUMBER}, {"a", "b", "c"});
        f.giveTitleAnEditor();
        QVERIFY(f.showOnScreen());
        QVERIFY(f.typeTitleInFastEdit(1, "b, typed"));
        QCOMPARE(f.title(1), QString("b"));
        QVERIFY(!f.c->datafile->modified);

        QStringList asked;
        QString itemWhileAsked;
        QString rowWhileAsked;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            if (r.kind == QLatin1String("question")) {
                asked << r.title + "|" + r.text;
                if (asked.size() == 1) {
                    itemWhileAsked = f.title(1);
                    rowWhileAsked = f.rowTitle(1);
                }
            }
            return a;
        });
        if (road == "close") {
            QVERIFY(f.c->OnExit());
        } else if (road == "open") {
            f.c->OnOpenDoc(false);
        } else {
            const QString handed = writeCollection(f.dir.path(), "Second", 1, 2);
            QVERIFY(!handed.isEmpty());
            f.c->listenUPDParam(HandOffPayload::encode({"/usr/bin/zentari", handed}));
        }
        ModalSeam::install(previous);
        QVERIFY2(!asked.isEmpty(), "no question about the unsaved text");
        QCOMPARE(asked.first(), question);
        QCOMPARE(itemWhileAsked, QString("b, typed"));
        QCOMPARE(rowWhileAsked, QString("b, typed"));
        if (road == "hand-off")
            QCOMPARE(f.c->datafile->doc.docName, QString("Second"));
    }

    // Text typed into fast edit and not yet written shows the "*" at once (closing would ask
    // about it), and every command that saves the collection or replaces the form writes it into
    // its item first, as choosing another row does: the saved file holds it. After the save
    // nothing is left to ask about.
    void fastEditTypingReachesTheFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("savedTitles");
        QTest::newRow("disk icon") << "disk icon" << QStringList{"a", "b, typed", "c"};
        QTest::newRow("Save As") << "Save As" << QStringList{"a", "b, typed", "c"};
        QTest::newRow("Add, Ok, disk icon") << "Add" << QStringList{"a", "b, typed", "c", "new"};
        QTest::newRow("Copy, disk icon") << "Copy" << QStringList{"a", "b, typed", "c", "b, typed (Copy)"};
    }

    void fastEditTypingReachesTheFile()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, savedTitles);
        QWidget mainWindow;
        Controller f({D::FT_STRING, D::FT_NUMBER}, {"a", "b", "c"});
        f.c->setParent(&mainWindow);
        mainWindow.resize(1000, 700);
        f.giveTitleAnEditor();
        mainWindow.show();
        QVERIFY(f.showOnScreen());
        f.c->datafile->setCurrentFolder(f.dir.path());
        f.c->datafile->setCurrentFileName("coll.znt");
        QVERIFY(f.c->saveDocument(false));
        ZT_WAIT_FOR(!mainWindow.windowTitle().endsWith("*"), "the title of a saved collection", 5000);

        QVERIFY(f.typeTitleInFastEdit(1, "b, typed"));
        QCOMPARE(f.title(1), QString("b"));
        ZT_WAIT_FOR(mainWindow.windowTitle().endsWith("*"), "the \"*\" of the typed text", 5000);

        QString saved = f.dir.path() + "/coll.znt";
        FormDriver boxes(f.c.get(), 0, [](CEntryDlg *body) {
            body->record->setStringValue(0, QStringLiteral("new"), D::FT_STRING);
        });
        ModalSeam::Handler forms;
        forms = ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind == QLatin1String("saveFile")) {
                ModalSeam::Answer a;
                a.answered = true;
                a.path = f.dir.path() + "/copy";
                return a;
            }
            return forms(r);
        });
        if (command == "Save As") {
            saved = f.dir.path() + "/copy.znt/copy.znt";
            f.c->OnSaveCopy();
        } else {
            if (command == "Add")
                emit f.c->addBtn->clicked();
            else if (command == "Copy")
                f.c->OnCopyItem();
            ZT_WAIT_COMPARE(f.records().size(), savedTitles.size(), "the added item", 10000);
            emit f.c->saveBtn->clicked();
        }
        ModalSeam::install(forms);
        QCOMPARE(f.title(1), QString("b, typed"));
        QCOMPARE(boxes.kinds, command == "Add" ? QStringList{"entryForm"} : QStringList());

        CAppSettings settings;
        CStorage store(nullptr, CStorage::sImageSettings());
        D file(&store, &settings);
        QCOMPARE(readCollectionFile(saved, file), 0);
        QStringList titles;
        for (const D::slinedata *r : qAsConst(file.doc.records))
            titles << r->stringValue(0, D::FT_STRING);
        QCOMPARE(titles, savedTitles);
        QVERIFY(!f.c->datafile->modified);
        ZT_WAIT_FOR(!mainWindow.windowTitle().endsWith("*"), "the title without the \"*\" after the save", 5000);
    }

    // With the keyboard in fast edit's form, the keys that add and copy items act as they do
    // from the list, the text typed into the form written into its item first. Delete and
    // Backspace stay the text field's (they delete characters); from a field that has no use
    // for them they delete the item, after the question, as from the list.
    void keysInFastEditForm_data()
    {
        QTest::addColumn<QString>("focus");    // the field with the keyboard: "title" (text) or "rating"
        QTest::addColumn<QList<int>>("keys");  // each a key with its modifiers
        QTest::addColumn<int>("answer");       // to the question, when one comes
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("titles"); // of the items afterwards
        QTest::addColumn<QString>("shown");    // in the title's editor afterwards; null: not looked at
        const int ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier;
        const QString notLooked;
        QTest::newRow("Ctrl+N adds") << "title" << QList<int>{ctrl | Qt::Key_N} << 0 << QStringList{"entryForm"}
                                     << QStringList{"a", "b, typed", "c", ""} << notLooked;
        QTest::newRow("Alt+A adds, typing no \"a\"") << "title" << QList<int>{alt | Qt::Key_A} << 0
                                                      << QStringList{"entryForm"}
                                                      << QStringList{"a", "b, typed", "c", ""} << notLooked;
        QTest::newRow("Ctrl+Shift+N looks up on the web")
            << "title" << QList<int>{ctrl | int(Qt::ShiftModifier) | Qt::Key_N} << 0 << QStringList{"addWeb"}
            << QStringList{"a", "b, typed", "c"} << notLooked;
        QTest::newRow("Ctrl+Alt+N copies") << "title" << QList<int>{ctrl | alt | Qt::Key_N} << 0 << QStringList()
                                           << QStringList{"a", "b, typed", "c", "b, typed (Copy)"} << notLooked;
        QTest::newRow("Delete in a text field deletes a character")
            << "title" << QList<int>{Qt::Key_Home, Qt::Key_Delete} << 0 << QStringList()
            << QStringList{"a", "b", "c"} << ", typed";
        QTest::newRow("Backspace in a text field deletes a character")
            << "title" << QList<int>{Qt::Key_Backspace} << 0 << QStringList() << QStringList{"a", "b", "c"}
            << "b, type";
        QTest::newRow("Delete on a Rating deletes the item") << "rating" << QList<int>{Qt::Key_Delete} << 0
                                                             << QStringList{"question"} << QStringList{"a", "c"}
                                                             << notLooked;
        QTest::newRow("Backspace on a Rating, No: the item kept with the text")
            << "rating" << QList<int>{Qt::Key_Backspace} << -1 << QStringList{"question"}
            << QStringList{"a", "b, typed", "c"} << notLooked;
    }

    void keysInFastEditForm()
    {
        QFETCH(QString, focus);
        QFETCH(QList<int>, keys);
        QFETCH(int, answer);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, titles);
        QFETCH(QString, shown);
        QWidget mainWindow;
        Controller f({D::FT_STRING, D::FT_RATING}, {"a", "b", "c"});
        f.c->setParent(&mainWindow);
        mainWindow.resize(1000, 700);
        f.giveFieldAnEditor(1, 7);
        f.giveTitleAnEditor();
        mainWindow.show();
        QVERIFY(f.showOnScreen());
        mainWindow.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&mainWindow));
        QVERIFY(f.typeTitleInFastEdit(1, "b, typed"));
        QWidget *field = f.titleEditor();
        if (focus == "rating") {
            field = nullptr;
            for (const CEntryDlg::fieldWidgetEntry &e : f.c->edlg->body->fieldWidgets) {
                if (e.headerIndex == 1)
                    field = e.editor();
            }
            QVERIFY(field);
            field->setFocus();
        }
        QCOMPARE(QApplication::focusWidget(), field);

        FormDriver boxes(f.c.get(), 0);
        boxes.questionAnswer = answer;
        for (int key : keys)
            QTest::keyClick(field, Qt::Key(key & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        const auto titlesNow = [&f] {
            QStringList t;
            for (int i = 0; i < f.records().size(); ++i)
                t << f.title(i);
            return t;
        };
        ZT_WAIT_COMPARE(titlesNow(), titles, "the items the keys leave", 10000);
        QCOMPARE(boxes.kinds, asked);
        if (!shown.isNull())
            QCOMPARE(f.titleEditor()->text(), shown);
    }

    // A first page wider than the preview: Edit gives the preview the width the page needs, the
    // list keeping a third, and narrows the fields to what is left, so that every field shows
    // whole with no sideways scrolling. Details gives the list its width back; the form's own
    // window shows the fields at their full width.
    void fastEditFormFitsItsPane()
    {
        Controller f({D::FT_STRING, D::FT_STRING}, {"a", "b", "c"});
        D::sheaderdata &title = f.c->datafile->doc.docHeader[0];
        title.page = 1;
        title.titlePos = 0x0101;
        title.editPos = 0x0301;
        title.titleSize = 0x0210;
        title.editSize = 0x0350; // 80 units: 640 pixels wide
        D::sheaderdata &second = f.c->datafile->doc.docHeader[1];
        second.page = 1;
        second.titlePos = 0x0701;
        second.editPos = 0x0901;
        second.titleSize = 0x0210;
        second.editSize = 0x0350;
        f.rebuildForm();
        QVERIFY(f.showOnScreen());
        // The panes as "Vertical" lays them out: the category tree takes none of the width.
        f.c->layoutActions.at(2)->trigger();
        const QList<int> before = f.c->innerSplitter->sizes();
        f.clickRow(1);
        f.c->ribbon->editButton()->click();
        CEntryDlg *body = f.c->edlg->body;
        QTRY_VERIFY2_WITH_TIMEOUT(body->isVisible(), "the form did not show in the panel", 5000);

        QLineEdit *editor = f.titleEditor();
        QVERIFY(editor);
        const QWidget *viewport = body->scrollArea->viewport();
        const QRect shown(editor->mapTo(viewport, QPoint(0, 0)), editor->size());
        QVERIFY2(shown.right() < viewport->width(),
                 qPrintable(QString("the title's editor ends at %1 in a view %2 wide")
                                .arg(shown.right())
                                .arg(viewport->width())));
        QCOMPARE(body->scrollArea->horizontalScrollBar()->maximum(), 0);
        QVERIFY(editor->width() >= int(640 * body->formScale * CEntryDlg::narrowestWidthFit) - 1);
        const QList<int> sizes = f.c->innerSplitter->sizes();
        QVERIFY2(sizes.at(1) > before.at(1), "the preview did not get wider");
        QVERIFY2(sizes.at(0) >= (sizes.at(0) + sizes.at(1)) / 3 - 1, "the list kept less than a third");

        // Its own window shows the form as the structure lays it out.
        int inWindow = -1;
        {
            FormDriver form(f.c.get(), -1, [&](CEntryDlg *) { inWindow = f.titleEditor()->width(); });
            emit f.grid()->itemDoubleClicked(f.grid()->item(1, 0));
        }
        QCOMPARE(inWindow, int(640 * body->formScale));

        f.c->OnDetails();
        QCOMPARE(f.c->innerSplitter->sizes(), before);
    }

    // In the Edit pane, narrower than the entry window, a number too wide for its narrowed field
    // is drawn from its first digit, cut at the right, as the same field wide enough draws its
    // start: 30.3226 and 40700000 (the sample's "Australia Birds 2004, 10 c") in fields of the
    // built-in stamp structure's widths.
    void fastEditNumbersShowTheirFirstDigit()
    {
        Controller f({D::FT_STRING, D::FT_NUMBER, D::FT_INTEGER}, {"a", "b"});
        QList<D::sheaderdata> &header = f.c->datafile->doc.docHeader;
        header[0].page = 1;
        header[0].titlePos = 0x0101;
        header[0].editPos = 0x0301;
        header[0].titleSize = 0x0210;
        header[0].editSize = 0x0351; // 81 units: the width of the stamp structure's first page
        const QList<QPair<int, int>> numbers{{0x0a1c, 0x0308}, {0x0a26, 0x030a}}; // 8 and 10 units wide
        for (int i = 1; i <= 2; ++i) {
            header[i].page = 1;
            header[i].titlePos = numbers.at(i - 1).first - 0x0200;
            header[i].editPos = numbers.at(i - 1).first;
            header[i].titleSize = 0x0208;
            header[i].editSize = numbers.at(i - 1).second;
        }
        f.records().at(1)->setNumberValue(1, 30.3226, "f1");
        f.records().at(1)->setIntValue(2, 40700000, D::FT_INTEGER, "f2");
        f.rebuildForm();
        QVERIFY(f.showOnScreen());
        // The main window's first size.
        f.c->resize(1024, 650);
        f.clickRow(1);
        f.c->ribbon->editButton()->click();
        CEntryDlg *body = f.c->edlg->body;
        QTRY_VERIFY2_WITH_TIMEOUT(body->isVisible(), "the form did not show in the panel", 5000);
        // Once the panes have settled around the form and are drawn.
        QTest::qWait(300);
        QVERIFY2(body->widthFit() < 1.0, "the pane did not narrow the page");

        for (const auto &field : QList<QPair<int, QString>>{{1, "30.3226"}, {2, "40700000"}}) {
            QLineEdit *editor = nullptr;
            for (const CEntryDlg::fieldWidgetEntry &e : body->fieldWidgets) {
                if (e.headerIndex == field.first)
                    editor = qobject_cast<QLineEdit *>(e.editor());
            }
            QVERIFY(editor);
            QCOMPARE(editor->text(), field.second);
            // The room the line edit draws its text in: its contents less its own 2-pixel margins.
            QStyleOptionFrame frame;
            frame.initFrom(editor);
            const int room = editor->style()->subElementRect(QStyle::SE_LineEditContents, &frame, editor).width() - 4;
            QVERIFY2(editor->fontMetrics().horizontalAdvance(field.second) + 1 > room,
                     qPrintable(QString("the narrowed field holds the whole number: nothing to show (fit %1, "
                                        "room %2, number %3)")
                                    .arg(body->widthFit())
                                    .arg(room)
                                    .arg(editor->fontMetrics().horizontalAdvance(field.second))));
            // The same field, wide enough, in a window of its own (its own sheet holds every rule
            // the field's look takes).
            CLineEdit whole(nullptr, nullptr);
            whole.setStyleSheet(editor->styleSheet());
            whole.setFont(editor->font());
            whole.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            whole.setText(field.second);
            whole.resize(editor->width() * 4, editor->height());
            whole.ensurePolished();
            // What the screen shows of it (a grab of the widget would lay the form out anew).
            const QPoint at = editor->mapTo(editor->window(), QPoint(0, 0));
            const QImage shown = editor->screen()
                                     ->grabWindow(editor->window()->winId(), at.x(), at.y(), editor->width(),
                                                  editor->height())
                                     .toImage();
            const QImage wide = whole.grab().toImage();
            // The first two characters, from the field's left edge.
            const int span = editor->contentsRect().left() + 2
                + editor->fontMetrics().horizontalAdvance(field.second.left(2)) + 1;
            const QVector<int> drawn = inkColumns(shown, 0, span);
            const QVector<int> expected = inkColumns(wide, 0, span);
            int difference = 0;
            for (int x = 0; x < span; ++x)
                difference += qAbs(drawn.value(x) - expected.value(x));
            QVERIFY2(difference <= 2, qPrintable(QString("%1 is not drawn from its first digit: ink by column %2, "
                                                         "wide enough %3")
                                                     .arg(field.second, columnsText(drawn), columnsText(expected))));
        }
    }

    // Fast edit shows its item as the field calculator leaves it: the calculated value in its
    // field, and what was typed into another field before the command written into the item
    // first and shown still, with nothing left unwritten.
    void fastEditFollowsTheCalculator_data()
    {
        QTest::addColumn<bool>("typed");
        QTest::newRow("nothing typed") << false;
        QTest::newRow("a title typed first") << true;
    }
    void fastEditFollowsTheCalculator()
    {
        QFETCH(bool, typed);
        Controller f({D::FT_STRING, D::FT_NUMBER}, {"a", "b", "c"});
        QList<D::sheaderdata> &header = f.c->datafile->doc.docHeader;
        header[1].page = 1;
        header[1].titlePos = 0x0105;
        header[1].editPos = 0x0305;
        header[1].titleSize = 0x0210;
        header[1].editSize = 0x0310;
        for (D::slinedata *r : f.records())
            r->setNumberValue(1, 30.3226, "f1");
        f.giveTitleAnEditor();
        QVERIFY(f.showOnScreen());
        if (typed) {
            QVERIFY(f.typeTitleInFastEdit(1, "b, typed"));
        } else {
            f.clickRow(1);
            f.c->ribbon->editButton()->click();
        }
        CEntryDlg *body = f.c->edlg->body;
        const auto numberEditor = [body]() -> QLineEdit * {
            for (const CEntryDlg::fieldWidgetEntry &e : body->fieldWidgets) {
                if (e.headerIndex == 1)
                    return qobject_cast<QLineEdit *>(e.editor());
            }
            return nullptr;
        };
        QVERIFY(f.c->itemPreview->isFastEditActive());
        QVERIFY(numberEditor());
        QCOMPARE(numberEditor()->text(), QString("30.3226"));

        f.c->datafile->doc.props.insert(QStringLiteral("calcFieldScript"), QStringLiteral("7"));
        QStringList asked;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            asked << r.kind;
            if (r.kind == QLatin1String("fieldCalculator")) {
                auto *combo = r.dialog->findChild<AweasomeComboBox *>(QStringLiteral("fieldCombo"));
                combo->setCurrentIndex(combo->findData(QStringLiteral("f1")));
            }
            return a;
        });
        f.c->OnFieldCalculator();
        ModalSeam::install(previous);
        QVERIFY2(asked.contains("fieldCalculator"), qPrintable(asked.join(", ")));

        QCOMPARE(f.records().at(1)->numberValue(1, D::FT_NUMBER, "f1"), 7.0);
        QVERIFY(f.c->itemPreview->isFastEditActive());
        QCOMPARE(f.c->edlg->body->record, f.records().at(1));
        QVERIFY(numberEditor());
        QCOMPARE(numberEditor()->text(), QString("7"));
        const QString title = typed ? QStringLiteral("b, typed") : QStringLiteral("b");
        QCOMPARE(f.title(1), title);
        QCOMPARE(f.titleEditor()->text(), title);
        QVERIFY(!f.c->edlg->body->holdsUnwrittenChanges());
    }

    // A window run while fast edit is shown has the form inside the window, showing the item it
    // opened; afterwards the panel has the form again, for the current row.
    void windowTakesTheFormFromFastEdit_data()
    {
        QTest::addColumn<QString>("run");
        QTest::addColumn<int>("result");
        QTest::newRow("double click, OK") << "double click" << 0;
        QTest::newRow("double click, closed") << "double click" << -1;
        QTest::newRow("add, OK") << "add" << 0;
        QTest::newRow("add, cancelled") << "add" << -1;
    }

    void windowTakesTheFormFromFastEdit()
    {
        QFETCH(QString, run);
        QFETCH(int, result);
        Controller f({D::FT_STRING}, {"a", "b", "c"});
        f.giveTitleAnEditor();
        QVERIFY(f.showOnScreen());
        f.clickRow(1);
        f.c->ribbon->editButton()->click();
        CEntryDlg *body = f.c->edlg->body;
        QVERIFY(f.c->itemPreview->fastEdit->isAncestorOf(body));

        bool inWindow = false;
        const D::slinedata *opened = nullptr;
        {
            CEntryDlgWin *window = f.c->edlg;
            FormDriver form(f.c.get(), result, [&](CEntryDlg *b) {
                inWindow = b->parentWidget() == window;
                opened = b->record;
            });
            if (run == "double click") {
                // The first click of the two selects the row, the second opens it.
                f.clickRow(0);
                emit f.grid()->itemDoubleClicked(f.grid()->item(0, 0));
            }
            else {
                f.c->OnAddItemNoWeb();
            }
            QCOMPARE(form.kinds, QStringList{"entryForm"});
        }
        QVERIFY(inWindow);
        if (run == "double click")
            QCOMPARE(opened, f.records().at(0));
        QCOMPARE(f.records().size(), run == "add" && result == 0 ? 4 : 3);

        QVERIFY(f.c->itemPreview->isFastEditActive());
        QVERIFY(f.c->itemPreview->fastEdit->isAncestorOf(body));
        QVERIFY(body->isVisible());
        QVERIFY(body->okButton->isHidden());
        QCOMPARE(body->record, f.records().at(f.currentRecord()));
    }

    // "Edit" in the item menu and "Edit Selected" on one row open the ordinary form of that item.
    void editOneItem_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("Edit") << true;
        QTest::newRow("Edit Selected, one row") << false;
    }

    void editOneItem()
    {
        QFETCH(bool, fromMenu);
        Controller f({D::FT_STRING, D::FT_NUMBER}, {"a", "b", "c"});
        f.select({1});
        f.grid()->setCurrentCell(1, 0);
        const D::slinedata *opened = nullptr;
        bool massEdit = true;
        FormDriver form(f.c.get(), -1, [&](CEntryDlg *body) {
            opened = body->record;
            massEdit = body->massEdit;
        });
        if (fromMenu) {
            QAction *edit = nullptr;
            for (QAction *a : f.c->itemMenu->actions()) {
                if (a->text() == QLatin1String("Edit"))
                    edit = a;
            }
            QVERIFY(edit);
            edit->trigger();
        }
        else {
            f.c->OnEditItems();
        }
        QCOMPARE(form.kinds, QStringList{"entryForm"});
        QCOMPARE(opened, f.records().at(1));
        QVERIFY(!massEdit);
        QCOMPARE(f.records().size(), 3);
        QVERIFY(!f.c->isAutoSaveSuspended());
    }

    void fastEditWithoutCurrentRow()
    {
        Controller f({D::FT_STRING}, {"a"});
        f.grid()->setCurrentCell(-1, -1);
        f.c->ribbon->statisticButton()->setChecked(true);
        f.c->OnFastEdit();
        QVERIFY(!f.c->datafile->modified);
        QVERIFY(f.c->ribbon->editButton()->isChecked());
        QVERIFY(!f.c->ribbon->statisticButton()->isChecked());
        QVERIFY(!f.c->itemPreview->isFastEditActive());
        QVERIFY(!f.c->edlg->body->record);
        QVERIFY(!f.c->isAutoSaveSuspended());
    }

    // Fast edit holds one suspension however many items it shows, and gives it back wherever
    // the panel closes; other commands' pairs keep counting meanwhile.
    void fastEditHoldsAutosaveOnce_data()
    {
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("Details") << "details";
        QTest::newRow("Statistic") << "statistic";
        QTest::newRow("rebuilt window") << "rebuild";
        QTest::newRow("selection cleared") << "unselect";
    }

    void fastEditHoldsAutosaveOnce()
    {
        QFETCH(QString, leaveBy);
        Controller f({D::FT_STRING}, {"a", "b", "c"});
        for (int row : {0, 1, 2}) {
            f.grid()->setCurrentCell(row, 0);
            f.c->OnFastEdit();
            QVERIFY(f.c->isAutoSaveSuspended());
        }
        QVERIFY(f.c->holdsFastEditSuspension());
        // The fast-edit check an add ends with neither takes nor gives back, and the add's own
        // pair counts on top of the hold.
        {
            FormDriver form(f.c.get(), 0);
            f.c->OnAddItemNoWeb();
            QVERIFY(form.suspendedInside);
        }
        QCOMPARE(f.records().size(), 4);
        QVERIFY(f.c->isAutoSaveSuspended());
        QVERIFY(f.c->holdsFastEditSuspension());

        if (leaveBy == "details")
            f.c->itemPreview->OnDetails();
        else if (leaveBy == "statistic")
            f.c->itemPreview->OnStat();
        else if (leaveBy == "unselect") {
            f.grid()->clearSelection();
            f.c->updateControlStatus();
            QVERIFY(!f.c->itemPreview->isFastEditActive());
        } else
            f.rebuildForm();
        QVERIFY(!f.c->holdsFastEditSuspension());
        QVERIFY(!f.c->isAutoSaveSuspended());
    }

    // Deleting the item fast edit shows leaves nothing to write into.
    void fastEditAfterDeletingItsItem()
    {
        Controller f({D::FT_STRING}, {"a", "b"});
        f.grid()->setCurrentCell(0, 0);
        f.c->OnFastEdit();
        f.c->datafile->doc.props.insert(askDeleteItemsKey, skipAskValue);
        f.select({0});
        f.c->OnDelItem();
        QCOMPARE(f.records().size(), 1);
        f.grid()->setCurrentCell(0, 0);
        f.c->OnFastEdit();
        QCOMPARE(f.c->edlg->body->record, f.records().at(0));
        QCOMPARE(f.rowTitle(0), QString("b"));
    }

    // Delete in the real window while fast edit shows an item: the panel stays and shows the
    // item that is current afterwards, as it now stands, ready for typing (no form without an
    // item, no values of the item gone). Deleting every item leaves the welcome page.
    void fastEditShowsTheItemLeftByADeletion_data()
    {
        QTest::addColumn<QList<int>>("rows");       // the rows deleted; fast edit shows the first
        QTest::addColumn<QString>("current");       // the title fast edit shows afterwards; "" none
        QTest::newRow("its own item") << QList<int>{1} << "c";
        QTest::newRow("its item and the last") << QList<int>{1, 2} << "a";
        QTest::newRow("every item") << QList<int>{0, 1, 2} << "";
    }
    void fastEditShowsTheItemLeftByADeletion()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, current);
        Controller f({D::FT_STRING}, {"a", "b", "c"});
        f.giveTitleAnEditor();
        QVERIFY(f.showOnScreen());
        f.clickRow(rows.first());
        f.c->ribbon->editButton()->click();
        QVERIFY(f.c->itemPreview->isFastEditActive());
        QCOMPARE(f.titleEditor()->text(), f.rowTitle(rows.first()));
        f.c->datafile->doc.props.insert(askDeleteItemsKey, skipAskValue);
        // The other rows join the selection as a Ctrl+click adds them.
        for (int row : rows.mid(1))
            QTest::mouseClick(f.grid()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              f.grid()->visualItemRect(f.grid()->item(row, 0)).center());
        QCOMPARE(f.grid()->selectionModel()->selectedRows().size(), rows.size());
        f.c->OnDelItem();
        QCoreApplication::processEvents();

        QCOMPARE(f.records().size(), 3 - rows.size());
        if (current.isEmpty()) {
            QVERIFY(!f.c->itemPreview->isFastEditActive());
            QVERIFY(f.c->itemPreview->shownHtml().contains("Welcome"));
            return;
        }
        QVERIFY2(f.currentRecord() >= 0, "no current item");
        QCOMPARE(f.title(f.currentRecord()), current);
        QVERIFY2(f.c->itemPreview->isFastEditActive(), "fast edit was put away");
        CEntryDlg *body = f.c->edlg->body;
        QCOMPARE(body->record, f.records().at(f.currentRecord()));
        QCOMPARE(body->itemId, f.currentRecord());
        QVERIFY(body->isEnabled());
        QCOMPARE(f.titleEditor()->text(), current);
        QVERIFY(f.titleEditor()->isEnabled());
        QVERIFY(!body->holdsUnwrittenChanges());
    }

    void rebuiltWindowKeepsWebPage()
    {
        Controller f({D::FT_STRING}, {"a"});
        QVERIFY(f.c->edlg->body->webView());
        QPointer<MyQWebEnginePage> page = f.c->edlg->body->webView()->webPage();
        QVERIFY(page);
        for (int round = 0; round < 2; ++round) {
            QPointer<CEntryDlgWin> old = f.c->edlg;
            f.rebuildForm();
            QVERIFY(!old);
            QVERIFY(page);
            QCOMPARE(f.c->keptWebPage(), page.data());
            QCOMPARE(f.c->edlg->body->webView()->webPage(), page.data());
        }
    }
};

ZT_TEST_WEBENGINE_MAIN(TestItemCommands)

#include "tstx_itemcommands.moc"
