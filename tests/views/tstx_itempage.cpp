#include <QtTest>

#include "ItemPageFixture.h"
#include "WebTestSupport.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QWebEngineView>

using D = CDataFile;

namespace {

// What the page says of itself: "ok" when #main holds the item, every picture has loaded and
// the template's style sheet applies (it gives #main a min-height of 1px).
const char kPageCheck[] = R"((function() {
    var main = document.getElementById('main');
    if (!main) return 'no main';
    var images = document.images;
    if (images.length < 2) return 'pictures: ' + images.length;
    for (var i = 0; i < images.length; ++i)
        if (!images[i].complete || images[i].naturalWidth === 0) return 'not loaded: ' + images[i].src;
    if (getComputedStyle(main).minHeight !== '1px') return 'no style sheet';
    if (main.innerText.indexOf('Penny Black') < 0) return 'no item';
    return 'ok';
})())";

// The page's answer to a script, "no answer" when none came in time.
QString runScript(QWebEngineView &view, const QString &script)
{
    const QVariant answer = WebTest::evalJs(view.page(), script, 10000);
    return answer.isValid() ? answer.toString() : QStringLiteral("no answer");
}

} // namespace

class TestItemPage : public QObject
{
    Q_OBJECT

private slots:
    // Each shipped template, installed as the program installs it, shows the fixture item
    // with its pictures, which lie in a folder whose name a URL has to encode.
    void shippedTemplateShowsTheItem_data()
    {
        QTest::addColumn<QString>("name");
        const QString shipped = CAppSettings().templatesFolder + "templatePreview";
        for (const QString &n : QDir(shipped).entryList({"*.html"}, QDir::Files))
            QTest::newRow(qPrintable(n)) << n;
    }
    void shippedTemplateShowsTheItem()
    {
        QFETCH(QString, name);
        ItemPageFixture f("a#b 'c'");
        const QString shipped = f.settings.templatesFolder + "templatePreview/";
        const QString base = name.left(name.size() - 5);
        const QString installed = CItemPreview::templateFolder(&f.settings);
        QVERIFY(QDir().mkpath(installed + base));
        QVERIFY(QFile::copy(shipped + name, installed + name));
        for (const QString &asset : QDir(shipped + base).entryList(QDir::Files))
            QVERIFY(QFile::copy(shipped + base + "/" + asset, installed + base + "/" + asset));

        f.item->setStringValue(f.at("string"), "Penny Black", D::FT_STRING);
        f.item->setImageList(f.at("images"), {f.addPicture(1, "Front")});
        const D::layoutType layout = ItemPageFixture::everyFieldLayout(name);
        f.preview.OnTemplateChange(&layout);
        f.preview.showItem(&f.doc, f.item);

        QWebEngineView view;
        view.resize(900, 700);
        view.show();
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setHtml(f.preview.shownHtml(), f.preview.pageBaseUrl());
        ZT_WAIT_COMPARE(loaded.count(), 1, "the page's load", 30000);
        QVERIFY(loaded.first().first().toBool());
        ZT_WAIT_COMPARE(runScript(view, kPageCheck), QString("ok"), "the item with its pictures and style sheet", 20000);

        // The page's origin and the picture's data-srcFull make the image file's URL.
        const QString full = runScript(view, "document.images[0].getAttribute('data-srcFull')");
        QCOMPARE(QUrl("file://" + full).toLocalFile(), f.store.imageFilePath(1));
    }

    // A title holding a run of letters far wider than the pane wraps inside it at every
    // interface scale: the page grows no wider than the view, so nothing is cut at its edge.
    void longRunWrapsInsideThePane_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("Normal") << 1.0;
        QTest::newRow("Large") << 1.5;
        QTest::newRow("Big") << 2.0;
    }
    void longRunWrapsInsideThePane()
    {
        QFETCH(double, scale);
        ItemPageFixture f;
        f.settings.uiScale = scale;
        f.item->setStringValue(f.at("string"),
                               "Great Britain Penny Black "
                               "Supercalifragilisticexpialidociousphilatelicunbrokenwordthatgoesonandon",
                               D::FT_STRING);
        D::layoutType layout;
        layout.name = "Default";
        layout.templateName = "default";
        D::layoutItem title = ItemPageFixture::entry("string", 4);
        title.titleVisible = false;
        title.valueFont = QFont("Arial", 24);
        layout.fields.append(title);
        f.preview.OnTemplateChange(&layout);
        f.preview.showItem(&f.doc, f.item);

        QWebEngineView view;
        view.resize(450, 600);
        view.show();
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setHtml(f.preview.shownHtml(), f.preview.pageBaseUrl());
        ZT_WAIT_COMPARE(loaded.count(), 1, "the page's load", 30000);
        QVERIFY(loaded.first().first().toBool());
        const QString width = runScript(view, "(function() { var d = document.documentElement;"
                                              " return d.scrollWidth <= d.clientWidth ? 'fits'"
                                              " : d.scrollWidth + ' px in ' + d.clientWidth; })()");
        QCOMPARE(width, QString("fits"));
    }
};

int main(int argc, char **argv)
{
    ZtTestEnvironment ztEnv;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestItemPage tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tstx_itempage.moc"
