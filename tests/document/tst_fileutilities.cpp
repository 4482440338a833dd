/*
 * Checks file helpers that delete, copy, merge, measure and describe folders, against small trees
 * built on disk for each case. Most cases take a new folder from a shared temporary root, fill it,
 * call a helper, then compare listings, sizes, modes or contents with the state expected. Symbolic
 * links get special attention: a helper may handle the link itself, but what it points to must
 * stay as it was. Cases for walks with a progress window queue a zero timer first, which runs
 * during the blocking walk and looks at the window from inside. The cases for the private temp
 * folder and the per-user data folder work on those folders directly.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CProgressDialog.h"
#include "CheckedFileWriter.h"
#include "FileUtilities.h"
#include "PlatformFolders.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Creates the parent folders and fills the file with the given number of 'x' bytes, replacing what
// was there. The result of mkpath is not looked at, because a missing parent makes the open fail
// and gives false anyway. Cases tell files apart by size, so each picks sizes that differ where it
// matters.
bool writeFile(const QString &path, int bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(QByteArray(bytes, 'x')) == bytes;
}

// Uses lstat, which looks at the entry itself, so a dangling link still counts as a link.
// QFileInfo::exists follows the link and reports false for a dangling one, so it cannot show that
// a link is gone.
bool isLinkEntry(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Gives the permission bits, with set-id and sticky bits, of the entry itself and not of a link's
// target. A failed lstat gives -1, which equals no real mode, so a missing folder fails a
// comparison with 0700.
int modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Lists what is below root as sorted paths relative to it, such as "/sub/c", so that two trees in
// different places can be compared. Root is given without a trailing slash, which is what leaves
// the leading one on each entry.
QStringList treeListing(const QString &root)
{
    QStringList out;
    // System makes dangling links show up and Hidden adds dot files. FollowSymlinks is left out,
    // so a link is listed as an entry but not entered, and a link cycle cannot make the walk
    // endless.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(root.size());
    // The iterator promises no order, so two equal trees could otherwise give unequal lists.
    out.sort();
    return out;
}

// Counts hidden windows too, since topLevelWidgets includes them. A result of 0 therefore means
// that the progress windows were destroyed, not just closed from view.
int progressWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<CProgressDialog *>(w))
            ++n;
    return n;
}

// Selects the helper under test. The rows carry it as an int, so the enum needs no registration
// with the meta-type system.
enum Remover { Plain, WithProgress };

// Lets one test body cover both removers. The progress variant gets null settings and a null
// parent here; the calls with real ones are in walksWithProgress.
bool removeWith(int remover, const QString &path)
{
    return remover == Plain ? removeFolderTree(path) : removeFolderWithProgress(path, nullptr, nullptr);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first to supply the rows of its namesake. Helpers that are not slots, such as fresh(), are not
// run as tests.
class TestFileUtilities : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    QString m_base;
    // Raised before use, so the first folder is case1. It goes up on each call to fresh(), so
    // every row of a table gets its own folder, and a test may call fresh() more than once.
    int m_case = 0;

    // A fresh folder for each case, so that cases never see each other's leftovers.
    QString fresh()
    {
        const QString dir = m_work.path() + QStringLiteral("/case%1").arg(++m_case);
        QDir().mkpath(dir);
        return dir;
    }

private slots:
    // Sizes are rounded up to whole Kb or Mb, while Gb is shown with two decimals. The rows sit on
    // both sides of each change of unit.
    void sizeToText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0b";
        QTest::newRow("1023") << qint64(1023) << "1023b";
        QTest::newRow("1024") << qint64(1024) << "1Kb";
        QTest::newRow("1025 rounds up") << qint64(1025) << "2Kb";
        QTest::newRow("1 MiB") << qint64(1048576) << "1Mb";
        QTest::newRow("1 MiB + 1") << qint64(1048577) << "2Mb";
        QTest::newRow("1023 MiB") << qint64(1072693248) << "1023Mb";
        // One byte over 1023 Mb rounds up to 1024 Mb, which moves the value to the next unit. As
        // Gb it is about 0.999, printed as 1.00.
        QTest::newRow("1023 MiB + 1 reaches Gb") << qint64(1072693249) << "1.00Gb";
        QTest::newRow("1 GiB") << qint64(1073741824) << "1.00Gb";
        QTest::newRow("5 GiB") << qint64(5368709120) << "5.00Gb";
    }
    void sizeToText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // The leading :: is needed because this slot has the same name as the helper and hides it
        // inside the class. The other tests named after their helper do the same.
        QCOMPARE(::sizeToText(bytes), text);
    }
    void sizeToTextNegativeIsHuge()
    {
        QVERIFY(::sizeToText(-1).endsWith(QLatin1String("Gb")));
        // The decimals and the suffix, as in "1.00Gb", take five characters, so more than 10
        // leaves at least six before the point. A small figure such as "-0.00Gb" would not pass.
        QVERIFY(::sizeToText(-1).size() > 10);
    }

    void removeMissingFolder_data()
    {
        QTest::addColumn<int>("remover");
        QTest::newRow("plain") << int(Plain);
        QTest::newRow("with progress") << int(WithProgress);
    }
    void removeMissingFolder()
    {
        QFETCH(int, remover);
        // A folder that is already gone counts as removed, so callers need not check for it first.
        QVERIFY(removeWith(remover, fresh() + "/missing"));
        QVERIFY(!removeWith(remover, QString())); // names no folder; must not mean the current one
    }

    // Uses the same two rows, one for each remover.
    void removeTree_data() { removeMissingFolder_data(); }
    void removeTree()
    {
        QFETCH(int, remover);
        const QString dir = fresh() + "/tree";
        QVERIFY(writeFile(dir + "/a.txt", 10));
        QVERIFY(writeFile(dir + "/sub/b.txt", 10));
        QVERIFY(writeFile(dir + "/sub/deeper/c.txt", 10));
        QVERIFY(removeWith(remover, dir));
        QVERIFY(!QFileInfo::exists(dir));
    }

    // The two removers differ on dot files, and this pins down both behaviours. The plain one must
    // run first, since it has to fail and leave the tree for the other to remove.
    void removeHiddenFile()
    {
        const QString dir = fresh() + "/tree";
        QVERIFY(writeFile(dir + "/.hidden", 5));
        QVERIFY(writeFile(dir + "/sub/.hidden", 5));
        QVERIFY(!removeFolderTree(dir));
        QVERIFY(QFileInfo::exists(dir + "/.hidden"));
        QVERIFY(removeFolderWithProgress(dir, nullptr, nullptr));
        QVERIFY(!QFileInfo::exists(dir));
    }

    // A link inside the tree goes, the folder it points to keeps every file.
    void removeKeepsLinkedFolder_data()
    {
        QTest::addColumn<int>("remover");
        QTest::addColumn<bool>("linkIsTheTree");
        QTest::newRow("plain, link inside") << int(Plain) << false;
        QTest::newRow("progress, link inside") << int(WithProgress) << false;
        QTest::newRow("plain, tree path is a link") << int(Plain) << true;
        QTest::newRow("progress, tree path is a link") << int(WithProgress) << true;
    }
    void removeKeepsLinkedFolder()
    {
        QFETCH(int, remover);
        QFETCH(bool, linkIsTheTree);
        const QString base = fresh();
        const QString outside = base + "/outside";
        QVERIFY(writeFile(outside + "/precious.txt", 7));
        QVERIFY(writeFile(outside + "/nested/more.txt", 7));
        QVERIFY(writeFile(base + "/outside-file.txt", 3));

        QString target = base + "/tree";
        // Either the path handed to the remover is itself a link, or the tree is a real folder
        // holding links to a folder, to a file and to nothing.
        if (linkIsTheTree) {
            QVERIFY(QFile::link(outside, target));
        } else {
            QVERIFY(writeFile(target + "/own.txt", 4));
            QVERIFY(QFile::link(outside, target + "/link-to-folder"));
            QVERIFY(QFile::link(base + "/outside-file.txt", target + "/link-to-file"));
            QVERIFY(QFile::link(base + "/nowhere", target + "/dangling"));
            if (remover == Plain)
                QFile::remove(target + "/dangling"); // not listed by that walk, so it would stop it
        }
        // Taken after the links are made and before the removal, so that any entry lost from or
        // added to the outside folder shows up.
        const QStringList before = treeListing(outside);

        QVERIFY(removeWith(remover, target));
        // Both checks are needed. If the remover had emptied and deleted the outside folder but
        // left the link, exists() would be false for the dangling link and only isLinkEntry would
        // notice it.
        QVERIFY(!QFileInfo::exists(target) && !isLinkEntry(target));
        QCOMPARE(treeListing(outside), before);
        QCOMPARE(readAll(outside + "/precious.txt").size(), 7);
        QVERIFY(QFileInfo::exists(base + "/outside-file.txt"));
    }

    // The copy replaces the destination instead of merging into it: old-only.txt must go, and
    // sub/b.txt must change from 1 byte to 22. copyFolderContents, tested further down, is the
    // helper that keeps extra files.
    void copyReplacesDestination()
    {
        const QString base = fresh();
        QVERIFY(writeFile(base + "/src/a.txt", 11));
        QVERIFY(writeFile(base + "/src/sub/b.txt", 22));
        QVERIFY(writeFile(base + "/dst/old-only.txt", 5));
        QVERIFY(writeFile(base + "/dst/sub/b.txt", 1));
        QVERIFY(copyFolderTree(base + "/src", base + "/dst", nullptr, nullptr));
        QCOMPARE(treeListing(base + "/dst"), treeListing(base + "/src"));
        QCOMPARE(readAll(base + "/dst/sub/b.txt").size(), 22);
    }

    // Both rows expect the same outcome: success, and an empty destination folder that now exists.
    void copyEmptyOrMissingSource_data()
    {
        QTest::addColumn<bool>("sourceExists");
        QTest::newRow("empty source") << true;
        QTest::newRow("missing source") << false;
    }
    void copyEmptyOrMissingSource()
    {
        QFETCH(bool, sourceExists);
        const QString base = fresh();
        if (sourceExists)
            QVERIFY(QDir().mkpath(base + "/src"));
        QVERIFY(copyFolderTree(base + "/src", base + "/dst", nullptr, nullptr));
        QVERIFY(QFileInfo(base + "/dst").isDir());
        QVERIFY(treeListing(base + "/dst").isEmpty());
    }

    // Both links lead back to the source root, so a copy that followed them would descend for
    // ever. They have to be recreated as links.
    void copyFinishesOnCyclicLinks()
    {
        const QString base = fresh();
        QVERIFY(writeFile(base + "/src/a/file.txt", 9));
        QVERIFY(QFile::link("..", base + "/src/a/up"));           // relative, points at src
        QVERIFY(QFile::link(base + "/src", base + "/src/self")); // absolute, points at src
        QVERIFY(copyFolderTree(base + "/src", base + "/dst", nullptr, nullptr));
        QVERIFY(isLinkEntry(base + "/dst/a/up"));
        // The relative link keeps its text "..", so in the copy it leads to dst and not back to
        // src. symLinkTarget gives the absolute path, hence the comparison with absoluteFilePath.
        QCOMPARE(QFile(base + "/dst/a/up").symLinkTarget(), QFileInfo(base + "/dst").absoluteFilePath());
        QVERIFY(isLinkEntry(base + "/dst/self"));
        QCOMPARE(readAll(base + "/dst/a/file.txt").size(), 9);
    }

    // The link is copied as a link, so big.bin is not duplicated into the copy, and removing the
    // copy later takes away just the link.
    void copyKeepsOutsideLinkAsLink()
    {
        const QString base = fresh();
        QVERIFY(writeFile(base + "/outside/big.bin", 100));
        QVERIFY(writeFile(base + "/src/own.txt", 1));
        QVERIFY(QFile::link(base + "/outside", base + "/src/linked"));
        QVERIFY(copyFolderTree(base + "/src", base + "/dst", nullptr, nullptr));
        QVERIFY(isLinkEntry(base + "/dst/linked"));
        // and removing the copy leaves the outside folder alone
        QVERIFY(removeFolderTree(base + "/dst"));
        QVERIFY(QFileInfo::exists(base + "/outside/big.bin"));
    }

    // One folder inside the other: the copy would never end, or would remove its own source.
    void copyRefusesOverlappingFolders_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("onto itself") << "/src" << "/src";
        // The two paths differ as text but name one folder, so a plain string comparison would let
        // this through.
        QTest::newRow("onto itself, other spelling") << "/src" << "/src/sub/..";
        QTest::newRow("into a subfolder") << "/src" << "/src/sub/copy";
        // Replacing the destination starts by emptying it, which here would delete /src/sub before
        // it was read.
        QTest::newRow("onto its parent") << "/src/sub" << "/src";
        // The copy folder does not exist yet, so its own path cannot be resolved. The overlap
        // shows only once its parent, a link to /src, is resolved.
        QTest::newRow("through a linked parent") << "/src" << "/alias/copy";
    }
    void copyRefusesOverlappingFolders()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QString base = fresh();
        QVERIFY(writeFile(base + "/src/a.txt", 3));
        QVERIFY(writeFile(base + "/src/sub/b.txt", 3));
        QVERIFY(QFile::link(base + "/src", base + "/alias"));
        // Catches both kinds of damage from a refused copy: files removed from the source, and a
        // new folder such as /src/sub/copy left in it.
        const QStringList before = treeListing(base + "/src");
        QVERIFY(!copyFolderTree(base + from, base + to, nullptr, nullptr));
        QCOMPARE(treeListing(base + "/src"), before);
    }

    void copyOntoFileFails()
    {
        const QString base = fresh();
        QVERIFY(QDir().mkpath(base + "/src"));
        QVERIFY(writeFile(base + "/dst", 4));
        // the tree walk leaves a file in place, so no folder can be made there
        QVERIFY(!copyFolderTree(base + "/src", base + "/dst", nullptr, nullptr));
        QCOMPARE(readAll(base + "/dst").size(), 4);
    }

    void walksWithProgress()
    {
        CAppSettings settings;
        QWidget parent;
        const QString base = fresh();
        for (int i = 0; i < 5; ++i)
            QVERIFY(writeFile(base + QStringLiteral("/src/f%1.txt").arg(i), 10));
        // The hidden file is the only entry in sub, so the copy must still create sub although it
        // finds nothing to put in it.
        QVERIFY(writeFile(base + "/src/sub/.hidden", 1));

        // What the user sees while the walk runs: a window with room for its title and text.
        QSize shownSize;
        // This start value, like the invalid default size, fails the checks below if no window was
        // seen during the walk.
        int labelHeight = -1;
        QString labelText, title;
        // The copy blocks this function, so the timer can fire in time only if the walk processes
        // events while its window is open. It has to be queued before the call.
        QTimer::singleShot(0, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dlg = qobject_cast<CProgressDialog *>(w)) {
                    shownSize = dlg->size();
                    labelHeight = dlg->label->height();
                    labelText = dlg->label->text();
                    title = dlg->windowTitle();
                }
        });
        QVERIFY(copyFolderTree(base + "/src", base + "/dst", &settings, &parent));
        QCOMPARE(shownSize, QSize(250, 80));
        QVERIFY2(labelHeight > 0, qPrintable(QString::number(labelHeight)));
        QVERIFY(labelText.endsWith(QStringLiteral("...")));
        QVERIFY(labelText.size() > 3);
        QCOMPARE(title, labelText);
        QCOMPARE(progressWindows(), 0);
        QCOMPARE(QDir(base + "/dst").entryList(QDir::Files).size(), 5);
        QVERIFY(QFileInfo(base + "/dst/sub").isDir());
        QVERIFY(!QFileInfo::exists(base + "/dst/sub/.hidden")); // the copy walk does not list hidden entries

        // failure path: the destination's parent does not exist
        QVERIFY(!copyFolderTree(base + "/src", base + "/no/such/dst", &settings, &parent));
        // The window must be gone after a failed copy as well as after a successful one.
        QCOMPARE(progressWindows(), 0);

        QVERIFY(removeFolderWithProgress(base + "/dst", &settings, &parent));
        QCOMPARE(progressWindows(), 0);
        QVERIFY(!QFileInfo::exists(base + "/dst"));
    }

    // Cancel in the copy's window stops it after the entry in hand: false, the failure says it
    // was stopped, and the source is untouched.
    void copyCancelled()
    {
        CAppSettings settings;
        QWidget parent;
        const QString base = fresh();
        // Padding to two digits gives f00.txt to f49.txt. Fifty files leave plenty to copy after
        // the click, so a copy that ignored it would reach the full count.
        for (int i = 0; i < 50; ++i)
            QVERIFY(writeFile(base + QStringLiteral("/src/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), 10));
        bool clicked = false;
        QTimer::singleShot(0, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dlg = qobject_cast<CProgressDialog *>(w)) {
                    // A failed check in here returns from the lambda, not from the test. The
                    // failure is still recorded, and clicked stays false.
                    QVERIFY(dlg->cancelButton->isVisibleTo(dlg));
                    QCOMPARE(dlg->cancelButton->text(), QStringLiteral("Cancel"));
                    clicked = true;
                    dlg->cancelButton->click();
                }
        });
        CopyFailure failure;
        QVERIFY(!copyFolderTree(base + "/src", base + "/dst", &settings, &parent, &failure));
        QVERIFY2(clicked, "the copy's window never let a Cancel through");
        QVERIFY(failure.stopped);
        // A stopped copy reports the destination folder as the path, not the file it was working
        // on.
        QCOMPARE(failure.path, base + "/dst");
        QVERIFY(QDir(base + "/dst").entryList(QDir::Files).size() < 50);
        QCOMPARE(QDir(base + "/src").entryList(QDir::Files).size(), 50);
        QCOMPARE(progressWindows(), 0);
    }

    // A walk without a parent (the backup's, the restore's) stands centred over the program's
    // window, as a walk over a parent does over that parent's window.
    void walkWindowCentredOverTheProgram_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::newRow("no parent") << false;
        QTest::newRow("a parent") << true;
    }
    void walkWindowCentredOverTheProgram()
    {
        QFETCH(bool, withParent);
        CAppSettings settings;
        QMainWindow window;
        // Placed well away from the screen's corner, so that a progress window left at a default
        // position is not taken for a centred one.
        window.setGeometry(420, 260, 700, 500);
        window.show();
        // The frame around the window is settled once the window is on screen, and both centres
        // are measured with frames included.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString base = fresh();
        QVERIFY(writeFile(base + "/src/f.txt", 10));
        // Stays at 0,0 if no progress window is seen, which is far outside the tolerance below.
        QPoint centre;
        QTimer::singleShot(0, this, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dlg = qobject_cast<CProgressDialog *>(w))
                    centre = dlg->frameGeometry().center();
        });
        QVERIFY(copyFolderTree(base + "/src", base + "/dst", &settings, withParent ? &window : nullptr));
        const QPoint expected = window.frameGeometry().center();
        // manhattanLength adds the horizontal and vertical distances, so 3 pixels across and 1
        // down still pass. The slack covers rounding when sizes are halved.
        QVERIFY2((centre - expected).manhattanLength() <= 4,
                 qPrintable(QString("centred at %1,%2, the window's centre is %3,%4")
                                .arg(centre.x()).arg(centre.y()).arg(expected.x()).arg(expected.y())));
    }

    // The expected 123 is 100 + 20 + 3: hidden files count, and links add neither their own size
    // nor that of their target. Following linked-folder would add 5000, and following cycle would
    // never end.
    void folderSize()
    {
        const QString base = fresh();
        QVERIFY(writeFile(base + "/dir/a", 100));
        QVERIFY(writeFile(base + "/dir/.hidden", 20));
        QVERIFY(writeFile(base + "/dir/sub/b", 3));
        QVERIFY(writeFile(base + "/outside/huge", 5000));
        QVERIFY(QFile::link(base + "/outside", base + "/dir/linked-folder"));
        QVERIFY(QFile::link(base + "/outside/huge", base + "/dir/linked-file"));
        QVERIFY(QFile::link(base + "/dir", base + "/dir/sub/cycle"));
        // The two -1 arguments mean no limit, so the whole tree is added up.
        QCOMPARE(::folderSize(base + "/dir", -1, -1), qint64(123));
        // A path that names a file gives 0, not the file's size, just as a missing path does.
        QCOMPARE(::folderSize(base + "/dir/a", -1, -1), qint64(0));
        QCOMPARE(::folderSize(base + "/missing", -1, -1), qint64(0));
        // a limit long passed: the walk stops after its first entry
        const qint64 partial = ::folderSize(base + "/dir", 0, 0);
        // The largest single entry is 100 bytes, so stopping after one entry stays below the full
        // 123 whichever comes first.
        QVERIFY(partial < 123);
    }

    // The size shown for a collection file includes the folder beside it, subfolders too: 100 +
    // 1000 + 1000 = 2100 bytes. That folder's name is the file name up to its first dot, so
    // stamps.v2.znt goes with stamps, not with stamps.v2.
    void fileSizeText()
    {
        const QString base = fresh();
        QCOMPARE(::fileSizeText(base + "/missing.znt"), QStringLiteral("0b"));
        QVERIFY(writeFile(base + "/stamps.v2.znt", 100));
        QCOMPARE(::fileSizeText(base + "/stamps.v2.znt"), QStringLiteral("100b"));
        QVERIFY(writeFile(base + "/stamps/img00000001.jpg", 1000));
        QVERIFY(writeFile(base + "/stamps/sub/x", 1000));
        QCOMPARE(::fileSizeText(base + "/stamps.v2.znt"), ::sizeToText(2100));
    }

    // The folder coll beside coll.znt is split into images and others. Images are a.jpg, b.png and
    // c.tiff, 10 + 20 + 30 = 60 bytes. The hidden jpg is counted in neither group, and sub is
    // counted as one entry.
    void imageFileInfo()
    {
        const QString base = fresh();
        QVERIFY(writeFile(base + "/coll.znt", 1));
        QVERIFY(writeFile(base + "/coll/a.jpg", 10));
        QVERIFY(writeFile(base + "/coll/b.png", 20));
        QVERIFY(writeFile(base + "/coll/c.tiff", 30));
        QVERIFY(writeFile(base + "/coll/D.JPG", 40));
        QVERIFY(writeFile(base + "/coll/notes.txt", 50));
        QVERIFY(writeFile(base + "/coll/.hidden.jpg", 60));
        QVERIFY(QDir().mkpath(base + "/coll/sub"));

        QString images, others;
        int imageCount = -1, otherCount = -1;
        ::imageFileInfo(base + "/coll.znt", &images, &imageCount, &others, &otherCount);
        QCOMPARE(imageCount, 3);
        QCOMPARE(images, QStringLiteral("60b"));
        QCOMPARE(otherCount, 3); // capital suffix, text file, subfolder
        // 90 is D.JPG and notes.txt, 40 + 50. A folder's own size depends on the file system, so
        // it is read from disk instead of being written as a number.
        QCOMPARE(others, ::sizeToText(90 + QFileInfo(base + "/coll/sub").size()));

        ::imageFileInfo(base + "/none.znt", &images, &imageCount, &others, &otherCount);
        // The variables still hold the results of the first call, so zeros here show that a
        // missing folder overwrites the outputs instead of leaving them alone.
        QCOMPARE(imageCount, 0);
        QCOMPARE(otherCount, 0);
        QCOMPARE(images, QStringLiteral("0b"));
        QCOMPARE(others, QStringLiteral("0b"));
    }

    void imageFileInfoNullPointer_data()
    {
        QTest::addColumn<int>("nullIndex");
        for (int i = 0; i < 4; ++i)
            QTest::newRow(qPrintable(QStringLiteral("pointer %1 null").arg(i))) << i;
    }
    // One null pointer makes the call do nothing: the three valid outputs must keep their start
    // values too, so a caller cannot get half a result.
    void imageFileInfoNullPointer()
    {
        QFETCH(int, nullIndex);
        const QString base = fresh();
        QVERIFY(writeFile(base + "/coll.znt", 1));
        QVERIFY(writeFile(base + "/coll/a.jpg", 10));
        QString images = "keep", others = "keep";
        int imageCount = 77, otherCount = 77;
        ::imageFileInfo(base + "/coll.znt", nullIndex == 0 ? nullptr : &images,
                        nullIndex == 1 ? nullptr : &imageCount, nullIndex == 2 ? nullptr : &others,
                        nullIndex == 3 ? nullptr : &otherCount);
        QCOMPARE(images, QStringLiteral("keep"));
        QCOMPARE(others, QStringLiteral("keep"));
        QCOMPARE(imageCount, 77);
        QCOMPARE(otherCount, 77);
    }

    void tempFolderIsPrivateAndStable()
    {
        const QString path = tempFolderPath();
        QVERIFY(path.endsWith(QLatin1String("/zttemp-files")));
        QVERIFY(path.startsWith(PlatformFolders::privateTempRoot() + "/"));
        // Both the folder and its parent must be closed to other users. A parent that others could
        // write to would let them rename or replace the folder inside it.
        QCOMPARE(modeOf(path), 0700);
        QCOMPARE(modeOf(QFileInfo(path).path()), 0700);

        const QByteArray tmp = qgetenv("TMPDIR"), run = qgetenv("XDG_RUNTIME_DIR");
        // Both variables now name existing, usable folders, so a path worked out again from them
        // would differ. The next check shows that the path stays the same for the life of the
        // process.
        qputenv("TMPDIR", QFile::encodeName(fresh()));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(fresh()));
        QCOMPARE(tempFolderPath(), path);
        qputenv("TMPDIR", tmp);
        qputenv("XDG_RUNTIME_DIR", run);
    }

    void cleanTempFolderStaysInside()
    {
        const QString temp = tempFolderPath();
        const QString outside = fresh();
        QVERIFY(writeFile(outside + "/folder/keep.txt", 5));
        QVERIFY(writeFile(outside + "/file.txt", 5));

        QVERIFY(writeFile(temp + "/a.tmp", 5));
        QVERIFY(writeFile(temp + "/.hidden", 5));
        QVERIFY(writeFile(temp + "/sub/inner.tmp", 5));
        QVERIFY(QFile::link(outside + "/folder", temp + "/to-folder"));
        QVERIFY(QFile::link(outside + "/file.txt", temp + "/to-file"));

        // Only visible files and links directly in the folder go. Hidden files, subfolders and
        // what the links point to stay, as the checks below spell out.
        cleanTempFolder();
        QVERIFY(!QFileInfo::exists(temp + "/a.tmp"));
        QVERIFY(!isLinkEntry(temp + "/to-folder"));
        QVERIFY(!isLinkEntry(temp + "/to-file"));
        QVERIFY(QFileInfo::exists(temp + "/.hidden"));
        QVERIFY(QFileInfo::exists(temp + "/sub/inner.tmp"));
        QVERIFY(QFileInfo::exists(outside + "/folder/keep.txt"));
        QVERIFY(QFileInfo::exists(outside + "/file.txt"));

        // the folder itself swapped for a link to an outside folder
        QVERIFY(removeFolderWithProgress(temp, nullptr, nullptr));
        // The progress remover was used above because it also takes hidden files, so the name is
        // free for the link. Cleaning through this link would delete keep.txt.
        QVERIFY(QFile::link(outside + "/folder", temp));
        cleanTempFolder();
        QVERIFY(QFileInfo::exists(outside + "/folder/keep.txt"));
        // The link must be replaced by a real folder. modeOf does not follow links, so the mode
        // checked next belongs to the entry at that path.
        QVERIFY(!isLinkEntry(temp));
        QCOMPARE(modeOf(temp), 0700);
    }

    void cleanTempFolderCreatesIt()
    {
        const QString temp = tempFolderPath();
        // Removes the private parent as well, so the clean-up has to create two levels, each with
        // mode 0700.
        QVERIFY(removeFolderWithProgress(QFileInfo(temp).path(), nullptr, nullptr));
        cleanTempFolder();
        QCOMPARE(modeOf(temp), 0700);
        QCOMPARE(modeOf(QFileInfo(temp).path()), 0700);
    }

    // Files directly in the folder go, here a and b.txt. The hidden file, the subfolder and the
    // file inside it stay.
    void removeFolderFilesLeavesFolders()
    {
        const QString dir = fresh();
        QVERIFY(writeFile(dir + "/a", 1));
        QVERIFY(writeFile(dir + "/b.txt", 1));
        QVERIFY(writeFile(dir + "/.hidden", 1));
        QVERIFY(writeFile(dir + "/sub/c", 1));
        removeFolderFiles(dir + "/");
        QCOMPARE(treeListing(dir), QStringList({"/.hidden", "/sub", "/sub/c"}));
    }

    void copyFolderContents_data()
    {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("keep existing") << false;
        QTest::newRow("overwrite") << true;
    }
    // A merge, unlike copyFolderTree: mine.txt exists only in the destination and must survive.
    // The flag decides only about names that exist on both sides, so same.txt ends at 10 bytes
    // with overwrite and at 1 without.
    void copyFolderContents()
    {
        QFETCH(bool, overwrite);
        const QString base = fresh();
        QVERIFY(writeFile(base + "/src/same.txt", 10));
        QVERIFY(writeFile(base + "/src/sub/new.txt", 3));
        QVERIFY(writeFile(base + "/src/sub/deeper/new2.txt", 4));
        // Leads back to src, so following it would recurse without end. The merge leaves this link
        // to a folder out, whereas copyFolderTree recreates such links.
        QVERIFY(QFile::link("..", base + "/src/sub/cycle"));
        QVERIFY(writeFile(base + "/dst/same.txt", 1));
        QVERIFY(writeFile(base + "/dst/mine.txt", 2));

        ::copyFolderContents(base + "/src", base + "/dst", overwrite);
        QCOMPARE(readAll(base + "/dst/same.txt").size(), overwrite ? 10 : 1);
        QCOMPARE(readAll(base + "/dst/mine.txt").size(), 2);
        QCOMPARE(readAll(base + "/dst/sub/new.txt").size(), 3);
        QCOMPARE(readAll(base + "/dst/sub/deeper/new2.txt").size(), 4);
        QVERIFY(!QFileInfo::exists(base + "/dst/sub/cycle"));
    }

    // A file the merge replaces (a template the user edited) or adds, whose copy a full disk
    // cuts short or a kill stops part way: the name keeps what it held, or stays free, and the
    // next merge puts the whole copy there, nothing of the cut one left beside it.
    void copyFolderContentsCutShort_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("the disk fills up") << int(ENOSPC);
        QTest::newRow("killed") << CheckedFileWriter::kStop;
    }
    void copyFolderContentsCutShort()
    {
        QFETCH(int, action);
        const QString base = fresh();
        QVERIFY(writeFile(base + "/src/same.txt", 10));
        QVERIFY(writeFile(base + "/src/new.txt", 3));
        QVERIFY(writeFile(base + "/dst/same.txt", 1));
        const QByteArray mine = readAll(base + "/dst/same.txt");
        // The hook makes each write step return the row's action and lets the other steps pass
        // with 0. The earlier hook is kept so that it can be put back.
        const CheckedFileWriter::StepHook previous = CheckedFileWriter::setStepHook(
            [action](CheckedFileWriter::Step step, const QString &) { return step == CheckedFileWriter::StepWrite ? action : 0; });
        ::copyFolderContents(base + "/src", base + "/dst", true);
        // Put back before the checks, because a failing check leaves the function at once and the
        // hook would then stay set for later tests.
        CheckedFileWriter::setStepHook(previous);
        QCOMPARE(readAll(base + "/dst/same.txt"), mine);
        QVERIFY(!QFileInfo::exists(base + "/dst/new.txt"));
        // A killed process cannot tidy up, so after kStop a partial file may lie beside the
        // target. A full disk is an ordinary error, and there the merge must clean up at once.
        if (action != CheckedFileWriter::kStop)
            QCOMPARE(treeListing(base + "/dst"), QStringList{"/same.txt"});

        ::copyFolderContents(base + "/src", base + "/dst", true);
        QCOMPARE(readAll(base + "/dst/same.txt").size(), 10);
        QCOMPARE(readAll(base + "/dst/new.txt").size(), 3);
        // An exact listing, so it also shows that the second merge cleared what a killed one left.
        // The extra parentheses keep the comma in the list from splitting the macro's arguments.
        QCOMPARE(treeListing(base + "/dst"), (QStringList{"/new.txt", "/same.txt"}));
    }

    void copyFolderContentsMissingSource()
    {
        const QString base = fresh();
        ::copyFolderContents(base + "/missing", base + "/dst", true);
        // A missing source must not leave an empty destination behind, unlike copyFolderTree,
        // which creates one and succeeds.
        QVERIFY(!QFileInfo::exists(base + "/dst"));
        // onto itself with overwrite would delete every file before copying it
        QVERIFY(writeFile(base + "/src/a.txt", 6));
        ::copyFolderContents(base + "/src", base + "/src", true);
        QCOMPARE(readAll(base + "/src/a.txt").size(), 6);
    }

    // Links found in a copy's destination, or in its source, pointing out of the trees:
    // nothing outside is ever changed, whatever the helper and the overwrite flag.
    void copyLeavesOutsideAlone_data()
    {
        QTest::addColumn<QString>("helper");  // "contents" or "tree"
        QTest::addColumn<bool>("overwrite");  // copyFolderContents only
        QTest::addColumn<QString>("link");    // "where>to", relative to the case folder
        QTest::addColumn<QString>("entry");   // the entry checked afterwards
        QTest::addColumn<QString>("kind");    // "link", "file" or "folder"
        QTest::addColumn<QByteArray>("content"); // of the file, or of the folder's x.txt

        // Source and destination both have realdir, but the destination's is a link. Entering it
        // would overwrite outside/dir/x.txt, so it is left as a link even with overwrite set.
        QTest::newRow("dst link to outside folder, overwrite")
            << "contents" << true << "dst/realdir>outside/dir" << "dst/realdir" << "link" << QByteArray();
        QTest::newRow("dst link to outside folder, keep")
            << "contents" << false << "dst/realdir>outside/dir" << "dst/realdir" << "link" << QByteArray();
        // Overwriting replaces the link itself with a regular file. Writing through the link would
        // change outside/file.txt.
        QTest::newRow("dst link to outside file, overwrite")
            << "contents" << true << "dst/file.txt>outside/file.txt" << "dst/file.txt" << "file"
            << QByteArray("src-file");
        QTest::newRow("dst link to outside file, keep")
            << "contents" << false << "dst/file.txt>outside/file.txt" << "dst/file.txt" << "link" << QByteArray();
        // Opening the link for writing would create outside/none.txt, which the listing of the
        // outside folder would reveal.
        QTest::newRow("dst dangling link, overwrite")
            << "contents" << true << "dst/file.txt>outside/none.txt" << "dst/file.txt" << "file"
            << QByteArray("src-file");
        QTest::newRow("dst dangling link, keep")
            << "contents" << false << "dst/file.txt>outside/none.txt" << "dst/file.txt" << "link" << QByteArray();
        QTest::newRow("dst link to folder at a file's name, overwrite")
            << "contents" << true << "dst/file.txt>outside/dir" << "dst/file.txt" << "file" << QByteArray("src-file");
        QTest::newRow("src link to outside file, overwrite")
            << "contents" << true << "src/linked.txt>outside/file.txt" << "dst/linked.txt" << "link" << QByteArray();
        QTest::newRow("src link to outside file, keep")
            << "contents" << false << "src/linked.txt>outside/file.txt" << "dst/linked.txt" << "link" << QByteArray();
        // copyFolderTree empties its destination first, so the link goes and a real folder with
        // the source's x.txt takes its place. The overwrite value has no effect in the tree rows.
        QTest::newRow("tree: dst link to outside folder")
            << "tree" << true << "dst/realdir>outside/dir" << "dst/realdir" << "folder" << QByteArray("src-x");
        QTest::newRow("tree: dst link to outside file")
            << "tree" << true << "dst/file.txt>outside/file.txt" << "dst/file.txt" << "file" << QByteArray("src-file");
        QTest::newRow("tree: src link to outside file")
            << "tree" << true << "src/linked.txt>outside/file.txt" << "dst/linked.txt" << "link" << QByteArray();
    }
    void copyLeavesOutsideAlone()
    {
        QFETCH(QString, helper);
        QFETCH(bool, overwrite);
        QFETCH(QString, link);
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);

        const QString base = fresh();
        // Writes given bytes where writeFile fills with 'x', because here the content has to show
        // which tree a file came from.
        auto put = [&base](const QString &rel, const QByteArray &bytes) {
            QDir().mkpath(QFileInfo(base + "/" + rel).path());
            QFile f(base + "/" + rel);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        QVERIFY(put("outside/dir/x.txt", "outside-x"));
        QVERIFY(put("outside/file.txt", "outside-file"));
        QVERIFY(put("src/realdir/x.txt", "src-x"));
        QVERIFY(put("src/file.txt", "src-file"));
        QVERIFY(QDir().mkpath(base + "/dst"));
        // The part after '>' is the target and the part before it is where the link is made:
        // "dst/realdir>outside/dir" makes dst/realdir point at outside/dir. The dst folder is
        // created first because a link needs an existing folder to be placed in.
        QVERIFY(QFile::link(base + "/" + link.section('>', 1), base + "/" + link.section('>', 0, 0)));

        // Records each path with its content, as in "/file.txt=outside-file", so a file rewritten
        // in place shows up as well as one added or removed.
        auto outside = [&base]() {
            QStringList seen;
            for (const QString &rel : treeListing(base + "/outside"))
                seen << rel + "=" + QString::fromLatin1(readAll(base + "/outside" + rel));
            return seen;
        };
        const QStringList before = outside();

        if (helper == "tree")
            QVERIFY(copyFolderTree(base + "/src", base + "/dst", nullptr, nullptr));
        else
            ::copyFolderContents(base + "/src", base + "/dst", overwrite);

        QCOMPARE(outside(), before);
        const QString path = base + "/" + entry;
        if (kind == "link") {
            QVERIFY(isLinkEntry(path));
        } else if (kind == "file") {
            QVERIFY(!isLinkEntry(path) && QFileInfo(path).isFile());
            QCOMPARE(readAll(path), content);
        } else {
            QVERIFY(!isLinkEntry(path) && QFileInfo(path).isDir());
            QCOMPARE(readAll(path + "/x.txt"), content);
        }
        // Whatever happened to the entry, the rest of the source arrived.
        if (!entry.endsWith("file.txt"))
            QCOMPARE(readAll(base + "/dst/file.txt"), QByteArray("src-file"));
    }

    void appVersion()
    {
        QCOMPARE(::appVersion(), quint32(0x060104));
    }

    void localDataFolder()
    {
        const QString path = ::localDataFolder();
        QCOMPARE(path, PlatformFolders::perUserDataFolder());
        // Deletes the folder with its contents, so that the next call has to create it again and
        // not merely return its name. Later tests cannot count on files kept there.
        QVERIFY(QDir(path).removeRecursively());
        QCOMPARE(::localDataFolder(), path);
        QVERIFY(QFileInfo(path).isDir());
    }

    void waitMs_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("zero") << 0;
        // A negative time must behave like zero. Taken as unsigned it would be a very long wait,
        // which the upper limit below would catch.
        QTest::newRow("negative") << -5;
        QTest::newRow("thirty") << 30;
    }
    void waitMs()
    {
        QFETCH(int, ms);
        bool ran = false;
        // Fires only when events are processed, so it shows that the wait keeps the event loop
        // running, even for zero and negative times.
        QTimer::singleShot(0, this, [&ran] { ran = true; });
        QElapsedTimer clock;
        clock.start();
        ::waitMs(ms);
        QVERIFY(ran); // the event loop ran inside the wait
        // Allows 1 ms for timer rounding: 30 needs at least 29, while 0 and -5 both give -1, which
        // any elapsed time meets.
        QVERIFY(clock.elapsed() >= qMax(0, ms) - 1);
        QVERIFY(clock.elapsed() < 5000);
    }

public:
    // QTemporaryDir replaces XXXXXX with a unique ending and deletes the folder when this object
    // is destroyed. The path is fixed here, so a test that changes TMPDIR later does not move the
    // case folders.
    TestFileUtilities()
        : m_work(QDir::tempPath() + "/fileutils-XXXXXX")
    {
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included below
// it, where the full declaration is visible.
ZT_TEST_WIDGETS_MAIN(TestFileUtilities)
#include "tst_fileutilities.moc"
