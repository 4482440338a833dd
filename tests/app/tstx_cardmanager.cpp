// The "Cards Manager" in a real window over the sample stamp collection: opened from the
// ribbon's card settings Manager, a card added through New (the quick card creator and the
// card editor saving as the user would), the new card listed last and shown with the first
// stamp chosen in the grid drawn on it. With ZT_SCREENSHOT_DIR set, the manager is also written there as a picture.
#include "AweasomeAction.h"
#include "AweasomeListWidget.h"
#include "CCManagerThumbnailDlgWin.h"
#include "CManagerThumbnailDlg.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CTab.h"
#include "CThumbnailSetting.h"
#include "CThumbnailSettingWin.h"
#include "OpenDocFixture.h"

#include <QLabel>

class TestCardManagerWindow : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;

private slots:
    void initTestCase() { OpenDocFixture::checkEnvironment(); }
    void init() { m_fixture.begin(); }
    void cleanup() { m_fixture.end(); }

    void newCardOnTheSampleCollection()
    {
        Seam seam;
        CCollector c(nullptr);
        m_fixture.openSample(c);
        if (QTest::currentTestFailed())
            return;
        const int before = c.datafile->doc.cardTemplates.size();
        // The item the user looks at is the one the cards are drawn with.
        CDataGrid *grid = c.listWidget->dataGrid;
        QVERIFY(grid->rowCount() > 5);
        grid->setCurrentCell(5, 0);
        const int chosen = c.datafile->recordIndexById(grid->item(5, 0)->data(Qt::UserRole).toInt());
        QVERIFY(chosen > 0);
        int managerShows = -1;
        int creatorShows = -1;

        QStringList kinds;
        QStringList listed;
        int currentRow = -2;
        QImage preview;
        QImage shot;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            kinds << r.kind;
            if (auto *manager = qobject_cast<CCManagerThumbnailDlgWin *>(r.dialog)) {
                manager->show();
                if (!QTest::qWaitForWindowExposed(manager))
                    return a;
                managerShows = manager->body->previewRecord;
                manager->body->OnNew();
                for (int i = 0; i < manager->body->list->count(); ++i)
                    listed << manager->body->list->item(i)->text();
                currentRow = manager->body->list->currentRow();
                preview = manager->body->previewLabel->pixmap(Qt::ReturnByValue).toImage();
                QTest::qWait(50);
                shot = manager->grab().toImage();
                manager->close();
            } else if (auto *creator = qobject_cast<CThumbnailSettingWin *>(r.dialog)) {
                creatorShows = creator->body->previewRecord;
                creator->body->OnOk();
            } else if (auto *editor = qobject_cast<CReportCreatorWin *>(r.dialog)) {
                editor->body->OnOk();
            }
            return a;
        });
        c.ribbon->cardManagerAction()->trigger();
        ModalSeam::install(previous);

        QCOMPARE(kinds, (QStringList{"cardsManager", "quickCards", "cardCreator"}));
        QCOMPARE(managerShows, chosen);
        QCOMPARE(creatorShows, chosen);
        QCOMPARE(c.datafile->doc.cardTemplates.size(), before + 1);
        // The built-in card first, then the stored templates, the new one last and current.
        QCOMPARE(listed.size(), before + 2);
        QCOMPARE(listed.first(), QStringLiteral("Default"));
        QCOMPARE(currentRow, before + 1);
        QVERIFY(c.datafile->modified);
        // The chosen stamp drawn on the new card.
        QVERIFY(preview.width() > 10 && preview.height() > 10);
        int ink = 0;
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x)
                ink += qGray(preview.pixel(x, y)) < 200 ? 1 : 0;
        QVERIFY2(ink > 50, qPrintable(QString::number(ink)));
        QVERIFY(!shot.isNull());

        const QString shots = qEnvironmentVariable("ZT_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            QVERIFY(shot.save(shots + QStringLiteral("/cards-manager.png")));
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestCardManagerWindow)
#include "tstx_cardmanager.moc"
