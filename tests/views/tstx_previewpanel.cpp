#include <QtTest>

#include "CFastEdit.h"
#include "CPreviewView.h"
#include "ItemPageFixture.h"
#include "PreviewScrollArea.h"
#include "ScrollArea.h"
#include "WebTestSupport.h"

#include <QLabel>
#include <QSplitter>

// The panel on screen: the item's page loads into its view and is measured to its content,
// and the three contents take turns in the same place.
class TestPreviewPanelWindow : public QObject
{
    Q_OBJECT

    static QString bodyText(CItemPreview &p)
    {
        return WebTest::evalJs(p.previewView()->page(), "document.readyState === 'complete' ? document.body.innerText : ''")
            .toString();
    }

private slots:
    void itemPageAndSwitches()
    {
        // Before the fixture, so the panel leaves the window before the window goes.
        QSplitter window;
        ItemPageFixture f;
        window.resize(700, 500);
        window.addWidget(&f.preview);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        f.item->setStringValue(f.at("string"), "Penny Black", CDataFile::FT_STRING);
        const CDataFile::layoutType layout = ItemPageFixture::everyFieldLayout();
        f.preview.OnTemplateChange(&layout);
        f.preview.showItem(&f.doc, f.item);
        ZT_WAIT_FOR(bodyText(f.preview).contains("Penny Black"), "the item's page", WebTest::ceilingMs);

        auto *area = f.preview.findChild<PreviewScrollArea *>();
        QVERIFY(area->isVisible());
        // The page takes the room beside the bar and at least the visible height.
        QTRY_COMPARE_WITH_TIMEOUT(f.preview.previewView()->width(), area->width() - 12, WebTest::ceilingMs);
        QTRY_VERIFY_WITH_TIMEOUT(f.preview.previewView()->height() >= area->height(), WebTest::ceilingMs);

        f.preview.OnStat();
        QVERIFY(!area->isVisible());
        QVERIFY(f.preview.scrollStat->isVisible());
        QVERIFY(!f.preview.scrollFastEdit->isVisible());

        QLabel form("entry form");
        form.resize(300, 200);
        f.preview.OnFastEdit(&form);
        QVERIFY(f.preview.scrollFastEdit->isVisible());
        QVERIFY(form.isVisible());
        QVERIFY(!f.preview.scrollStat->isVisible());
        QVERIFY(!area->isVisible());
        QCOMPARE(f.preview.scrollFastEdit->geometry(), area->geometry());
        form.setParent(nullptr);

        f.preview.OnDetails();
        QVERIFY(area->isVisible());
        QVERIFY(!f.preview.scrollFastEdit->isVisible());

        // A null record leaves an empty page through the slot.
        f.preview.showItem(&f.doc, nullptr);
        f.preview.setHTMLPreviewSlot();
        ZT_WAIT_FOR(!bodyText(f.preview).contains("Penny Black"), "the empty page", WebTest::ceilingMs);

        f.preview.showWelcome();
        ZT_WAIT_FOR(bodyText(f.preview).contains("Welcome to Orvane Zentari!"), "the welcome page", WebTest::ceilingMs);
    }
};

ZT_TEST_WEBENGINE_MAIN(TestPreviewPanelWindow)
#include "tstx_previewpanel.moc"
