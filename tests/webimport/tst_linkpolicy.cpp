/*
 * Runs clicked addresses through LinkPolicy::openLink with both ways out replaced: UrlOpener
 * records what would go to the desktop, and ModalSeam records each message and answers it. Every
 * row gets a fresh folder tree and a document pointing into it, built in init and taken down in
 * cleanup. A row passes when the return value, the addresses handed over and the messages shown
 * all agree. The last test asks LinkPolicy::decide directly, without the two handlers.
 */
#include <QtTest>

#include "CDataFile.h"
#include "LinkPolicy.h"
#include "ModalSeam.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <memory>

// Links clicked in a page that takes its links over: web addresses open, the open
// collection's files open at once, other files only after a question naming them, and
// anything else is dropped.
class TestLinkPolicy : public QObject
{
    Q_OBJECT

    // docs/stamps.znt with its image folder docs/stamps/ and docs/stamps/custom-files/;
    // outside/ beside docs/.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CDataFile> m_doc;

    QString root() const { return m_dir->path(); }
    QString file(const QString &relative) const { return root() + "/" + relative; }
    QString fileUrl(const QString &relative) const { return QUrl::fromLocalFile(file(relative)).toString(); }

    // A failed QVERIFY returns from this helper only: the test is marked as failed, but init
    // carries on with its next line.
    static void touch(const QString &path)
    {
        // Opening for writing creates the file but not its folders, so these are made first.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        touch(file("docs/stamps.znt"));
        touch(file("docs/stamps/img00000001.jpg"));
        touch(file("docs/stamps/custom-files/letter.pdf"));
        touch(file("outside/secret.txt"));
        // The name lies in a folder of the collection, the target outside it. The link needs its
        // folder to exist, which the letter.pdf line above has seen to.
        QVERIFY(QFile::link(file("outside/secret.txt"), file("docs/stamps/custom-files/link-out.txt")));
        m_doc.reset(new CDataFile(nullptr, nullptr, true));
        // The collection is not loaded from disk, where the file holds just an "x"; its name and
        // folders are set by hand instead.
        m_doc->doc.fileName = "stamps";
        m_doc->documentFolder = file("docs");
        m_doc->setCurrentFolder(file("docs"));
        m_doc->setCurrentFileName("stamps.znt");
    }

    void cleanup()
    {
        // The handlers installed by openLink capture its local variables by reference, so they
        // must not outlive it. Removing them here also covers a run that a failed check ended
        // early.
        UrlOpener::install(nullptr);
        ModalSeam::install(nullptr);
        m_doc.reset();
        m_dir.reset();
    }

    void openLink_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("asked");   // a question naming the file came up
        // Has a meaning only where "asked" is true; the other rows leave it false.
        QTest::addColumn<bool>("yes");     // how it is answered
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("desktopTakes"); // whether something on the system takes the address

        QTest::newRow("http") << "http://www.example.org/stamp?id=1" << false << false << true << true;
        QTest::newRow("https") << "https://www.example.org/" << false << false << true << true;
        QTest::newRow("ftp") << "ftp://ftp.example.org/list.txt" << false << false << true << true;
        // "FILE:" marks a path below the test folder. The table is built before init makes that
        // folder, so openLink turns the rest into a real file URL.
        QTest::newRow("collection file") << "FILE:docs/stamps.znt" << false << false << true << true;
        QTest::newRow("image folder") << "FILE:docs/stamps/img00000001.jpg" << false << false << true << true;
        QTest::newRow("custom-files") << "FILE:docs/stamps/custom-files/letter.pdf" << false << false << true << true;
        QTest::newRow("outside, answered no") << "FILE:outside/secret.txt" << true << false << false << true;
        QTest::newRow("outside, answered yes") << "FILE:outside/secret.txt" << true << true << true << true;
        // Three steps up from docs/stamps/custom-files reach the test folder, so the address
        // begins like a collection file but names outside/secret.txt. It must be judged by where
        // it leads.
        QTest::newRow("dot-dot out of the folder")
            << "FILE:docs/stamps/custom-files/../../../outside/secret.txt" << true << false << false << true;
        QTest::newRow("link inside pointing out") << "FILE:docs/stamps/custom-files/link-out.txt" << true << false
                                                  << false << true;
        QTest::newRow("file on another machine") << "file://server/share/a.txt" << true << false << false << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false << false << true;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false << false << false << true;
        QTest::newRow("mail") << "mailto:someone@example.org" << false << false << false << true;
        // Dropped without a question, although the same file opens at once when addressed by its
        // file URL.
        QTest::newRow("custom-files scheme") << "custom-files:///letter.pdf" << false << false << false << true;
        // Nothing on the system takes a web address: the user is told, not left with a dead link.
        QTest::newRow("https, nothing takes it") << "https://www.example.org/" << false << false << false << false;
        QTest::newRow("web address without host") << "http:///nothing" << false << false << false << true;
    }

    void openLink()
    {
        QFETCH(QString, href);
        QFETCH(bool, asked);
        QFETCH(bool, yes);
        QFETCH(bool, opened);
        QFETCH(bool, desktopTakes);
        if (href.startsWith("FILE:"))
            href = fileUrl(href.mid(5));

        QList<QUrl> seen;
        UrlOpener::install([&](const QUrl &u) {
            seen << u;
            return desktopTakes;
        });
        QStringList questions;
        ModalSeam::install([&](const ModalSeam::Request &r) {
            questions << r.kind + "|" + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            // 0 stands for yes and -1 for no; the two "outside" rows differ in nothing else.
            a.result = yes ? 0 : -1;
            return a;
        });

        QCOMPARE(LinkPolicy::openLink(href, m_doc.get(), nullptr), opened);
        // An address nobody takes has still been handed over once, although openLink returns
        // false. In the other rows, one that is not opened must not reach the opener at all.
        QCOMPARE(seen, opened || !desktopTakes ? QList<QUrl>{QUrl(href)} : QList<QUrl>{});
        if (!desktopTakes) {
            // The notice passes through the same seam as the questions and lands in the same list.
            // Hence the early return: the count below would expect none, as "asked" is false in
            // this row.
            QCOMPARE(questions, QStringList{"info|Nothing on this system could open\r\n" + href});
            return;
        }
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            QVERIFY(questions.first().startsWith("question|"));
            // The question has to show the path as the link gives it: for the dot-dot row with its
            // dots, for the link row the link's own name rather than its target.
            QVERIFY2(questions.first().contains(QDir::toNativeSeparators(QUrl(href).toLocalFile())),
                     qPrintable(questions.first()));
        }
    }

    // Without an open collection no folder is trusted: every file is asked about.
    void noDocumentAsksForEveryFile()
    {
        QCOMPARE(LinkPolicy::decide(QUrl(fileUrl("docs/stamps.znt")), LinkPolicy::documentFolders(nullptr)),
                 LinkPolicy::Ask);
        // This document knows its folder but has no current file name, unlike the one from init. A
        // folder alone must not make the files in it count as the collection's.
        CDataFile unsaved(nullptr, nullptr, true);
        unsaved.documentFolder = file("docs");
        QCOMPARE(LinkPolicy::decide(QUrl(fileUrl("docs/stamps.znt")), LinkPolicy::documentFolders(&unsaved)),
                 LinkPolicy::Ask);
    }
};

ZT_TEST_WIDGETS_MAIN(TestLinkPolicy)
#include "tst_linkpolicy.moc"
