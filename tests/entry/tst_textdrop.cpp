/*
 * Sends synthetic drag and drop events to a text editor and checks which links it inserts, which
 * files it copies and which boxes it shows. Each test gets a fresh temporary directory with a
 * sources folder beside the docs folder of a collection named stamps.znt, while one settings
 * object is shared by all. Its imageCopyMode steers the drop: 0 asks for each file, 1 copies and 2
 * links. Where boxes are expected or must be ruled out, answerBoxes() plays the user and records
 * them in a BoxLog.
 */
#include <QtTest>

#include "../ui/BoxDriver.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CTextEdit.h"
#include "TestFiles.h"
#include "ZtTestEnvironment.h"

#include <QCheckBox>
#include <QMimeData>

namespace {

// What the drop asked and showed, and how the copy question is answered in turn.
struct BoxLog
{
    QStringList kinds;
    QStringList infoTexts;
    QStringList infoTitles;
    // Answers to the copy question: a button's English caption, with a leading '+' to tick
    // "Do not ask me again" first; "" closes the box.
    QStringList answers;
};

// The caller owns the returned seam. The handler keeps a reference to log, so declare the log
// before the seam's unique_ptr, which makes it outlive the seam.
ScopedSeam *answerBoxes(BoxLog &log)
{
    return new ScopedSeam([&log](const ModalSeam::Request &r) {
        log.kinds << r.kind;
        auto *win = qobject_cast<CInfoDlgWin *>(r.dialog);
        // Information boxes are only recorded and take nothing from answers, so that list needs
        // entries for the copy question alone.
        if (r.kind == "info") {
            log.infoTitles << r.title;
            log.infoTexts << win->body->label->text();
            return answerWith(0);
        }
        // Once the answers run out, further questions are treated like "", that is, as a closed
        // box.
        QString answer = log.answers.isEmpty() ? QString() : log.answers.takeFirst();
        if (answer.isEmpty())
            return answerWith(-1);
        // "+Copy" ticks the check box first, then loses its sign so that "Copy" can be looked up
        // as a button caption.
        if (answer.startsWith('+')) {
            win->body->findChild<QCheckBox *>()->setChecked(true);
            answer.remove(0, 1);
        }
        // The real button is clicked and the result read afterwards, so the box's own handling
        // decides the answer instead of a number made up here.
        boxButton(win, answer)->click();
        return answerWith(win->body->result);
    });
}

} // namespace

// Files dropped on the Text field's editor: copied into the collection's custom files folder or
// linked where they are.
class TestTextDrop : public QObject
{
    Q_OBJECT

    CAppSettings *m_settings = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CDataFile> m_doc;

    QString sources() const { return m_dir->path() + "/sources"; }
    // Where copies must land: the collection's file name without its extension becomes a folder
    // beside it, so docs/stamps.znt gives docs/stamps/custom-files/.
    QString customFolder() const { return m_dir->path() + "/docs/stamps/custom-files/"; }

    // Creates or overwrites a file to be dropped and returns its path. A failed write only warns,
    // and the path is returned all the same.
    QString source(const QString &name, const QByteArray &content = "payload")
    {
        const QString path = sources() + '/' + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }

    // Plays a whole drop: the drag has to be accepted on entering before the drop is sent. A
    // failing QVERIFY leaves only this helper, not the test that called it.
    static void drop(CTextEdit &text, const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &p : paths)
            urls << QUrl::fromLocalFile(p);
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        // A scroll area receives its drag and drop events through the viewport, so they are sent
        // there and not to the editor itself.
        QApplication::sendEvent(text.viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent e(QPointF(5, 5), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text.viewport(), &e);
        QVERIFY(e.isAccepted());
    }

    // QDir::System is needed to list dangling symbolic links, which would otherwise go unnoticed.
    // A folder that does not exist gives an empty list, so "never created" and "empty" look alike
    // here.
    static QStringList folderEntries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    static QString link(const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

private slots:
    void initTestCase() { m_settings = new CAppSettings; }
    void cleanupTestCase() { delete m_settings; }

    // Runs before every test. The settings outlive the single test, so the copy mode a previous
    // one left behind is put back to 0, the value that asks.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(sources()));
        QVERIFY(QDir().mkpath(m_dir->path() + "/docs"));
        m_doc.reset(new CDataFile(nullptr, m_settings));
        m_doc->setCurrentFolder(m_dir->path() + "/docs");
        m_doc->setCurrentFileName("stamps.znt");
        m_settings->imageCopyMode = 0;
    }

