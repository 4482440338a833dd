/*
 * Checks that an unsaved change in the layout manager reaches the rendered item page. The window's
 * body emits previewData, the preview takes the layout and builds new HTML, and headerText loads
 * that HTML into a web view and reads one block back. The view does not follow the preview by
 * itself, so each look at the page needs another headerText call.
 */
#include <QtTest>

#include "../reports/FieldChipScene.h"
#include "CLMContainer.h"
#include "CLMContainerWidget.h"
#include "CLMItem.h"
#include "CLayoutManagerDlg.h"
#include "CLayoutManagerDlgWin.h"
#include "ItemPageFixture.h"
#include "WebTestSupport.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QWebEngineView>

using D = CDataFile;

namespace {

// The text of the built-in page's header block once the page shown last has loaded.
QString headerText(QWebEngineView &view, const ItemPageFixture &f)
{
    // The spy has to exist before setHtml, or the end of the load could be missed.
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.setHtml(f.preview.shownHtml(), f.preview.pageBaseUrl());
    if (!loaded.wait(30000) || !loaded.first().first().toBool())
        return QStringLiteral("not loaded");
    // A missing block yields an empty string instead of a script error.
    return WebTest::evalJs(view.page(), QStringLiteral("(document.getElementById('div_pos4') || {}).innerText || ''"))
        .toString();
}

} // namespace

class TestLayoutManagerLive : public QObject
{
    Q_OBJECT

private slots:
    // The preview follows the layout manager: a tile dragged from Center to Header moves the
    // field's value into the page's header block before anything is stored.
    void aDraggedTileMovesTheFieldInThePreview()
    {
        ItemPageFixture f;
        f.item->setStringValue(f.at("string"), "Penny Black", D::FT_STRING);
        f.doc.decodedLayouts = {D::layoutType{QStringLiteral("Default"),
                                              {ItemPageFixture::entry("string", CLayoutManagerDlg::areaCenter),
                                               ItemPageFixture::entry("integer", CLayoutManagerDlg::areaHeader)},
                                              QStringLiteral("default")}};
        f.preview.OnTemplateChange(&f.doc.decodedLayouts[0]);
        f.preview.showItem(&f.doc, f.item);

        CLayoutManagerDlgWin win(&f.doc, &f.settings);
        // Connected before the drag, since this signal is what carries the new layout to the
        // preview.
        connect(win.body, &CLayoutManagerDlg::previewData, &f.preview,
                qOverload<const D::layoutType *>(&CItemPreview::OnTemplateChange));
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));

        QWebEngineView view;
        view.resize(900, 700);
        view.show();
        QVERIFY(!headerText(view, f).contains("Penny Black"));
        // Shows that the value is on the page, just outside the header; otherwise the check above
        // would also pass for a page that lacks the item.
        QVERIFY(f.preview.shownHtml().contains("Penny Black"));

        CLMContainerWidget *center = win.body->areas.at(CLayoutManagerDlg::areaCenter)->content;
        CLMContainerWidget *header = win.body->areas.at(CLayoutManagerDlg::areaHeader)->content;
        QCOMPARE(dragChip(center->tile(0), header, QPoint(40, 40)), Qt::MoveAction);
        // The dropped tile lands after the one already there.
        QCOMPARE(captions(header), (QStringList{"Integer", "String"}));

        QVERIFY(headerText(view, f).contains("Penny Black"));
        // The drag has changed the preview only; the document's stored layouts are still empty.
        QCOMPARE(f.doc.doc.layouts, QStringList()); // nothing stored without "Ok"
    }
};

int main(int argc, char **argv)
{
    ZtTestEnvironment ztEnv;
    // Qt requires this attribute to be set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestLayoutManagerLive tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tstx_layoutmanager.moc"
