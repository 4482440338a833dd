/*
 * Drives the backup manager dialog against real files: how it reads a backup's head, places its
 * window, scans a folder and restores a chosen backup. init() gives each test a fresh temporary
 * folder, where writeFixture() lays out live collections and backups, and know() points the
 * settings at them before the dialog is built. Answers stands in for the message boxes and the
 * folder chooser, so no test waits for a user, and what it records is compared afterwards. List
 * rows and backups are tied together by an index kept in each list item, which listed() and
 * select() follow.
 */
#include <QtTest>

#include "../document/ZntTestWriter.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "CAppSettings.h"
#include "CBackupManagerDlg.h"
#include "CBackupManagerDlgWin.h"
#include "CDataFile.h"
#include "CStorage.h"
#include "CollectionFile.h"
#include "ModalSeam.h"
#include "NamedPipe.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

#include <memory>

using Info = CBackupManagerDlg::sBackupInfo;

namespace {

// The restore's question, naming the backup folder where what it replaces is kept.
QString restoreQuestion(const QString &backupFolder)
{
    // Written in the kind|title|text form that Answers records, so the two can be compared
    // directly. The folder must be spelled as in the settings, including the trailing slash that
    // know() adds.
    return QStringLiteral("question|Warning|Your current database will be overwritten!\r\n"
                          "The replaced collection is kept as a backup in:\n")
        + backupFolder + QStringLiteral("\r\nWould you like to proceed with previous DB restoration?");
}
const QString kMultiple = QStringLiteral("info|Information|Multiple Copies of same database detected!\n"
                                         "Select/Open your database before restoring DB!");
// Ends in a line break because the box goes on with the path of the backup; restore() appends that
// path when it builds the expected text.
const QString kDamaged = QStringLiteral("info|Error|This backup is damaged and was not restored:\n");

// Answers every box and the folder chooser, and remembers each request as kind|title|text
// (kind|title|start folder for the chooser).
struct Answers
{
    // Requests in the order they came. It is never cleared, so a test that checks it twice sees
    // the earlier requests as well.
    QStringList asked;
    int questionAnswer = 0; // 0 Yes, -1 No
    QString folder;         // the chooser's answer; "" = cancelled
    ModalSeam::Handler previous;

    // The installed handler captures this object's address, so an Answers must stay where it was
    // built. The tests declare it before the dialog, so it is destroyed after the dialog and can
    // still answer while that closes.
    Answers()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            // The chooser returns early because it is recorded with its start folder instead of a
            // text, and answers with a path instead of a button.
            if (r.kind == QLatin1String("folder")) {
                asked << r.kind + "|" + r.title + "|" + r.directory;
                a.path = folder;
                return a;
            }
            asked << r.kind + "|" + r.title + "|" + r.text;
            // The configured answer goes to questions alone; information boxes get 0, so a "No"
            // set for the warning cannot leak into a later box.
            if (r.kind == QLatin1String("question"))
                a.result = questionAnswer;
            return a;
        });
    }
    // Puts the earlier handler back, so one test's answers do not reach the next.
    ~Answers() { ModalSeam::install(previous); }
};

// A real collection folder/base.znt with one item and its image folder folder/base/, as a
// backup holds them.
QString writeCopy(const QString &folder, const QString &base, const QString &cfuid, const QString &docName)
{
    // The collection is named after base and its folder after the backup, so B_5f3a1c2b.znt0 holds
    // B_5f3a1c2b.znt. The callback sets the id and the display name that the dialog later reads
    // from the head.
    const QString path = writeStringCollection(folder, base, 1, [&](CDataFile &d) {
        d.doc.cfuid = cfuid;
        d.doc.docName = docName;
    });
    // The image's content is the document name in UTF-8. That makes images of different copies
    // distinguishable: after a restore from B.znt0 the live image must read "Bee", no longer "Bee
    // live". A null result tells the caller that a write failed.
    if (path.isEmpty() || !writeAll(folder + "/" + base + "/img00000001.jpg", docName.toUtf8()))
        return QString();
    return path;
}

