#include <QtTest>

#include "CAppSettings.h"
#include "FieldChipScene.h"
#include "ZtTestEnvironment.h"

#include <QProcess>
#include <QStandardPaths>

// A real drag under a real X server: xdotool moves the pointer and holds the button, so the
// platform's own drag loop carries the chip from one list to the other.
class TestFieldChipsX : public QObject
{
    Q_OBJECT
private slots:
    void templateChipDraggedIntoTheTargetList()
    {
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xdotool.isEmpty(), "xdotool is missing; tools/setup.sh installs it");

        CAppSettings settings;
        FieldChipScene<CTSContainer, CTSItem> scene(&settings, {"Title", "Other"});
        scene.window.move(40, 40);
        scene.window.raise();
        scene.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
        FieldChip *tmpl = scene.source->content->items.at(0);
        FieldChipList *target = scene.target->content;
        QTRY_COMPARE(tmpl->pos(), QPoint(6, 4));

        const QPoint from = tmpl->mapToGlobal(tmpl->rect().center());
        const QPoint to = target->mapToGlobal(QPoint(60, 40));
        const auto at = [](QPoint p, int dx = 0, int dy = 0) {
            return QStringList{QStringLiteral("mousemove"), QString::number(p.x() + dx), QString::number(p.y() + dy),
                               QStringLiteral("sleep"), QStringLiteral("0.2")};
        };
        QStringList args;
        args << at(from) << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep")
             << QStringLiteral("0.2");
        // Small steps first, so the press is followed by moves past the start distance.
        args << at(from, 4) << at(from, 12) << at(from, 30) << at(to, -10) << at(to) << at(to, 0, 2);
        args << QStringLiteral("mouseup") << QStringLiteral("1");

        QProcess pointer;
        pointer.start(xdotool, args);
        QVERIFY2(pointer.waitForStarted(10000), qPrintable(pointer.errorString()));
        // The drag's own event loop runs inside these waits while xdotool holds the button.
        QTRY_VERIFY_WITH_TIMEOUT(pointer.state() == QProcess::NotRunning, 30000);
        QCOMPARE(pointer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(pointer.exitCode(), 0);

        QTRY_COMPARE_WITH_TIMEOUT(captions(target), QStringList{"Title"}, 10000);
        QVERIFY(target->items.at(0) != tmpl);
        QVERIFY(!target->items.at(0)->isTemplate);
        QCOMPARE(captions(scene.source->content), (QStringList{"Title", "Other"}));
        QCOMPARE(scene.source->content->items.at(0), tmpl);
        QVERIFY(tmpl->isVisible());
    }
};

ZT_TEST_WIDGETS_MAIN(TestFieldChipsX)
#include "tstx_fieldchips.moc"
