#include <QtTest>

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "CTEFieldDlg.h"
#include "CTEFieldDlgWin.h"
#include "CTEPage.h"
#include "CTEPageDlg.h"
#include "CTEPageDlgWin.h"
#include "CTEPageItem.h"
#include "CTmplEditor.h"
#include "CTmplEditorWin.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "ScrollArea.h"
#include "StampCollectionStructure.h"
#include "StructureChange.h"
#include "ZtTestEnvironment.h"

#include <QAction>
#include <QBuffer>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// Answers every box and dialog the editor opens: questions with `questionAnswer`, the field
// and page dialogs through their actions (by default a confirmed dialog).
struct EditorSeam
{
    QStringList boxes; // kind + "|" + text
    int questionAnswer = 0;
    std::function<void(CTEFieldDlg *)> fieldAction = [](CTEFieldDlg *b) {
        b->captionEdit->setText(QStringLiteral("Added"));
        b->OnOk();
    };
    std::function<void(CTEPageDlg *)> pageAction = [](CTEPageDlg *b) { b->OnOk(); };
    ModalSeam::Handler previous;

    EditorSeam()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            boxes.append(r.kind + QLatin1Char('|') + r.text);
            if (auto *w = qobject_cast<CTEFieldDlgWin *>(r.dialog))
                fieldAction(w->body);
            else if (auto *w = qobject_cast<CTEPageDlgWin *>(r.dialog))
                pageAction(w->body);
            else if (r.kind == QLatin1String("question"))
                a.result = questionAnswer;
            return a;
        });
    }
    ~EditorSeam() { ModalSeam::install(previous); }
    int count(const QString &kind) const
    {
        int n = 0;
        for (const QString &b : boxes)
            n += b.startsWith(kind + QLatin1Char('|'));
        return n;
    }
};

D::sheaderdata field(const char *key, int type, int page, int column)
{
    D::sheaderdata h;
    h.key = QString::fromLatin1(key);
    h.caption = h.key.toUpper();
    h.type = type;
    h.page = page;
    h.titlePos = column;
    h.editPos = 0x200 | column;
    h.titleSize = 0x210;
    h.editSize = 0x310;
    return h;
}

D::sForm form(const QString &name)
{
    D::sForm f;
    f.name = name;
    return f;
}

QByteArray savedBytes(D &d)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    s.setVersion(QDataStream::Qt_4_6);
    d.save(s, d.currentFolder(), d.currentFolder() + "coll.znt", false, true);
    return buffer.data();
}

// The cells a field takes on its page: its title and its editor.
QList<QRect> fieldCells(const D::sheaderdata &f)
{
    const auto cells = [](int pos, int size) {
        return QRect(pos & 0xFF, (pos >> 8) & 0xFF, size & 0xFF, (size >> 8) & 0xFF);
    };
    return {cells(f.titlePos, f.titleSize), cells(f.editPos, f.editSize)};
}

// Every overlap of a field from `firstNew` on with another field of its page, one line each.
QString overlapsOfNewFields(const QList<D::sheaderdata> &header, int firstNew)
{
    QStringList found;
    for (int n = firstNew; n < header.size(); ++n) {
        for (int m = 0; m < header.size(); ++m) {
            if (m == n || header.at(m).page != header.at(n).page)
                continue;
            for (const QRect &a : fieldCells(header.at(n)))
                for (const QRect &b : fieldCells(header.at(m)))
                    if (a.intersects(b))
                        found << QStringLiteral("%1 over %2").arg(header.at(n).key, header.at(m).key);
        }
    }
    return found.join('\n');
}

} // namespace

class TestTmplEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentEnv> env;
    std::unique_ptr<CTmplEditorWin> win;
    CTmplEditor *ed = nullptr;

    // Three pages; "title" and "images" on page 1, "country" and "year" on page 2, "notes" on
    // page 3, an Icon field on page 1 and "loose" on no page; two records.
    void makeDocument()
    {
        D &d = env->doc;
        d.doc.docHeader = {field("title", D::FT_STRING, 1, 0),     field("images", D::FT_IMAGELIST, 2, 0),
                           field("country", D::FT_STRING, 2, 20),  field("year", D::FT_INTEGER, 2, 40),
                           field("notes", D::FT_TEXT, 3, 0),       field("icon", D::FT_ICON, 1, 40),
                           field("loose", D::FT_STRING, 0, 0)};
        d.doc.docHeader[1].page = 1;
        d.doc.docHeader[1].titlePos = 20;
        d.doc.docHeader[1].editPos = 0x200 | 20;
        d.doc.forms.clear();
        for (int i = 0; i < 3; ++i)
            d.doc.forms.append(form(QStringLiteral("Page %1").arg(i + 1)));
        d.initRecordFields(d.doc.templateRecord);
        for (int r = 0; r < 2; ++r) {
            auto *rec = new D::slinedata;
            d.initRecordFields(rec);
            rec->setStringValue(0, QStringLiteral("stamp %1").arg(r), D::FT_STRING);
            rec->setStringValue(2, QStringLiteral("country %1").arg(r), D::FT_STRING);
            rec->setIntValue(3, 1900 + r, D::FT_INTEGER);
            d.doc.records.append(rec);
        }
        d.setCurrentFolder(env->folder());
        d.setCurrentFileName(QStringLiteral("coll.znt"));
        d.updateDocumentState();
    }

    void openEditor()
    {
        win = std::make_unique<CTmplEditorWin>(&env->doc, &env->settings, nullptr);
        ed = win->body;
        ed->pageIcons << form(QStringLiteral("Main")) << form(QStringLiteral("Item details"))
                      << form(QStringLiteral("Add On"));
        ed->protectedKeys << QString() << QStringLiteral("title") << QStringLiteral("images");
        ed->reloadPagesAndFields();
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
    }

    QStringList tileKeys() const
    {
        QStringList keys;
        for (const CTEPageItem *t : ed->tiles)
            keys.append(QString(t->isTitle() ? "T:" : "E:") + t->key);
        return keys;
    }

    int rowOf(const QString &key) const
    {
        for (int r = 1; r < ed->fieldList->count(); ++r) {
            const int d = ed->fieldList->item(r)->data(Qt::UserRole).toInt();
            if (ed->header.at(d).key == key)
                return r;
        }
        return -1;
    }

    int tileOf(const QString &key, bool title) const
    {
        for (int i = 0; i < ed->tiles.size(); ++i) {
            if (ed->tiles.at(i)->key == key && ed->tiles.at(i)->isTitle() == title)
                return i;
        }
        return -1;
    }

    // A body point at a canvas point.
    QPoint bodyAt(int x, int y) const { return ed->canvas->mapTo(ed, QPoint(x, y)); }
    QPoint centreOf(int tile) const { return bodyAt(ed->tiles.at(tile)->geometry().center().x(),
                                                    ed->tiles.at(tile)->geometry().center().y()); }

    void press(const QPoint &at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(ed, button, mods, at);
        QTest::mouseRelease(ed, button, mods, at);
    }

    QList<int> selected() const { return ed->selectedTiles(); }

    // The application passes no drop on without a drag of its own running, and offscreen a
    // drag ends at once: the event goes to the editor's handler directly.
    void deliverDrop(QDropEvent *drop) { static_cast<QObject *>(ed)->event(drop); }

