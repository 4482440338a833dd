#include <QtTest>

#include "ModalSeam.h"
#include "TestTimeScale.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

// Under an X server with no window manager, as the program runs in a bare session: a window that
// has run a box of its own (a question, a name asked, a file chooser) takes the keys again once
// the box has gone, without a click, wherever the pointer is.
class TestDialogFocus : public QObject
{
    Q_OBJECT

    QString m_xdotool;

    bool xdotool(const QStringList &arguments)
    {
        QProcess p;
        p.start(m_xdotool, arguments);
        return p.waitForFinished(int(ztScaledMs(20000))) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!m_xdotool.isEmpty(), "xdotool is missing; tools/setup.sh installs it");
    }

    void escapeReachesTheWindowAfterItsBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("dialog") << "dialog";
        QTest::newRow("file chooser") << "file chooser";
    }
    void escapeReachesTheWindowAfterItsBox()
    {
        QFETCH(QString, box);
        QDialog window;
        window.setWindowTitle(QStringLiteral("Manager"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLineEdit(&window));
        window.setGeometry(300, 300, 320, 200);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY2(QTest::qWaitFor([&] { return window.isActiveWindow(); }, int(ztScaledMs(20000))),
                 "the window was not given the keyboard when shown");

        // The box goes away (as a click on its button would close it) once it has the keyboard.
        QTimer closer;
        closer.setInterval(50);
        bool boxActive = false;
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != &window && modal->isActiveWindow()) {
                boxActive = true;
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
            }
        });
        closer.start();
        QElapsedTimer ran;
        ran.start();
        if (box == "dialog") {
            QDialog question(&window);
            question.setWindowTitle(QStringLiteral("Question"));
            question.resize(200, 100);
            ModalSeam::exec(&question, QStringLiteral("question"));
        } else {
            ModalSeam::openFileName(&window, QStringLiteral("Open"), QDir::tempPath(), QString());
        }
        closer.stop();
        QVERIFY2(boxActive, "the box never had the keyboard");

        // The pointer away from the window: keys reach it only where it holds the keyboard.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY2(QTest::qWaitFor([&] { return !window.isVisible(); }, int(ztScaledMs(20000))),
                 "Escape typed after the box closed did not reach the window");
    }
};

ZT_TEST_WIDGETS_MAIN(TestDialogFocus)
#include "tstx_dialogfocus.moc"