// A head with no items after it: enough for the head reader, and the version decides whether it is
// accepted.
QByteArray head(int version, const QString &name, const QString &cfuid)
{
    ZntTestWriter w(version);
    ZntTestWriter::Head h;
    h.name = name;
    h.cfuid = cfuid;
    w.head(h);
    return w.bytes();
}

// A head whose magic has a 27th byte other than the terminating zero.
QByteArray unterminatedMagic()
{
    // Writes the magic by hand the way QDataStream stores a C string: a length that counts the
    // terminating zero, then the bytes. Here the 27th byte is X in place of that zero. Valid
    // fields follow, so a refusal can come from nothing but the magic.
    ZntTestWriter w(535);
    w.raw() << quint32(27);
    w.raw().writeRawData("ZentariVellomanquistFile->X", 27);
    w.versionNumber();
    w.raw() << QStringLiteral("Unterminated") << QStringLiteral("cf-B");
    return w.bytes();
}

// The shortest file that still counts as a backup head. It is listed with an empty name, yet a
// restore from it must be refused as damaged.
QByteArray cutAfterVersion()
{
    ZntTestWriter w(535);
    w.magic();
    w.versionNumber();
    return w.bytes();
}

// Where each backup of the fixture sits, relative to the backup folder.
QString relative(const QString &root, const QString &path)
{
    return QDir(root).relativeFilePath(path);
}

} // namespace

// Qt Test calls init() before each test function and each data row, so rows share no files and may
// damage or replace them freely.
class TestBackupManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &rel) const { return m_dir->path() + "/" + rel; }
    QString backups() const { return path("backups"); }

    // The backup folder the dialog scans: automatic, manual, foreign and damaged backups,
    // and entries no scan may take; the known collections docs/B.znt and the unreadable
    // docs/C.znt.
    void writeFixture()
    {
        const QString b = backups();
        // The live collection shares its file name and its id cf-B with several backups below, but
        // has its own display name, so the combo's text shows which file it was read from.
        QVERIFY(!writeCopy(path("docs"), "B", "cf-B", "Bee live").isEmpty());
        // Known to the settings but unreadable, so it must not get a combo entry.
        QVERIFY(writeAll(path("docs/C.znt"), "not a collection"));
        QVERIFY(!writeCopy(b + "/B.znt0", "B", "cf-B", "Bee").isEmpty());
        QVERIFY(!writeCopy(b + "/B.znt9", "B", "cf-B", "Bee nine").isEmpty());
        // A manual backup: same id as B but another base name, so it appears under "All" and not
        // under B.
        QVERIFY(!writeCopy(b + "/B_5f3a1c2b.znt0", "B_5f3a1c2b", "cf-B", "Bee manual").isEmpty());
        // Two digits after the extension, and in the next entry none: neither folder counts as a
        // backup.
        QVERIFY(!writeCopy(b + "/B.znt10", "B", "cf-B", "Bee ten").isEmpty());
        QVERIFY(!writeCopy(b + "/B.znt", "B", "cf-B", "Bee bare").isEmpty());
        // The extension in capitals is still accepted.
        QVERIFY(!writeCopy(b + "/STAMPS.ZNT3", "STAMPS", "cf-S", "Caps").isEmpty());
        // Shares B's id but not its file name, which shows that the id alone does not put a backup
        // under B's entry.
        QVERIFY(!writeCopy(b + "/Other.znt1", "Other", "cf-B", "Other name").isEmpty());
        // The next entries must all stay out of the list, although each but the unterminated magic
        // resembles a backup: a hidden folder, a plain file where a folder is expected, and a head
        // of version 536.
        QVERIFY(!writeCopy(b + "/.B.znt2", "", "cf-B", "Hidden").isEmpty());
        QVERIFY(writeAll(b + "/x.znt1", head(535, "Plain file", "cf-B")));
        QVERIFY(writeAll(b + "/New.znt0/New.znt", head(536, "Newer", "cf-B")));
        QVERIFY(writeAll(b + "/Bad.znt0/Bad.znt", unterminatedMagic()));
        // Unlike its neighbours this one is listed, since its magic and version can be read.
        QVERIFY(writeAll(b + "/Cut.znt0/Cut.znt", cutAfterVersion()));
        // A complete backup outside the folder, reached through a symbolic link. It would be
        // readable, so its absence from the list shows that links are not followed.
        QVERIFY(!writeCopy(path("elsewhere/Link.znt4"), "Link", "cf-B", "Linked").isEmpty());
        QVERIFY(QFile::link(path("elsewhere/Link.znt4"), b + "/Link.znt4"));
    }

    // Takes document paths relative to the temporary folder. Call it before building the dialog,
    // after any fixture files it names have been written.
    void know(CAppSettings &settings, const QStringList &documents)
    {
        settings.recentDocuments.clear();
        for (const QString &d : documents)
            settings.recentDocuments << path(d);
        // The trailing slash is part of the value: the chooser's start folder and the restore
        // question are both expected to show it.
        settings.backupFolder = backups() + "/";
    }

    // The collection files of the listed backups, relative to the backup folder.
    QStringList listed(const CBackupManagerDlg *dlg) const
    {
        QStringList files;
        for (int row = 0; row < dlg->list->count(); ++row) {
            // The row number will not do here: under a database's entry the list shows a selection
            // of the backups, so each item carries its index into backups.
            const int index = dlg->list->item(row)->data(Qt::UserRole).toInt();
            files << relative(backups(), dlg->backups.value(index).filePath);
        }
        return files;
    }

    // Gives each entry as text=data, for example "Bee live=0" for the first known database and
    // "All=1000" for the entry that lists everything.
    static QStringList comboTexts(const CBackupManagerDlg *dlg)
    {
        QStringList texts;
        for (int i = 0; i < dlg->combo->count(); ++i)
            texts << dlg->combo->itemText(i) + "=" + dlg->combo->itemData(i).toString();
        return texts;
    }

    // Makes the row current, as a click would, so that the restore button has an entry to act on.
    // Returns false if the backup is not in the list as now filled.
    static bool select(CBackupManagerDlg *dlg, const QString &documentPath)
    {
        for (int row = 0; row < dlg->list->count(); ++row) {
            const int index = dlg->list->item(row)->data(Qt::UserRole).toInt();
            if (dlg->backups.value(index).filePath == documentPath) {
                dlg->list->setCurrentRow(row);
                return true;
            }
        }
        return false;
    }

