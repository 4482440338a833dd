/*
 * Drives the preferences window through its own widgets and checks what ends up in the settings
 * object, the settings file and the collection. Before each test or data row, init builds fresh
 * settings, storage and document, and the test then puts its stored values in place. Only after
 * that does it construct the window, because the widgets are expected to show those values from
 * the start. The test changes widgets and clicks Ok or Cancel, or closes the window, then compares
 * the results. Message boxes and the folder chooser go to a Seam, which answers at once and
 * records the request, so no test waits for a person.
 */
#include <QtTest>

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CSettingsDlg.h"
#include "CSettingsDlgWin.h"
#include "CStorage.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "RefusingDisk.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// Answers every box and the folder chooser; remembers what was asked.
struct Seam
{
    QStringList boxes; // title + "|" + text
    QStringList folderRequests; // title + "|" + starting folder
    // Returned as the chosen path of each folder request; left empty, it plays the user who
    // cancels the chooser.
    QString folderAnswer;
    ModalSeam::Handler previous;

    Seam()
    {
        // The handler captures this, so a Seam must stay where it is and outlive any window that
        // may ask something. The tests declare it before the window, which makes it the last of
        // the two to be destroyed.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == QLatin1String("folder")) {
                folderRequests.append(r.title + "|" + r.directory);
                a.path = folderAnswer;
            } else {
                boxes.append(r.title + "|" + r.text);
            }
            return a;
        });
    }
    // Puts back the handler that was installed before, so a later test does not call into a
    // destroyed Seam.
    ~Seam() { ModalSeam::install(previous); }
};

// init spells out the same path when it deletes the file. The two must change together, or a test
// could start with the file its predecessor wrote.
QString settingsFile(CAppSettings &s)
{
    return s.localDataPath() + "/zntset.cfg";
}

// The settings members the dialog's lists show, by name, as numbers.
double member(const CAppSettings &s, const QString &name)
{
    if (name == "autosave")
        return s.autosaveMinutes;
    if (name == "backups")
        return s.backupsKept;
    if (name == "update")
        return s.updateInterval;
    if (name == "scale")
        return s.uiScale;
    // Reached for "copy", but also for any misspelt name: a typo in a data row would test the copy
    // mode instead of failing here. setMember and list end in the same way, so the names must
    // agree in all three.
    return s.imageCopyMode;
}

// Writes straight into the settings object, past the dialog, so a test can plant values no list
// offers, such as -7 minutes or copy mode 200. The value must fit the member's type after the
// cast; for the copy mode that means 0 to 255.
void setMember(CAppSettings &s, const QString &name, double value)
{
    if (name == "autosave")
        s.autosaveMinutes = int(value);
    else if (name == "backups")
        s.backupsKept = int(value);
    else if (name == "update")
        s.updateInterval = int(value);
    else if (name == "scale")
        s.uiScale = value;
    else
        s.imageCopyMode = quint8(value);
}

// Finds the combo box that belongs to a setting, using the same names as member and setMember.
AweasomeComboBox *list(CSettingsDlg *b, const QString &name)
{
    if (name == "autosave")
        return b->autosaveCombo;
    if (name == "backups")
        return b->backupsCombo;
    if (name == "update")
        return b->updateCombo;
    if (name == "scale")
        return b->scaleCombo;
    return b->copyFilesCombo;
}

} // namespace

class TestSettingsDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<CAppSettings> m_settings;
    // m_doc is built with plain pointers to the storage and the settings, so both have to exist
    // before it and stay until it is gone.
    std::unique_ptr<CStorage> m_storage;
    std::unique_ptr<D> m_doc;

    CAppSettings &settings() { return *m_settings; }