    void customFilesFolder()
    {
        CTextEdit text(nullptr, "QWidget", nullptr, m_doc.get());
        QCOMPARE(text.customFilesFolder(), customFolder());
        // The editor must read the name when asked, not when constructed. A collection without a
        // file name has no folder of its own.
        m_doc->setCurrentFileName(QString());
        QCOMPARE(text.customFilesFolder(), QString());
    }

    void copyThenClose()
    {
        BoxLog log;
        log.answers = QStringList{"Copy", ""};
        std::unique_ptr<ScopedSeam> seam(answerBoxes(log));
        CTextEdit text(nullptr, "QWidget", nullptr, m_doc.get());
        drop(text, {source("a.jpg", "first"), source("b.jpg"), source("c.jpg")});
        // The text starts with a line break because links go below the cursor's line, here the
        // empty first one.
        QCOMPARE(text.toPlainText(), QString("\ncustom-files:///a.jpg"));
        QCOMPARE(readAll(customFolder() + "a.jpg"), QByteArray("first"));
        QCOMPARE(folderEntries(customFolder()), QStringList{"a.jpg"});
        // Closing the box stops the whole drop: the third file is not asked about.
        QCOMPARE(log.kinds, QStringList({"copyOrShortcut", "copyOrShortcut"}));
        QCOMPARE(int(m_settings->imageCopyMode), 0);
    }

