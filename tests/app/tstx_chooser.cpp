// The controller's side of the "Create New" chooser and of the template site's browser: what
// each choice leads to once the chooser is gone.
#include "OpenDocFixture.h"

#include "CDBCreatorManager.h"
#include "CDBCreatorManagerWin.h"

class TestChooser : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;
    QString dir() const { return m_fixture.dir(); }

    // Answers the chooser with `act`, everything else through `seam`, and the file chooser
    // with `openFile`.
    struct ChooserSeam
    {
        Seam &seam;
        std::function<void(CDBCreatorManager *)> act;
        QString openFile;
        ModalSeam::Handler previous;
        ChooserSeam(Seam &s) : seam(s)
        {
            previous = ModalSeam::install([this](const ModalSeam::Request &r) {
                if (r.kind == QLatin1String("newDatabaseChooser")) {
                    seam.kinds.append(r.kind);
                    auto *win = qobject_cast<CDBCreatorManagerWin *>(r.dialog);
                    // Once: the manager may bring the chooser up again.
                    if (win && act)
                        std::exchange(act, nullptr)(win->body);
                    ModalSeam::Answer a;
                    a.answered = true;
                    return a;
                }
                if (r.kind == QLatin1String("openFile")) {
                    seam.kinds.append(r.kind);
                    ModalSeam::Answer a;
                    a.answered = true;
                    a.path = openFile;
                    return a;
                }
                return seam.answer(r);
            });
        }
        ~ChooserSeam() { ModalSeam::install(previous); }
    };