private slots:
    void init()
    {
        env = std::make_unique<DocumentEnv>();
        makeDocument();
    }
    void cleanup()
    {
        win.reset();
        ed = nullptr;
        env.reset();
    }

    void windowAndFilling()
    {
        openEditor();
        QCOMPARE(win->windowTitle(), QStringLiteral("Template Editor"));
        QCOMPARE(win->size(), QSize(850, 595));
        QCOMPARE(win->maximumSize(), QSize(850, 595));
        QCOMPARE(ed->canvasArea->geometry(), QRect(10, 0, 670, 560));
        QCOMPARE(ed->sideArea->geometry(), QRect(690, 0, 160, 595));
        QCOMPARE(ed->okButton->geometry(), QRect(335, 565, 80, 20));
        QCOMPARE(ed->cancelButton->geometry(), QRect(435, 565, 80, 20));
        QCOMPARE(ed->canvas->size(), QSize(2048, 2048));
        QCOMPARE(ed->fieldTypes, (QList<int>{0, 1, 2, 3, 4, 7, 8, 9, 10, 15, 16, 14, 6}));
        QCOMPARE(ed->result, -1);

        QCOMPARE(ed->pagesCombo->count(), 3);
        QCOMPARE(ed->pagesCombo->currentIndex(), 0);
        QCOMPARE(ed->shownPage, 0);
        // Icon fields are neither listed nor shown, but their definitions stay.
        QCOMPARE(tileKeys(), (QStringList{"T:title", "E:title", "T:images", "E:images"}));
        QCOMPARE(ed->fieldList->count(), 7);
        QCOMPARE(ed->fieldList->item(0)->text(), QString());
        QCOMPARE(ed->fieldList->item(0)->data(Qt::UserRole).toInt(), -1);
        // The row that stands for "no field" is not listed as an empty field.
        QVERIFY(ed->fieldList->item(0)->isHidden());
        QCOMPARE(rowOf(QStringLiteral("icon")), -1);
        QCOMPARE(rowOf(QStringLiteral("loose")), 6);
        QVERIFY(headerIndexByKeyInList(ed->header, QStringLiteral("icon")) >= 0);
        QCOMPARE(ed->moveActions.size(), 3);
        QCOMPARE(ed->tiles.at(1)->geometry(), QRect(0, 16, 128, 24));
    }

    void pageButtons_data()
    {
        QTest::addColumn<int>("pageCount");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("addOn");
        QTest::addColumn<bool>("deleteOn");
        QTest::newRow("one page") << 1 << 0 << true << false;
        QTest::newRow("first of three") << 3 << 0 << true << false;
        QTest::newRow("second of three") << 3 << 1 << true << true;
        QTest::newRow("nine pages") << 9 << 8 << true << true;
        QTest::newRow("ten pages") << 10 << 9 << false << true;
    }

    void pageButtons()
    {
        QFETCH(int, pageCount);
        QFETCH(int, current);
        QFETCH(bool, addOn);
        QFETCH(bool, deleteOn);
        env->doc.doc.forms.clear();
        for (int i = 0; i < pageCount; ++i)
            env->doc.doc.forms.append(form(QStringLiteral("Page %1").arg(i + 1)));
        openEditor();
        ed->pagesCombo->setCurrentIndex(current);
        QCOMPARE(ed->pageAddButton->isEnabled(), addOn);
        QCOMPARE(ed->pageDelButton->isEnabled(), deleteOn);
        QVERIFY(ed->pageEditButton->isEnabled());

        EditorSeam seam;
        ed->OnAddPage();
        QCOMPARE(ed->pages.size(), addOn ? pageCount + 1 : pageCount);
        QCOMPARE(seam.count("formPage"), addOn ? 1 : 0);
        if (addOn) {
            QCOMPARE(ed->pages.last().name, QStringLiteral("Add On"));
            QCOMPARE(ed->pagesCombo->currentIndex(), pageCount);
            QCOMPARE(ed->shownPage, pageCount);
        }
    }

    void fieldButtons_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("deleteOn");
        QTest::addColumn<bool>("editOn");
        QTest::newRow("empty row") << QString() << false << false;
        QTest::newRow("protected") << "title" << false << true;
        QTest::newRow("plain") << "country" << true << true;
    }

    void fieldButtons()
    {
        QFETCH(QString, key);
        QFETCH(bool, deleteOn);
        QFETCH(bool, editOn);
        openEditor();
        ed->fieldList->setCurrentRow(key.isEmpty() ? 0 : rowOf(key));
        QCOMPARE(ed->fieldDelButton->isEnabled(), deleteOn);
        QCOMPARE(ed->fieldEditButton->isEnabled(), editOn);
        QVERIFY(ed->fieldAddButton->isEnabled());
    }

    void fieldAddOffAboveAThousandRows()
    {
        for (int i = 0; i < 1000; ++i)
            env->doc.doc.docHeader.append(field(qPrintable(QStringLiteral("x%1").arg(i)), D::FT_STRING, 0, 0));
        openEditor();
        QCOMPARE(ed->fieldList->count(), 1007);
        QVERIFY(!ed->fieldAddButton->isEnabled());
    }

    // Deleting page 2 of 3 deletes its fields with it, except the protected ones, which go to
    // the first page; the third page's fields move up to page 2.
    void deleteMiddlePage()
    {
        env->doc.doc.docHeader[1].page = 2; // "images", protected
        openEditor();
        EditorSeam seam;
        ed->pagesCombo->setCurrentIndex(1);
        ed->OnDelPage();
        QCOMPARE(seam.boxes, QStringList{"question|Are You sure?\r\nDo You want to delete selected item?\r\nPage 2"});
        QCOMPARE(ed->pages.size(), 2);
        QCOMPARE(ed->pages.at(1).name, QStringLiteral("Page 3"));
        QCOMPARE(headerIndexByKeyInList(ed->header, QStringLiteral("country")), -1);
        QCOMPARE(headerIndexByKeyInList(ed->header, QStringLiteral("year")), -1);
        QCOMPARE(ed->header.at(headerIndexByKeyInList(ed->header, QStringLiteral("images"))).page, 1);
        QCOMPARE(ed->header.at(headerIndexByKeyInList(ed->header, QStringLiteral("notes"))).page, 2);
        QCOMPARE(ed->pagesCombo->currentIndex(), 0);
        QVERIFY(tileKeys().contains(QStringLiteral("E:images")));
        QCOMPARE(ed->fieldList->count(), 5);
    }

    void declinedQuestionsChangeNothing()
    {
        openEditor();
        EditorSeam seam;
        seam.questionAnswer = -1;
        const QList<D::sheaderdata> before = ed->header;
        ed->pagesCombo->setCurrentIndex(1);
        ed->OnDelPage();
        ed->selectTile(0, true);
        ed->OnDelField();
        QCOMPARE(seam.count("question"), 2);
        QCOMPARE(ed->pages.size(), 3);
        QCOMPARE(ed->header.size(), before.size());

        // Ok's question declined: the document stays and the window stays open.
        ed->header.removeLast();
        ed->OnOk();
        QCOMPARE(seam.count("question"), 3);
        QCOMPARE(ed->result, -1);
        QVERIFY(win->isVisible());
        QCOMPARE(env->doc.doc.docHeader.size(), 7);
    }

    // A field on no page: the combo loses its page, the canvas keeps its tiles, none selected,
    // and the list goes back to its empty row.
    void fieldOnNoPage()
    {
        openEditor();
        const QStringList shown = tileKeys();
        ed->fieldList->setCurrentRow(rowOf(QStringLiteral("loose")));
        QCOMPARE(ed->pagesCombo->currentIndex(), -1);
        QCOMPARE(tileKeys(), shown);
        QVERIFY(selected().isEmpty());
        QCOMPARE(ed->fieldList->currentRow(), 0);
    }

    // Choosing a field in the list shows its page and selects its edit tile; choosing tiles
    // makes their field the current row.
    void listAndTilesFollowEachOther()
    {
        openEditor();
        ed->fieldList->setCurrentRow(rowOf(QStringLiteral("year")));
        QCOMPARE(ed->pagesCombo->currentIndex(), 1);
        QCOMPARE(selected(), QList<int>{tileOf(QStringLiteral("year"), false)});
        ed->selectTile(tileOf(QStringLiteral("country"), true), true);
        QCOMPARE(ed->fieldList->currentRow(), rowOf(QStringLiteral("country")));
        ed->selectTile(-1, true);
        QCOMPARE(ed->fieldList->currentRow(), 0);
    }

    void rectsOverlapCases_data()
    {
        QTest::addColumn<QList<int>>("r");
        QTest::addColumn<bool>("overlap");
        QTest::newRow("apart") << QList<int>{0, 0, 2, 2, 5, 5, 2, 2} << false;
        QTest::newRow("crossing") << QList<int>{0, 0, 4, 4, 2, 2, 4, 4} << true;
        QTest::newRow("touching right") << QList<int>{0, 0, 4, 4, 4, 0, 4, 4} << false;
        QTest::newRow("touching below") << QList<int>{0, 0, 4, 4, 0, 4, 4, 4} << false;
        QTest::newRow("inside") << QList<int>{0, 0, 10, 10, 2, 2, 1, 1} << true;
        QTest::newRow("empty") << QList<int>{0, 0, 0, 4, 0, 0, 4, 4} << false;
        QTest::newRow("negative size") << QList<int>{0, 0, 4, 4, 1, 1, -3, 2} << false;
        QTest::newRow("sum past the int range") << QList<int>{INT_MAX - 1, 0, 4, 4, INT_MAX - 2, 0, 4, 4} << true;
    }

    void rectsOverlapCases()
    {
        QFETCH(QList<int>, r);
        QFETCH(bool, overlap);
        QCOMPARE(rectsOverlap(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]), overlap);
        QCOMPARE(rectsOverlap(r[4], r[5], r[6], r[7], r[0], r[1], r[2], r[3]), overlap);
    }

    void freePlace_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<int>("titlePos");
        QTest::newRow("empty page") << "empty" << true << 0;
        // "title" covers columns 0-15 rows 0-4, "images" columns 20-35, and the Icon field,
        // which the canvas does not show but the entry form does, columns 40-55: the first free
        // block starts at column 56, touching it.
        QTest::newRow("busy page") << "busy" << true << 56;
        // Rows 2 to 65 taken across the page: column 0 right below them.
        QTest::newRow("search area full") << "area" << true << (66 << 8);
        // A field over the whole canvas: no place at all, the positions stay.
        QTest::newRow("canvas full") << "full" << false << 0x0707;
    }

    void freePlace()
    {
        QFETCH(QString, page);
        QFETCH(bool, placed);
        QFETCH(int, titlePos);
        if (page == QLatin1String("empty"))
            env->doc.doc.forms.append(form(QStringLiteral("Empty")));
        D::sheaderdata &huge = env->doc.doc.docHeader[0];
        if (page == QLatin1String("area"))
            huge.editSize = 64 << 8 | 255;
        if (page == QLatin1String("full"))
            huge.editSize = 0xFFFF;
        openEditor();
        if (page == QLatin1String("empty"))
            ed->pagesCombo->setCurrentIndex(3);
        D::sheaderdata f;
        f.page = ed->pagesCombo->currentIndex() + 1;
        f.titlePos = 0x0707;
        f.editPos = 0x0909;
        QCOMPARE(ed->placeInFreeBlock(f), placed);
        QCOMPARE(f.titlePos, titlePos);
        QCOMPARE(f.editPos, placed ? titlePos + 0x200 : 0x0909);
    }

    // The stamp collection's first page leaves four free blocks where the search looks: fields
    // added beyond them go below the page's lowest field. No new field lies over another one,
    // the item's title least of all, in the editor and in the applied structure.
    void sixFieldsOnAFullPage()
    {
        buildStampCollectionStructure(env->doc, QStringLiteral("Stamps"), QImage(), env->settings.imagesFolder);
        env->doc.setCurrentFolder(env->folder());
        env->doc.setCurrentFileName(QStringLiteral("coll.znt"));
        env->doc.updateDocumentState();
        const int before = env->doc.doc.docHeader.size();
        openEditor();
        EditorSeam seam;
        for (int i = 0; i < 6; ++i)
            ed->OnAddField();
        QCOMPARE(ed->header.size(), before + 6);
        QCOMPARE(seam.count("info"), 0);
        QString overlaps = overlapsOfNewFields(ed->header, before);
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps));

        ed->OnOk();
        QCOMPARE(ed->result, 0);
        QCOMPARE(env->doc.doc.docHeader.size(), before + 6);
        overlaps = overlapsOfNewFields(env->doc.doc.docHeader, before);
        QVERIFY2(overlaps.isEmpty(), qPrintable(overlaps));
    }

    // A new field never gets the key of a field the collection had: report items, layouts and
    // formulas made for that field would show the new one. A key typed by the user may still
    // name it.
    void removedKeyNotGivenAgain_data()
    {
        QTest::addColumn<bool>("sameRun");
        QTest::newRow("removed in an earlier run") << false;
        QTest::newRow("removed in this run") << true;
    }

    void removedKeyNotGivenAgain()
    {
        QFETCH(bool, sameRun);
        // "Walk Num", the first field made with the default key.
        env->doc.doc.docHeader.append(field("custom", D::FT_STRING, 1, 60));
        for (D::slinedata *r : env->doc.doc.records + QList<D::slinedata *>{env->doc.doc.templateRecord})
            r->appendField(D::createField(D::FT_STRING, QStringLiteral("custom")), QStringLiteral("custom"));
        env->doc.updateDocumentState();
        openEditor();
        EditorSeam seam;
        ed->tiles.at(tileOf(QStringLiteral("custom"), false))->setSelected(true);
        ed->OnDelField();
        QCOMPARE(headerIndexByKeyInList(ed->header, QStringLiteral("custom")), -1);
        if (!sameRun) {
            ed->OnOk();
            QCOMPARE(headerIndexByKeyInList(env->doc.doc.docHeader, QStringLiteral("custom")), -1);
            QCOMPARE(removedFieldKeys(env->doc), QStringList{"custom"});
            // Kept with the collection.
            DocumentEnv other;
            QDataStream in(savedBytes(env->doc));
            in.setVersion(QDataStream::Qt_4_6);
            QVERIFY(other.doc.load(in, other.folder(), other.folder() + "coll.znt", nullptr) == D::LOAD_OK);
            QCOMPARE(removedFieldKeys(other.doc), QStringList{"custom"});
            openEditor();
        }
        ed->OnAddField();
        QCOMPARE(ed->header.last().key, QStringLiteral("custom2"));

        // Typed on purpose, the old key is taken: the same field again.
        seam.fieldAction = [](CTEFieldDlg *b) {
            b->captionEdit->setText(QStringLiteral("Walk Num"));
            b->idEdit->setText(QStringLiteral("custom"));
            b->OnOk();
        };
        ed->OnAddField();
        QCOMPARE(ed->header.last().key, QStringLiteral("custom"));
    }

    // A new field: key "custom" made unique by the dialog, placed in the first free block of
    // the shown page (past the Icon field there, which the entry form shows), its two tiles
    // selected.
    void addField()
    {
        env->doc.doc.docHeader.append(field("custom", D::FT_STRING, 3, 0));
        openEditor();
        EditorSeam seam;
        ed->OnAddField();
        QCOMPARE(seam.count("formField"), 1);
        const D::sheaderdata &added = ed->header.last();
        QCOMPARE(added.key, QStringLiteral("custom2"));
        QCOMPARE(added.caption, QStringLiteral("Added"));
        QCOMPARE(added.type, int(D::FT_STRING));
        QCOMPARE(added.page, 1);
        QCOMPARE(added.titlePos, 56);
        QCOMPARE(added.editPos, 0x200 | 56);
        QCOMPARE(added.titleSize, 0x210);
        QCOMPARE(added.editSize, 0x310);
        QCOMPARE(added.gridWidth, 80);
        QCOMPARE(added.previewArea, 1000000);
        QVERIFY(added.label.isEmpty());
        QCOMPARE(selected(), (QList<int>{ed->tiles.size() - 2, ed->tiles.size() - 1}));
        QCOMPARE(ed->tiles.last()->key, QStringLiteral("custom2"));

        // A dialog closed without confirming adds nothing.
        seam.fieldAction = [](CTEFieldDlg *b) { b->OnCancel(); };
        const int before = ed->header.size();
        ed->OnAddField();
        QCOMPARE(ed->header.size(), before);
    }

    // A new field whose editor is a list gets a box tall enough to show it, placed where that
    // box is free; a one-line field keeps the one-line box. (The form showing such a field is
    // in tstx_newtagsfield.)
    void newFieldBoxFitsItsEditor_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("editSize");
        QTest::newRow("String") << int(D::FT_STRING) << 0x310;
        QTest::newRow("Tags") << int(D::FT_TAGS) << 0x1018;
        QTest::newRow("Image List") << int(D::FT_IMAGELIST) << 0x1018;
        QTest::newRow("Text") << int(D::FT_TEXT) << 0x1018;
    }
    void newFieldBoxFitsItsEditor()
    {
        QFETCH(int, type);
        QFETCH(int, editSize);
        openEditor();
        EditorSeam seam;
        seam.fieldAction = [type](CTEFieldDlg *b) {
            b->captionEdit->setText(QStringLiteral("Walks"));
            b->typeCombo->setCurrentIndex(b->fieldTypes.indexOf(type));
            b->OnOk();
        };
        const int before = ed->header.size();
        ed->OnAddField();
        QCOMPARE(ed->header.size(), before + 1);
        const D::sheaderdata &added = ed->header.last();
        QCOMPARE(added.type, type);
        QCOMPARE(added.editSize, editSize);
        QCOMPARE(added.editPos, added.titlePos + 0x200);
        QCOMPARE(overlapsOfNewFields(ed->header, before), QString());
    }

    // Copying a field of page 2: the canvas ends on the first page, the copy stands on page 2
    // at the first place free among page 2's fields (the first page's would put it over them).
    void copyFromSecondPage()
    {
        openEditor();
        EditorSeam seam;
        ed->fieldList->setCurrentRow(rowOf(QStringLiteral("year")));
        ed->OnCopyField();
        QCOMPARE(ed->pagesCombo->currentIndex(), 0);
        const D::sheaderdata &copy = ed->header.last();
        QCOMPARE(copy.key, QStringLiteral("year2"));
        QCOMPARE(copy.type, int(D::FT_INTEGER));
        QCOMPARE(copy.page, 2);
        QCOMPARE(copy.titlePos, 0);
        QCOMPARE(selected(), (QList<int>{2, 3}));
    }

    void editFieldKeepsItsKey()
    {
        openEditor();
        EditorSeam seam;
        seam.fieldAction = [](CTEFieldDlg *b) {
            QVERIFY(!b->idEdit->isEnabled());
            QVERIFY(b->usedKeys.isEmpty());
            b->captionEdit->setText(QStringLiteral("Land"));
            b->OnOk();
        };
        ed->fieldList->setCurrentRow(rowOf(QStringLiteral("country")));
        ed->OnEditField();
        const D::sheaderdata &f = ed->header.at(2);
        QCOMPARE(f.caption, QStringLiteral("Land"));
        QCOMPARE(f.key, QStringLiteral("country"));
        QCOMPARE(ed->fieldList->item(rowOf(QStringLiteral("country")))->text(), QStringLiteral("Land"));
    }

    // The selected fields move to the chosen page, except "images", "title" and "authors".
    void moveToPage()
    {
        openEditor();
        ed->tiles.at(tileOf(QStringLiteral("title"), false))->setSelected(true);
        ed->tiles.at(tileOf(QStringLiteral("images"), false))->setSelected(true);
        ed->header[1].key = QStringLiteral("stamps"); // no longer one of the fixed keys
        ed->tiles.at(tileOf(QStringLiteral("images"), false))->key = QStringLiteral("stamps");
        ed->moveActions.at(2)->trigger();
        QCOMPARE(ed->header.at(0).page, 1);
        QCOMPARE(ed->header.at(1).page, 3);
        QCOMPARE(ed->pagesCombo->currentIndex(), 2);
        QCOMPARE(selected(), QList<int>{tileOf(QStringLiteral("stamps"), true)} + QList<int>{tileOf(QStringLiteral("stamps"), false)});
        QVERIFY(!ed->moveActions.at(2)->isChecked());
    }

    void deleteSelectedFieldsSparesProtected()
    {
        openEditor();
        EditorSeam seam;
        ed->pagesCombo->setCurrentIndex(1);
        for (CTEPageItem *t : ed->tiles)
            t->setSelected(true);
        const QString year = ed->header.at(headerIndexByKeyInList(ed->header, QStringLiteral("year"))).caption;
        ed->OnDelField();
        // The question names the fields it deletes.
        QCOMPARE(seam.boxes.size(), 1);
        QVERIFY2(seam.boxes.first().startsWith("question|Are You sure?\r\nDo You want to delete selected item"),
                 qPrintable(seam.boxes.first()));
        QVERIFY2(seam.boxes.first().section("\r\n", 2).split(", ").contains(year), qPrintable(seam.boxes.first()));
        QCOMPARE(headerIndexByKeyInList(ed->header, QStringLiteral("year")), -1);
        ed->selectTile(-1, false);
        ed->pagesCombo->setCurrentIndex(0);
        for (CTEPageItem *t : ed->tiles)
            t->setSelected(true);
        ed->OnDelField();
        QVERIFY(headerIndexByKeyInList(ed->header, QStringLiteral("title")) >= 0);
        QVERIFY(headerIndexByKeyInList(ed->header, QStringLiteral("images")) >= 0);
        // The protected fields are not named as going.
        for (const QString &box : seam.boxes.mid(1)) {
            const QStringList named = box.section("\r\n", 2).split(", ");
            for (const char *kept : {"title", "images"})
                QVERIFY2(!named.contains(ed->header.at(headerIndexByKeyInList(ed->header, QLatin1String(kept))).caption),
                         qPrintable(box));
        }
    }

    // Dragged and resized tiles reach the header as cells.
    void tileGeometryIsStoredAsCells()
    {
        openEditor();
        CTEPageItem *t = ed->tiles.at(tileOf(QStringLiteral("images"), false));
        t->setGeometry(8 * 30 + 5, 8 * 12, 8 * 20, 8 * 6 + 7);
        ed->pagesCombo->setCurrentIndex(1);
        const D::sheaderdata &f = ed->header.at(1);
        QCOMPARE(f.editPos, 12 << 8 | 30);
        QCOMPARE(f.editSize, 6 << 8 | 20);
    }

    // Cancel after edits leaves the document's saved bytes exactly as they were.
    void cancelLeavesTheDocument()
    {
        const QByteArray before = savedBytes(env->doc);
        openEditor();
        EditorSeam seam;
        ed->OnAddField();
        ed->pagesCombo->setCurrentIndex(1);
        ed->OnDelPage();
        ed->tiles.first()->move(400, 400);
        ed->OnCancel();
        QCOMPARE(ed->result, -1);
        QVERIFY(!win->isVisible());
        QCOMPARE(savedBytes(env->doc), before);
    }

    void okAppliesTheStructure()
    {
        openEditor();
        EditorSeam seam;
        ed->header[3].type = D::FT_STRING; // year
        ed->header.removeAt(4);            // notes
        ed->OnOk();
        QCOMPARE(seam.boxes, QStringList{"question|Are You sure?\r\nDo You want to APPLY template changes?"});
        QCOMPARE(ed->result, 0);
        QVERIFY(!win->isVisible());
        const D &d = env->doc;
        QCOMPARE(d.doc.docHeader.size(), 6);
        QCOMPARE(d.doc.records.at(1)->stringValue(3, D::FT_STRING), QStringLiteral("1901"));
        QCOMPARE(d.doc.records.at(1)->stringValue(2, D::FT_STRING), QStringLiteral("country 1"));
    }

    void emptyDocumentIsNotAsked()
    {
        env->doc.setCurrentFileName(QString());
        openEditor();
        EditorSeam seam;
        ed->OnOk();
        QVERIFY(seam.boxes.isEmpty());
        QCOMPARE(ed->result, 0);
    }

    // ---- Pointer ----------------------------------------------------------------------------

    void presses_data()
    {
        QTest::addColumn<QStringList>("before");  // selected tiles, as tileKeys entries
        QTest::addColumn<QString>("on");           // the pressed tile; "" an empty spot
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QStringList>("after");
        const int left = Qt::LeftButton;
        const int none = Qt::NoModifier;
        QTest::newRow("plain press selects") << QStringList() << "E:title" << left << none << QStringList{"E:title"};
        QTest::newRow("plain press on a selected tile keeps all")
            << QStringList{"E:title", "E:images"} << "E:images" << left << none
            << QStringList{"E:title", "E:images"};
        QTest::newRow("plain press elsewhere replaces")
            << QStringList{"E:title", "E:images"} << "T:title" << left << none << QStringList{"T:title"};
        QTest::newRow("plain press on nothing clears") << QStringList{"E:title"} << "" << left << none
                                                       << QStringList();
        QTest::newRow("control adds") << QStringList{"E:title"} << "E:images" << left << int(Qt::ControlModifier)
                                      << QStringList{"E:title", "E:images"};
        QTest::newRow("control deselects") << QStringList{"E:title", "E:images"} << "E:images" << left
                                           << int(Qt::ControlModifier) << QStringList{"E:title"};
        QTest::newRow("shift adds") << QStringList{"E:title"} << "T:images" << left << int(Qt::ShiftModifier)
                                    << QStringList{"E:title", "T:images"};
        QTest::newRow("right button adds") << QStringList{"E:title"} << "E:images" << int(Qt::RightButton) << none
                                           << QStringList{"E:title", "E:images"};
    }

    void presses()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, on);
        QFETCH(int, button);
        QFETCH(int, mods);
        QFETCH(QStringList, after);
        openEditor();
        const QStringList keys = tileKeys();
        for (const QString &k : before)
            ed->tiles.at(keys.indexOf(k))->setSelected(true);
        const QPoint at = on.isEmpty() ? bodyAt(600, 300) : centreOf(keys.indexOf(on));
        press(at, Qt::MouseButton(button), Qt::KeyboardModifiers(mods));
        QStringList got;
        for (int i : selected())
            got.append(keys.at(i));
        QCOMPARE(got, after);
        QCOMPARE(ed->contextMenu->isVisible(), button == Qt::RightButton);
        if (!on.isEmpty())
            QCOMPARE(ed->fieldList->currentRow(), rowOf(on.mid(2)));
        ed->contextMenu->hide();
    }

    void contextMenuEntries()
    {
        openEditor();
        QStringList texts;
        for (QAction *a : ed->contextMenu->actions())
            texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts, (QStringList{"Delete", "Edit", "Copy", "-", "Move to page"}));
    }

    // Shift on a stack of tiles takes the topmost one not yet selected.
    void shiftOnAStack()
    {
        openEditor();
        CTEPageItem *lower = ed->tiles.at(0);
        CTEPageItem *upper = ed->tiles.at(3);
        upper->move(lower->pos());
        upper->setSelected(true);
        press(centreOf(0), Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(selected(), (QList<int>{0, 3}));
    }

    // A press on a title tile makes its field current without the canvas changing page.
    void titlePressKeepsThePage()
    {
        openEditor();
        ed->pagesCombo->setCurrentIndex(1);
        press(centreOf(tileOf(QStringLiteral("year"), true)));
        QCOMPARE(ed->fieldList->currentRow(), rowOf(QStringLiteral("year")));
        QCOMPARE(ed->pagesCombo->currentIndex(), 1);
        QCOMPARE(selected(), QList<int>{tileOf(QStringLiteral("year"), true)});
    }

    void hitTestsAreStrict()
    {
        openEditor();
        const QRect g = ed->tiles.at(1)->geometry(); // (0, 16) 128 x 24
        QVERIFY(!ed->tileContains(g.x(), g.y() + 5, 1));
        QVERIFY(ed->tileContains(g.x() + 1, g.y() + 1, 1));
        QVERIFY(!ed->tileContains(g.x() + g.width(), g.y() + 5, 1));
        QVERIFY(!ed->tileContains(5, 5, 99));
        QCOMPARE(ed->tileAt(g.x() + 1, g.y() + 1), 1);
        QCOMPARE(ed->tileAt(1000, 1000), -1);
    }

    void dropSnapping_data()
    {
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<QPoint>("landed");
        QTest::newRow("x 11") << QPoint(11, 16) << QPoint(0, 16);
        QTest::newRow("x 12") << QPoint(12, 16) << QPoint(8, 16);
        QTest::newRow("y 3") << QPoint(20, 3) << QPoint(16, 0);
        QTest::newRow("y 4") << QPoint(20, 4) << QPoint(16, 8);
        QTest::newRow("past the left and top") << QPoint(-500, -500) << QPoint(0, 0);
        QTest::newRow("past the right and bottom") << QPoint(5000, 5000) << QPoint(1912, 2032);
    }

    // The title tile of "title" lies at (0, 0), 128 x 16; `delta` is where the drop puts its
    // corner before snapping.
    void dropSnapping()
    {
        QFETCH(QPoint, delta);
        QFETCH(QPoint, landed);
        openEditor();
        ed->draggedTiles = {0};
        ed->pressPos = QPoint(100, 100);
        QMimeData mime;
        mime.setData(QStringLiteral("int/x-tm-item"), QByteArray());
        QDropEvent drop(ed->pressPos + delta, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        deliverDrop(&drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::MoveAction);
        QCOMPARE(ed->tiles.at(0)->pos(), landed);
    }

    // Only the editor's own running drag is taken, whatever the data says.
    void foreignDragsRefused()
    {
        openEditor();
        QMimeData mime;
        mime.setData(QStringLiteral("int/x-tm-item"), QByteArray());
        QDragEnterEvent enter(QPoint(100, 100), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ed, &enter);
        QVERIFY(!enter.isAccepted());
        const QPoint before = ed->tiles.at(0)->pos();
        QDropEvent drop(QPoint(300, 300), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        deliverDrop(&drop);
        QVERIFY(!drop.isAccepted());
        QCOMPARE(ed->tiles.at(0)->pos(), before);

        ed->draggedTiles = {0};
        QMimeData other;
        other.setText(QStringLiteral("x"));
        QDragEnterEvent foreign(QPoint(100, 100), Qt::MoveAction, &other, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ed, &foreign);
        QVERIFY(!foreign.isAccepted());
        QDragEnterEvent own(QPoint(100, 100), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ed, &own);
        QVERIFY(own.isAccepted());
    }

    // A drag that starts on an unselected tile with nothing selected drags that tile alone;
    // ending without a drop leaves it where it was, shown again.
    void dragWithoutDrop()
    {
        openEditor();
        const int t = tileOf(QStringLiteral("images"), false);
        const QPoint before = ed->tiles.at(t)->pos();
        ed->pressPos = centreOf(t);
        ed->startDrag();
        QCOMPARE(selected(), QList<int>{t});
        QVERIFY(ed->draggedTiles.isEmpty());
        QCOMPARE(ed->tiles.at(t)->pos(), before);
        QVERIFY(ed->tiles.at(t)->isVisible());

        // Nothing under the press and nothing selected: no drag at all.
        ed->selectTile(-1, true);
        ed->pressPos = bodyAt(900, 900);
        ed->startDrag();
        QVERIFY(selected().isEmpty());
    }

    void imageAlpha()
    {
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(10, 20, 30, 0));
        image.setPixel(1, 0, qRgba(40, 50, 60, 255));
        setImageAlpha(image, 200);
        QCOMPARE(image.pixel(0, 0), qRgba(10, 20, 30, 200));
        QCOMPARE(image.pixel(1, 0), qRgba(40, 50, 60, 200));
    }
};

ZT_TEST_WIDGETS_MAIN(TestTmplEditor)
#include "tst_tmpleditor.moc"