private slots:
    // Stops the run unless the home folder is a test one; when initTestCase() fails, Qt Test runs
    // none of the test functions.
    void initTestCase() { QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath())); }
    void init()
    {
        // Assigning a new folder destroys the previous QTemporaryDir, which deletes the files of
        // the test before.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    // ---- Reading a head -------------------------------------------------------------------

    void readHead_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // null: no file at all
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("fields"); // name|cfuid|accessMode|password|docType|recordCount

        ZntTestWriter whole(535);
        ZntTestWriter::Head h;
        h.name = "Stamps";
        h.cfuid = "cf-7";
        h.accessMode = 2;
        h.password = "scrambled";
        h.docType = 4;
        h.recordCount = 12;
        whole.head(h);
        QTest::newRow("version 535") << whole.bytes() << true << "Stamps|cf-7|2|scrambled|4|12";
        ZntTestWriter old(500);
        old.head(h);
        QTest::newRow("version 500") << old.bytes() << true << "Stamps|cf-7|2|scrambled|4|12";
        QTest::newRow("version 536") << head(536, "Stamps", "cf-7") << false << "";
        QTest::newRow("27th magic byte not zero") << unterminatedMagic() << false << "";
        // A copy, so the rows below still cut the intact head. With the four length bytes in
        // front, as in unterminatedMagic(), byte 10 is the seventh character of the magic.
        QByteArray other = whole.bytes();
        other[10] = 'x';
        QTest::newRow("other magic") << other << false << "";
        QTest::newRow("cut inside the magic") << whole.bytes().left(20) << false << "";
        // Empty but not null, so readHead() does write a file of zero bytes; the null array in the
        // next row means no file is written.
        QTest::newRow("empty file") << QByteArray("") << false << "";
        QTest::newRow("no file") << QByteArray() << false << "";
        QTest::newRow("cut after the version") << cutAfterVersion() << true << "||0||0|0";

        ZntTestWriter cutName(535);
        cutName.magic();
        cutName.versionNumber();
        cutName.raw() << QStringLiteral("Stamps");
        // Announces an id of 40 bytes, 20 UTF-16 characters, but supplies 4 bytes. The id must
        // come out empty, not as the two characters present, while the name read before it is
        // kept.
        cutName.raw() << quint32(40);
        cutName.raw().writeRawData("\0c\0f", 4);
        QTest::newRow("cut inside the id") << cutName.bytes() << true << "Stamps||0||0|0";

        ZntTestWriter odd(535);
        odd.magic();
        odd.versionNumber();
        // A string length of 3 bytes cannot be UTF-16, so the name is corrupt. The id and access
        // mode after it are well formed, yet the expected fields are all at their defaults:
        // nothing past the first bad field is taken.
        odd.raw() << quint32(3) << quint8(0) << quint8('A') << quint8(0) << QStringLiteral("cf-7") << qint32(2);
        QTest::newRow("name of an odd length") << odd.bytes() << true << "||0||0|0";
    }

    void readHead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(QString, fields);
        const QString file = path("one/Head.znt");
        if (!bytes.isNull())
            QVERIFY(writeAll(file, bytes));
        Info info;
        // On failure the contents of info are not checked, so callers must not rely on them.
        QCOMPARE(CBackupManagerDlg::readBackupHead(file, info), ok);
        if (!ok)
            return;
        const QString got = QStringList{info.docName,
                                        info.cfuid,
                                        QString::number(info.accessMode),
                                        info.password,
                                        QString::number(info.docType),
                                        QString::number(info.recordCount)}
                                .join('|');
        QCOMPARE(got, fields);
        QCOMPARE(info.filePath, file);
        QVERIFY(info.created.isValid());
        // The file was written moments ago, so its time must lie within ten minutes of now, in
        // either direction.
        QVERIFY(qAbs(info.created.secsTo(QDateTime::currentDateTime())) < 600);
    }

    // ---- The form -------------------------------------------------------------------------

    void form()
    {
        CAppSettings settings;
        CBackupManagerDlgWin win(nullptr, &settings, nullptr);
        QCOMPARE(win.windowTitle(), QString("Backup Manager"));
        QCOMPARE(win.size(), QSize(400, 500));
        // Equal minimum and maximum sizes make the window fixed, which is what allows the absolute
        // positions checked below.
        QCOMPARE(win.minimumSize(), QSize(400, 500));
        QCOMPARE(win.maximumSize(), QSize(400, 500));
        QCOMPARE(win.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
                 Qt::WindowFlags());
        QVERIFY(win.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(win.property("CBackupManagerDlg_").isNull());
        QVERIFY(win.dynamicPropertyNames().isEmpty());
        CBackupManagerDlg *d = win.dlg;
        QCOMPARE(d->parent(), &win);
        QCOMPARE(d->combo->geometry(), QRect(10, 10, 380, 22));
        QCOMPARE(d->list->geometry(), QRect(10, 40, 380, 415));
        // The two buttons share the width of the list: 10 + 185 = 195, a gap of 10, then 205 + 185
        // = 390, leaving a margin of 10 in the 400 wide window.
        QCOMPARE(d->restoreButton->geometry(), QRect(10, 470, 185, 20));
        QCOMPARE(d->pathButton->geometry(), QRect(205, 470, 185, 20));
        QCOMPARE(d->restoreButton->text(), QString("Restore DB"));
        QCOMPARE(d->pathButton->text(), QString("Restore from custom path"));
        QCOMPARE(d->restored, 0);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("window"); // the opener's parent window; null: no opener
        QTest::addColumn<QPoint>("expected");
        // Half the spare room is added to the window's corner: 100 + (1000 - 400) / 2 = 400 and 60
        // + (800 - 500) / 2 = 210.
        QTest::newRow("centred on the window") << QRect(100, 60, 1000, 800) << QPoint(400, 210);
        // The window is smaller than the dialog, so centring gives (200 - 400) / 2 = -100 both
        // ways, and each coordinate is raised to 0.
        QTest::newRow("left of and above the screen") << QRect(0, 0, 200, 300) << QPoint(0, 0);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QTest::newRow("no opener: on the screen")
            << QRect() << QPoint(qMax(0, screen.x() + (screen.width() - 400) / 2),
                                 qMax(0, screen.y() + (screen.height() - 500) / 2));
    }

    void placement()
    {
        QFETCH(QRect, window);
        QFETCH(QPoint, expected);
        CAppSettings settings;
        QWidget top;
        top.setGeometry(window);
        // The opener is a child widget without a geometry of its own, so the expected position is
        // reached only by centring on its top-level window.
        auto *opener = new QWidget(&top);
        CBackupManagerDlgWin win(nullptr, &settings, window.isNull() ? nullptr : opener);
        QCOMPARE(win.pos(), expected);
    }

    // ---- Scanning ---------------------------------------------------------------------------

    // Each combo entry lists its own backups: a database only the automatic backups of its
    // own file, "All" every backup that reads, in name order whatever the case.
    void listPerEntry_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("files");
        // B.znt10 and B.znt are missing because their folder names do not fit, the manual backup
        // because its base name differs.
        QTest::newRow("B") << 0 << QStringList{"B.znt0/B.znt", "B.znt9/B.znt"};
        QTest::newRow("All") << 1
                             << QStringList{"B.znt0/B.znt", "B.znt9/B.znt", "B_5f3a1c2b.znt0/B_5f3a1c2b.znt",
                                            "Cut.znt0/Cut.znt", "Other.znt1/Other.znt", "STAMPS.ZNT3/STAMPS.znt"};
    }

    void listPerEntry()
    {
        QFETCH(int, entry);
        QFETCH(QStringList, files);
        writeFixture();
        CAppSettings settings;
        know(settings, {"docs/B.znt", "docs/C.znt"});
        CBackupManagerDlgWin win(nullptr, &settings, nullptr);
        CBackupManagerDlg *d = win.dlg;
        // No folder is passed, so the one in the settings is scanned.
        d->fillBackupList(QString());
        QCOMPARE(comboTexts(d), QStringList({"Bee live=0", "All=1000"}));
        // The dialog starts on "All", the last entry. Choosing entry 0 below must refill the list;
        // choosing entry 1 changes nothing and the first filling must already be right.
        QCOMPARE(d->combo->currentIndex(), 1);
        d->combo->setCurrentIndex(entry);
        QCOMPARE(listed(d), files);

        for (int row = 0; row < d->list->count(); ++row) {
            const QListWidgetItem *item = d->list->item(row);
            const Info &r = d->backups.at(item->data(Qt::UserRole).toInt());
            QCOMPARE(item->text(), r.docName + "(" + r.created.toString(Qt::TextDate) + ")");
            QCOMPARE(item->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        }
        // Under "All" rows and indexes coincide, and row 3 is the backup cut after its version:
        // with no name, its text starts at the bracket.
        if (entry == 1)
            QCOMPARE(d->list->item(3)->text(), "(" + d->backups.at(3).created.toString(Qt::TextDate) + ")");
        else
            QCOMPARE(d->list->item(0)->text().left(4), QString("Bee("));
    }

    // A folder the user picks replaces the whole list, also when "All" is the only entry and
    // so stays the current one.
    void customFolder_data()
    {
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("combo");
        QTest::newRow("a known database") << QStringList{"docs/B.znt", "docs/C.znt"}
                                          << QStringList{"Bee live=0", "All=1000"};
        QTest::newRow("none readable") << QStringList{"docs/C.znt"} << QStringList{"All=1000"};
    }

    void customFolder()
    {
        QFETCH(QStringList, known);
        QFETCH(QStringList, combo);
        writeFixture();
        // A backup whose id belongs to no known database, so it can be shown under "All" alone.
        QVERIFY(!writeCopy(path("custom/D.znt0"), "D", "cf-D", "Dee").isEmpty());
        Answers answers;
        CAppSettings settings;
        know(settings, known);
        CBackupManagerDlgWin win(nullptr, &settings, nullptr);
        CBackupManagerDlg *d = win.dlg;
        d->fillBackupList(QString());
        QCOMPARE(comboTexts(d), combo);
        QCOMPARE(d->list->count(), 6);

        // A cancelled chooser must leave the list as it was.
        answers.folder = QString();
        d->pathButton->click();
        QCOMPARE(answers.asked, QStringList{"folder|Restore from custom path|" + backups() + "/"});
        QCOMPARE(d->list->count(), 6);

        answers.folder = path("custom");
        d->pathButton->click();
        // The combo is built from the known documents, not from the folder scanned, so picking
        // another folder leaves its entries unchanged.
        QCOMPARE(comboTexts(d), combo);
        QCOMPARE(d->combo->currentIndex(), combo.size() - 1);
        QCOMPARE(d->backups.size(), 1);
        QCOMPARE(d->list->count(), 1);
        QCOMPARE(d->backups.at(0).filePath, path("custom/D.znt0/D.znt"));
        QVERIFY(d->list->item(0)->text().startsWith("Dee("));
    }

    void emptyOrMissingFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << "nowhere/";
        QTest::newRow("empty") << "empty";
        QTest::newRow("not set") << "";
    }

    void emptyOrMissingFolder()
    {
        QFETCH(QString, folder);
        QVERIFY(QDir().mkpath(path("empty")));
        Answers answers;
        CAppSettings settings;
        // The unset case needs a null string, because path() of an empty name would give the
        // temporary folder itself.
        settings.backupFolder = folder.isEmpty() ? QString() : path(folder);
        CBackupManagerDlgWin win(nullptr, &settings, nullptr);
        win.dlg->fillBackupList(QString());
        QCOMPARE(comboTexts(win.dlg), QStringList{"All=1000"});
        QCOMPARE(win.dlg->list->count(), 0);
        QVERIFY(answers.asked.isEmpty());
    }

    // The scan of a folder removes what a backup killed half way left there, and only that;
    // a named pipe where a backup's collection file belongs is passed over without waiting.
    void scanOfAFolder_data()
    {
        QTest::addColumn<bool>("custom"); // the folder picked, or the settings' one
        QTest::newRow("backup folder") << false;
        QTest::newRow("custom path") << true;
    }

    void scanOfAFolder()
    {
        QFETCH(bool, custom);
        writeFixture();
        const QString b = backups();
        // Two leftovers with similar names: the scan has to delete the half-made backup and leave
        // the restore's folder with its content.
        QVERIFY(writeAll(b + "/.zt-backup-AbC123/B/img00000001.jpg", "half a backup"));
        QVERIFY(writeAll(b + "/.zt-restore-AbC123/images/img00000001.jpg", "a restore's"));
        QVERIFY(QDir().mkpath(b + "/P.znt0"));
        // Opening a named pipe for reading normally blocks until a writer opens it, so a scan that
        // tried to read this one as a collection would hang.
        NamedPipe pipe(b + "/P.znt0/P.znt");
        QVERIFY(pipe.made());
        Answers answers;
        answers.folder = b;
        CAppSettings settings;
        know(settings, {"docs/B.znt"});
        // Points the settings at a folder holding one other backup, so the six found below can
        // only have come from the folder picked in the chooser.
        if (custom)
            settings.backupFolder = path("elsewhere/");
        CBackupManagerDlgWin win(nullptr, &settings, nullptr);
        CBackupManagerDlg *d = win.dlg;
        if (custom)
            d->pathButton->click();
        else
            d->fillBackupList(QString());

        QVERIFY2(!pipe.released(), "the scan waited on a pipe for a writer");
        // The same six as under "All" in listPerEntry(); the folder with the pipe adds none.
        QCOMPARE(d->backups.size(), 6);
        QVERIFY(!QFileInfo::exists(b + "/.zt-backup-AbC123"));
        QCOMPARE(readAll(b + "/.zt-restore-AbC123/images/img00000001.jpg"), QByteArray("a restore's"));
    }

    // ---- Restoring --------------------------------------------------------------------------

    // Through the document's own restore: the live collection docs/B.znt is replaced only by
    // a backup that reads whole; otherwise it stays byte for byte, and the dialog with it.
    void restore_data()
    {
        QTest::addColumn<QString>("backup"); // relative to the backup folder
        QTest::addColumn<int>("answer");     // to the warning
        QTest::addColumn<bool>("secondCopy"); // another known copy of B, neither open
        QTest::addColumn<QString>("box");     // after the warning, if any
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<int>("restored");
        QTest::addColumn<bool>("closed");
        QTest::newRow("No") << "B.znt0/B.znt" << -1 << false << "" << false << 0 << false;
        QTest::newRow("restored") << "B.znt0/B.znt" << 0 << false << "" << true << 1 << true;
        // With two known copies and neither open there is no telling which to replace. The dialog
        // closes so that the user can open one, but reports nothing restored.
        QTest::newRow("two known copies, none open")
            << "B.znt0/B.znt" << 0 << true << kMultiple << false << 0 << true;
        // A damaged backup keeps the dialog open, so another can be chosen.
        QTest::newRow("cut after the version") << "Cut.znt0/Cut.znt" << 0 << false << kDamaged << false << 0 << false;
        QTest::newRow("body cut") << "B.znt9/B.znt" << 0 << false << kDamaged << false << 0 << false;
    }

    void restore()
    {
        QFETCH(QString, backup);
        QFETCH(int, answer);
        QFETCH(bool, secondCopy);
        QFETCH(QString, box);
        QFETCH(bool, replaced);
        QFETCH(int, restored);
        QFETCH(bool, closed);
        writeFixture();
        const QString backupFile = backups() + "/" + backup;
        if (QTest::currentDataTag() == QLatin1String("body cut")) {
            // Must happen before the list is filled. Losing the last 20 bytes leaves the head
            // readable, so the backup is still listed and the damage shows only when the restore
            // reads the whole file.
            const QByteArray whole = readAll(backupFile);
            QVERIFY(writeAll(backupFile, whole.left(whole.size() - 20)));
        }
        QStringList known{"docs/B.znt"};
        if (secondCopy) {
            QVERIFY(!writeCopy(path("docs2"), "B", "cf-B", "Bee again").isEmpty());
            known << "docs2/B.znt";
        }
        // Taken before the dialog exists, as the reference for the cases where the live collection
        // must stay untouched.
        const QByteArray live = readAll(path("docs/B.znt"));
        const QByteArray liveImage = readAll(path("docs/B/img00000001.jpg"));

        Answers answers;
        answers.questionAnswer = answer;
        CAppSettings settings;
        know(settings, known);
        CStorage store(nullptr, CStorage::sImageSettings());
        // The document has no collection open, so the restore must find its target among the known
        // ones. Storage and settings are declared first because the document keeps working with
        // them until it is destroyed.
        CDataFile doc(&store, &settings);
        CBackupManagerDlgWin win(&doc, &settings, nullptr);
        CBackupManagerDlg *d = win.dlg;
        d->fillBackupList(QString());
        // The window has to be really visible here, or its being hidden at the end would not prove
        // that the restore closed it.
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));

        // Without a chosen entry the button asks nothing.
        d->restoreButton->click();
        QVERIFY(answers.asked.isEmpty());

        QVERIFY(select(d, backupFile));
        d->restoreButton->click();
        // The question comes first in every case, even for a damaged backup or two known copies;
        // the outcome box, if any, follows it.
        QStringList expected{restoreQuestion(settings.backupFolder)};
        if (!box.isEmpty())
            expected << box + (box == kDamaged ? backupFile : QString());
        QCOMPARE(answers.asked, expected);
        QCOMPARE(d->restored, restored);
        QCOMPARE(!win.isVisible(), closed);
        if (replaced) {
            // The restored file is compared with the backup byte for byte, and the image must be
            // replaced along with it: "Bee" is what writeCopy() put into the image of B.znt0.
            QCOMPARE(readAll(path("docs/B.znt")), readAll(backupFile));
            QCOMPARE(readAll(path("docs/B/img00000001.jpg")), QByteArray("Bee"));
        } else {
            QCOMPARE(readAll(path("docs/B.znt")), live);
            QCOMPARE(readAll(path("docs/B/img00000001.jpg")), liveImage);
        }
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the generated moc code has to be included after
// its definition.
ZT_TEST_WIDGETS_MAIN(TestBackupManager)
#include "tst_backupmanager.moc"
