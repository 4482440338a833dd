#include <QtTest>

#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QDialog>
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
                a.result = 7;
            } else {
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
        ModalSeam::install(ModalSeam::Handler());
        QVERIFY(!ModalSeam::active());
    }

    void unansweredRunsTheDialog()
    {
        ModalSeam::install([](const ModalSeam::Request &) { return ModalSeam::Answer(); });
        QDialog dlg;
        QTimer::singleShot(0, &dlg, [&] { dlg.done(3); });
        QCOMPARE(ModalSeam::exec(&dlg, "info"), 3);
        ModalSeam::install(ModalSeam::Handler());
    }
};

ZT_TEST_WIDGETS_MAIN(TestModalSeam)
#include "tst_modalseam.moc"
