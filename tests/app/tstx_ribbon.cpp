#include <QtTest>

#include "CTab.h"
#include "DocumentFixture.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLayout>

#include <memory>

// The five ribbon pages as a real window shows them. Set ZT_RIBBON_GRAB_DIR to keep the
// pictures of the pages for a look by eye.
class TestRibbonWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentFixture> m_fixture;

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<DocumentFixture>();
    }
    void cleanupTestCase() { m_fixture.reset(); }

    void pages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("controls");
        QTest::newRow("home") << 1 << 13;
        QTest::newRow("file") << 2 << 5;
        QTest::newRow("some") << 3 << 9;
        QTest::newRow("tools") << 4 << 8;
        QTest::newRow("help") << 5 << 5;
    }
    void pages()
    {
        QFETCH(int, page);
        QFETCH(int, controls);

        QWidget window;
        window.setStyleSheet(QStringLiteral("background: white;"));
        auto *ribbon = new CTab(m_fixture->document(), &window);
        ribbon->setStyleSheet(QStringLiteral("background-color: white"));
        window.resize(1400, 60);
        ribbon->setGeometry(0, 0, 1400, 60);
        // What the controller's top-bar slots do: hide every page, show one.
        for (int p = 1; p <= CTab::kPageCount; ++p)
            ribbon->page(p)->setVisible(p == page);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QLabel *shown = ribbon->page(page);
        QLayout *layout = shown->layout();
        QCOMPARE(layout->count(), controls);
        // Left to right in table order, side by side, every one inside the ribbon's height.
        int right = 0;
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *w = layout->itemAt(i)->widget();
            QVERIFY(w && w->isVisible());
            const QRect g = w->geometry();
            QVERIFY2(g.left() >= right, qPrintable(QString::number(i)));
            QVERIFY(g.width() > 0 && g.height() > 0);
            QVERIFY2(g.bottom() < 62, qPrintable(QString::number(i)));
            right = g.right() + 1;
        }
        QVERIFY(right <= 1400);

        const QImage image = ribbon->grab(QRect(0, 0, qMin(right + 10, 1400), 62)).toImage();
        QVERIFY(!image.isNull());
        // Something other than the white background was painted: the coloured glyphs.
        bool coloured = false;
        for (int y = 0; y < image.height() && !coloured; ++y) {
            for (int x = 0; x < image.width() && !coloured; ++x) {
                const QColor px = image.pixelColor(x, y);
                coloured = px.saturation() > 80 && px.value() > 40;
            }
        }
        QVERIFY(coloured);

        const QByteArray dir = qgetenv("ZT_RIBBON_GRAB_DIR");
        if (!dir.isEmpty())
            QVERIFY(image.save(QString::fromLocal8Bit(dir) + QStringLiteral("/ribbon-page%1.png").arg(page)));
    }
};

ZT_TEST_WIDGETS_MAIN(TestRibbonWindow)
#include "tstx_ribbon.moc"