    void rememberedAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("copies");
        QTest::newRow("shortcut, do not ask") << "+Shortcut" << 2 << false;
        QTest::newRow("copy, do not ask") << "+Copy" << 1 << true;
        // Without the tick the mode stays 0, so the second drop has to ask again.
        QTest::newRow("shortcut once") << "Shortcut" << 0 << false;
    }
    void rememberedAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(int, mode);
        QFETCH(bool, copies);
        BoxLog log;
        // The answer is supplied twice so that a second question, if it comes, is answered the
        // same way. The number of recorded boxes tells whether it came.
        log.answers = QStringList{answer, answer};
        std::unique_ptr<ScopedSeam> seam(answerBoxes(log));
        CTextEdit text(nullptr, "QWidget", nullptr, m_doc.get());
        const QString a = source("a.jpg");
        const QString b = source("b.jpg");
        drop(text, {a});
        QCOMPARE(int(m_settings->imageCopyMode), mode);
        drop(text, {b});
        QCOMPARE(log.kinds.size(), mode == 0 ? 2 : 1);
        // The second link is expected below the first. As links go after the cursor's line, the
        // first drop has to leave the cursor on the line it added.
        const QString expected = copies ? "\ncustom-files:///a.jpg\ncustom-files:///b.jpg"
                                        : "\n" + link(a) + "\n" + link(b);
        QCOMPARE(text.toPlainText(), expected);
        QCOMPARE(folderEntries(customFolder()).size(), copies ? 2 : 0);
    }

    void copyOutcome_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("boxText");
        QTest::newRow("plain") << "plain" << "\ncustom-files:///a.jpg" << "";
        QTest::newRow("blank in the name") << "blank" << "\ncustom-files:///my%20stamp.jpg" << "";
        // The link carries the UTF-8 bytes in percent form, so each "é" becomes %C3%A9.
        QTest::newRow("non-ASCII name") << "accent" << "\ncustom-files:///%C3%A9t%C3%A9.jpg" << "";
        QTest::newRow("target exists") << "exists" << "" << "File already exist\n\"a.jpg\"";
        QTest::newRow("dangling link") << "dangling" << "" << "Can't create file!\n\"a.jpg\"";
        QTest::newRow("folder named like the file") << "folder" << "" << "Can't create file!\n\"a.jpg\"";
        QTest::newRow("collection not saved yet") << "unsaved" << "" << "Can't create file!\n\"a.jpg\"";
    }
    void copyOutcome()
    {
        QFETCH(QString, kind);
        QFETCH(QString, inserted);
        QFETCH(QString, boxText);
        // Mode 1 copies without asking, so any box recorded in these cases is an error message.
        m_settings->imageCopyMode = 1;
        BoxLog log;
        std::unique_ptr<ScopedSeam> seam(answerBoxes(log));
        CTextEdit text(nullptr, "QWidget", nullptr, m_doc.get());
        text.setPlainText("Notes");

        QString path = sources() + "/a.jpg";
        if (kind == "plain" || kind == "exists" || kind == "unsaved")
            source("a.jpg", "new");
        else if (kind == "blank")
            path = source("my stamp.jpg", "new");
        else if (kind == "accent")
            path = source(QString::fromUtf8("été.jpg"), "new");
        else if (kind == "dangling")
            QVERIFY(QFile::link(sources() + "/gone.jpg", path));
        else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        if (kind == "exists") {
            QVERIFY(QDir().mkpath(customFolder()));
            QFile old(customFolder() + "a.jpg");
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        // Cleared after the editor was built, so the drop has to work with the collection's
        // present name.
        if (kind == "unsaved")
            m_doc->setCurrentFileName(QString());

        drop(text, {path});
        QCOMPARE(text.toPlainText(), "Notes" + inserted);
        QCOMPARE(log.infoTexts, boxText.isEmpty() ? QStringList() : QStringList{boxText});
        if (!boxText.isEmpty())
            QCOMPARE(log.infoTitles, QStringList{"Error"});
        // A refused copy must leave the existing file's bytes alone, and a failed one must leave
        // nothing in the target folder. The copy keeps the plain file name although the link is
        // encoded. Even the dangling and folder cases expect the "stamps" folder to exist
        // afterwards; only the unsaved collection leaves docs empty.
        if (kind == "exists")
            QCOMPARE(readAll(customFolder() + "a.jpg"), QByteArray("old"));
        else if (!inserted.isEmpty())
            QCOMPARE(readAll(customFolder() + QFileInfo(path).fileName()), QByteArray("new"));
        else
            QCOMPARE(folderEntries(customFolder()), QStringList());
        // Nothing was written outside the collection's own folder.
        QCOMPARE(folderEntries(m_dir->path() + "/docs"), kind == "unsaved" ? QStringList() : QStringList{"stamps"});
    }

    // Links are full file URLs: "file:///" + path would double the leading slash.
    void linkIsEncoded()
    {
        m_settings->imageCopyMode = 2;
        CTextEdit text(nullptr, "QWidget", nullptr, m_doc.get());
        const QString path = source(QString::fromUtf8("my stamp é #1.jpg"));
        drop(text, {path});
        const QString inserted = text.toPlainText();
        QVERIFY(inserted.startsWith("\nfile:///"));
        QVERIFY(!inserted.startsWith("\nfile:////"));
        QVERIFY(inserted.endsWith("my%20stamp%20%C3%A9%20%231.jpg"));
        // mid(1) drops the leading line break. The round trip works only because "#" is written as
        // %23; left bare it would start a fragment and cut the path short.
        QCOMPARE(QUrl(inserted.mid(1)).toLocalFile(), path);
    }

    // The links go after the line the cursor is on, not into its middle.
    void insertsAfterTheCurrentLine()
    {
        m_settings->imageCopyMode = 1;
        CTextEdit text(nullptr, "QWidget", nullptr, m_doc.get());
        text.setPlainText("first line\nsecond");
        QTextCursor c = text.textCursor();
        // Position 3 lies inside "first line". Both links must follow that line in the order they
        // were dropped, with "second" pushed below them.
        c.setPosition(3);
        text.setTextCursor(c);
        drop(text, {source("a.jpg"), source("b.jpg")});
        QCOMPARE(text.toPlainText(), QString("first line\ncustom-files:///a.jpg\ncustom-files:///b.jpg\nsecond"));
    }

    void webAddressesAreSkipped()
    {
        // With mode 0 a local file would bring up the copy question, so the empty list of boxes
        // shows that the address never got that far.
        m_settings->imageCopyMode = 0;
        BoxLog log;
        std::unique_ptr<ScopedSeam> seam(answerBoxes(log));
        CTextEdit text(nullptr, "QWidget", nullptr, m_doc.get());
        QMimeData data;
        data.setUrls({QUrl("https://example.org/a.jpg")});
        QDropEvent e(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(text.viewport(), &e);
        QCOMPARE(text.toPlainText(), QString());
        QCOMPARE(log.kinds, QStringList());
    }
};

ZT_TEST_WIDGETS_MAIN(TestTextDrop)
#include "tst_textdrop.moc"
