/*
 * Tests the pages of the item entry form: which tabs, captions and editors a document structure
 * yields, where they are placed, what a fill shows in them, and how the camera, web view, mass
 * edit and window position behave. Most tests make a PagesFixture with a document and a record,
 * build a Form on it, call updateLayout with values already stored in the record or the template
 * record, and then read the editors back. Stored values have to be in place before the fill,
 * because the fill is what carries them into the editors. The tests share one local HTTP server,
 * while a screen override and the modal handler are reset around each of them.
 */
#include <QtTest>

#include <cmath>

#include "AweasomeListWidget.h"
#include "CCamWidget.h"
#include "CCategoryManager.h"
#include "CComboBox.h"
#include "CDateEdit.h"
#include "CEListWidget.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CFormulaWidget.h"
#include "CImageManager.h"
#include "CLineEdit.h"
#include "CLocationWidget.h"
#include "CRatingWidget.h"
#include "CTextEdit.h"
#include "CTimeEdit.h"
#include "CWView.h"
#include "EntryPagesFixture.h"
#include "LocalHttpServer.h"
#include "ModalSeam.h"
#include "MyQWebEnginePage.h"
#include "ScreenHelpers.h"
#include "WebTestSupport.h"

#include <QDirIterator>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QLabel>
#include <QListWidgetItem>
#include <QPointer>
#include <QStackedWidget>

#include <memory>

