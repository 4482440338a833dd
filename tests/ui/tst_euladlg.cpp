/*
 * Checks the licence agreement dialog: its fixed layout, the text it loads from agreement.txt, and
 * what it reports for each way of closing it. Two results are tracked side by side: the dialog's
 * own result member, which is -1 until acceptance makes it 0, and the usual QDialog code returned
 * by exec. The dialog is run through ModalSeam, either really shown with a timer acting on it or
 * answered by an installed handler. The text loader is also called on its own with temporary
 * folders to cover bad and unusual files.
 */
#include <QtTest>

#include "AweasomePlainTextEdit.h"
#include "CAppSettings.h"
#include "CEulaDlg.h"
#include "ModalSeam.h"
#include "PlatformFolders.h"
#include "ZtTestEnvironment.h"

#include <QPushButton>

class TestEulaDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Parented to the test object, which deletes it; the dialogs below only borrow the
        // pointer.
        settings = new CAppSettings(this);
    }

    void layoutAndText()
    {
        CEulaDlg dlg(settings);
        // This member hides QDialog::result(), and the values differ: here 0 means accepted, while
        // QDialog uses 1 for accepted and 0 for rejected.
        QCOMPARE(dlg.result, -1);
        QCOMPARE(dlg.minimumSize(), QSize(400, 400));
        QCOMPARE(dlg.maximumSize(), QSize(400, 400));
        QCOMPARE(dlg.size(), QSize(400, 400));
        QVERIFY(dlg.windowTitle().isEmpty());
        const Qt::WindowFlags flags = dlg.windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // The text ends at y 360 and the buttons fill 370 to 390, leaving margins of 10. The
        // buttons span 110 to 190 and 210 to 290, symmetric about the middle at 200.
        QCOMPARE(dlg.textView->geometry(), QRect(10, 10, 380, 350));
        QCOMPARE(dlg.acceptButton->geometry(), QRect(110, 370, 80, 20));
        QCOMPARE(dlg.rejectButton->geometry(), QRect(210, 370, 80, 20));
        QCOMPARE(dlg.acceptButton->text(), QString("Accept"));
        QCOMPARE(dlg.rejectButton->text(), QString("Reject"));
        QVERIFY(dlg.textView->isReadOnly());

        QFile file(PlatformFolders::programDataFolder() + "/agreement.txt");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(dlg.textView->toPlainText(), QString::fromUtf8(file.readAll()));
        QVERIFY(dlg.textView->toPlainText().contains("Zentari"));
    }

    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("execResult");
        QTest::addColumn<int>("result");
        // Every way out except the Accept button must leave the member at -1, so closing the
        // window never counts as consent.
        QTest::newRow("accept") << "accept" << int(QDialog::Accepted) << 0;
        QTest::newRow("reject") << "reject" << int(QDialog::Rejected) << -1;
        QTest::newRow("escape") << "escape" << int(QDialog::Rejected) << -1;
        QTest::newRow("window closed") << "close" << int(QDialog::Rejected) << -1;
    }
    void closing()
    {
        QFETCH(QString, how);
        QFETCH(int, execResult);
        QFETCH(int, result);
        CEulaDlg dlg(settings);
        // Queued before exec because exec blocks; the action runs once the dialog's event loop is
        // turning. Passing the dialog as context cancels a pending shot when it is destroyed, so
        // the later one cannot touch a dead object. Its code 42 matches no expected result.
        QTimer::singleShot(0, &dlg, [&] {
            if (how == "accept")
                dlg.acceptButton->click();
            else if (how == "reject")
                dlg.rejectButton->click();
            else if (how == "escape")
                QTest::keyClick(&dlg, Qt::Key_Escape);
            else
                dlg.close();
        });
        // A second shot ends a dialog the action above failed to close, so a fault fails
        // instead of hanging.
        QTimer::singleShot(2000, &dlg, [&] { dlg.done(42); });
        QCOMPARE(ModalSeam::exec(&dlg, "eula"), execResult);
        QCOMPARE(dlg.result, result);
    }

    void answeredThroughTheSeam()
    {
        ModalSeam::install([](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            if (auto *eula = qobject_cast<CEulaDlg *>(r.dialog)) {
                eula->acceptButton->click();
                // Qualified because plain result would name the dialog's own member, which is 0
                // after acceptance and would read as Rejected here.
                a.result = eula->QDialog::result();
            }
            return a;
        });
        CEulaDlg dlg(settings);
        QCOMPARE(ModalSeam::exec(&dlg, "eula"), int(QDialog::Accepted));
        QCOMPARE(dlg.result, 0);
        QVERIFY(!dlg.isVisible());
        // An empty handler removes the one above, so it does not answer dialogs in later tests.
        ModalSeam::install(ModalSeam::Handler());
    }

    void unreadableAgreement_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("write");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("blank") << QByteArray(" \n\n") << true;
        // The content is 1,048,576 bytes of ordinary letters, so only its size can cause the
        // refusal.
        QTest::newRow("far too large") << QByteArray(1024 * 1024, 'x') << true;
    }
    void unreadableAgreement()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, write);
        QTemporaryDir dir;
        if (write) {
            // The file lives in this block so that its destructor flushes and closes it before the
            // text is read below.
            QFile f(dir.path() + "/agreement.txt");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QString text = CEulaDlg::agreementText(dir.path());
        // Only the first 80 characters are printed on failure, as the text could be the whole
        // megabyte.
        QVERIFY2(text.contains("could not be read"), qPrintable(text.left(80)));
        QVERIFY(text.contains(dir.path() + "/agreement.txt"));
    }

    void readsTheFolderGiven()
    {
        QTemporaryDir dir;
        QFile f(dir.path() + "/agreement.txt");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Terms \xc3\xa9t\xc3\xa9\n");
        // The file object is still in scope when the text is read, so without this the bytes might
        // still sit in its buffer.
        f.close();
        // The folder is given with a trailing slash here and without one above; both must work.
        // The two-byte sequences check decoding as UTF-8, and the final newline must be kept.
        QCOMPARE(CEulaDlg::agreementText(dir.path() + "/"), QString::fromUtf8("Terms \xc3\xa9t\xc3\xa9\n"));
    }

private:
    CAppSettings *settings = nullptr;
};

ZT_TEST_WIDGETS_MAIN(TestEulaDlg)
#include "tst_euladlg.moc"