private slots:
    void initTestCase() { OpenDocFixture::checkEnvironment(); }
    void init() { m_fixture.begin(); }
    void cleanup() { m_fixture.end(); }

    // The manager's New leads to the chooser; the chooser's close button back to the manager,
    // its standard structure to the wizard alone.
    void managerNewOpensChooser_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("close button") << "close"
                                      << QStringList{"databaseManager", "newDatabaseChooser", "databaseManager"};
        QTest::newRow("standard structure")
            << "standard" << QStringList{"databaseManager", "newDatabaseChooser", "folder"};
    }

    void managerNewOpensChooser()
    {
        QFETCH(QString, choice);
        QFETCH(QStringList, kinds);
        Seam seam;
        bool newPressed = false;
        seam.manager = [&newPressed](COpenFileDlg *manager) {
            if (!std::exchange(newPressed, true))
                manager->OnNew();
        };
        ChooserSeam chooser(seam);
        chooser.act = [choice](CDBCreatorManager *body) {
            if (choice == "close")
                body->parentWidget()->close();
            else
                body->standardButton->click();
        };
        CCollector c(nullptr);
        // Not the program's first start, which shows the preferences before the manager.
        c.settings->firstStart = false;
        c.OnOpenDoc(false);
        QCOMPARE(seam.kinds, kinds);
        QVERIFY(c.datafile->isEmpty());
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // Over a changed collection the start page asks once; the chooser left without a choice
    // (its close button, Escape) leads back to it without asking again, nothing being closed.
    void chooserLeftAsksNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("close button") << "close";
        QTest::newRow("Escape") << "Escape";
    }

    void chooserLeftAsksNothing()
    {
        QFETCH(QString, way);
        const QString open = writeCollection(dir() + "/open", "Open", 1, 1);
        Seam seam;
        seam.questionAnswer = -1; // No
        bool newPressed = false;
        seam.manager = [&newPressed](COpenFileDlg *manager) {
            if (!std::exchange(newPressed, true))
                manager->OnNew();
        };
        ChooserSeam chooser(seam);
        chooser.act = [way](CDBCreatorManager *body) {
            QWidget *win = body->parentWidget();
            if (way == "close") {
                win->close();
            } else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(win, &escape);
            }
        };
        CCollector c(nullptr);
        c.settings->firstStart = false;
        nameDocument(c, open);
        c.OnOpenDoc(true);
        c.datafile->modified = true;
        c.OnOpenDoc(false);
        QCOMPARE(seam.kinds.mid(seam.kinds.indexOf("question")),
                 (QStringList{"question", "databaseManager", "newDatabaseChooser", "databaseManager"}));
        QCOMPARE(seam.count("question"), 1);
        QCOMPARE(c.datafile->doc.docName, QString("Open"));
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // A collection made through the manager's New opens as it was written: nothing to save.
    void managerNewOpensUnmodified()
    {
        Seam seam;
        bool newPressed = false;
        seam.manager = [&newPressed](COpenFileDlg *manager) {
            if (!std::exchange(newPressed, true))
                manager->OnNew();
        };
        seam.folderAnswers = QStringList{dir()};
        seam.wizard = [](CNewFileDlg *form) {
            form->collectionNameEdit->setText("My Stamps");
            form->OnOk();
        };
        ChooserSeam chooser(seam);
        chooser.act = [](CDBCreatorManager *body) { body->standardButton->click(); };
        CCollector c(nullptr);
        c.settings->firstStart = false;
        c.OnOpenDoc(false);
        QCOMPARE(seam.count("newCollection"), 1);
        QCOMPARE(c.datafile->doc.docName, QString("My Stamps"));
        QVERIFY2(!c.datafile->modified, "the new collection opened marked modified");
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // A copy of an existing collection replaces the open one: its changes are offered first,
    // and a Yes whose save fails stops before the wizard.
    void existingOffersSave_data()
    {
        QTest::addColumn<int>("answer"); // 0 Yes, 1 No
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("made");
        QTest::newRow("yes") << 0 << false << true;
        QTest::newRow("no") << 1 << false << true;
        QTest::newRow("yes, save fails") << 0 << true << false;
    }

    void existingOffersSave()
    {
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, made);
        const QString open = writeCollection(dir() + "/open", "Open", 1, 1);
        const QString source = writeCollection(dir() + "/Col", "Coins", 1, 3);
        QVERIFY(QDir().mkpath(dir() + "/Col/Coins"));
        QVERIFY(writeAll(dir() + "/Col/Coins/img00000001.jpg", "picture"));
        QVERIFY(QDir().mkpath(dir() + "/made"));

        Seam seam;
        seam.questionAnswer = answer;
        seam.folderAnswers = QStringList{dir() + "/made"};
        seam.wizard = [](CNewFileDlg *form) {
            form->collectionNameEdit->setText("Copied");
            form->OnOk();
        };
        ChooserSeam chooser(seam);
        chooser.openFile = source;
        chooser.act = [](CDBCreatorManager *body) { body->existingButton->click(); };

        CCollector c(nullptr);
        nameDocument(c, open);
        c.OnOpenDoc(true);
        QCOMPARE(c.datafile->doc.docName, QString("Open"));
        c.datafile->doc.docName = "Open, changed";
        c.datafile->modified = true;
        std::unique_ptr<BlockedSave> saving;
        if (saveFails)
            saving = blockSaving(c);
        c.slotCreatDBDialog();

        QCOMPARE(seam.boxes.value(0), QString("Warning|Would you like to save changes?"));
        QCOMPARE(seam.count("newCollection"), made ? 1 : 0);
        if (made) {
            QCOMPARE(c.datafile->doc.docName, QString("Copied"));
            QCOMPARE(c.datafile->doc.records.size(), 3);
            const QString path = c.datafile->currentFolder() + "/" + c.datafile->currentFileName();
            QVERIFY(path.startsWith(dir() + "/made/"));
            QCOMPARE(readAll(path.left(path.size() - 4) + "/img00000001.jpg"), QByteArray("picture"));
            checkCollectionFile(open, answer == 0 ? "Open, changed" : "Open");
        } else {
            QCOMPARE(c.datafile->doc.docName, QString("Open, changed"));
            QVERIFY(c.datafile->modified);
        }
        QVERIFY(c.templateBytes.isEmpty() && c.templateFiles.isEmpty());
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // Without a template site the browser does not open, nor does the manager come back: the
    // user is told why.
    void noSiteNoBrowser()
    {
        Seam seam;
        CCollector c(nullptr);
        c.settings->setAddress(QLatin1String(CAppSettings::kOnlineTemplatesAddress), QString());
        c.OnLoadTemplate();
        QCOMPARE(seam.boxes, QStringList{"Message|No address is configured for the on-line templates."});
        QVERIFY(!seam.kinds.contains("loadTemplate"));
        QVERIFY(!seam.kinds.contains("databaseManager"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestChooser)
#include "tstx_chooser.moc"