namespace {

using D = CDataFile;

// Counts the files at any depth below "coll/" in the fixture's folder. Directories are not
// counted, and a folder that does not exist gives 0, so the result can be compared directly with
// the number of pictures a test expects on disk.
int storedFiles(const PagesFixture &f)
{
    int n = 0;
    QDirIterator it(f.env.folder() + "coll/", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Gives the current date in the form yyyy-MM-dd, the same form in which the expected dates of the
// fill tests are written.
QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data supplies the rows for the slot
// without that ending, and init and cleanup run around every single row, not just around every
// function.
class TestEntryPages : public QObject
{
    Q_OBJECT

    LocalHttpServer m_server;

private slots:
    // Runs once before the other slots. A failed check here makes Qt Test skip the whole class, so
    // no test runs against a server that is not listening. The 9 by 6 size of the picture is
    // checked again in the click test, where it tells the picture's own size from its size on the
    // page.
    void initTestCase()
    {
        QVERIFY(m_server.isListening());
        m_server.setFile("/pics/a.png", "image/png", LocalHttpServer::png(9, 6));
    }

    // Pins the screen to 1280 by 1024 at 96 dpi, so that scaling and centring do not depend on the
    // machine. The "screen" row of firstPageCentresTheWindow computes its expected point from
    // these numbers.
    void init() { setPrimaryScreenOverride(QSize(1280, 1024), 96); }

    // Runs after failed tests as well. An installed modal handler may refer to a local list of the
    // test that has just ended, so it has to be replaced before anything else can open a box.
    void cleanup()
    {
        setPrimaryScreenOverride(QSize());
        ModalSeam::install({});
    }

    // One tab and page per form, then the two fixed pages; every field with an editor sits on
    // its page, fields on no page and the value-less types get nothing.
    void pagesFollowTheStructure()
    {
        PagesFixture f;
        Form w(f);
        CEntryDlg *form = w.form;

        // The fixture has two forms, so with the two fixed pages there are four tabs, four page
        // widgets and four pages in the stack, all in the same order.
        QStringList tabs;
        for (int i = 0; i < form->tabList->count(); ++i)
            tabs << form->tabList->item(i)->text();
        QCOMPARE(tabs, (QStringList{"Stamp", "Notes", "Web search", "Manage images"}));
        // The same constant serves as the item data role and as the value stored under it. Only
        // the first tab carries it; the loop below expects an invalid QVariant on the others,
        // which is different from a stored 0.
        QCOMPARE(form->tabList->item(0)->data(CEntryDlg::firstFormPageRole).toInt(), CEntryDlg::firstFormPageRole);
        for (int i = 1; i < form->tabList->count(); ++i)
            QVERIFY(!form->tabList->item(i)->data(CEntryDlg::firstFormPageRole).isValid());
        QCOMPARE(form->pageWidgets.size(), 4);
        QCOMPARE(form->pageStack->count(), 4);
        QCOMPARE(form->pageStack->currentIndex(), 0);

        // Collects the header positions in the order of fieldWidgets. The comparison is on the
        // whole list, so a missing field, an extra one and a changed order all fail.
        QList<int> withEditors;
        for (const CEntryDlg::fieldWidgetEntry &e : form->fieldWidgets)
            withEditors << e.headerIndex;
        using P = PagesFixture;
        QCOMPARE(withEditors, (QList<int>{P::title, P::number, P::mainImages, P::integer, P::date, P::otherImages,
                                          P::text, P::category, P::fixedCategory, P::tags, P::rating, P::icon,
                                          P::formula, P::location, P::time, P::idField, P::webPageField}));
        for (const CEntryDlg::fieldWidgetEntry &e : form->fieldWidgets) {
            // Pages in the header count from 1 and pageWidgets counts from 0. A field with page 3
            // therefore belongs to pageWidgets.at(2), which is the "Web search" page.
            const int page = f.doc.doc.docHeader.at(e.headerIndex).page - 1;
            // Caption and editor have to be direct children of the page, since their positions are
            // read as page coordinates elsewhere in these tests.
            QCOMPARE(e.caption()->parentWidget(), form->pageWidgets.at(page));
            QCOMPARE(e.editor()->parentWidget(), form->pageWidgets.at(page));
            QCOMPARE(qobject_cast<QLabel *>(e.caption())->text(), f.doc.doc.docHeader.at(e.headerIndex).caption);
        }
        // The page after the forms is "Web search".
        QCOMPARE(w.editor(P::webPageField)->parentWidget(), form->pageWidgets.at(2));
        QCOMPARE(form->mainImageManager, qobject_cast<CImageManager *>(w.editor(P::mainImages)));

        // The first page is as large as its widgets and a margin of 20.
        for (QObject *child : form->pageWidgets.at(0)->children()) {
            // children() returns every QObject, so anything that is not a widget is passed over.
            auto *wgt = qobject_cast<QWidget *>(child);
            if (!wgt)
                continue;
            // QRect::right() is the last pixel inside, that is left + width - 1. A widget at x 16
            // with a width of 240 has right() 255, so the page has to be at least 275 wide.
            QVERIFY(wgt->geometry().right() + 20 <= form->pageSize.width());
            QVERIFY(wgt->geometry().bottom() + 20 <= form->pageSize.height());
        }
    }

    // The editor of each field type; the value-less types have neither caption nor editor.
    void editorOfEachType_data()
    {
        // An empty class name stands for a field that must have no editor. The field numbers are
        // cast to int because Qt Test requires the type of each cell to match the type of its
        // column.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("editorClass");
        using P = PagesFixture;
        QTest::newRow("String") << int(P::title) << "CLineEdit";
        QTest::newRow("Number") << int(P::number) << "CLineEdit";
        QTest::newRow("Integer") << int(P::integer) << "CLineEdit";
        QTest::newRow("Text") << int(P::text) << "CTextEdit";
        QTest::newRow("Date") << int(P::date) << "CDateEdit";
        QTest::newRow("Category") << int(P::category) << "CComboBox";
        QTest::newRow("Fixed Category") << int(P::fixedCategory) << "CComboBox";
        QTest::newRow("Rating") << int(P::rating) << "CRatingWidget";
        QTest::newRow("Image List") << int(P::otherImages) << "CImageManager";
        QTest::newRow("Icon") << int(P::icon) << "CImageManager";
        QTest::newRow("Tags") << int(P::tags) << "CCategoryManager";
        QTest::newRow("Formula") << int(P::formula) << "CFormulaWidget";
        QTest::newRow("Location") << int(P::location) << "CLocationWidget";
        QTest::newRow("Time") << int(P::time) << "CTimeEdit";
        QTest::newRow("type 5") << int(P::none5) << "";
        QTest::newRow("type 12") << int(P::type12) << "";
        QTest::newRow("Authors") << int(P::authors) << "";
        QTest::newRow("on no page") << int(P::noPage) << "";
    }

    void editorOfEachType()
    {
        QFETCH(int, field);
        QFETCH(QString, editorClass);
        PagesFixture f;
        Form w(f);
        QWidget *editor = w.editor(field);
        // A missing editor gives a null QString, which compares equal to the empty class name of
        // the rows without an editor. The meta object names the actual class, so a base class or a
        // plain Qt widget in place of the expected one fails.
        QCOMPARE(editor ? QString(editor->metaObject()->className()) : QString(), editorClass);
        // Nothing of the field anywhere on the pages, not even a caption.
        if (editorClass.isEmpty()) {
            // Looks through the labels themselves and not through fieldWidgets, since a caption
            // placed by mistake need not have an entry there.
            for (QWidget *page : w.form->pageWidgets)
                for (QLabel *label : page->findChildren<QLabel *>())
                    QVERIFY(label->text() != f.doc.doc.docHeader.at(field).caption);
        }
    }

    // Stored positions are in units of 8 pixels; the scale then multiplies and rounds.
    void placementIsScaled_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("captionPos");
        QTest::addColumn<QSize>("editorSize");
        // At scale 1 the caption is at 2 by 5 units, 2 * 8 = 16 and 5 * 8 = 40, and the editor
        // measures 30 by 3 units, 240 by 24 pixels. At 1.25 these become (20, 50) and 300 by 30.
        QTest::newRow("1.0") << 1.0 << QPoint(16, 40) << QSize(240, 24);
        QTest::newRow("1.5") << 1.5 << QPoint(24, 60) << QSize(360, 36);
        QTest::newRow("1.25") << 1.25 << QPoint(20, 50) << QSize(300, 30);
    }

    void placementIsScaled()
    {
        QFETCH(double, scale);
        QFETCH(QPoint, captionPos);
        QFETCH(QSize, editorSize);
        PagesFixture f(scale);
        Form w(f);
        QCOMPARE(w.form->formScale, scale);
        QCOMPARE(w.caption(PagesFixture::title)->pos(), captionPos);
        QCOMPARE(w.editor(PagesFixture::title)->size(), editorSize);
    }

    // Rows of 16 pixels read left to right; equal keys keep the order of the structure.
    void tabOrderReadsRowsOfSixteen()
    {
        // The scale is part of the case: one stored unit comes to 8 * 1.25 = 10 pixels, so
        // positions in pixels differ from the stored ones by more than the factor 8.
        PagesFixture f(1.25);
        D::sheaderdata h;
        h.type = D::FT_STRING;
        h.page = 1;
        h.editSize = (2 << 8) | 10;
        QList<D::sheaderdata> header;
        // At scale 1.25: A at (300, 100), B at (20, 110), C and D both at (20, 200).
        const QList<QPair<QString, int>> fields{{"A", (10 << 8) | 30}, {"B", (11 << 8) | 2}, {"C", (20 << 8) | 2},
                                                {"D", (20 << 8) | 2}};
        for (const auto &p : fields) {
            h.key = h.caption = p.first;
            h.editPos = p.second;
            header << h;
        }
        // The fixture's own structure is replaced before the Form is made, because the editors are
        // built from the header and forms found at that time. updateDocumentState comes after both
        // have been set.
        f.doc.clear();
        f.doc.doc.docHeader = header;
        f.doc.doc.forms = {D::sForm{QStringLiteral("Only"), QIcon()}};
        f.doc.updateDocumentState();
        Form w(f);
        // The rule is at work only if these two positions hold. A at y 100 and B at y 110 both
        // fall in row 6 (100 / 16 and 110 / 16, cut to whole numbers), so B comes first by its
        // smaller x although A lies higher.
        QCOMPARE(w.editor(0)->pos(), QPoint(300, 100));
        QCOMPARE(w.editor(1)->pos(), QPoint(20, 110));
        // The editors as the focus chain meets them, from B on (their inner parts passed over).
        const QList<QWidget *> editors{w.editor(0), w.editor(1), w.editor(2), w.editor(3)};
        QList<QWidget *> met{w.editor(1)};
        // The focus chain is a ring, so the walk stops when it is back at B or when four editors
        // have been met. Without the first condition an editor missing from the chain would make
        // the loop endless.
        for (QWidget *at = w.editor(1)->nextInFocusChain(); at != w.editor(1) && met.size() < 4;
             at = at->nextInFocusChain()) {
            if (editors.contains(at))
                met << at;
        }
        // C and D share the same position in row 12 (200 / 16), so only their order in the header
        // can decide between them.
        QCOMPARE(met, (QList<QWidget *>{w.editor(1), w.editor(0), w.editor(2), w.editor(3)}));
    }

    // A Category takes typed values, a Fixed Category only its listed ones.
    void typingIntoCategories_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<bool>("typable");
        QTest::newRow("Category") << int(PagesFixture::category) << true;
        QTest::newRow("Fixed Category") << int(PagesFixture::fixedCategory) << false;
    }

    void typingIntoCategories()
    {
        QFETCH(int, field);
        QFETCH(bool, typable);
        PagesFixture f;
        Form w(f);
        // The form is filled first, so that the choices and the current text are in place before
        // any key arrives.
        w.form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
        auto *combo = qobject_cast<CComboBox *>(w.editor(field));
        QVERIFY(combo);
        const QString before = combo->currentText();
        // The keys go to the text field inside the combo box, as typed keys would, and not to the
        // combo box itself.
        QTest::keyClicks(combo->textField(), "Zq");
        // Both comparisons are needed. If a Fixed Category took only the "Z", the text would
        // differ from before + "Zq" and this line would pass; the next one would catch it.
        QCOMPARE(combo->currentText() == before + "Zq", typable);
        QCOMPARE(combo->currentText() == before, !typable);
    }

    // Camera pictures go to the Image List at header position 2 only, once each however often
    // the pages are built and filled.
    void cameraPicturesGoToTheMainImages()
    {
        PagesFixture f;
        Form w(f);
        // Two more builds and four fills come before the capture. A connection added at each of
        // them instead of once would store the one picture several times over.
        for (int round = 0; round < 2; ++round) {
            w.form->buildPages(&f.doc, true);
            w.form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
            w.form->updateLayout(&f.doc, f.record, false, 1, false, false, true);
        }
        auto *main = qobject_cast<CImageManager *>(w.editor(PagesFixture::mainImages));
        auto *other = qobject_cast<CImageManager *>(w.editor(PagesFixture::otherImages));
        QVERIFY(main && other && w.form->cameraWidget);
        QCOMPARE(w.form->mainImageManager, main);

        QImage *picture = new QImage(40, 30, QImage::Format_RGB32);
        picture->fill(Qt::darkCyan);
        emit w.form->cameraWidget->imageCaptured(picture);
        // The signal is emitted once and the result is read without running the event loop, so the
        // picture has to be added and stored by the time emit returns.
        QCOMPARE(main->entries.size(), 1);
        QVERIFY(main->entries.first().id >= 0);
        QCOMPARE(other->entries.size(), 0);
        // One entry in the editor alone would not prove a single store. The count covers
        // everything below "coll/", so a second copy on disk fails here.
        QCOMPARE(storedFiles(f), 1);
    }

    // Without an Image List at position 2 a capture goes nowhere, and nothing is stored.
    void cameraWithoutMainImages()
    {
        // The second argument puts a String where the main Image List would otherwise be. The
        // other Image List is still on the form and must not step in for it.
        PagesFixture f(1.0, D::FT_STRING);
        Form w(f);
        QVERIFY(!w.form->mainImageManager);
        QStringList boxes;
        // Notes the kind of any modal box and answers it at once, so that an unexpected message
        // ends in a failed check on the list instead of a test waiting for a click.
        ModalSeam::install([&boxes](const ModalSeam::Request &r) {
            boxes << r.kind;
            ModalSeam::Answer a;
            a.answered = true;
            return a;
        });
        auto *picture = new QImage(40, 30, QImage::Format_RGB32);
        picture->fill(Qt::darkCyan);
        emit w.form->cameraWidget->imageCaptured(picture);
        auto *other = qobject_cast<CImageManager *>(w.editor(PagesFixture::otherImages));
        QCOMPARE(other->entries.size(), 0);
        QVERIFY(boxes.isEmpty());
        QCOMPARE(storedFiles(f), 0);
    }

    // What each editor shows after a fill, at the edges of the filling rules.
    void fillEdges_data()
    {
        // The stored value travels as a QVariant because its meaning depends on the field: a text,
        // a packed number, or for a formula a list of value, result text and a name. The expected
        // text is whatever shown() makes of the editor.
        QTest::addColumn<int>("field");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("where"); // "record", "template" (new item) or "defaults" (default-values form)
        QTest::addColumn<QString>("expected");
        using P = PagesFixture;
        // Dates pack the year above bit 16, the month into bits 8 to 15 and the day into the low
        // eight bits, so this is 2021-03-04.
        const int dateValue = (2021 << 16) | (3 << 8) | 4;
        // The expected text joins the shown value and the current index with "@". "green" has
        // index 1 and "blue" index 2; -1 means that no listed choice is selected, and the violet
        // row shows that the text is still displayed in that case.
        QTest::newRow("Fixed Category default on a new item") << int(P::fixedCategory) << QVariant("green") << "template"
                                                              << "green@1";
        QTest::newRow("Fixed Category listed value") << int(P::fixedCategory) << QVariant("blue") << "record"
                                                     << "blue@2";
        QTest::newRow("Fixed Category value no longer listed") << int(P::fixedCategory) << QVariant("violet")
                                                               << "record" << "violet@-1";
        QTest::newRow("Fixed Category empty") << int(P::fixedCategory) << QVariant("") << "record" << "@-1";
        QTest::newRow("Category value outside its list") << int(P::category) << QVariant("Hinged") << "record"
                                                         << "Hinged";
        // Times pack hour, minute and second the same way: 14 * 65536 + 30 * 256 is 925184 and
        // shows as 14:30:00.
        QTest::newRow("Time 14:30") << int(P::time) << QVariant(14 * 65536 + 30 * 256) << "record" << "14:30:00";
        QTest::newRow("Time with seconds") << int(P::time) << QVariant(9 * 65536 + 5 * 256 + 7) << "record"
                                           << "09:05:07";
        QTest::newRow("Date packed") << int(P::date) << QVariant(dateValue) << "record" << "2021-03-04";
        // A stored -1 stands for the current date. On an item and on a new item the editor shows
        // the date itself; on the default values it also shows the option as switched on, which a
        // fixed date leaves off.
        QTest::newRow("Date -1 on an item") << int(P::date) << QVariant(-1) << "record" << "TODAY";
        QTest::newRow("Date -1 on a new item") << int(P::date) << QVariant(-1) << "template" << "TODAY";
        QTest::newRow("Date -1 on the default values") << int(P::date) << QVariant(-1) << "defaults"
                                                       << "TODAY option on";
        QTest::newRow("Date set on the default values") << int(P::date) << QVariant(dateValue) << "defaults"
                                                        << "2021-03-04 option off";
        QTest::newRow("Integer") << int(P::integer) << QVariant(-42) << "record" << "-42";
        QTest::newRow("Rating") << int(P::rating) << QVariant(4) << "record" << "4";
        QTest::newRow("Text") << int(P::text) << QVariant("two\nlines") << "record" << "two\nlines";
        // A text that is no number is shown as it is. If the text is numeric or empty, the value
        // is shown instead, so 3.5 with the text "3.50" appears as 3.5.
        QTest::newRow("Formula text result") << int(P::formula) << QVariant(QVariantList{2.5, "abc", "f_f1"})
                                             << "record" << "abc | f_f1";
        QTest::newRow("Formula numeric result shows the value")
            << int(P::formula) << QVariant(QVariantList{3.5, "3.50", "f_f1"}) << "record" << "3.5 | f_f1";
        QTest::newRow("Formula without a result") << int(P::formula) << QVariant(QVariantList{7.0, "", ""})
                                                  << "record" << "7 | ";
        // Six significant digits, the default of QString::number, would turn this value into
        // 1.23457e+06 and the million of the next row into 1e+06. Both rows require the digits
        // written out.
        QTest::newRow("Formula of a million cents") << int(P::formula)
                                                    << QVariant(QVariantList{1234567.89, "1234567.89", "f_f1"})
                                                    << "record" << "1234567.89 | f_f1";
        QTest::newRow("Formula of a million without a result") << int(P::formula)
                                                               << QVariant(QVariantList{1000000.0, "", ""})
                                                               << "record" << "1000000 | ";
    }

    void fillEdges()
    {
        QFETCH(int, field);
        QFETCH(QVariant, stored);
        QFETCH(QString, where);
        QFETCH(QString, expected);
        // The date is put in when the row runs and not when the table is built; rows without the
        // word are left unchanged.
        expected.replace("TODAY", today());

        PagesFixture f;
        // Rows for a new item and for the default values both store into the template record. For
        // a new item the form is still given f.record below, so the expected value can only come
        // from the template.
        D::slinedata *target = where == "record" ? f.record : f.doc.doc.templateRecord;
        const QString key = f.key(field);
        switch (f.doc.doc.docHeader.at(field).type) {
        case D::FT_FIXEDCATEGORY:
            target->setFixedCategoryValue(field, stored.toString(), key);
            break;
        case D::FT_CATEGORY:
            target->setCategoryValue(field, stored.toString(), key);
            break;
        case D::FT_TEXT:
            target->setStringValue(field, stored.toString(), D::FT_TEXT, key);
            break;
        case D::FT_FORMULA: {
            // The list holds the value, the result text and the name, in that order, as the rows
            // of the table write them.
            const QVariantList v = stored.toList();
            target->setFormulaField(field, D::sfieldFormula(v[0].toDouble(), v[1].toString(), QString(),
                                                            v[2].toString(), 0, QString(), key),
                                    key);
            break;
        }
        // Dates, times, integers and ratings share the integer setter; the type from the header
        // tells it which of them is being stored.
        default:
            target->setIntValue(field, stored.toInt(), f.doc.doc.docHeader.at(field).type, key);
            break;
        }

        // The second constructor argument makes the form for default values. The value is stored
        // before this line and the fill comes after it, so the editor can only show it through
        // updateLayout.
        Form w(f, where == "defaults");
        if (where == "defaults") {
            // The flag is set on the template record before the fill, and the item number is -1
            // because default values belong to no item.
            f.doc.doc.templateRecord->editingDefaults = true;
            w.form->updateLayout(&f.doc, f.doc.doc.templateRecord, false, -1, false, true, true);
        }
        else {
            w.form->updateLayout(&f.doc, f.record, where == "template", 1, false, true, true);
        }
        QCOMPARE(shown(w.editor(field)), expected);
    }

    // The Category list: the field's values and the items' values of 1 to 127 characters,
    // sorted by code unit, each once.
    void categoryChoices()
    {
        // "Mint" is on no item here, so it has to come from the field's own list. "Blue" is stored
        // twice but expected once, and the empty text and the 128 characters are expected to be
        // absent.
        PagesFixture f;
        const QString key = f.key(PagesFixture::category);
        const QString longest(127, QChar('x'));
        const QString tooLong(128, QChar('y'));
        for (const QString &v : {QString("used"), QString("Blue"), QString("blue"), QString(""), longest, tooLong,
                                 QString("Blue")})
            f.addRecord()->setCategoryValue(PagesFixture::category, v, key);
        Form w(f);
        w.form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
        auto *combo = qobject_cast<CComboBox *>(w.editor(PagesFixture::category));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // Sorting by code unit puts capitals before small letters: B is 66, M 77, b 98, u 117 and
        // x 120. A sort that ignores case would place "blue" before "Mint".
        QCOMPARE(items, (QStringList{"Blue", "Mint", "blue", "used", longest}));
    }

    // Numbers and locations show the value to fifteen significant digits, the most a double
    // holds for any decimal, in the shortest text written out in full: what was typed or
    // imported, without the hair by which sums and imports miss it, without losing a digit
    // and without an exponent.
    void numbersReadBack_data()
    {
        // 0.1 + 0.2 is stored as about 0.30000000000000004 and has to read 0.3, and 8.2 * 3 falls
        // just short of 24.6. Whole numbers go beyond fifteen digits: 2^53 - 1 has sixteen, and
        // cutting it to fifteen would give 9007199254740990 and change the value on the next edit.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.5") << 2.5 << "2.5";
        QTest::newRow("100") << 100.0 << "100";
        QTest::newRow("1e20") << 1e20 << "100000000000000000000";
        QTest::newRow("1234567.89") << 1234567.89 << "1234567.89";
        QTest::newRow("2.5e10") << 2.5e10 << "25000000000";
        QTest::newRow("a million") << 1000000.0 << "1000000";
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0.3";
        QTest::newRow("a hair above 0.9919") << std::nextafter(0.9919, 1.0) << "0.9919";
        QTest::newRow("a hair below 24.6") << 8.2 * 3 << "24.6";
        QTest::newRow("fifteen digits") << 123456789.012345 << "123456789.012345";
        // An edit starts from what the form shows: every digit of a whole number.
        QTest::newRow("2^53 - 1") << 9007199254740991.0 << "9007199254740991";
        QTest::newRow("negative small") << -0.000015 << "-0.000015";
        QTest::newRow("8-digit coordinate") << 48.12345678 << "48.12345678";
        QTest::newRow("negative coordinate") << -122.41941550 << "-122.4194155";
        QTest::newRow("zero") << 0.0 << "0";
    }

    void numbersReadBack()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        PagesFixture f;
        f.record->setNumberValue(PagesFixture::number, value, f.key(PagesFixture::number));
        // The longitude gets the negated value, so each row is also tried with the other sign.
        // Rows such as 1e20 lie outside any real coordinate; here only the conversion to text
        // matters.
        f.record->setLocation(PagesFixture::location, value, -value, f.key(PagesFixture::location));
        Form w(f);
        w.form->updateLayout(&f.doc, f.record, false, 1, false, true, true);

        const QString number = shown(w.editor(PagesFixture::number));
        QCOMPARE(number, text);
        // The tolerance is relative to the stored value, so tiny and huge rows are held to the
        // same precision. For 0 it shrinks to nothing and the text has to read back as exactly 0.
        const auto near = [](double read, double stored) { return qAbs(read - stored) <= qAbs(stored) * 1e-15; };
        QVERIFY(near(number.toDouble(), value));
        auto *loc = qobject_cast<CLocationWidget *>(w.editor(PagesFixture::location));
        // The latitude is compared as text, the longitude only as a number. In the zero row the
        // longitude is -0.0, which equals 0 whether or not its text carries a sign.
        QCOMPARE(loc->latitudeEdit()->text(), text);
        QVERIFY(near(loc->longitudeEdit()->text().toDouble(), -value));
    }

