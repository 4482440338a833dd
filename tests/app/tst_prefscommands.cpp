/*
 * Runs the settings, help, trash, backup, password and currency commands of a CCollector and
 * checks what they leave behind: dialogs asked for, addresses opened, grid and status texts, flags
 * and files. Seam and Urls replace the handlers that would show a modal dialog or call the
 * desktop, recording each request and giving the answer the test has chosen. Most tests first call
 * openCollection, which writes a two-record collection into a fresh temporary folder and clears
 * its modified flag. They then set the seam's answers, call the command and compare the records.
 * The handlers have to be in place before the command runs, because the answer is given inside
 * that call.
 */
#include <QtTest>

#include "ControllerTestSetup.h"
#include "AweasomeComboBox.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CCurSettingsDlg.h"
#include "CCurSettingsDlgWin.h"
#include "CDataGrid.h"
#include "CDocHeadInfo.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CSettingsDlg.h"
#include "CSettingsDlgWin.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "ModalSeam.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using D = CDataFile;

// QtTest keeps data columns in QVariant, so the type of the "button" column in ribbonCommands_data
// must be a registered metatype. The macro specialises a Qt template and therefore has to stand at
// global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(std::function<QAbstractButton *(CTab *)>)

namespace {

using Act = std::function<void(QDialog *)>;

// Answers every box and chooser; a dialog of the program is handed to `dialog`.
struct Seam
{
    QStringList asked;        // kind + "|" + title + "|" + text of every request
    int answer = 0;           // boxes: 0 Yes / first button
    QString folderAnswer;     // the folder chooser's answer ("" = cancelled)
    QStringList passwords;    // old, new, repeated; empty = Cancel
    Act dialog;
    // The handler found at construction, put back by the destructor. Seams must therefore be
    // undone in the reverse order of their making, which scoped locals give without further care.
    ModalSeam::Handler previous;

    Seam()
    {
        // The handler captures `this`, so a Seam has to stay at its address while installed. Tests
        // change its fields after construction, and the handler reads them only when a request
        // arrives.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            // Recorded before any answer is chosen, so a cancelled request is listed too. A folder
            // request stores its start directory in the third part, for example
            // "folder|Backup|<directory>", where other kinds store their text.
            asked.append(r.kind + "|" + r.title + "|" + (r.kind == "folder" ? r.directory : r.text));
            ModalSeam::Answer a;
            // Set for all kinds, also those without a branch below such as "question" or
            // "backupManager"; these get just `answer` as their result.
            a.answered = true;
            a.result = answer;
            if (r.kind == QLatin1String("folder")) {
                a.path = folderAnswer;
            } else if (r.kind == QLatin1String("changePassword")) {
                // With no passwords the result is -1 and the loop below does not run, so the edits
                // stay untouched. Otherwise the list may hold at most three entries, in the order
                // of `names`, since the index runs into that array.
                a.result = passwords.isEmpty() ? -1 : 0;
                const char *names[] = {"oldPasswordEdit", "newPasswordEdit", "repeatPasswordEdit"};
                for (int i = 0; i < passwords.size(); ++i)
                    r.dialog->findChild<QLineEdit *>(names[i])->setText(passwords.at(i));
            } else if (dialog && (r.kind == "preferences" || r.kind == "currencySettings" || r.kind == "entryForm")) {
                // Runs synchronously, while the command is still waiting for its answer, so the
                // callback can look at state that holds only during the dialog. The result stays
                // `answer` whichever button the callback clicks: the accept and cancel rows both
                // return 0 and differ only by the click.
                dialog(r.dialog);
            }
            return a;
        });
    }
    ~Seam() { ModalSeam::install(previous); }

    QStringList kinds() const
    {
        // Cuts each entry at its first "|", so "info|Message|text" gives "info". Order and repeats
        // are kept, which lets a test see a command that asked twice.
        QStringList k;
        for (const QString &a : asked)
            k.append(a.section('|', 0, 0));
        return k;
    }
};

// Captures the addresses handed to the desktop.
struct Urls
{
    QList<QUrl> opened;
    bool desktopTakesIt = true; // false: nothing on the system opens the address
    UrlOpener::Handler previous;
    Urls()
    {
        previous = UrlOpener::install([this](const QUrl &u) {
            // Recorded before the outcome is returned, so an address that the desktop refuses
            // still counts as one opened address in the tests.
            opened.append(u);
            return desktopTakesIt;
        });
    }
    ~Urls() { UrlOpener::install(previous); }
};

// Field indexes used with the record setters. They follow the order of the `fields` table in
// openCollection, where "name" is 0, and must change with it.
constexpr int kPriceField = 1;
constexpr int kPicturesField = 2;

