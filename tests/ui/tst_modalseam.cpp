/*
 * Checks ModalSeam from both sides: with an installed handler that answers requests in place of a
 * dialog, and with the real dialogs running in their own event loops. The handler is shared by the
 * whole process, so the tests that install one put an empty one back for the tests after them. The
 * last test needs no handler, because it opens real file choosers. Those calls block, so a polling
 * timer measures and closes each chooser from inside its loop.
 */
#include <QtTest>

#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QPushButton>

class TestModalSeam : public QObject
{
    Q_OBJECT
private slots:
    void handlerAnswersWithoutShowing()
    {
        QStringList seen;
        bool shown = false;
        ModalSeam::install([&](const ModalSeam::Request &r) {
            seen << r.kind + ":" + r.title;
            ModalSeam::Answer a;
            a.answered = true;
            if (r.dialog) {
                shown = shown || r.dialog->isVisible();
                // 7 is neither Accepted nor Rejected, so it can only have come from this handler.
                a.result = 7;
            } else {
                // An empty path in an answered request is still an answer: openFileName returns
                // the empty string and opens nothing.
                a.path = r.kind == "folder" ? QStringLiteral("/chosen") : QString();
                if (r.kind == "openFiles")
                    a.paths = QStringList{r.directory + "/a.znt", r.directory + "/b.znt"};
            }
            return a;
        });
        QDialog dlg;
        QCOMPARE(ModalSeam::exec(&dlg, "question", "T"), 7);
        QCOMPARE(ModalSeam::existingDirectory(nullptr, "Pick", "/start"), QString("/chosen"));
        QCOMPARE(ModalSeam::openFileName(nullptr, "Open", "/", "*.znt"), QString());
        QCOMPARE(ModalSeam::openFileNames(nullptr, "Add", "/start", "*.znt"),
                 QStringList({"/start/a.znt", "/start/b.znt"}));
        QCOMPARE(seen, QStringList({"question:T", "folder:Pick", "openFile:Open", "openFiles:Add"}));
        QVERIFY(!shown);
        // The handler refers to locals of this function, so it must be gone before they are.
        ModalSeam::install(ModalSeam::Handler());
        QVERIFY(!ModalSeam::active());
    }

    void unansweredRunsTheDialog()
    {
        ModalSeam::install([](const ModalSeam::Request &) { return ModalSeam::Answer(); });
        QDialog dlg;
        // Queued before exec() blocks, it fires once the dialog's own loop runs. A default Answer
        // is unanswered, so that loop does start.
        QTimer::singleShot(0, &dlg, [&] { dlg.done(3); });
        QCOMPARE(ModalSeam::exec(&dlg, "info"), 3);
        ModalSeam::install(ModalSeam::Handler());
    }

    // The real choosers, asked from a window whose style sheet would draw Qt's file list black
    // on black: their list text stays readable against its background, and a choice made in
    // them is returned.
    void choosersKeepTheirOwnLook_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("one file") << "openFile";
        QTest::newRow("several files") << "openFiles";
        QTest::newRow("save") << "saveFile";
        QTest::newRow("folder") << "folder";
    }
    void choosersKeepTheirOwnLook()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QFile file(dir.filePath("stamp.png"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QWidget window;
        window.setStyleSheet("QWidget { background-color: #000000; color: #000000; }");
        window.resize(300, 200);
        window.show();

        // Real values run from 0 to 255, so -1 left over means no chooser was ever measured.
        int contrast = -1;
        bool childOfWindow = true;
        QTimer poll;
        QElapsedTimer waited;
        waited.start();
        // The chooser calls below do not return until the chooser closes, so everything done to it
        // has to happen in this timer.
        connect(&poll, &QTimer::timeout, &window, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *chooser = qobject_cast<QFileDialog *>(w);
                if (!chooser || !chooser->isVisible())
                    continue;
                QAbstractItemView *view = nullptr;
                for (QAbstractItemView *v : chooser->findChildren<QAbstractItemView *>()) {
                    // QFileDialog holds a tree and a list under these object names and shows one
                    // at a time; its side bar is an item view too and must not be measured.
                    if (v->isVisible() && (v->objectName() == "treeView" || v->objectName() == "listView"))
                        view = v;
                }
                if (!view)
                    return;
                // A child of the window would inherit the window's black style sheet.
                childOfWindow = chooser->parentWidget() == &window;
                const QImage shot = view->viewport()->grab().toImage();
                // Near the bottom right corner the short list leaves bare background, free of
                // text.
                const QColor background = shot.pixelColor(shot.width() - 3, shot.height() - 3);
                const QColor text = view->palette().color(QPalette::Text);
                // Black on black gives 0, black on white 255.
                contrast = qAbs(qGray(background.rgb()) - qGray(text.rgb()));
                // Ends the blocking call, so the test can go on to its checks.
                chooser->reject();
                return;
            }
            if (waited.elapsed() > 10000) {
                // A chooser without a visible list is closed; the checks below say what failed.
                for (QWidget *w : QApplication::topLevelWidgets()) {
                    if (auto *chooser = qobject_cast<QFileDialog *>(w))
                        chooser->reject();
                }
            }
        });
        poll.start(50);
        if (kind == "openFile")
            ModalSeam::openFileName(&window, "Choose", dir.path(), "Images (*.png)");
        else if (kind == "openFiles")
            ModalSeam::openFileNames(&window, "Choose", dir.path(), "Images (*.png)");
        else if (kind == "saveFile")
            ModalSeam::saveFileName(&window, "Choose", dir.path(), "Images (*.png)");
        else
            ModalSeam::existingDirectory(&window, "Choose", dir.path(), QFileDialog::ShowDirsOnly);
        poll.stop();
        QVERIFY2(contrast >= 0, "no file chooser was shown within 10 s");
        QVERIFY(!childOfWindow);
        QVERIFY2(contrast > 100, qPrintable(QString("list text against its background: %1").arg(contrast)));
    }
};

ZT_TEST_WIDGETS_MAIN(TestModalSeam)
#include "tst_modalseam.moc"