    // A mass edit hides the two picture pages, marks every editor and shuts the picture editors;
    // filling the same form for one item brings all of it back.
    void massEditAndBack()
    {
        PagesFixture f;
        using P = PagesFixture;
        // Values that differ from what the editors start with, so that filling changes them.
        f.record->setTimeValue(P::time, D::sfieldTime::pack(14, 30, 5), f.key(P::time));
        f.record->setDateValue(P::date, (2019 << 16) | (5 << 8) | 6, f.key(P::date));
        f.record->setRatingValue(P::rating, 2, f.key(P::rating));
        f.record->setStringValue(P::text, "notes", D::FT_TEXT, f.key(P::text));
        f.record->setStringValue(P::title, "Penny Black", D::FT_STRING, "title");
        f.record->setCategoryValue(P::category, "used", f.key(P::category));
        f.record->setFixedCategoryValue(P::fixedCategory, "blue", f.key(P::fixedCategory));
        f.record->setTags(P::tags, {1}, f.key(P::tags));
        f.record->setLocation(P::location, 1.5, 2.5, f.key(P::location));
        Form w(f);
        CEntryDlg *form = w.form;
        // The two fixed pages come last, so n - 1 is "Manage images" and n - 2 is "Web search".
        const int n = form->tabList->count();
        const QList<int> pictureFields{P::mainImages, P::otherImages, P::icon};
        // The second round repeats both modes on the same form, so anything left behind by the
        // first mass edit or by the return from it shows up.
        for (const bool mass : {true, false, true, false}) {
            form->updateLayout(&f.doc, f.record, false, 1, mass, true, true);
            QCOMPARE(form->massEdit, mass);
            QCOMPARE(form->tabList->item(n - 1)->isHidden(), mass);
            QCOMPARE(form->tabList->item(n - 2)->isHidden(), mass);
            QVERIFY(!form->tabList->item(0)->isHidden());
            // The picture editors stay on their pages and are only disabled in a mass edit; the
            // other editors are told apart by their mark alone.
            for (int field : pictureFields)
                QCOMPARE(w.editor(field)->isEnabled(), !mass);
            // The fill itself is no edit: every mark is the untouched one.
            for (const CEntryDlg::fieldWidgetEntry &e : form->fieldWidgets)
                QCOMPARE(e.editor()->property("isMassEdit").toString(), QString(mass ? "true" : "false"));
        }
    }