// Makes the controller's document the collection "folder/coll.znt" (written), with a name, a
// price shown as money and a picture list; item i costs 5 + i and holds picture 0x10 + i.
void openCollection(CCollector &c, const QString &folder)
{
    D *d = c.datafile;
    // The collector's own header fields are dropped first; otherwise the three added below would
    // not sit at indexes 0, 1 and 2.
    d->doc.docHeader.clear();
    const struct
    {
        int type;
        const char *key;
        int flags;
    } fields[] = {{D::FT_STRING, "name", 0},
                  {D::FT_INTEGER, "price", D::sheaderdata::FLAG_CURRENCY},
                  {D::FT_IMAGELIST, "pictures", 0}};
    for (const auto &f : fields) {
        D::sheaderdata h;
        h.type = f.type;
        h.key = QString::fromLatin1(f.key);
        h.caption = h.key.toUpper();
        // Only "price" carries FLAG_CURRENCY. The currency test depends on it, because that is the
        // cell expected to change from "5" to "EUR5".
        h.flags = f.flags;
        h.listKind = 1;
        h.page = 1;
        d->doc.docHeader.append(h);
    }
    D::sForm form;
    form.name = QStringLiteral("Main");
    d->doc.forms = {form};
    // Done once the header is complete. The records below are likewise initialised before their
    // values are written by field index.
    d->initRecordFields(d->doc.templateRecord);
    for (int i = 0; i < 2; ++i) {
        auto *r = new D::slinedata;
        d->initRecordFields(r);
        r->setStringValue(0, QStringLiteral("stamp %1").arg(i), D::FT_STRING);
        r->setIntValue(kPriceField, 5 + i, D::FT_INTEGER);
        // The two pictures get the ids 0x10 and 0x11. imagesTrash expects them as the files
        // img00000010.jpg and img00000011.jpg, so the ids here and the names there belong
        // together.
        r->appendImage(kPicturesField, idNameImg(0x10 + i, "x"));
        d->doc.records.append(r);
    }
    d->doc.docName = QStringLiteral("Stamps");
    d->setCurrentFolder(folder);
    d->setCurrentFileName(QStringLiteral("coll.znt"));
    // The images live in a folder named like the collection file without its extension, beside it:
    // coll.znt and coll/. mkpath makes the missing parent as well, so `folder` exists before the
    // save below writes into it.
    QDir().mkpath(folder + "/coll");
    c.m_pStorage->imageSettings.setImagesPath(folder + "/coll/");
    d->updateDocumentState();
    c.rebuildEntryWindow();
    // QVERIFY returns from this helper only. After a failed save the test is marked as failed and
    // the last two steps are skipped, but the calling test function carries on.
    QVERIFY(c.saveDocument(false));
    c.refillViews(true, false, QString());
    // Cleared last, after the steps that build and show the document, so that a test finding the
    // flag set can put it down to its command.
    d->modified = false;
}

// Collects the cell texts row by row, passing over cells without an item. Callers use contains(),
// which compares whole strings: "5" is found only if a cell reads exactly that, not within "EUR5".
QStringList gridTexts(const CCollector &c)
{
    QStringList texts;
    const CDataGrid *g = c.listWidget->dataGrid;
    for (int r = 0; r < g->rowCount(); ++r)
        for (int col = 0; col < g->columnCount(); ++col)
            if (const QTableWidgetItem *item = g->item(r, col))
                texts.append(item->text());
    return texts;
}

// A file that cannot be opened gives an empty array instead of failing the test.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a four-byte dummy in place of a picture, replacing any previous content. That is enough
// for the trash test, which checks only whether the files exist.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("jpeg");
}

} // namespace

// QtTest runs the private slots and pairs a slot named x_data with x, calling x once for each row.
// Each test builds its own CCollector, so settings and documents set on one collector are not
// handed to the next by the test class; the only member is the temporary folder.
class TestPrefsCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Only a path at first: a new temporary folder holds no "docs" until openCollection makes it.
    QString folder() const { return m_dir->path() + "/docs"; }

