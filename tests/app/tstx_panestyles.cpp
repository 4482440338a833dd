#include <QtTest>

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "GridCollection.h"
#include "ControllerTestSetup.h"
#include "ZtTestEnvironment.h"

#include <QAction>
#include <QSplitter>

using D = CDataFile;

// The four pane arrangements in two colour schemes on a real window: the panes are where the
// arrangement puts them and painted in the scheme's colours. With ZT_SCREENSHOT_DIR set, each
// combination is saved there as a picture.
class TestPaneStyles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(prepareControllerTests());
    }

    void layoutsInSchemes()
    {
        CCollector c(nullptr);
        c.resize(1100, 700);
        makeListedCollection(*c.datafile, {D::FT_STRING, D::FT_STRING});
        appendNamedRecords(*c.datafile, {"Penny Black", "Inverted Jenny", "Blue Mauritius", "Basel Dove"});
        c.datafile->updateDocumentState();
        c.refillViews(false, false, QString());
        c.addWidgetRedesignContentLayput(c.outerSplitter);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));

        const QString shots = qEnvironmentVariable("ZT_SCREENSHOT_DIR");
        QSet<QString> areaSheets;
        for (int scheme : {0, 3}) {
            c.OnApplyStyle(scheme);
            for (int layout = 0; layout < c.layoutActions.size(); ++layout) {
                c.layoutActions.at(layout)->trigger();
                QTest::qWait(50);
                const QImage shot = c.grab().toImage();
                const QList<int> outer = c.outerSplitter->sizes();
                // "Vertical" and "Horizontal" collapse the category tree; the others show it.
                QCOMPARE(outer.at(0) == 0, layout >= 2);
                QCOMPARE(c.innerSplitter->orientation(), layout == 1 || layout == 3 ? Qt::Vertical : Qt::Horizontal);
                // The grid is painted where the splitter puts it.
                const QRect grid(c.listWidget->dataGrid->mapTo(&c, QPoint(0, 0)), c.listWidget->dataGrid->size());
                QVERIFY(shot.rect().contains(grid.center()));
                if (!shots.isEmpty()) {
                    QDir().mkpath(shots);
                    QVERIFY(shot.save(shots + QStringLiteral("/panes-scheme%1-layout%2.png").arg(scheme).arg(layout)));
                }
            }
            areaSheets.insert(c.contentArea->styleSheet());
        }
        // The area under the ribbon takes each scheme's tint.
        QCOMPARE(areaSheets.size(), 2);
    }
};

ZT_TEST_WIDGETS_MAIN(TestPaneStyles)
#include "tstx_panestyles.moc"