    // The phrase of the web-search page: the title, a blank and the String "id".
    void searchPhrase_data()
    {
        // The blank belongs between two texts only. With one of them empty the phrase is the other
        // without a leading or trailing blank, and with both empty it is empty.
        QTest::addColumn<QString>("titleText");
        QTest::addColumn<QString>("idText");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("both") << "Penny Black" << "SG 2" << "Penny Black SG 2";
        QTest::newRow("no title") << "" << "SG 2" << "SG 2";
        QTest::newRow("no id") << "Penny Black" << "" << "Penny Black";
        QTest::newRow("neither") << "" << "" << "";
    }

    void searchPhrase()
    {
        QFETCH(QString, titleText);
        QFETCH(QString, idText);
        QFETCH(QString, phrase);
        PagesFixture f;
        f.record->setStringValue(PagesFixture::title, titleText, D::FT_STRING, "title");
        f.record->setStringValue(PagesFixture::idField, idText, D::FT_STRING, "id");
        Form w(f);
        w.form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
        QCOMPARE(w.form->phraseEdit->text(), phrase);
        QCOMPARE(w.form->addressEdit->text(), QString("https://www.google.com/"));
    }

    // Opening on the first page centres the window on the main window, or on the screen when
    // the window has no parent; moving to another item leaves it where it is.
    void firstPageCentresTheWindow_data()
    {
        // On the main window the point is (200, 195): 100 + 200 / 2 and 80 + 230 / 2. On the
        // screen it is (240, 227). The last row expects the point to which the test itself moves
        // the window.
        QTest::addColumn<QString>("parent");
        QTest::addColumn<bool>("firstTab");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("main window") << "main" << true << QPoint(100 + (1000 - 800) / 2, 80 + (800 - 570) / 2);
        QTest::newRow("screen") << "none" << true << QPoint((1280 - 800) / 2, (1024 - 570) / 2);
        QTest::newRow("another item") << "main" << false << QPoint(30, 40);
    }

