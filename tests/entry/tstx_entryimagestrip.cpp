#include <QtTest>

#include "AweasomeListWidget.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CImageManager.h"
#include "EntryFormFixture.h"
#include "WebTestSupport.h"

#include <QLabel>
#include <QListWidgetItem>
#include <QStackedWidget>

// The Image List editor of header field 2 lives on the first page; the web-search and images
// pages (the last two) borrow it as a strip along their bottom, and the first page gets it back
// where it was.
class TestEntryImageStrip : public QObject
{
    Q_OBJECT

private slots:
    void stripFollowsThePages()
    {
        EntryFormFixture f;
        CEntryDlgWin win(nullptr, f.storage.get(), f.settings.get(), false);
        CEntryDlg *form = win.body;
        // Two form pages, then "Web search" and "Manage images".
        for (int i = 0; i < 4; ++i) {
            form->pageWidgets.append(new QWidget);
            form->pageStack->addWidget(form->pageWidgets.last());
        }
        const QSignalBlocker quiet(form->tabList);
        for (int i = 0; i < 4; ++i) {
            auto *item = new QListWidgetItem(QStringLiteral("page %1").arg(i), form->tabList);
            if (i == 0)
                item->setData(CEntryDlg::firstFormPageRole, CEntryDlg::firstFormPageRole);
            form->pageItems.append(item);
        }
        form->pickHintLabel = new QLabel(QStringLiteral("hint"), form->pageWidgets.at(2));
        form->pickHintLabel->resize(200, 16);
        auto *strip = new CImageManager(form->pageWidgets.at(0), 36, f.storage.get(), f.settings.get(), form,
                                        form->formScale);
        const QRect home(20, 30, 300, 140);
        strip->setGeometry(home);
        form->mainImageManager = strip;
        form->pagesBuilt = true;
        form->pageSize = QSize(640, 900);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));

        auto go = [form](int row) {
            form->tabList->setCurrentRow(row);
            form->OnChangeTab(form->pageItems[row], nullptr);
        };
        auto stripRect = [form] {
            const double s = form->formScale;
            return QRect(8, int(form->pageStack->height() - 128 * s - 2), form->pageStack->width() - 22,
                         int(128 * s));
        };

        for (int row : {2, 3}) {
            go(row);
            QCOMPARE(strip->parentWidget(), form->pageWidgets.at(row));
            QCOMPARE(strip->geometry(), stripRect());
            QVERIFY(strip->isVisible());
            QCOMPARE(form->pickHintLabel->pos(), QPoint(12, strip->y() - 16 + 2));
        }

        // A resize while the strip is lent keeps it along the bottom.
        win.resize(win.width() + 60, win.height() + 40);
        QCOMPARE(strip->geometry(), stripRect());

        // Another form page leaves it where it is.
        go(1);
        QCOMPARE(strip->parentWidget(), form->pageWidgets.at(3));

        go(0);
        QCOMPARE(strip->parentWidget(), form->pageWidgets.at(0));
        QCOMPARE(strip->geometry(), home);
        QVERIFY(strip->isVisible());

        // Back on the first page a resize does not move it.
        win.resize(win.width() - 30, win.height());
        QCOMPARE(strip->geometry(), home);
    }
};

ZT_TEST_WEBENGINE_MAIN(TestEntryImageStrip)

#include "tstx_entryimagestrip.moc"
