#include <QtTest>

#include "ControllerTestSetup.h"
#include "AweasomeAction.h"
#include "AweasomePopupMenuColumnar.h"
#include "CCollector.h"
#include "CItemPreview.h"
#include "CTab.h"
#include "PreviewLayouts.h"
#include "ZtTestEnvironment.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>

#include "CPreviewView.h"

using D = CDataFile;

namespace {

// A controller over a one-field collection with one layout using `templateName`, and an
// empty template folder.
struct Controller
{
    CCollector c{nullptr};
    QString folder;

    explicit Controller(const QString &templateName = QStringLiteral("default"))
    {
        folder = CItemPreview::templateFolder(c.settings);
        // The controller installs the shipped templates at start; each test lays out its own.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);

        D::sheaderdata h;
        h.type = D::FT_STRING;
        h.key = QStringLiteral("name");
        h.caption = QStringLiteral("Name");
        c.datafile->doc.docHeader = {h};
        auto *r = new D::slinedata;
        c.datafile->initRecordFields(r);
        c.datafile->doc.records.append(r);
        c.datafile->updateDocumentState();
        D::layoutType l;
        l.name = QStringLiteral("Default");
        l.templateName = templateName;
        D::layoutItem e;
        e.key = h.key;
        e.titleFont = e.valueFont = QFont(QStringLiteral("Arial"), 12);
        e.titleVisible = e.valueVisible = true;
        e.namePosition = QStringLiteral("none");
        e.alignment = QStringLiteral("left");
        e.imageNamePosition = QStringLiteral("hide");
        l.fields = {e};
        c.datafile->decodedLayouts = {l};
        c.datafile->doc.currentLayout = 0;
        c.datafile->modified = false;
    }

    // A template whose page carries its own name, so the compiled page tells which it is.
    void addTemplate(const QString &name)
    {
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<html><body>TEMPLATE " + name.toUtf8() + " %%POS0%%</body></html>");
    }

    AweasomePopupMenuColumnar *popup() const { return c.ribbon->detailsMenu(); }

    // The list after the fixed entry and the separator: caption, checked.
    QList<QPair<QString, bool>> list() const
    {
        QList<QPair<QString, bool>> out;
        const QList<AweasomeAction *> entries = popup()->entries();
        for (int i = 2; i < entries.size(); ++i)
            out.append({entries.at(i)->text(), entries.at(i)->isChecked()});
        return out;
    }

    AweasomeAction *entry(const QString &caption) const
    {
        for (AweasomeAction *a : popup()->entries())
            if (a && a->text() == caption)
                return a;
        return nullptr;
    }

    QString currentTemplate() const { return c.datafile->decodedLayouts.first().templateName; }
};

using Listing = QList<QPair<QString, bool>>;

} // namespace

class TestTemplateMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    // The Details menu: the layout Manager entry, a separator, "Default", then the templates
    // by name without regard to case, the current layout's template checked by its exact name.
    void listing_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("current");
        QTest::addColumn<Listing>("expected");

        QTest::newRow("empty folder") << QStringList{} << "default" << Listing{{"Default  ", true}};
        QTest::newRow("template in use")
            << QStringList{"b.html", "A.html"} << "b.html"
            << Listing{{"Default  ", false}, {"A  ", false}, {"b  ", true}};
        QTest::newRow("name differs in case") << QStringList{"b.html"} << "B.html"
                                              << Listing{{"Default  ", false}, {"b  ", false}};
        QTest::newRow("file gone") << QStringList{"a.html"} << "gone.html"
                                   << Listing{{"Default  ", false}, {"a  ", false}};
        // Only bare "*.html" file names are offered; "&" could not be kept in a layout line.
        QTest::newRow("not templates")
            << QStringList{"x.txt", "y.HTML", "a&b.html", "..c.html", "dir.html/", "ok.html"} << "default"
            << Listing{{"Default  ", true}, {"ok  ", false}};
    }
    void listing()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, current);
        QFETCH(Listing, expected);
        Controller t(current);
        for (const QString &f : files) {
            if (f.endsWith('/'))
                QDir().mkpath(t.folder + f);
            else
                t.addTemplate(f);
        }
        t.c.OnUpdateTemplatesSet();
        const QList<AweasomeAction *> entries = t.popup()->entries();
        QCOMPARE(entries.at(0), t.c.ribbon->layoutManagerAction());
        QVERIFY(entries.at(1)->isSeparator());
        QCOMPARE(t.list(), expected);
        QCOMPARE(t.c.templateActionGroup->actions().size(), expected.size());
        QCOMPARE(t.entry("Default  ")->data().toString(), QStringLiteral("default"));
    }

    // A right click on the preview pops up its "Layout" menu, rebuilt from the layouts, the
    // current one checked.
    void rightClickOnThePreviewOpensTheLayoutMenu()
    {
        Controller t;
        D::layoutType second = t.c.datafile->decodedLayouts.first();
        second.name = QStringLiteral("Large");
        t.c.datafile->decodedLayouts.append(second);
        t.c.datafile->doc.currentLayout = 1;
        t.c.resize(900, 600);
        t.c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t.c));
        QMenu *menu = t.c.itemPreview->layoutMenuWidget();
        QTest::mousePress(t.c.itemPreview->previewView(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
        QTRY_VERIFY2_WITH_TIMEOUT(menu->isVisible(), "the Layout menu did not pop up", 5000);
        QStringList entries;
        for (QAction *a : menu->actions())
            entries << a->text() + (a->isChecked() ? "*" : "");
        menu->hide();
        QCOMPARE(entries, (QStringList{"Default", "Large*"}));
    }

    // A template outside the folder, reached through a link in it, is not offered.
    void linkOutOfTheFolder()
    {
        Controller t;
        QTemporaryDir outside;
        QFile page(outside.path() + "/page.html");
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        QVERIFY(QFile::link(page.fileName(), t.folder + "out.html"));
        t.c.OnUpdateTemplatesSet();
        QCOMPARE(t.list(), (Listing{{"Default  ", true}}));
    }

    // A choice stores the template, rewrites the layout lines, marks the document and
    // compiles the page, whose signal rebuilds the menu once with the new check mark.
    void choosing()
    {
        Controller t("b.html");
        t.addTemplate("a.html");
        t.addTemplate("b.html");
        t.c.itemPreview->OnTemplateChange();
        QVERIFY(t.c.itemPreview->compiledPage().contains("TEMPLATE b.html"));
        QCOMPARE(t.list(), (Listing{{"Default  ", false}, {"a  ", false}, {"b  ", true}}));

        QSignalSpy compiled(t.c.itemPreview, &CItemPreview::signalLoadTemplate);
        // As a click on the row delivers it.
        emit t.entry("Default  ")->triggered(false);
        QCOMPARE(t.currentTemplate(), QStringLiteral("default"));
        QList<D::layoutType> stored;
        QVERIFY(parseLayoutLines(t.c.datafile, stored));
        QCOMPARE(stored.first().templateName, QStringLiteral("default"));
        QVERIFY(t.c.datafile->modified);
        QCOMPARE(compiled.count(), 1);
        QVERIFY(!t.c.itemPreview->compiledPage().contains("TEMPLATE"));
        QVERIFY(t.c.itemPreview->compiledPage().contains("div_pos4"));
        QCOMPARE(t.list(), (Listing{{"Default  ", true}, {"a  ", false}, {"b  ", false}}));

        // The entries of the list before the choice go once their signal has returned.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        emit t.entry("a  ")->triggered(false);
        QCOMPARE(t.currentTemplate(), QStringLiteral("a.html"));
        QVERIFY(t.c.itemPreview->compiledPage().contains("TEMPLATE a.html"));
        QCOMPARE(t.list(), (Listing{{"Default  ", false}, {"a  ", true}, {"b  ", false}}));
    }

    // The panel's compile reaches the menu through one connection: one signal, one refill.
    void compileRefillsOnce()
    {
        Controller t;
        t.addTemplate("a.html");
        t.c.OnUpdateTemplatesSet();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto made = [&t] {
            return t.c.findChildren<AweasomeAction *>(QString(), Qt::FindDirectChildrenOnly).size();
        };
        const int before = made();
        emit t.c.itemPreview->signalLoadTemplate();
        // The old entries ("Default" and "a") wait for deletion beside one new set.
        QCOMPARE(made(), before + 2);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(made(), before);
    }

    // Without layouts "Default" is shown but belongs to no group; nothing can be chosen.
    void noLayouts()
    {
        Controller t;
        t.c.datafile->decodedLayouts.clear();
        t.c.OnUpdateTemplatesSet();
        QCOMPARE(t.list(), (Listing{{"Default  ", false}}));
        QVERIFY(t.c.templateActionGroup->actions().isEmpty());
        t.c.OnTemplateSelected();
        QVERIFY(!t.c.datafile->modified);
    }

    // A stored layout index past the list falls back to the first layout.
    void layoutIndexPastTheList()
    {
        Controller t("a.html");
        t.addTemplate("a.html");
        t.c.datafile->doc.currentLayout = 7;
        t.c.OnUpdateTemplatesSet();
        QCOMPARE(t.c.datafile->doc.currentLayout, 0u);
        QCOMPARE(t.list(), (Listing{{"Default  ", false}, {"a  ", true}}));
    }
};

ZT_TEST_WIDGETS_MAIN(TestTemplateMenu)
#include "tst_templatemenu.moc"