private slots:
    void initTestCase()
    {
        // init deletes a settings file and the tests write new ones, so the run must have a home
        // folder of its own. When this check fails, Qt Test runs none of the test functions, and
        // init never gets to delete anything.
        QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath()));
        qputenv("ZT_DATA_DIR", ZT_TEST_DATA);
    }

    // Qt Test calls this before each data row too, not just once per test function, so rows cannot
    // influence one another.
    void init()
    {
        // A temporary settings object supplies the path. The result is ignored, since having no
        // file to remove is just as good.
        QFile::remove(CAppSettings().localDataPath() + "/zntset.cfg");
        m_settings = std::make_unique<CAppSettings>();
        // Set by hand so that the language list has known entries; cancelWritesNothing picks the
        // one at index 2.
        m_settings->languageNames = QStringList{"English", "German", "French"};
        m_settings->language = "English";
        m_storage = std::make_unique<CStorage>(nullptr, CStorage::sImageSettings());
        m_doc = std::make_unique<D>(m_storage.get(), m_settings.get(), false);
    }

    // Releases the document first, because it holds pointers to the other two.
    void cleanup()
    {
        m_doc.reset();
        m_storage.reset();
        m_settings.reset();
    }

    // A stored value selects the entry the list shows, and Ok without a change stores that
    // entry's value, not the old one.
    void storedValueShownAndKept_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("saved");

        // Builds the row's name from the setting and the stored number, for example "autosave -7"
        // or "scale 1.25", so a failing row tells its input.
        const auto row = [](const char *setting, double stored, const char *shown, double saved) {
            QTest::addRow("%s %g", setting, stored) << QString(setting) << stored << QString(shown) << saved;
        };
        row("autosave", 0, "AutoSave OFF", 0);
        // A negative interval shows the shortest one and not OFF; just 0 means OFF.
        row("autosave", -7, "1 min", 1);
        row("autosave", 2, "1 min", 1);
        row("autosave", 3, "3 min", 3);
        row("autosave", 4, "3 min", 3);
        row("autosave", 9, "5 min", 5);
        row("autosave", 19, "15 min", 15);
        row("autosave", 44, "30 min", 30);
        // This row and the next pin a boundary: 89 still shows 60 min, while 90 already shows 120
        // min. The cut therefore lies well below the larger entry's own value.
        row("autosave", 89, "60 min", 60);
        row("autosave", 90, "120 min", 120);
        row("autosave", 1000, "120 min", 120);
        row("backups", 0, "Backup OFF", 0);
        row("backups", 1, "1", 1);
        row("backups", 2, "2", 2);
        row("backups", 3, "3", 3);
        // Values between entries do not all move the same way: 4 goes up to 5 and 6 up to 7, but 8
        // goes down to 7 and 9 up to 10. A negative count gives 5, not OFF.
        row("backups", 4, "5", 5);
        row("backups", -1, "5", 5);
        row("backups", 6, "7", 7);
        row("backups", 8, "7", 7);
        row("backups", 9, "10", 10);
        row("backups", 100, "10", 10);
        row("update", 0, "Everyday", 0);
        row("update", 1, "Don't check", 1);
        row("update", 2, "Once a month", 2);
        row("update", 3, "Once a week", 3);
        // An interval beyond the known ones falls to "Once a week", and Ok then stores 3 in place
        // of the 9.
        row("update", 9, "Once a week", 3);
        row("scale", 1.0, "Normal", 1.0);
        row("scale", 1.5, "Large", 1.5);
        row("scale", 2.0, "Big", 2.0);
        // A scale between two entries is not rounded to the nearer or larger one; 1.25 falls back
        // to Normal and is stored as 1.0.
        row("scale", 1.25, "Normal", 1.0);
        row("copy", 0, "Ask customer", 0);
        row("copy", 1, "Copy", 1);
        row("copy", 2, "Shortcut", 2);
        // A mode from a damaged file must not come back as a mode that does not exist.
        row("copy", 200, "Ask customer", 0);
    }

    void storedValueShownAndKept()
    {
        QFETCH(QString, setting);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QFETCH(double, saved);
        Seam seam;
        // Has to come before the window is constructed, as the shown entry is checked right after
        // construction.
        setMember(settings(), setting, stored);
        CSettingsDlgWin win(m_settings.get(), m_doc.get(), nullptr);
        QCOMPARE(list(win.body, setting)->currentText(), shown);
        win.body->okButton->click();
        QVERIFY(!win.body->isCancelled());
        QCOMPARE(member(settings(), setting), saved);
        // An empty list shows two things at once: the save reported no error, and no restart was
        // asked for.
        QVERIFY(seam.boxes.isEmpty());
    }

    // Every entry, chosen, stores its own value.
    void everyChoiceStored_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QList<double>>("values"); // in list order
        // The position in the list is not the stored value: index 0 stores 1 minute, and index 7,
        // the last, stores 0 for OFF.
        QTest::newRow("autosave") << "autosave" << QList<double>{1, 3, 5, 15, 30, 60, 120, 0};
        QTest::newRow("backups") << "backups" << QList<double>{10, 7, 5, 3, 2, 1, 0};
        // "Everyday" is stored as 0 but stands last, at index 3.
        QTest::newRow("update") << "update" << QList<double>{1, 2, 3, 0};
        QTest::newRow("scale") << "scale" << QList<double>{1.0, 1.5, 2.0};
        QTest::newRow("copy") << "copy" << QList<double>{0, 1, 2};
    }

    void everyChoiceStored()
    {
        QFETCH(QString, setting);
        QFETCH(QList<double>, values);
        for (int i = 0; i < values.size(); ++i) {
            // Each round opens a new window on what the previous round stored. For autosave, round
            // 0 stores 1, so round 1 opens with that value and then picks index 1, which must
            // store 3.
            CSettingsDlgWin win(m_settings.get(), m_doc.get(), nullptr);
            AweasomeComboBox *combo = list(win.body, setting);
            // Catches an entry added to the list without a value here, which the loop would
            // otherwise never reach.
            QCOMPARE(combo->count(), values.size());
            combo->setCurrentIndex(i);
            win.body->okButton->click();
            QCOMPARE(member(settings(), setting), values.at(i));
        }
    }

    void language_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("chosen"); // empty: left as shown
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("restartBox");
        QTest::addColumn<QString>("saved");
        const QStringList names{"English", "German", "French"};
        QTest::newRow("same") << names << "German" << "" << "German" << false << "German";
        QTest::newRow("other") << names << "German" << "French" << "German" << true << "French";
        // An empty stored language counts as English already, so writing "English" over it is no
        // change and needs no restart box.
        QTest::newRow("empty is English") << names << "" << "" << "English" << false << "English";
        QTest::newRow("empty, then German") << names << "" << "German" << "English" << true << "German";
        // Names are matched with regard to case. "german" finds no entry, English is shown, and Ok
        // stores it; that differs from the stored name, so the box appears although the user
        // touched nothing.
        QTest::newRow("case differs") << names << "german" << "" << "English" << true << "English";
        // Without any language file the built-in language is listed and chosen.
        QTest::newRow("no language list") << QStringList() << "" << "" << "English" << false << "English";
        // English is offered even with an empty list. The stored German can no longer be shown, so
        // Ok replaces it and counts as a change of language.
        QTest::newRow("no list, a language gone") << QStringList() << "German" << "" << "English" << true
                                                  << "English";
        QTest::newRow("list without English")
            << QStringList{"German", "French"} << "" << "" << "English" << false << "English";
    }

    void language()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, stored);
        QFETCH(QString, chosen);
        QFETCH(QString, shown);
        QFETCH(bool, restartBox);
        QFETCH(QString, saved);
        Seam seam;
        settings().languageNames = names;
        settings().language = stored;
        CSettingsDlgWin win(m_settings.get(), m_doc.get(), nullptr);
        QCOMPARE(win.body->languageCombo->currentText(), shown);
        if (!chosen.isEmpty())
            win.body->languageCombo->setCurrentText(chosen);
        win.body->okButton->click();
        // Compares the complete list, so a second box or an error box from saving fails the row as
        // well.
        QCOMPARE(seam.boxes, restartBox ? QStringList{"Information|Please RESTART to change Language"}
                                        : QStringList());
        QCOMPARE(settings().language, saved);
    }

    // Whatever the chooser returns, the box ends up with forward slashes and exactly one slash at
    // the end. The root must stay "/" and not grow to "//", and an empty answer keeps the folder
    // that was there.
    void browse_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("backslashes") << "C:\\a\\b" << "C:/a/b/";
        QTest::newRow("trailing backslash") << "C:\\a\\b\\" << "C:/a/b/";
        QTest::newRow("trailing slash") << "/home/u/bk/" << "/home/u/bk/";
        QTest::newRow("doubled trailing slash") << "/home/u/bk//" << "/home/u/bk/";
        QTest::newRow("root") << "/" << "/";
        QTest::newRow("cancelled") << "" << "/start/";
    }

    void browse()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        Seam seam;
        seam.folderAnswer = answer;
        settings().backupFolder = "/start/";
        CSettingsDlgWin win(m_settings.get(), m_doc.get(), nullptr);
        win.body->browseButton->click();
        // The chooser starts from the folder on show, and one click asks exactly once.
        QCOMPARE(seam.folderRequests, QStringList{"Backup folder|/start/"});
        QCOMPARE(win.body->backupFolderEdit->text(), shown);
        // The setting follows only on Ok.
        QCOMPARE(settings().backupFolder, QString("/start/"));
        win.body->okButton->click();
        QCOMPARE(settings().backupFolder, shown);
    }

    // A path longer than its box reads from its start, whether stored or just chosen.
    void longBackupPathShowsItsStart()
    {
        // 16 characters plus 30 times 7 make 226, far wider than the box is meant to be.
        const QString deep = "/home/collector/" + QString("stamps/").repeated(30);
        Seam seam;
        seam.folderAnswer = deep + "backups";
        settings().backupFolder = deep;
        CSettingsDlgWin win(m_settings.get(), m_doc.get(), nullptr);
        QLineEdit *edit = win.body->backupFolderEdit;
        // Checks the premise of the test: if the path fitted into the box, its start would be
        // visible wherever the cursor stood.
        QVERIFY(edit->fontMetrics().horizontalAdvance(deep) > edit->width());
        QCOMPARE(edit->text(), deep);
        // QLineEdit puts the cursor at the end on setText and scrolls there, which would hide the
        // start of a long path. Position 0 shows that the dialog moved it back.
        QCOMPARE(edit->cursorPosition(), 0);
        win.body->browseButton->click();
        QCOMPARE(edit->text(), deep + "backups/");
        QCOMPARE(edit->cursorPosition(), 0);
    }

    // Cancel or the window's close button: settings, the settings file and the collection stay.
    void cancelWritesNothing_data()
    {
        QTest::addColumn<bool>("byCloseButton");
        QTest::newRow("Cancel") << false;
        QTest::newRow("close button") << true;
    }

    void cancelWritesNothing()
    {
        QFETCH(bool, byCloseButton);
        Seam seam;
        // init removed the file, so one is written first; otherwise there would be nothing to
        // compare with afterwards.
        QVERIFY(settings().saveSettings());
        QFile file(settingsFile(settings()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray fileBefore = file.readAll();
        file.close();
        const int autosave = settings().autosaveMinutes;
        const QString folder = settings().backupFolder;

        CSettingsDlgWin win(m_settings.get(), m_doc.get(), nullptr);
        CSettingsDlg *b = win.body;
        b->autosaveCombo->setCurrentIndex(0);
        b->backupsCombo->setCurrentIndex(0);
        b->backupFolderEdit->setText("/elsewhere/");
        b->savePositionCheck->setChecked(!settings().savePosition);
        b->languageCombo->setCurrentIndex(2);
        b->scaleCombo->setCurrentIndex(2);
        b->askDeleteItemsCheck->setChecked(false);
        b->askDeleteImagesCheck->setChecked(false);
        if (byCloseButton)
            win.close();
        else
            b->cancelButton->click();

        // The window is a local object, so closing it does not destroy it and its body can still
        // be read.
        QVERIFY(b->isCancelled());
        QVERIFY(seam.boxes.isEmpty());
        QCOMPARE(settings().autosaveMinutes, autosave);
        QCOMPARE(settings().backupFolder, folder);
        QCOMPARE(settings().language, QString("English"));
        QCOMPARE(settings().uiScale, 1.0);
        // Opened anew, so the comparison reads what is on the disk now and not what the first
        // reading left behind.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), fileBefore);
        // Both confirmations were unticked above, and Ok would have stored a key for each. An
        // empty map shows that neither was written.
        QVERIFY(m_doc->doc.props.isEmpty());
        QVERIFY(!m_doc->modified);
    }

    // The two confirmations live in the collection; a change is kept by marking it modified.
    void askBoxes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // null: missing
        QTest::addColumn<bool>("shownChecked");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("saved"); // null: missing
        QTest::addColumn<bool>("modified");
        // Runs the same five cases for both keys, since each box must write its own key and leave
        // the other alone.
        for (const QString &key : {askDeleteItemsKey, askDeleteImagesKey}) {
            const QByteArray k = key.toLatin1();
            QTest::addRow("%s missing, kept", k.data()) << key << QString() << true << true << QString() << false;
            QTest::addRow("%s missing, unticked", k.data())
                << key << QString() << true << false << QString("skip_ask") << true;
            // A key that is present but empty means ticked, just like a missing one. Ok without a
            // change must not turn one form into the other.
            QTest::addRow("%s empty, kept", k.data()) << key << QString("") << true << true << QString("") << false;
            QTest::addRow("%s skipped, kept", k.data())
                << key << QString("skip_ask") << false << false << QString("skip_ask") << false;
            // Ticking the box again empties the value and keeps the key, so the map still has one
            // entry afterwards.
            QTest::addRow("%s skipped, ticked", k.data())
                << key << QString("skip_ask") << false << true << QString("") << true;
        }
    }

    void askBoxes()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(bool, shownChecked);
        QFETCH(bool, checked);
        QFETCH(QString, saved);
        QFETCH(bool, modified);
        // Null stands for a missing key, while an empty string is inserted as a real entry. The
        // map is filled directly, so this preparation does not mark the document as modified.
        if (!stored.isNull())
            m_doc->doc.props.insert(key, stored);
        CSettingsDlgWin win(m_settings.get(), m_doc.get(), nullptr);
        AweasomeCheckBox *box =
            key == askDeleteItemsKey ? win.body->askDeleteItemsCheck : win.body->askDeleteImagesCheck;
        AweasomeCheckBox *other =
            key == askDeleteItemsKey ? win.body->askDeleteImagesCheck : win.body->askDeleteItemsCheck;
        QCOMPARE(box->isChecked(), shownChecked);
        // The other key is never stored in these rows, so its box has to start ticked.
        QVERIFY(other->isChecked());
        box->setChecked(checked);
        win.body->okButton->click();
        // Needed beside the next comparison: QString treats null and empty as equal, and value()
        // returns a null string for a missing key, so only contains() tells the two apart.
        QCOMPARE(m_doc->doc.props.contains(key), !saved.isNull());
        QCOMPARE(m_doc->doc.props.value(key), saved);
        QCOMPARE(m_doc->modified, modified);
        // At most the key under test may be there; a second entry would mean the untouched box was
        // written too.
        QCOMPARE(m_doc->doc.props.size(), saved.isNull() ? 0 : 1);
    }

    // Chosen values are in the settings file, read back by the next start.
    void choicesSurviveRestart()
    {
        CSettingsDlgWin win(m_settings.get(), m_doc.get(), nullptr);
        CSettingsDlg *b = win.body;
        b->autosaveCombo->setCurrentText("15 min");
        b->backupsCombo->setCurrentText("7");
        b->backupFolderEdit->setText("/backups/here/");
        b->updateCombo->setCurrentText("Everyday");
        b->savePositionCheck->setChecked(true);
        // The language already in use, so no restart box is due; this test installs no Seam to
        // answer one.
        b->languageCombo->setCurrentText("English");
        b->hidePathCheck->setChecked(true);
        b->scaleCombo->setCurrentText("Large");
        b->copyFilesCombo->setCurrentText("Shortcut");
        b->okButton->click();

        // A second settings object, filled from the file alone, so the values compared below
        // cannot come from the object the dialog changed.
        CAppSettings next;
        next.loadSettings();
        QCOMPARE(next.autosaveMinutes, 15);
        QCOMPARE(next.backupsKept, 7);
        QCOMPARE(next.backupFolder, QString("/backups/here/"));
        QCOMPARE(next.updateInterval, 0);
        QVERIFY(next.savePosition);
        QCOMPARE(next.language, QString("English"));
        QVERIFY(next.hideDatabasePath);
        QCOMPARE(next.uiScale, 1.5);
        QCOMPARE(int(next.imageCopyMode), 2);
    }

    // A save the disk cannot take says so, naming the file and why; the old file stays.
    void unsavedChoicesAreReported()
    {
        const QString path = settingsFile(settings());
        // The order matters: the first save must succeed while there is still room, so that an old
        // file exists, and only then does refuse() use the room up.
        RefusingDisk disk(settings().localDataPath(), RefusingDisk::Full);
        QVERIFY(settings().saveSettings());
        const QByteArray old = readAll(path);
        QVERIFY2(disk.refuse(), "the small file system never filled up");
        Seam seam;
        {
            CSettingsDlgWin win(m_settings.get(), m_doc.get(), nullptr);
            win.body->autosaveCombo->setCurrentText("15 min");
            win.body->okButton->click();
        }
        // Exactly one box, with the path and the system's own text for ENOSPC, the error for a
        // full disk.
        QCOMPARE(seam.boxes, QStringList{"Error|Can't save settings!\n" + path + "\n" + qt_error_string(ENOSPC)});
        QCOMPARE(readAll(path), old);
    }

    // Fixed at 333 x 560, centred over the main window, never above or left of the screen.
    void placement_data()
    {
        QTest::addColumn<QRect>("mainWindow");
        QTest::addColumn<QPoint>("expected");
        // Half the difference in size, rounded down: (1000 - 333) / 2 gives 333 and (801 - 560) /
        // 2 gives 120, added to the main window's corner at 100, 50.
        QTest::newRow("large window") << QRect(100, 50, 1000, 801) << QPoint(100 + 333, 50 + 120);
        // Centring would give 10 - 66 = -56 across and 20 - 180 = -160 down; both are raised to 0.
        QTest::newRow("small window") << QRect(10, 20, 200, 200) << QPoint(0, 0);
    }

    void placement()
    {
        QFETCH(QRect, mainWindow);
        QFETCH(QPoint, expected);
        QWidget main;
        main.setGeometry(mainWindow);
        // The window is given a child widget, not the main window itself, yet the expected
        // position follows from the main window's geometry. main owns the child and deletes it;
        // win is declared last and so is destroyed before both.
        auto *controller = new QWidget(&main);
        CSettingsDlgWin win(m_settings.get(), m_doc.get(), controller);
        QCOMPARE(win.pos(), expected);
        QCOMPARE(win.size(), QSize(333, 560));
        // Equal limits are what keep the user from resizing the window.
        QCOMPARE(win.minimumSize(), win.maximumSize());
        QCOMPARE(win.windowTitle(), QString("Preferences"));
        // Two buttons of 80 with a gap of 20 take up 180 of the 333, leaving 76 on the left and 77
        // on the right.
        QCOMPARE(win.body->okButton->geometry(), QRect(76, 530, 80, 20));
        QCOMPARE(win.body->cancelButton->geometry(), QRect(176, 530, 80, 20));
    }

    // The keys that would accept or reject a dialog do nothing here.
    void dialogKeysIgnored_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }

    void dialogKeysIgnored()
    {
        QFETCH(int, key);
        CSettingsDlgWin win(m_settings.get(), m_doc.get(), nullptr);
        win.show();
        // The key press should reach a window that is really on screen, otherwise ignoring it
        // would prove nothing.
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QTest::keyClick(&win, Qt::Key(key));
        QVERIFY(win.isVisible());
        // A window counts as cancelled until Ok is used, so this shows that Return and Enter did
        // not accept it, while the check above shows that Escape did not close it.
        QVERIFY(win.body->isCancelled());
    }
};

// The moc include below has to follow the class, because a Q_OBJECT class defined in a source file
// needs its generated code compiled where the definition is visible.
ZT_TEST_WIDGETS_MAIN(TestSettingsDlg)
#include "tst_settingsdlg.moc"
