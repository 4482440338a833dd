/*
 * Drives CCollector through making a collection from scratch or from a template, translating field
 * names, and the start-up work that a timer runs after construction. A Seam stands in for the
 * user: a test gives it the folder answers and the wizard or manager handlers it needs, runs the
 * command, then reads back the counts and box texts it recorded. Results are checked in the open
 * document, in the files on disk and in what was asked. The start-up tests must switch the
 * deferred start on before building the collector, and process events afterwards.
 */
#include "OpenDocFixture.h"

#include <QRegularExpression>

class TestNewDoc : public QObject
{
    Q_OBJECT

    OpenDocFixture m_fixture;
    QString dir() const { return m_fixture.dir(); }

private slots:
    void initTestCase() { OpenDocFixture::checkEnvironment(); }
    // QtTest runs this before each test function and again before each data row, so rows do not
    // share files. createCancels depends on it: it expects dir() to be empty after a cancelled
    // creation.
    void init() { m_fixture.begin(); }
    void cleanup() { m_fixture.end(); }

    // ---- New collections ------------------------------------------------------------------

    void createCancels_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("wizardCancels");
        // How often the wizard must have been shown: 0 where the folder answer alone ends the
        // creation, 1 where the wizard itself is cancelled.
        QTest::addColumn<int>("wizards");
        QTest::newRow("no folder") << QString() << false << 0;
        QTest::newRow("one character") << QString("/") << false << 0;
        QTest::newRow("wizard cancelled") << QString("new") << true << 1;
    }

    void createCancels()
    {
        QFETCH(QString, folder);
        QFETCH(bool, wizardCancels);
        QFETCH(int, wizards);
        Seam seam;
        // The word "new" in a row stands for the fixture's folder, which is not known when the
        // rows are built; the empty string and "/" are passed on as they are.
        seam.folderAnswers = QStringList{folder == "new" ? dir() : folder};
        seam.wizard = [&](CNewFileDlg *form) {
            if (wizardCancels)
                form->OnExit();
        };
        CCollector c(nullptr);
        c.OnNewDoc(false);
        QCOMPARE(seam.count("newCollection"), wizards);
        QVERIFY(c.datafile->isEmpty());
        QCOMPARE(QDir(dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // A creation that is given up must not leave automatic saving suspended for the rest of
        // the session.
        QVERIFY(!c.isAutoSaveSuspended());
    }

    void createWritesOpensAndLists()
    {
        Seam seam;
        seam.folderAnswers = QStringList{dir()};
        seam.wizard = [](CNewFileDlg *form) {
            form->collectionNameEdit->setText("My Stamps");
            // The combo's index and the stored quality differ by one: index 2 chosen here is read
            // back below as previewQuality 3.
            form->previewQualityCombo->setCurrentIndex(2);
            form->OnOk();
        };
        CCollector c(nullptr);
        c.OnNewDoc(false);
        QCOMPARE(seam.count("newCollection"), 1);
        const QString name = c.datafile->currentFileName();
        QVERIFY2(name.endsWith(".znt"), qPrintable(name));
        // The path is put together from the document's own folder and name, so the checks that
        // follow also prove that the open document points at the file just written.
        const QString path = c.datafile->currentFolder() + "/" + name;
        QVERIFY(path.startsWith(dir() + "/"));
        QVERIFY(QFile::exists(path));
        QVERIFY(c.settings->recentDocuments.contains(path));
        QVERIFY(!c.datafile->isEmpty());
        QCOMPARE(c.datafile->doc.docName, QString("My Stamps"));
        QCOMPARE(int(c.datafile->doc.previewQuality), 3);
        QCOMPARE(c.thumbSize, 64);
        QStringList lines;
        for (const CStatusWidget::Entry &e : c.stat->entries())
            lines << e.text;
        QVERIFY2(lines.contains("New document created"), qPrintable(lines.join(" / ")));
        QVERIFY(c.edlg);
        // The file holds the collection as it opened.
        checkCollectionFile(path, "My Stamps");
    }

    // The opening of the new collection waits with the window taking events; a command run then
    // (an item added at once) keeps its change marked for saving.
    void changeWhileOpeningStaysMarked()
    {
        Seam seam;
        seam.folderAnswers = QStringList{dir()};
        CCollector c(nullptr);
        // Declared after the collector, so it is destroyed first and cannot fire into a collector
        // that is gone.
        QTimer change;
        // As any command run in those waits does; the file read at the open's start replaces
        // what comes before it, so the mark is made again and again.
        connect(&change, &QTimer::timeout, &c, [&c] {
            // Marking is held back while the document is still empty, so only a collection that
            // has content is ever marked.
            if (!c.datafile->isEmpty())
                c.datafile->modified = true;
        });
        seam.wizard = [&change](CNewFileDlg *form) {
            form->collectionNameEdit->setText("My Stamps");
            form->OnOk();
            // Started only once the wizard has been accepted. The ticks come every 20 ms, and only
            // while OnNewDoc processes events, which is the stretch under test.
            change.start(20);
        };
        c.OnNewDoc(false);
        // Stopped before the checks, so that the mark found below was made during OnNewDoc and not
        // after it.
        change.stop();
        QCOMPARE(seam.count("newCollection"), 1);
        QCOMPARE(c.datafile->doc.docName, QString("My Stamps"));
        QVERIFY2(c.datafile->modified, "a change made while the new collection opened was dropped");
    }

    void createFromTemplate()
    {
        const QString source = writeCollection(dir() + "/tpl", "Template", 1, 2);
        const QString target = dir() + "/made";
        QVERIFY(QDir().mkpath(target));
        // Where "../x" would land if the picture folder lay directly in the target folder; the
        // cleanPath check further down covers the place it resolves to from the actual picture
        // folder.
        const QString outside = target + "/x";

        Seam seam;
        seam.folderAnswers = QStringList{target};
        seam.wizard = [](CNewFileDlg *form) {
            form->collectionNameEdit->setText("From the shop");
            form->OnOk();
        };
        CCollector c(nullptr);
        c.templateBytes = readAll(source);
        // One plain name and four that must not be written: a parent step, an absolute path, a
        // backslash and a subfolder.
        c.templateFiles = {{"cover.jpg", "cover bytes"}, {"../x", "escaped"}, {"/tmp/abs", "absolute"},
                           {"a\\b", "backslash"}, {"sub/y", "nested"}};
        c.OnNewDoc(true);

        QCOMPARE(seam.count("newCollection"), 1);
        const QString path = c.datafile->currentFolder() + "/" + c.datafile->currentFileName();
        QVERIFY(path.startsWith(target + "/"));
        QCOMPARE(c.datafile->doc.docName, QString("From the shop"));
        // The new collection needs an identity of its own; keeping the template's would make two
        // collections share one.
        QVERIFY(c.datafile->doc.cfuid != QString("cf-Template"));
        QCOMPARE(c.datafile->doc.records.size(), 2);
        // Cuts the four characters of ".znt" off the path: a file ".../N.znt" has its pictures in
        // ".../N/".
        const QString images = path.left(path.size() - 4) + "/";
        QCOMPARE(readAll(images + "cover.jpg"), QByteArray("cover bytes"));
        // Folders are listed as well as files, so a "sub" folder made for "sub/y" would fail this
        // even if it were empty.
        QCOMPARE(QDir(images).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"cover.jpg"});
        QVERIFY(!QFile::exists(outside));
        QVERIFY(!QFile::exists(QDir::cleanPath(images + "../x")));
        // Bytes and files are used up by the creation, so a later one cannot pick up this template
        // again.
        QVERIFY(c.templateBytes.isEmpty());
        QVERIFY(c.templateFiles.isEmpty());
        QVERIFY(c.settings->recentDocuments.contains(path));
        checkCollectionFile(path, "From the shop");
    }

    void unusableTemplateClears_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("boxes");
        // The expected boxes are the complete list in order, so an extra message fails the row
        // just as a missing one does.
        QTest::newRow("none handed over") << QByteArray() << QStringList{"Error|Can't create file!"};
        QTest::newRow("not a collection") << QByteArray("garbage from the server")
                                          << QStringList{QString(kCantOpen) + "\n<path>\nThis is not a collection file."};
    }

    void unusableTemplateClears()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, boxes);
        // This collection is open when the creation fails. Its bytes are kept to show afterwards
        // that nothing was saved over it.
        const QString previous = writeCollection(dir() + "/prev", "Previous", 1, 2);
        const QByteArray before = readAll(previous);
        QVERIFY(QDir().mkpath(dir() + "/made"));
        Seam seam;
        seam.folderAnswers = QStringList{dir() + "/made"};
        seam.wizard = [](CNewFileDlg *form) {
            form->collectionNameEdit->setText("Nothing");
            form->OnOk();
        };
        CCollector c(nullptr);
        nameDocument(c, previous);
        c.OnOpenDoc(true);
        c.templateBytes = bytes;
        c.templateFiles = {{"cover.jpg", "cover bytes"}};
        c.OnNewDoc(true);
        QStringList shown = seam.boxes;
        // The path of the file made from the template stands between the message and its reason.
        for (QString &box : shown)
            box.replace(QRegularExpression("\n[^\n]*\\.znt\n"), "\n<path>\n");
        QCOMPARE(shown, boxes);
        // The wizard's structure is gone with the rest, and names no collection.
        QVERIFY(c.datafile->isEmpty());
        QVERIFY(c.datafile->currentFileName().isEmpty());
        QVERIFY(c.templateBytes.isEmpty() && c.templateFiles.isEmpty());
        // Each way of saving is tried on the emptied document. If it still carried the previous
        // collection's name, one of these would write an empty or half-built structure into that
        // file.
        c.OnSaveAfterClosing();
        c.OnAutoSave();
        c.OnSaveDoc();
        QCOMPARE(readAll(previous), before);
        QVERIFY(!QFile::exists(previous + ".000"));
    }

    // ---- Localising field names --------------------------------------------------------------

    void localize_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("answer");
        // "asked" tells whether the question appears and "done" whether the names were translated;
        // they differ in the row where the user answers No (-1), while 0 is Yes.
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("done");
        QTest::newRow("English") << "English" << 0 << false << false;
        QTest::newRow("none") << "" << 0 << false << false;
        QTest::newRow("German, No") << "Deutsch" << -1 << true << false;
        QTest::newRow("German, Yes") << "Deutsch" << 0 << true << true;
    }

    void localize()
    {
        QFETCH(QString, language);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, done);

        const QString table = dir() + "/de.lng";
        {
            // The block ends before the table is loaded: leaving it destroys the stream first,
            // which flushes the text, and then the file, which closes it.
            QFile f(table);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QTextStream out(&f);
            out.setCodec("UTF-16LE");
            out.setGenerateByteOrderMark(true);
            // One pair to a line, the original before "##" and its translation after it:
            // "Red##Rot" turns Red into Rot.
            out << "Field 0##Feld 0\nField 1##Feld 1\nRed##Rot\nBlue##Blau\n";
        }
        // Loaded for every row, so in the English and empty rows it is the language setting, not a
        // lack of translations, that keeps the question away.
        loadLanguageFile(table);
        const QString path = writeCollection(dir() + "/a", "Local", 0, 2,
                                             [](CDataFile &d) { d.doc.docHeader[0].values = QStringList{"Red", "Blue"}; });
        Seam seam;
        seam.questionAnswer = answer;
        CCollector c(nullptr);
        nameDocument(c, path);
        c.OnOpenDoc(true);
        c.settings->language = language;
        QCOMPARE(c.localizeFieldNames(), done);
        QCOMPARE(seam.boxes.count("Localize|Localize to Current Language ?"), asked ? 1 : 0);
        const D::sheaderdata &h = c.datafile->doc.docHeader.at(0);
        QCOMPARE(h.caption, done ? QString("Feld 0") : QString("Field 0"));
        QCOMPARE(h.values, done ? QStringList({"Rot", "Blau"}) : QStringList({"Red", "Blue"}));
        // The record's own value has to change together with the field's list of values; otherwise
        // it would still say Blue while the list offers only Rot and Blau.
        QCOMPARE(c.datafile->doc.records.at(0)->stringValue(0, D::FT_CATEGORY), done ? QString("Blau") : QString("Blue"));
        // The mark is set only after a translation; answering No leaves the property absent, which
        // value() returns as an empty string.
        QCOMPARE(c.datafile->doc.props.value("localized"), done ? QString("true") : QString());
    }

    // ---- The deferred start ---------------------------------------------------------------

    void deferredStartOpensNamedDocument()
    {
        const QString path = writeCollection(dir() + "/a", "Named", 1, 2);
        CCollector::setDeferredStartEnabled(true);
        Seam seam;
        Urls urls;
        QWidget window;
        // Owned by the window, which is declared after the seam and so is destroyed, with the
        // collector, while the seam still exists.
        auto *c = new CCollector(&window);
        QCOMPARE(window.windowTitle(), QString("Zentari"));
        QVERIFY(c->deferredStartTimer);
        QCOMPARE(c->deferredStartTimer->interval(), 1);
        // The timer has been started but no events have run since, so the name is in place before
        // the start looks for a document to open.
        nameDocument(*c, path);
        QTRY_VERIFY(!c->deferredStartTimer);
        QCOMPARE(c->datafile->doc.docName, QString("Named"));
        QCOMPARE(seam.count("databaseManager"), 0);
        // Leaves time for anything queued late: the manager, a box or a web page appearing after
        // the start has finished would show up in the next two checks.
        QTest::qWait(50);
        QCOMPARE(seam.kinds, QStringList());
        QCOMPARE(urls.opened, QList<QUrl>());
    }

    void deferredStartShowsManagerOnce()
    {
        CCollector::setDeferredStartEnabled(true);
        Seam seam;
        QWidget window;
        auto *c = new CCollector(&window);
        QTRY_VERIFY(!c->deferredStartTimer);
        QCOMPARE(seam.count("databaseManager"), 1);
        QTest::qWait(50);
        // The count is taken again after the wait, to catch a second showing queued by the first.
        QCOMPARE(seam.count("databaseManager"), 1);
        QVERIFY(c->datafile->isEmpty());
    }

    void firstStartOpensSetupPage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("opened");
        QTest::newRow("set") << QString("https://setup.example/welcome") << 1;
        QTest::newRow("empty") << QString() << 0;
    }

    void firstStartOpensSetupPage()
    {
        QFETCH(QString, address);
        QFETCH(int, opened);
        // A first start: no settings file yet.
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/zntset.cfg");
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Orvane Zentari Docs")
            .removeRecursively();
        CCollector::setDeferredStartEnabled(true);
        Seam seam;
        Urls urls;
        QWidget window;
        auto *c = new CCollector(&window);
        // Set after construction but before events run, so the deferred start is the first to act
        // on these values.
        c->settings->firstStart = true;
        c->settings->setAddress(QLatin1String(CAppSettings::kSetupPageAddress), address);
        QTRY_VERIFY(!c->deferredStartTimer);
        QCOMPARE(urls.opened.size(), opened);
        if (opened)
            QCOMPARE(urls.opened.first(), QUrl(address));
        // The manager follows in both rows, whether or not a page was opened.
        QCOMPARE(seam.count("databaseManager"), 1);
    }

    void firstStartListsSample()
    {
        // The program's own data folder, with the committed sample.
        QVERIFY(QFile::exists(CAppSettings().dataFolder + "samples/Stamps.znt"));
        QFile::remove(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/zntset.cfg");
        // Removed beforehand, so a sample listed from this folder must have been put there by this
        // start.
        const QString docs =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/Orvane Zentari Docs";
        QDir(docs).removeRecursively();

        CCollector::setDeferredStartEnabled(true);
        Seam seam;
        QList<CDatabaseEntry> listed;
        QStringList cards;
        // Runs while the manager is up. Entries and card texts are copied out because they are
        // checked after it has closed, and both are kept in list order so that one index serves
        // for both.
        seam.manager = [&](COpenFileDlg *body) {
            body->reloadList();
            listed = body->entries();
            for (int i = 0; i < body->list()->count(); ++i)
                cards << body->list()->item(i)->text();
        };
        QWidget window;
        auto *c = new CCollector(&window);
        QTRY_VERIFY(!c->deferredStartTimer);
        QCOMPARE(seam.count("databaseManager"), 1);
        int sample = -1;
        for (int i = 0; i < listed.size(); ++i) {
            // The sample sits in a folder named like the file itself, hence the name twice.
            if (listed.at(i).filePath == docs + "/Stamps.znt/Stamps.znt")
                sample = i;
        }
        // Must come before listed.at(sample): with no match the index is still -1. The message
        // shows the cards that were listed instead.
        QVERIFY2(sample >= 0, qPrintable(cards.join(" / ")));
        const CDatabaseEntry &entry = listed.at(sample);
        QVERIFY(entry.recordCount > 0);
        QVERIFY(!entry.picture.isNull());
        // The card has to agree with the entry: a recordCount of 12 must read "Items: 12".
        QVERIFY2(cards.value(sample).contains(QString("Items: %1").arg(entry.recordCount)),
                 qPrintable(cards.value(sample)));
        QVERIFY2(cards.value(sample).contains("Size: "), qPrintable(cards.value(sample)));
    }

};

// The class with Q_OBJECT is defined in this source file, so its moc output is included at the
// end, where the class is already known.
ZT_TEST_WIDGETS_MAIN(TestNewDoc)
#include "tstx_newdoc.moc"