private slots:
    // A failure here makes QtTest skip the tests that follow. The message names the home directory
    // in effect.
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    // QtTest calls this before each test function and again for each data row. Replacing the
    // pointer deletes the previous temporary folder with its files, so no row finds what an
    // earlier one saved.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    // Cancelled, nothing changes; accepted, the entry form is rebuilt and a changed autosave
    // period takes effect at once.
    void preferences_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << false;
        QTest::newRow("accepted") << true;
    }

    void preferences()
    {
        QFETCH(bool, accept);
        // Declared before the collector, here and in the other tests, so that it is destroyed
        // after it: the replaced handler is still installed while the collector is torn down.
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        // Starts from a timer known to run at 3 minutes, or 180000 ms. The accepted row then has
        // to show 60000 ms, and the cancelled row the old interval on a timer that is active
        // again.
        c.settings->autosaveMinutes = 3;
        c.stopAutoSave();
        c.restartAutoSave();
        // Marked rather than remembered by address: a new window may be made where the old one was.
        c.edlg->setProperty("zt_windowBeforeTheCommand", true);
        bool suspendedMeanwhile = false;
        seam.dialog = [&](QDialog *dlg) {
            // Read inside the dialog callback because the suspension lasts only as long as the
            // dialog; after the command the test expects it to be lifted.
            suspendedMeanwhile = c.isAutoSaveSuspended();
            CSettingsDlg *b = qobject_cast<CSettingsDlgWin *>(dlg)->body;
            b->autosaveCombo->setCurrentText("1 min");
            b->scaleCombo->setCurrentIndex(1);
            (accept ? b->okButton : b->cancelButton)->click();
        };
        // Fixes the starting scale and styles the panes with it, giving the 12px header font
        // expected after Cancel. The accepted row chooses the entry at index 1 and expects 18px,
        // one and a half times as much.
        c.settings->uiScale = 1.0;
        c.applyStyle();
        c.datafile->modified = false;
        c.OnPreferences();
        QCOMPARE(seam.kinds(), QStringList{"preferences"});
        // The program's settings are no change of the collection.
        QVERIFY(!c.datafile->modified);
        QVERIFY(suspendedMeanwhile);
        QVERIFY(!c.isAutoSaveSuspended());
        QCOMPARE(c.settings->autosaveMinutes, accept ? 1 : 3);
        QCOMPARE(c.autoSaveTimer->interval(), (accept ? 1 : 3) * 60000);
        QVERIFY(c.autoSaveTimer->isActive());
        // A window made anew lacks the dynamic property, and an invalid QVariant reads as false.
        // The negated value is thus true just when the window was replaced, which is expected only
        // after acceptance.
        QCOMPARE(!c.edlg->property("zt_windowBeforeTheCommand").toBool(), accept);
        // The panes are styled again at the interface scale chosen.
        QCOMPARE(c.listWidget->dataGrid->styleSheet(),
                 QStringLiteral("QHeaderView::section  { font-size: %1px;  }").arg(accept ? 18 : 12));
    }

    void showUserFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("opened"); // under the collection's folder
        QTest::newRow("collection") << "Coins.znt"
                                    << "/Coins/custom-files/";
        QTest::newRow("no file name") << ""
                                      << "/custom-files/";
    }

    void showUserFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, opened);
        Urls urls;
        CCollector c(nullptr);
        // This folder is not created by the test. The directory check at the end therefore proves
        // that the command made the whole path, for "Coins.znt" the path Docs/Coins/custom-files/.
        const QString docs = m_dir->path() + "/Docs";
        c.datafile->setCurrentFolder(docs);
        c.datafile->setCurrentFileName(fileName);
        c.OnShowUserFiles();
        QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(docs + opened)});
        QVERIFY(QFileInfo(docs + opened).isDir());
    }

    // A folder the desktop does not open is named in a box.
    void showUserFilesNothingOpensIt()
    {
        Urls urls;
        urls.desktopTakesIt = false;
        Seam seam;
        CCollector c(nullptr);
        const QString docs = m_dir->path() + "/Docs";
        c.datafile->setCurrentFolder(docs);
        c.datafile->setCurrentFileName("coll.znt");
        c.OnShowUserFiles();
        // The address was still handed over once; the box comes in addition to the attempt, not in
        // place of it.
        QCOMPARE(urls.opened.size(), 1);
        QCOMPARE(seam.asked, QStringList{"info|Message|Nothing on this system could open\r\n" + docs
                                         + "/coll/custom-files/"});
    }

    // Without a collection there is no folder of its own to make or open.
    void showUserFilesWithoutCollection()
    {
        Urls urls;
        CCollector c(nullptr);
        c.datafile->setCurrentFolder(QString());
        c.datafile->setCurrentFileName(QString());
        c.OnShowUserFiles();
        QVERIFY(urls.opened.isEmpty());
        // An empty folder and an empty file name joined with "/custom-files/" would give a path at
        // the root of the file system, so the test looks there for a directory made by mistake.
        QVERIFY(!QFileInfo::exists("/custom-files"));
    }

    void defaultValues()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        // Kept to compare addresses later: the dialog has to edit the document's template record
        // itself, not a copy of it.
        D::slinedata *defaults = c.datafile->doc.templateRecord;
        QString title;
        bool editsDefaults = false;
        bool suspended = false;
        // Only looks and clicks nothing, so the form is answered with result 0 and unchanged
        // fields. editingDefaults has to be set at this moment and cleared once the command
        // returns, hence the two checks of it.
        seam.dialog = [&](QDialog *dlg) {
            auto *win = qobject_cast<CEntryDlgWin *>(dlg);
            title = win->windowTitle();
            editsDefaults = win->body->record == defaults && defaults->editingDefaults;
            suspended = c.isAutoSaveSuspended();
        };
        c.OnDataDefValues();
        QCOMPARE(seam.kinds(), QStringList{"entryForm"});
        QCOMPARE(title, QString("Default Fields Values"));
        QVERIFY(editsDefaults);
        QVERIFY(suspended);
        QVERIFY(!defaults->editingDefaults);
        // Nothing was changed in it.
        QVERIFY(!c.datafile->modified);
        QVERIFY(statusTexts(c).contains("Default values set"));
        QVERIFY(!c.isAutoSaveSuspended());
    }

    void defaultValuesWithoutCollection()
    {
        Seam seam;
        CCollector c(nullptr);
        // The collector is fresh and openCollection was not called. The command has to return
        // before asking anything, and without leaving autosave suspended.
        c.OnDataDefValues();
        QVERIFY(seam.asked.isEmpty());
        QVERIFY(!c.datafile->modified);
        QVERIFY(!c.isAutoSaveSuspended());
    }

    // Each command opens its address; User Guide without one opens the guide shipped in the data
    // folder; a mail command without an address, or an address that nothing on the system takes,
    // says so in a box instead of doing nothing visible.
    void helpLinks_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("address");
        // Bytes instead of QUrl, because the mail rows fix the exact escapes, such as %20 for a
        // space and %0A for the line break in the body.
        QTest::addColumn<QByteArray>("opened"); // empty: nothing; "guide": the shipped guide
        QTest::addColumn<bool>("desktopTakesIt");
        QTest::addColumn<QString>("message"); // the box's text, empty: no box
        const QString unsetMail = "No address is configured for this command.";
        QTest::newRow("manual") << "OnManual"
                                << "https://help.example.org/guide" << QByteArray("https://help.example.org/guide")
                                << true << QString();
        QTest::newRow("manual, no address") << "OnManual"
                                            << "" << QByteArray("guide") << true << QString();
        QTest::newRow("manual, nothing opens it")
            << "OnManual"
            << "https://help.example.org/guide" << QByteArray("https://help.example.org/guide") << false
            << "Nothing on this system could open\r\nhttps://help.example.org/guide";
        QTest::newRow("support") << "OnSupport"
                                 << "help@example.org"
                                 << QByteArray("mailto:help@example.org"
                                               "?Subject=Support%20request%20for%20Orvane%20Zentari%20for%20Win")
            << true << QString();
        QTest::newRow("feature request")
            << "OnRequest"
            << "help@example.org"
            << QByteArray("mailto:help@example.org?Subject=New%20feature%20request%20for%20Orvane%20Zentari%20for%20Win"
                          "&body=Hello,%0AI%20would%20like%20to%20request%20new%20features:")
            << true << QString();
        QTest::newRow("contact") << "OnContact"
                                 << "help@example.org"
                                 << QByteArray("mailto:help@example.org"
                                               "?Subject=New%20feature%20request%20for%20Orvane%20Zentari%20for%20Win")
            << true << QString();
        QTest::newRow("support, no address") << "OnSupport"
                                             << "" << QByteArray() << true << unsetMail;
        QTest::newRow("feature request, no address") << "OnRequest"
                                                     << "" << QByteArray() << true << unsetMail;
        QTest::newRow("contact, no address") << "OnContact"
                                             << "" << QByteArray() << true << unsetMail;
    }

    void helpLinks()
    {
        QFETCH(QString, command);
        QFETCH(QString, address);
        QFETCH(QByteArray, opened);
        QFETCH(bool, desktopTakesIt);
        QFETCH(QString, message);
        Urls urls;
        urls.desktopTakesIt = desktopTakesIt;
        Seam seam;
        CCollector c(nullptr);
        c.settings->dataFolder = ZT_DATA;
        // The row's address goes into both settings, so a row need not say whether its command
        // reads the manual address or the mail address.
        c.settings->setAddress(CAppSettings::kManualAddress, address);
        c.settings->setAddress(CAppSettings::kSupportMailAddress, address);
        // The command is called by name through the meta-object system, which finds only slots and
        // invokable methods. An unknown name returns false and fails here, so a renamed slot does
        // not pass unnoticed.
        QVERIFY(QMetaObject::invokeMethod(&c, command.toLatin1().constData()));
        QCOMPARE(urls.opened.size(), opened.isEmpty() ? 0 : 1);
        if (opened == "guide") {
            // Joined by the compiler, so ZT_DATA must be a string literal, and it must end with a
            // separator because none is added here.
            const QString guide = ZT_DATA "guide/index.html";
            QVERIFY2(QFileInfo(guide).isFile(), qPrintable(guide));
            QCOMPARE(urls.opened.first(), QUrl::fromLocalFile(guide));
        } else if (!opened.isEmpty()) {
            QCOMPARE(urls.opened.first().toEncoded(), opened);
        }
        QCOMPARE(seam.asked, message.isEmpty() ? QStringList() : QStringList{"info|Message|" + message});
    }

    // The tool bar's Help opens the manual also when a collection was opened directly and the
    // database manager, which otherwise answers it, was never made.
    void helpButtonWithoutManager()
    {
        Urls urls;
        Seam seam;
        CCollector c(nullptr);
        // States the precondition of the test: with a manager present, the click could be answered
        // elsewhere.
        QVERIFY(!c.dbManager);
        c.settings->setAddress(CAppSettings::kManualAddress, "https://help.example.org/guide");
        c.helpBtn->click();
        QCOMPARE(urls.opened, QList<QUrl>{QUrl("https://help.example.org/guide")});
        QVERIFY(seam.asked.isEmpty());
    }

    void about_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("visited");
        QTest::newRow("Visit") << 0 << "https://www.example.org/" << true;
        // -1 stands for closing the box without its first button, so nothing is opened even though
        // an address is set.
        QTest::newRow("Ok") << -1 << "https://www.example.org/" << false;
        QTest::newRow("Visit, no address") << 0 << "" << false;
    }

    void about()
    {
        QFETCH(int, answer);
        QFETCH(QString, address);
        QFETCH(bool, visited);
        Urls urls;
        Seam seam;
        seam.answer = answer;
        CCollector c(nullptr);
        c.settings->setAddress(CAppSettings::kHomePageAddress, address);
        c.settings->imagesFolder = ZT_IMAGES;
        bool picture = false;
        QStringList buttons;
        // Installing an empty handler is the way to get hold of the current one, which is the
        // seam's. The wrapper below then passes requests on to it, so seam.asked and seam.answer
        // work as in the other tests.
        ModalSeam::Handler inner = ModalSeam::install({});
        ModalSeam::install([&](const ModalSeam::Request &r) {
            if (r.kind != QLatin1String("richMessage"))
                return inner(r);
            // The dialog is examined before the request is answered, while it is certain to exist.
            // A missing label and a label with a null pixmap both leave `picture` false.
            const QLabel *label = r.dialog->findChild<QLabel *>("pictureLabel");
            picture = label && !label->pixmap(Qt::ReturnByValue).isNull();
            for (const QPushButton *b : r.dialog->findChildren<QPushButton *>())
                buttons.append(b->text());
            return inner(r);
        });
        c.OnAbout();
        // The wrapper refers to locals of this function, so it is taken out before they go. This
        // also gives the seam its own handler back before its destructor restores the earlier one.
        ModalSeam::install(inner);
        QStringList asked{"richMessage|About|Orvane Zentari for Win\r\nVersion 6.1.4"};
        // Only the row "Visit, no address" gets here: the first button was chosen but there is
        // nothing to open, so an info box follows the About box.
        if (answer == 0 && address.isEmpty())
            asked << "info|Message|No address is configured for this command.";
        QCOMPARE(seam.asked, asked);
        QVERIFY2(picture, "logo.png is missing from the images");
        QVERIFY2(buttons.contains("Visit Orvane"), qPrintable(buttons.join(',')));
        QCOMPARE(urls.opened, visited ? QList<QUrl>{QUrl(address)} : QList<QUrl>());
    }

    // The question names the number of spare images, 0 too; Yes deletes just those.
    void imagesTrash_data()
    {
        QTest::addColumn<QStringList>("spare");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        // `deleted` has no effect in this row, as there are no spare files to look at; the row
        // checks that the question is still asked, with the number 0.
        QTest::newRow("none, Yes") << QStringList() << 0 << false;
        QTest::newRow("two, Yes") << QStringList{"img000000aa.jpg", "img000000bb.jpg"} << 0 << true;
        QTest::newRow("two, No") << QStringList{"img000000aa.jpg", "img000000bb.jpg"} << -1 << false;
    }

    void imagesTrash()
    {
        QFETCH(QStringList, spare);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        Seam seam;
        seam.answer = answer;
        CCollector c(nullptr);
        openCollection(c, folder());
        const QString images = folder() + "/coll/";
        // The files named by the picture ids that openCollection puts into the records. They must
        // survive in all rows, including the one that deletes the spare files beside them.
        const QStringList held{"img00000010.jpg", "img00000011.jpg"};
        for (const QString &name : held + spare)
            touch(images + name);

        c.OnImagesTrash();
        QCOMPARE(seam.asked, QStringList{QStringLiteral("question|Question|You have %1 images in Trash\r\n"
                                                        "Would you like to delete them?")
                                             .arg(spare.size())});
        for (const QString &name : held)
            QVERIFY(QFile::exists(images + name));
        for (const QString &name : spare)
            QCOMPARE(QFile::exists(images + name), !deleted);
    }

    // The chooser opens in the backup folder; "done" follows only a backup that was made.
    void backup_data()
    {
        QTest::addColumn<QString>("chosen"); // under the test folder; empty: cancelled
        QTest::addColumn<bool>("made");
        QTest::addColumn<QStringList>("status");
        const QString started = "Backing up database...";
        QTest::newRow("cancelled") << "" << false << QStringList();
        QTest::newRow("made") << "backups" << true << QStringList{started + "done"};
        // Inside the collection's own image folder a backup would copy itself.
        QTest::newRow("refused") << "docs/coll/inner" << false << QStringList{started};
    }

    void backup()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, made);
        QFETCH(QStringList, status);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        // Not created here. The test only expects the chooser to start in it, while the backup
        // goes to the folder chosen.
        c.settings->backupFolder = m_dir->path() + "/usual/";
        const QString target = chosen.isEmpty() ? QString() : m_dir->path() + "/" + chosen;
        // An empty path means the chooser was cancelled and must not reach mkpath. In the
        // "refused" row this makes docs/coll/inner, inside the image folder that openCollection
        // has already made.
        if (!target.isEmpty())
            QVERIFY(QDir().mkpath(target));
        seam.folderAnswer = target;

        c.manualBackupNow();

        // value(0) gives an empty string when nothing was asked, so the comparison fails with a
        // readable message instead of an index error.
        QCOMPARE(seam.asked.value(0), "folder|Backup|" + c.settings->backupFolder);
        // A refused backup says why, in a message of its own.
        QCOMPARE(seam.asked.mid(1).filter("Wrong backup folder!").size(), !chosen.isEmpty() && !made ? 1 : 0);
        const QStringList texts = statusTexts(c).filter("Backing up");
        // Only the last matching text counts, since the start message may be followed by a longer
        // one with "done". A refused backup has to stop at the start message, and a cancelled one
        // must not show even that.
        QCOMPARE(texts.isEmpty() ? QStringList() : QStringList{texts.last()}, status);
        // A backup is a directory named after the collection, matching coll_*.znt0, inside the
        // chosen folder. Skipped after Cancel, because QDir with an empty path would list the
        // current directory.
        if (!target.isEmpty())
            QCOMPARE(!QDir(target).entryList({"coll_*.znt0"}, QDir::Dirs).isEmpty(), made);
    }

    void password_data()
    {
        QTest::addColumn<QString>("current");   // empty: not protected
        QTest::addColumn<QStringList>("typed"); // old, new, repeated; empty: Cancel
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("valid");     // a password the collection then takes; empty: any
        QTest::addColumn<int>("savedAccessMode"); // -1: nothing saved
        const QString mismatch = "Error|Your new password didn't match confirmation!";
        const QString wrongOld = "Error|Wrong old password!";
        QTest::newRow("cancelled") << "old" << QStringList() << "" << "old" << -1;
        // The repeated password differs only in the case of its last letter, so the comparison has
        // to respect case.
        QTest::newRow("repeat differs") << "old" << QStringList{"old", "new", "neW"} << mismatch << "old" << -1;
        QTest::newRow("wrong old") << "old" << QStringList{"olt", "new", "new"} << wrongOld << "old" << -1;
        QTest::newRow("empty old of a protected one")
            << "old" << QStringList{"", "new", "new"} << wrongOld << "old" << -1;
        QTest::newRow("changed") << "old" << QStringList{"old", "new", "new"} << "" << "new" << 1;
        QTest::newRow("removed") << "old" << QStringList{"old", "", ""} << "" << "" << 0;
        QTest::newRow("unprotected, any old") << "" << QStringList{"whatever", "new", "new"} << "" << "new" << 1;
        QTest::newRow("unprotected, empty old") << "" << QStringList{"", "new", "new"} << "" << "new" << 1;
    }

    void password()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, typed);
        QFETCH(QString, box);
        QFETCH(QString, valid);
        QFETCH(int, savedAccessMode);
        Seam seam;
        seam.passwords = typed;
        CCollector c(nullptr);
        openCollection(c, folder());
        // Saved again at once, so that the file on disk carries the starting password and `before`
        // is a true picture of it. Without this save the file would still be the one written by
        // openCollection, with no password set.
        c.datafile->setPassword(current);
        QVERIFY(c.saveDocument(false));
        const QString file = folder() + "/coll.znt";
        const QByteArray before = fileBytes(file);

        c.OnSetPassword();

        QCOMPARE(seam.kinds().value(0), QString("changePassword"));
        // The first entry is the password dialog itself, so it is left out. The filter keeps error
        // boxes only, and an expected "Error|..." gains the "info|" in front that the seam records
        // for its kind.
        QCOMPARE(seam.asked.mid(1).filter("Error"), box.isEmpty() ? QStringList() : QStringList{"info|" + box});
        if (!valid.isEmpty()) {
            QVERIFY(c.datafile->checkPassword(valid));
            // Makes sure that the check really compares: with "new" as the valid password, "newx"
            // has to be turned down.
            QVERIFY(!c.datafile->checkPassword(valid + "x"));
        } else {
            // Reached only by the "removed" row, where no password is left to check and the access
            // mode has to be 0.
            QCOMPARE(c.datafile->doc.accessMode, 0);
        }
        CDocHeadInfo head;
        // Read from disk with an empty password, in the protected rows too, so the header has to
        // be readable without the password.
        QVERIFY(readDocumentHeader(file, &head, QString()));
        // A cancelled or rejected change must not write at all, so the file is compared byte for
        // byte. After a successful change the command itself has to have saved: the new access
        // mode is on disk and the modified flag is clear.
        if (savedAccessMode < 0) {
            QCOMPARE(fileBytes(file), before);
        } else {
            QCOMPARE(head.accessMode, savedAccessMode);
            QVERIFY(!c.datafile->modified);
        }
    }

    // Accepted: the views show the new money format and the collection is modified;
    // cancelled: nothing changes; accepted as it was: the collection is not modified.
    void currencySettings_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("change");
        QTest::newRow("accepted") << true << true;
        QTest::newRow("cancelled") << false << true;
        QTest::newRow("accepted unchanged") << true << false;
    }

    void currencySettings()
    {
        QFETCH(bool, accept);
        QFETCH(bool, change);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        // Shows that the price of the first record starts out without a currency; otherwise the
        // checks for "EUR5" below would prove nothing.
        QVERIFY(gridTexts(c).contains("5"));
        bool suspended = false;
        seam.dialog = [&](QDialog *dlg) {
            suspended = c.isAutoSaveSuspended();
            CCurSettingsDlg *b = qobject_cast<CCurSettingsDlgWin *>(dlg)->body;
            if (change) {
                b->currencyCombo->setEditText("EUR");
                b->positionCombo->setCurrentIndex(1);
            }
            (accept ? b->okButton : b->cancelButton)->click();
        };
        c.OnCurSettings();
        QCOMPARE(seam.kinds(), QStringList{"currencySettings"});
        QVERIFY(suspended);
        QVERIFY(!c.isAutoSaveSuspended());
        // With accept and change both true, the price 5 turns into "EUR5" and no cell reads just
        // "5" any more. In the other two rows the grid and the modified flag stay as they were.
        const bool changed = accept && change;
        QCOMPARE(c.datafile->modified, changed);
        // Depends on acceptance alone: the status text also appears when the dialog was accepted
        // without a change.
        QCOMPARE(statusTexts(c).contains("Currency, Date Settings updated..."), accept);
        QCOMPARE(gridTexts(c).contains("EUR5"), changed);
        QCOMPARE(gridTexts(c).contains("5"), !changed);
    }

    // An accepted dialog rebuilds the entry form; the fast-edit panel then shows the new one.
    // A cancelled one leaves the panel's form and the modified flag alone. (An accepted
    // currency dialog refills the grid, whose lost selection closes the panel.)
    void fastEditFollowsTheForm_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("accept");
        QTest::newRow("preferences, accepted") << "preferences" << true;
        QTest::newRow("preferences, cancelled") << "preferences" << false;
        QTest::newRow("currency, cancelled") << "currency" << false;
    }

    void fastEditFollowsTheForm()
    {
        QFETCH(QString, command);
        QFETCH(bool, accept);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        // The panel needs a selected cell, since losing the selection closes it, so this comes
        // before the fast edit is switched on.
        c.listWidget->dataGrid->setCurrentCell(0, 0);
        c.OnFastEdit(false);
        QVERIFY(c.itemPreview->isFastEditActive());
        // The panel shows the body of the entry window itself and not a copy. That is why
        // replacing the window leaves the panel in need of the new body, which the same comparison
        // checks after the command.
        QCOMPARE(c.itemPreview->fastEditWidget.data(), static_cast<QWidget *>(c.edlg->body));
        // Marked rather than remembered by address: a new form may be made where the old one was.
        c.edlg->body->setProperty("zt_formBeforeTheCommand", true);
        c.datafile->modified = false;
        seam.dialog = [accept](QDialog *dlg) {
            // One callback serves both commands; the cast that succeeds tells which dialog has
            // been opened.
            if (auto *prefs = qobject_cast<CSettingsDlgWin *>(dlg))
                (accept ? prefs->body->okButton : prefs->body->cancelButton)->click();
            else if (auto *currency = qobject_cast<CCurSettingsDlgWin *>(dlg))
                (accept ? currency->body->okButton : currency->body->cancelButton)->click();
        };
        if (command == "preferences")
            c.OnPreferences();
        else
            c.OnCurSettings();
        QCOMPARE(!c.edlg->body->property("zt_formBeforeTheCommand").toBool(), accept);
        QVERIFY(c.itemPreview->isFastEditActive());
        QCOMPARE(c.itemPreview->fastEditWidget.data(), static_cast<QWidget *>(c.edlg->body));
        // Only an accepted currency dialog would be exempt, and no row above has one.
        if (!accept || command == "preferences")
            QVERIFY(!c.datafile->modified);
    }

    // Each ribbon command reaches its command once, however often the wiring runs.
    void ribbonCommands_data()
    {
        QTest::addColumn<std::function<QAbstractButton *(CTab *)>>("button");
        QTest::addColumn<QString>("reached"); // the request's kind, or "url:" + scheme
        using B = std::function<QAbstractButton *(CTab *)>;
        // The rows hold functions instead of buttons, because the ribbon belongs to a collector
        // that exists only once the test body runs.
        QTest::newRow("Preferences") << B([](CTab *t) { return t->preferencesButton(); }) << "preferences";
        QTest::newRow("Files in database") << B([](CTab *t) { return t->filesInDatabaseButton(); }) << "url:file";
        QTest::newRow("Default Values") << B([](CTab *t) { return t->defaultValuesButton(); }) << "entryForm";
        QTest::newRow("User Guide") << B([](CTab *t) { return t->userGuideButton(); }) << "url:https";
        QTest::newRow("Bug Report") << B([](CTab *t) { return t->bugReportButton(); }) << "url:mailto";
        QTest::newRow("Feature Request") << B([](CTab *t) { return t->featureRequestButton(); }) << "url:mailto";
        QTest::newRow("Contact Us") << B([](CTab *t) { return t->contactUsButton(); }) << "url:mailto";
        QTest::newRow("About") << B([](CTab *t) { return t->aboutButton(); }) << "richMessage";
        QTest::newRow("Trash") << B([](CTab *t) { return t->trashButton(); }) << "question";
        QTest::newRow("Backup") << B([](CTab *t) { return t->backupButton(); }) << "folder";
        QTest::newRow("Backup Manager") << B([](CTab *t) { return t->backupManagerButton(); }) << "backupManager";
        QTest::newRow("Password") << B([](CTab *t) { return t->passwordButton(); }) << "changePassword";
        QTest::newRow("Currency, Date") << B([](CTab *t) { return t->currencyDateButton(); }) << "currencySettings";
    }

    void ribbonCommands()
    {
        using B = std::function<QAbstractButton *(CTab *)>;
        QFETCH(B, button);
        QFETCH(QString, reached);
        Seam seam;
        // Refuses whatever follows, so that each command stops after its first request. About, for
        // example, would otherwise go on to its home page and add a second entry. The folder and
        // password requests are cancelled by the seam's empty defaults.
        seam.answer = -1;
        Urls urls;
        CCollector c(nullptr);
        openCollection(c, folder());
        c.settings->setAddress(CAppSettings::kManualAddress, "https://help.example.org/");
        c.settings->setAddress(CAppSettings::kSupportMailAddress, "help@example.org");
        // An extra run of the wiring. If it connected a button a second time, one click would give
        // two entries and the comparison at the end would fail.
        c.wireCommands();
        QAbstractButton *b = button(c.ribbon);
        // click() does nothing on a disabled button, so the button is enabled first, whatever
        // state the ribbon left it in.
        b->setEnabled(true);
        b->click();
        QStringList got = seam.kinds();
        // Addresses are added to the dialog kinds, so a single list shows both a command that
        // reached the wrong target and one that reached two. qAsConst keeps the range loop from
        // detaching the Qt list.
        for (const QUrl &u : qAsConst(urls.opened))
            got.append("url:" + u.scheme());
        QCOMPARE(got, QStringList{reached});
    }
};

// Supplies the program's entry point for the class. The generated moc code is included after it
// because a Q_OBJECT class defined in a .cpp file has no header through which moc output could be
// built separately.
ZT_TEST_WIDGETS_MAIN(TestPrefsCommands)
#include "tst_prefscommands.moc"