    void firstPageCentresTheWindow()
    {
        QFETCH(QString, parent);
        QFETCH(bool, firstTab);
        QFETCH(QPoint, expected);
        PagesFixture f;
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 1000, 800);
        // The window's parent is a child of the main window and not the main window itself, so
        // centring has to find the top-level window above it. Centring on this small child would
        // give another point.
        auto *controller = new QWidget(&mainWindow);
        // Declared after mainWindow and therefore destroyed before it. In the other order the
        // controller would delete this stack object as its child.
        CEntryDlgWin win(parent == "main" ? controller : nullptr, &f.env.store, &f.env.settings, false);
        win.body->buildPages(&f.doc, true);
        // Size and start position are set after the build and before the fill, since the expected
        // points are computed from 800 by 570 and (30, 40) must be where the window stands when
        // updateLayout runs.
        win.resize(800, 570);
        win.move(30, 40);
        win.body->updateLayout(&f.doc, f.record, false, 1, false, firstTab, true);
        QCOMPARE(win.pos(), expected);
    }

    // No document, no record or no forms: the form is left as it was.
    void refusals_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("document") << "document";
        QTest::newRow("record") << "record";
        QTest::newRow("forms") << "forms";
    }

    void refusals()
    {
        QFETCH(QString, missing);
        PagesFixture f;
        f.record->setStringValue(PagesFixture::title, "kept", D::FT_STRING, "title");
        Form w(f);
        // The forms have to go before the pages are built again; the Form above was still built
        // with them.
        if (missing == "forms") {
            f.doc.doc.forms.clear();
            w.form->buildPages(&f.doc, true);
        }
        // Item 7 and mass edit are passed on purpose. They differ from the initial -1 and false,
        // so the checks below show that a refused call has taken over none of its arguments.
        w.form->updateLayout(missing == "document" ? nullptr : &f.doc, missing == "record" ? nullptr : f.record, false,
                             7, true, true, true);
        QVERIFY(!w.form->record);
        QCOMPARE(w.form->itemId, -1);
        QVERIFY(!w.form->massEdit);
        QVERIFY(!w.form->hasSnapshot());
    }

    // The web view outlives a rebuild of the pages and moves into the new scene; a page the
    // controller hands in goes into it and outlives the form.
    void webViewAcrossBuilds()
    {
        PagesFixture f;
        // A QPointer turns null when its object is deleted, so it can tell after the block whether
        // the form took the page down with it.
        QPointer<MyQWebEnginePage> kept;
        {
            Form w(f);
            CWView *view = w.form->webView();
            QVERIFY(view);
            QVERIFY(view->webPage());
            w.form->buildPages(&f.doc, true);
            QCOMPARE(w.form->webView(), view);
            QVERIFY(view->graphicsProxyWidget());
            // The proxy is compared with the scene the form holds after the rebuild; a view left
            // behind in the old scene would not be visible.
            QCOMPARE(view->graphicsProxyWidget()->scene(), w.form->scene);
            QCOMPARE(view->size(), QSize(CEntryDlg::webViewWidth, CEntryDlg::webViewHeight));

            kept = new MyQWebEnginePage(nullptr);
            // The page is assigned before the build because buildPages is the step that puts it
            // into the view.
            w.form->webPage = kept;
            w.form->buildPages(&f.doc, true);
            QCOMPARE(w.form->webView()->webPage(), kept.data());
        }
        QVERIFY(kept);
        // The page was created without a parent and the form does not own it, so the test deletes
        // it.
        delete kept;
    }

    // A fill empties the web-search page of whatever the last item left there.
    void fillEmptiesTheWebPage()
    {
        PagesFixture f;
        Form w(f);
        CWView *view = w.form->webView();
        // The old content has to be really loaded before the fill. Without the wait for its title
        // the page could still be blank, and the check at the end would prove nothing.
        view->setHtml("<html><head><title>last item</title></head><body>results</body></html>");
        QVERIFY(WebTest::waitForTitle(view->webPage(), "last item"));
        w.form->updateLayout(&f.doc, f.record, false, 1, false, true, true);
        // The page empties asynchronously, so the script is asked repeatedly. The document must
        // have finished loading and its body must hold nothing, not even white space, behind the
        // "|".
        ZT_WAIT_COMPARE(WebTest::evalJs(view->webPage(), "document.readyState + '|' + document.body.innerHTML").toString(),
                        QString("complete|"), "the emptied page", WebTest::ceilingMs);
    }

    // Double and right clicks on a picture in the scaled view reach the page through the proxy.
    void clicksReachThePageThroughTheScene()
    {
        PagesFixture f;
        Form w(f);
        CEntryDlg *form = w.form;
        // The window has to be shown and exposed first: the native window that receives the clicks
        // and the mapping between view, scene and viewport depend on it.
        w.win->resize(900, 640);
        w.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.win.get()));
        // Row 2 is the "Web search" page, after the two forms. Choosing the tab has to switch the
        // page stack as well.
        form->tabList->setCurrentRow(2);
        QCOMPARE(form->pageStack->currentIndex(), 2);
        QTRY_VERIFY(form->graphicsView->isVisible());

        CWView *view = form->webView();
        // The picture covers x 100 to 400 and y 100 to 300 of the page, with no body margin to
        // shift it, so its centre is (250, 200).
        view->setHtml("<html><head><title>picks</title></head><body style='margin:0'><img id='a' src='"
                      + m_server.url("/pics/a.png")
                      + "' style='position:absolute; left:100px; top:100px; width:300px; height:200px'></body></html>");
        QVERIFY(WebTest::waitForInjected(view->webPage(), "picks"));
        QSignalSpy picked(view, &CWView::imageClicked);

        // The point goes from the web view through its proxy into the scene, from there into the
        // viewport and finally into the window. A scaled view changes it on the way, so it cannot
        // be used directly.
        const QPointF inScene = view->graphicsProxyWidget()->mapToScene(QPointF(250, 200));
        const QPoint inViewport = form->graphicsView->mapFromScene(inScene);
        // Outside the visible part of the viewport the clicks would land on something else and the
        // test would only run into its timeout.
        QVERIFY(form->graphicsView->viewport()->rect().contains(inViewport));
        QWindow *window = w.win->windowHandle();
        const QPoint at = form->graphicsView->viewport()->mapTo(w.win.get(), inViewport);

        // The events are sent to the native window and not to the web view, so they take the whole
        // way through graphics view, scene and proxy. The two press and release pairs at one point
        // make up the double click.
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE_WITH_TIMEOUT(picked.count(), 1, WebTest::ceilingMs);
        // The signal has to carry the picture as served, 9 by 6, and not the 300 by 200 to which
        // the page stretches it.
        QCOMPARE(picked.first().first().value<QPixmap>().size(), QSize(9, 6));

        // A single right click is enough for a second signal; the spy keeps counting, so 2 is
        // expected in total.
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, at);
        QTRY_COMPARE_WITH_TIMEOUT(picked.count(), 2, WebTest::ceilingMs);
    }
};

// Supplies the main function that runs the class. The class is declared with Q_OBJECT in a source
// file, which is why its moc output has to be included after it.
ZT_TEST_WEBENGINE_MAIN(TestEntryPages)

#include "tstx_entrypages.moc"
