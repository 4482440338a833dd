#include <QtTest>

#include "ControllerTestSetup.h"
#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "BlockedSave.h"
#include "CCollector.h"
#include "CItemPreview.h"
#include "CProgressDialog.h"
#include "CDBStructureDlg.h"
#include "CDBStructureDlgWin.h"
#include "CEntryDlgWin.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CStyle.h"
#include "CTEFieldDlg.h"
#include "CTEFieldDlgWin.h"
#include "CTmplEditor.h"
#include "CTmplEditorWin.h"
#include "CheckedFileWriter.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "DocumentFixture.h"
#include "ModalSeam.h"
#include "StructureChange.h"
#include "TestTimeScale.h"
#include "ZtTestEnvironment.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using D = CDataFile;

Q_DECLARE_METATYPE(std::function<void(CDBStructureDlg *)>)

namespace {

using Act = std::function<void(CDBStructureDlg *)>;

const QString kQuestion = QStringLiteral(
    "Question|Are You sure?\r\nDo You want to change template?\r\nMake sure you have reserve copy of your DB.\r\n"
    "Your data in modified fields will be permanently ERASED!");

// Answers every box; runs `settingsDialog` on the collection settings dialog.
struct Seam
{
    QStringList boxes;     // title + "|" + text
    QStringList kinds;
    int questionAnswer = 0; // 0 Yes
    Act settingsDialog;
    std::function<void(CTmplEditor *)> formEditor; // what the user does in the form editor
    QString fieldCaption = QStringLiteral("Added"); // typed into the form editor's field dialog
    ModalSeam::Handler previous;

    Seam()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            kinds.append(r.kind);
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (auto *win = qobject_cast<CDBStructureDlgWin *>(r.dialog)) {
                if (settingsDialog)
                    settingsDialog(win->body);
                return a;
            }
            if (auto *win = qobject_cast<CTmplEditorWin *>(r.dialog)) {
                if (formEditor)
                    formEditor(win->body);
                return a;
            }
            if (auto *win = qobject_cast<CTEFieldDlgWin *>(r.dialog)) {
                win->body->captionEdit->setText(fieldCaption);
                win->body->OnOk();
                return a;
            }
            boxes.append(r.title + "|" + r.text);
            a.result = r.kind == QLatin1String("question") ? questionAnswer : 0;
            return a;
        });
    }
    ~Seam() { ModalSeam::install(previous); }
};

D::slinedata *addItem(D *d, const QString &text)
{
    auto *r = new D::slinedata;
    d->initRecordFields(r);
    r->setStringValue(0, text, D::FT_STRING);
    d->doc.records.append(r);
    return r;
}

// Makes the controller's document a collection "folder/coll.znt" with two grid fields on the
// form, three items, two preview images at Low quality and the first field as title.
void openCollection(CCollector &c, const QString &folder)
{
    D *d = c.datafile;
    d->doc.docHeader.clear();
    for (const char *key : {"name", "country"}) {
        D::sheaderdata h;
        h.type = D::FT_STRING;
        h.key = QString::fromLatin1(key);
        h.caption = h.key.toUpper();
        h.listKind = 1;
        h.page = 1;
        d->doc.docHeader.append(h);
    }
    d->initRecordFields(d->doc.templateRecord);
    for (int i = 0; i < 3; ++i)
        addItem(d, QStringLiteral("stamp %1").arg(i));
    d->doc.docName = QStringLiteral("Stamps");
    d->doc.thumbSize = 2;
    d->doc.previewQuality = 1;
    d->doc.titleField = 0;
    for (CStorage::sImageSettings *s : {c.imageSettings, &c.m_pStorage->imageSettings}) {
        s->thumbsPerRecord = 2;
        s->thumbSizeClass = 1;
        s->docValue = 0;
    }
    d->setCurrentFolder(folder);
    d->setCurrentFileName(QStringLiteral("coll.znt"));
    c.m_pStorage->imageSettings.setImagesPath(folder + "/coll/");
    d->updateDocumentState();
    c.rebuildEntryWindow();
    d->modified = false;
}

// Gives the collection the one form page "Main", on which the form editor adds its fields.
void giveMainForm(CCollector &c)
{
    D::sForm main;
    main.name = QStringLiteral("Main");
    c.datafile->doc.forms = {main};
}

// What the user does in the form editor: an Integer field "year" added on the first page, Ok.
void addYearAndApply(CTmplEditor *editor)
{
    D::sheaderdata year;
    year.type = D::FT_INTEGER;
    year.key = QStringLiteral("year");
    year.caption = QStringLiteral("Year");
    year.page = 1;
    editor->header.append(year);
    editor->OnOk();
}

// Reads folder/coll.znt into `back` as opening it would.
bool readBack(D *back, const QString &folder)
{
    back->setCurrentFolder(folder);
    QFile file(folder + "/coll.znt");
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream s(&file);
    s.setVersion(QDataStream::Qt_4_6);
    return back->load(s, folder + "/", file.fileName(), nullptr) == D::LOAD_OK;
}

QList<bool> rebuilds(const QSignalSpy &spy)
{
    QList<bool> flags;
    for (const QList<QVariant> &args : spy)
        flags.append(args.at(0).toBool());
    return flags;
}

} // namespace

class TestStructureCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString folder() const { return m_dir->path() + "/docs"; }

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(folder() + "/coll"));
    }

    void collectionSettings_data()
    {
        QTest::addColumn<Act>("act");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<QList<bool>>("thumbRebuilds"); // newUid of each rebuild
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("quality");
        QTest::addColumn<int>("title");

        const auto finish = [](std::function<void(CDBStructureDlg *)> change) {
            return Act([change](CDBStructureDlg *b) {
                b->nextButton->click();
                if (change)
                    change(b);
                b->finishButton->click();
            });
        };
        QTest::newRow("cancel") << Act([](CDBStructureDlg *b) { b->cancelButton->click(); }) << false
                                << QList<bool>{} << 2 << 1 << 0;
        QTest::newRow("finish unchanged") << finish({}) << true << QList<bool>{false} << 2 << 1 << 0;
        QTest::newRow("quality only")
            << finish([](CDBStructureDlg *b) { b->previewQualityCombo->setCurrentIndex(2); }) << true
            << QList<bool>{false, true} << 2 << 3 << 0;
        QTest::newRow("preview count only")
            << finish([](CDBStructureDlg *b) { b->previewCountCombo->setCurrentIndex(0); }) << true
            << QList<bool>{false, false} << 1 << 1 << 0;
        QTest::newRow("title field only")
            << finish([](CDBStructureDlg *b) { b->titleFieldCombo->setCurrentIndex(1); }) << true
            << QList<bool>{false} << 2 << 1 << 1;
    }

    void collectionSettings()
    {
        QFETCH(Act, act);
        QFETCH(bool, finished);
        QFETCH(QList<bool>, thumbRebuilds);
        QFETCH(int, count);
        QFETCH(int, quality);
        QFETCH(int, title);

        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        // Marked rather than remembered by address: a new window may be made where the old one was.
        c.edlg->setProperty("zt_windowBeforeTheCommand", true);
        QStringList titleEntries;
        seam.settingsDialog = [&](CDBStructureDlg *b) {
            for (int i = 0; i < b->titleFieldCombo->count(); ++i)
                titleEntries << b->titleFieldCombo->itemText(i) + "=" + b->titleFieldCombo->itemData(i).toString();
            act(b);
        };
        QSignalSpy spy(&c, &CCollector::thumbnailsRebuilt);

        c.OnChangeStructure();

        QCOMPARE(seam.kinds, QStringList{"databaseSettings"});
        QCOMPARE(titleEntries, (QStringList{"NAME=0", "COUNTRY=1"}));
        QCOMPARE(rebuilds(spy), thumbRebuilds);
        QCOMPARE(c.datafile->modified, finished);
        QCOMPARE(!c.edlg->property("zt_windowBeforeTheCommand").toBool(), finished);
        QCOMPARE(statusTexts(c).contains("Structure changed"), finished);
        QVERIFY(!c.isAutoSaveSuspended());
        // The three places agree.
        QCOMPARE(int(c.datafile->doc.thumbSize), count);
        QCOMPARE(int(c.datafile->doc.previewQuality), quality);
        QCOMPARE(c.datafile->doc.titleField, title);
        for (const CStorage::sImageSettings *s : {c.imageSettings, &c.m_pStorage->imageSettings}) {
            QCOMPARE(s->thumbsPerRecord, count);
            QCOMPARE(s->thumbSizeClass, quality);
            QCOMPARE(s->docValue, title);
        }
    }

    // The localisation ticked in the dialog is offered once the dialog has closed.
    void localiseChosen()
    {
        Seam seam;
        seam.settingsDialog = [](CDBStructureDlg *b) {
            b->localizeCheck->setChecked(true);
            b->finishButton->click();
        };
        CCollector c(nullptr);
        c.settings->language = QStringLiteral("German");
        openCollection(c, folder());
        QSignalSpy spy(&c, &CCollector::thumbnailsRebuilt);
        c.OnChangeStructure();
        c.settings->language.clear();
        QCOMPARE(seam.boxes, QStringList{"Localize|Localize to Current Language ?"});
        QCOMPARE(c.datafile->doc.props.value("localized"), QStringLiteral("true"));
        QCOMPARE(rebuilds(spy), QList<bool>{false});
        QVERIFY(c.datafile->modified);
    }

    // Without the dialog the document's own settings are applied, as on opening: every picture
    // of an item shown, whatever the thumbnail size byte holds.
    void storedSettingsApplied()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        c.datafile->doc.thumbSize = 3;
        c.datafile->doc.previewQuality = 2;
        c.datafile->doc.titleField = 1;
        QSignalSpy spy(&c, &CCollector::thumbnailsRebuilt);
        c.OnChangeStructure(true);
        QVERIFY(seam.kinds.isEmpty());
        QCOMPARE(rebuilds(spy), QList<bool>{false});
        for (const CStorage::sImageSettings *s : {c.imageSettings, &c.m_pStorage->imageSettings}) {
            QCOMPARE(s->thumbsPerRecord, CStorage::kEveryPicture);
            QCOMPARE(s->thumbSizeClass, 2);
            QCOMPARE(s->docValue, 1);
        }
        QVERIFY(c.datafile->modified);
        QVERIFY(!statusTexts(c).contains("Structure changed"));
        QVERIFY(!c.isAutoSaveSuspended());
    }

    void thumbnailKeys()
    {
        CCollector c(nullptr);
        openCollection(c, folder());
        D::sheaderdata icon;
        icon.type = D::FT_ICON;
        icon.key = QStringLiteral("icon");
        c.datafile->doc.docHeader.append(icon);
        for (D::slinedata *r : qAsConst(c.datafile->doc.records)) {
            D::sfielddata *node = D::createField(D::FT_ICON, QStringLiteral("icon"));
            r->appendField(node, QStringLiteral("icon"));
        }
        c.datafile->updateDocumentState();
        const auto keys = [&c]() {
            QList<qint64> k;
            for (D::slinedata *r : qAsConst(c.datafile->doc.records))
                k << r->findFieldAs<D::sfieldIcon>(2, D::FT_ICON)->uid;
            return k;
        };
        const QList<qint64> before = keys();
        c.addThumbToCash(false);
        QCOMPARE(keys(), before);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        c.addThumbToCash(true);
        for (qint64 k : keys()) {
            QVERIFY(k >= now);
            QVERIFY(k <= QDateTime::currentMSecsSinceEpoch() + 32767LL * 16777216LL);
        }
    }

    // The icons' bar stands over the middle of the window, not at its corner over the ribbon.
    void iconsBarCentred()
    {
        CCollector c(nullptr);
        openCollection(c, folder());
        c.setGeometry(200, 150, 1000, 700);
        c.show();
        QPoint centre;
        QTimer::singleShot(0, &c, [&] {
            for (CProgressDialog *p : c.findChildren<CProgressDialog *>())
                if (p->isVisible())
                    centre = p->geometry().center();
        });
        c.addThumbToCash(false);
        QVERIFY2(!centre.isNull(), "the icons' bar was never seen up");
        const QPoint middle = c.window()->geometry().center();
        QVERIFY2((centre - middle).manhattanLength() < 40,
                 qPrintable(QString("bar at %1,%2, window middle at %3,%4")
                                .arg(centre.x()).arg(centre.y()).arg(middle.x()).arg(middle.y())));
    }

    void editTemplateQuestion_data()
    {
        QTest::addColumn<bool>("withStructure");
        QTest::addColumn<bool>("isTemplate");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::newRow("asked, No") << true << false << 1 << true;
        QTest::newRow("asked, Yes") << true << false << 0 << true;
        QTest::newRow("a new collection's template") << true << true << 1 << false;
        QTest::newRow("no structure") << false << false << 1 << false;
    }

    void editTemplateQuestion()
    {
        QFETCH(bool, withStructure);
        QFETCH(bool, isTemplate);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        Seam seam;
        seam.questionAnswer = answer;
        CCollector c(nullptr);
        if (withStructure)
            openCollection(c, folder());
        c.OnEditTemplate(isTemplate);
        QCOMPARE(seam.boxes, asked ? QStringList{kQuestion} : QStringList());
        QVERIFY(!c.isAutoSaveSuspended());
        QVERIFY(!c.datafile->modified);
        if (withStructure)
            QCOMPARE(c.datafile->doc.docHeader.at(0).caption, QStringLiteral("NAME"));
    }

    // The form editor runs on the collection; what it applies is in the file afterwards, read
    // back, with every item's values in their fields.
    void editTemplateApplied_data()
    {
        QTest::addColumn<bool>("saveFails");
        QTest::newRow("saved") << false;
        QTest::newRow("save fails") << true;
    }

    void editTemplateApplied()
    {
        QFETCH(bool, saveFails);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        QVERIFY(c.saveDocument(false));
        std::unique_ptr<BlockedSave> saving(saveFails ? new BlockedSave(folder() + "/coll.znt") : nullptr);
        QStringList protectedKeys;
        seam.formEditor = [&protectedKeys](CTmplEditor *editor) {
            protectedKeys = editor->protectedKeys;
            QCOMPARE(editor->pageIcons.size(), 3);
            QCOMPARE(editor->fieldList->count(), 3);
            editor->header.removeAt(1); // "country"
            addYearAndApply(editor);
        };
        c.OnEditTemplate(false);
        QCOMPARE(protectedKeys, (QStringList{QString(), "title", "images"}));
        QVERIFY(!c.isAutoSaveSuspended());
        QCOMPARE(c.datafile->doc.docHeader.size(), 2);
        QCOMPARE(c.datafile->doc.docHeader.at(1).key, QStringLiteral("year"));
        QCOMPARE(c.datafile->doc.records.size(), 3);
        QCOMPARE(c.datafile->doc.records.at(2)->fieldCount(), 2);
        QCOMPARE(c.datafile->doc.records.at(2)->stringValue(0, D::FT_STRING), QStringLiteral("stamp 2"));
        QCOMPARE(c.datafile->doc.records.at(2)->intValue(1, D::FT_INTEGER, QStringLiteral("year")), 0);
        if (saveFails) {
            QVERIFY(seam.boxes.last().startsWith("Error|Can't save DB!"));
            QVERIFY(c.datafile->modified);
            return;
        }
        QVERIFY(statusTexts(c).contains("Loading database...done"));

        DocumentFixture fixture;
        D *back = fixture.document();
        QVERIFY(readBack(back, folder()));
        QCOMPARE(back->doc.docHeader.size(), 2);
        QCOMPARE(back->doc.docHeader.at(0).key, QStringLiteral("name"));
        QCOMPARE(back->doc.docHeader.at(1).key, QStringLiteral("year"));
        QCOMPARE(back->doc.records.size(), 3);
        QCOMPARE(back->doc.records.at(2)->stringValue(0, D::FT_STRING), QStringLiteral("stamp 2"));
    }

    // After the form editor changed the structure, the file holds the change, read back.
    void appliedTemplateSavedAndReadBack()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        QVERIFY(c.saveDocument(false));
        c.datafile->doc.docHeader[0].caption = QStringLiteral("Designation");
        c.datafile->modified = true;
        c.currentItemMemo = 1;
        c.applyEditedTemplate(false);
        QVERIFY(seam.boxes.isEmpty());
        QCOMPARE(c.currentItemMemo, -1);
        QCOMPARE(c.datafile->doc.docHeader.at(0).caption, QStringLiteral("Designation"));
        QCOMPARE(c.datafile->doc.records.size(), 3);
        QVERIFY(statusTexts(c).contains("Loading database...done"));

        DocumentFixture fixture;
        D *back = fixture.document();
        QVERIFY(readBack(back, folder()));
        QCOMPARE(back->doc.docHeader.at(0).caption, QStringLiteral("Designation"));
    }

    // A save that fails keeps the change in memory, marked modified, and never reads the old
    // file back over it.
    void appliedTemplateKeptWhenTheSaveFails()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        QVERIFY(c.saveDocument(false));
        BlockedSave saving(folder() + "/coll.znt");
        c.datafile->doc.docHeader[0].caption = QStringLiteral("Designation");
        // Marked rather than remembered by address: a new window may be made where the old one was.
        c.edlg->setProperty("zt_windowBeforeTheCommand", true);
        c.applyEditedTemplate(false);
        QCOMPARE(seam.boxes.size(), 1);
        QVERIFY2(seam.boxes.first().startsWith("Error|Can't save DB!"), qPrintable(seam.boxes.first()));
        QVERIFY(c.datafile->modified);
        QCOMPARE(c.datafile->doc.docHeader.at(0).caption, QStringLiteral("Designation"));
        QVERIFY(!statusTexts(c).contains("Loading database...done"));
        QVERIFY(!c.edlg->property("zt_windowBeforeTheCommand").toBool());
    }

    // The apply lets events through while it brings the items to the new structure and while
    // it writes the file (the window repaints and takes a close) with its progress window modal
    // over the main window, so that no command reaches the collection meanwhile. A call posted at
    // a step runs before the step has ended: half the items' new slots made ready (the items
    // are still whole in the old structure), half the old values freed (the items are whole in
    // the new one, not yet saved), the save's new file made (it runs before that file reaches
    // the disk). The file under the collection's name then still reads back as the old
    // collection whole (what a kill there leaves), and a close there asks, waits for the end and
    // goes on after it. A write stopped at the sync, as by a kill, leaves the old file. An item
    // written at a turn while the new slots are made ready keeps what was written.
    void applyAnswersWhileItWrites_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("atTheTurn");
        QTest::newRow("an event") << "write" << QString();
        QTest::newRow("a close") << "write" << QStringLiteral("close");
        QTest::newRow("killed after it") << "write" << QStringLiteral("kill");
        QTest::newRow("an event while the items are made ready") << "ready" << QString();
        QTest::newRow("a close while the items are made ready") << "ready" << QStringLiteral("close");
        QTest::newRow("an item written while the items are made ready") << "ready" << QStringLiteral("item");
        QTest::newRow("an event while the old values are freed") << "free" << QString();
        QTest::newRow("a close while the old values are freed") << "free" << QStringLiteral("close");
    }
    void applyAnswersWhileItWrites()
    {
        QFETCH(QString, step);
        QFETCH(QString, atTheTurn);
        constexpr int kItems = 2000;
        constexpr int kWritten = 7;
        const QString written = QStringLiteral("written at the turn");
        Seam seam;
        CCollector c(nullptr);
        c.resize(900, 600);
        c.show();
        openCollection(c, folder());
        for (int i = 3; i < kItems; ++i)
            addItem(c.datafile, QStringLiteral("stamp %1").arg(i));
        c.datafile->updateDocumentState();
        QVERIFY(c.saveDocument(false));
        // "country" becomes a Text field where its String values go, and where an item's
        // value of it is written at the turn, after that item's new slots were made ready.
        const bool converts = step == QLatin1String("free") || atTheTurn == QLatin1String("item");
        seam.formEditor = [converts](CTmplEditor *editor) {
            if (converts)
                editor->header[1].type = D::FT_TEXT;
            addYearAndApply(editor);
        };
        QSignalSpy exitAfter(&c, &CCollector::exitAfterJob);
        const QString path = folder() + "/coll.znt";
        bool posted = false;
        bool ran = false;
        bool saveBegun = false;
        bool ranBeforeTheSync = false;
        bool ranBeforeTheSave = false;
        bool progressModal = false;
        int oldFieldsOnDisk = -1;
        int oldItemsOnDisk = -1;
        int fieldsAtTheTurn = -1;
        QString strayAtTheTurn;
        bool closed = true;
        const auto atTurn = [&] {
            ran = true;
            ranBeforeTheSave = !saveBegun;
            auto *progress = qobject_cast<CProgressDialog *>(QApplication::activeModalWidget());
            progressModal = progress && progress->isVisible() && progress->windowModality() != Qt::NonModal;
            // Every item follows the definitions, slot by slot.
            const QList<D::sheaderdata> &fields = c.datafile->doc.docHeader;
            fieldsAtTheTurn = fields.size();
            for (const D::slinedata *r : qAsConst(c.datafile->doc.records)) {
                bool follows = r->fieldCount() == fields.size();
                for (int f = 0; follows && f < fields.size(); ++f)
                    follows = r->fieldTypeAt(f) == fields.at(f).type && r->keyAt(f) == fields.at(f).key;
                if (!follows) {
                    strayAtTheTurn = QStringLiteral("item %1 does not follow the definitions").arg(r->id);
                    break;
                }
            }
            DocumentFixture fixture;
            D *back = fixture.document();
            if (readBack(back, folder())) {
                oldFieldsOnDisk = back->doc.docHeader.size();
                oldItemsOnDisk = back->doc.records.size();
            }
            if (atTheTurn == QLatin1String("item"))
                c.datafile->doc.records.at(kWritten)->setStringValue(1, written, D::FT_STRING);
            if (atTheTurn == QLatin1String("close"))
                closed = c.OnExit();
        };
        // Posted once the step is reached; the progress window lets events through at most
        // every kTurnIntervalMs, and once they have passed the step's next move is a turn.
        const auto post = [&] {
            posted = true;
            QThread::msleep(CProgressDialog::kTurnIntervalMs + 1);
            QMetaObject::invokeMethod(&c, atTurn, Qt::QueuedConnection);
        };
        const CheckedFileWriter::StepHook before =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step s, const QString &target) {
                if (QFileInfo(target) != QFileInfo(path))
                    return 0;
                if (s == CheckedFileWriter::StepOpen) {
                    saveBegun = true;
                    if (step == QLatin1String("write") && !posted)
                        post();
                }
                if (s == CheckedFileWriter::StepSync) {
                    ranBeforeTheSync = ran;
                    if (atTheTurn == QLatin1String("kill"))
                        return CheckedFileWriter::kStop;
                }
                return 0;
            });
        const StructureStepHook beforeStructure = setStructureStepHook([&](StructureStep s) {
            const bool wanted = (s == StructureStep::HalfReady && step == QLatin1String("ready"))
                                || (s == StructureStep::HalfFreed && step == QLatin1String("free"));
            if (wanted && !posted)
                post();
        });
        c.OnEditTemplate(false);
        CheckedFileWriter::setStepHook(before);
        setStructureStepHook(beforeStructure);
        QVERIFY(posted);
        QVERIFY2(progressModal, "no modal progress window stood over the main window at the turn");
        QVERIFY2(strayAtTheTurn.isEmpty(), qPrintable(strayAtTheTurn));
        if (step == QLatin1String("write")) {
            QVERIFY2(ranBeforeTheSync, "the posted call did not run while the apply wrote the file");
        } else {
            QVERIFY2(ran && ranBeforeTheSave, "the posted call did not run while the apply changed the items");
            // The old structure whole while the new slots are made ready, the new one once they are in.
            QCOMPARE(fieldsAtTheTurn, step == QLatin1String("ready") ? 2 : 3);
        }
        QCOMPARE(oldFieldsOnDisk, 2);
        QCOMPARE(oldItemsOnDisk, kItems);

        DocumentFixture fixture;
        D *back = fixture.document();
        QVERIFY(readBack(back, folder()));
        QCOMPARE(back->doc.records.size(), kItems);
        QCOMPARE(c.datafile->doc.records.size(), kItems);
        QCOMPARE(c.datafile->doc.docHeader.size(), 3);
        if (atTheTurn == QLatin1String("kill")) {
            // The old file whole; the change stays in memory, to be saved.
            QCOMPARE(back->doc.docHeader.size(), 2);
            QVERIFY(c.datafile->modified);
            return;
        }
        QCOMPARE(back->doc.docHeader.size(), 3);
        QCOMPARE(back->doc.docHeader.at(1).type, converts ? int(D::FT_TEXT) : int(D::FT_STRING));
        QCOMPARE(back->doc.docHeader.at(2).key, QStringLiteral("year"));
        QCOMPARE(back->doc.records.at(kWritten)->stringValue(0, D::FT_STRING), QStringLiteral("stamp %1").arg(kWritten));
        QCOMPARE(back->doc.records.at(kWritten)->stringValue(1, converts ? D::FT_TEXT : D::FT_STRING),
                 atTheTurn == QLatin1String("item") ? written : QString());
        QCOMPARE(back->doc.records.at(kItems - 1)->stringValue(0, D::FT_STRING),
                 QStringLiteral("stamp %1").arg(kItems - 1));
        QVERIFY(statusTexts(c).contains("Loading database...done"));
        if (atTheTurn == QLatin1String("close")) {
            QVERIFY(!closed);
            QVERIFY(seam.boxes.contains("Question|A job is still running. Stop it and close the program?"));
            // The close goes on once the apply has ended, not before.
            if (exitAfter.isEmpty())
                exitAfter.wait(int(ztScaledMs(5000)));
            QVERIFY2(exitAfter.size() == 1, "the close did not go on once the apply had ended");
        } else {
            QVERIFY(!seam.boxes.join(QLatin1Char('\n')).contains("job is still running"));
            QCOMPARE(exitAfter.size(), 0);
        }
    }

    // The reading back lets the items in memory go once the file's head counts them all. When
    // the file then cannot be read (its end lost after the save), the collection is closed with
    // the reason and nothing is written over the file; a file whose head is lost keeps the items.
    void readBackThatFails_data()
    {
        QTest::addColumn<bool>("headKept");
        QTest::newRow("cut after its head") << true;
        QTest::newRow("cut inside its head") << false;
    }
    void readBackThatFails()
    {
        QFETCH(bool, headKept);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        QVERIFY(c.saveDocument(false));
        const QString path = folder() + "/coll.znt";
        const qint64 headSize = 40;
        const CheckedFileWriter::StepHook before =
            CheckedFileWriter::setStepHook([&](CheckedFileWriter::Step step, const QString &target) {
                if (step == CheckedFileWriter::StepSyncFolder && QFileInfo(target) == QFileInfo(path)) {
                    QFile file(target);
                    file.resize(headKept ? file.size() - 200 : headSize);
                }
                return 0;
            });
        c.datafile->doc.docHeader[0].caption = QStringLiteral("Designation");
        c.applyEditedTemplate(false);
        CheckedFileWriter::setStepHook(before);
        QCOMPARE(seam.boxes.size(), 1);
        QVERIFY2(seam.boxes.first().startsWith("Error|Can't open file!"), qPrintable(seam.boxes.first()));
        QVERIFY(!statusTexts(c).contains("Loading database...done"));
        QVERIFY(!c.isAutoSaveSuspended());
        if (headKept) {
            QVERIFY(c.datafile->isEmpty());
            QVERIFY(c.datafile->doc.records.isEmpty());
            QCOMPARE(c.listWidget->dataGrid->rowCount(), 0);
        } else {
            QCOMPARE(c.datafile->doc.records.size(), 3);
            QCOMPARE(c.datafile->doc.docHeader.at(0).caption, QStringLiteral("Designation"));
        }
        const auto bytes = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray damaged = bytes();
        c.OnSaveDoc();
        if (headKept) {
            // Nothing writes over the damaged file: it is left for the user, with its ".000".
            QCOMPARE(bytes(), damaged);
        } else {
            // The items in memory write it whole again.
            DocumentFixture fixture;
            D *back = fixture.document();
            QVERIFY(readBack(back, folder()));
            QCOMPARE(back->doc.records.size(), 3);
            QCOMPARE(back->doc.docHeader.at(0).caption, QStringLiteral("Designation"));
        }
    }

    // A field removed in the form editor leaves its key to no later field. A report item made
    // for "Walk Num" showed the values of "Walk Two", added after it, once the new field had
    // been given the same key; it keeps showing nothing of it, also after the collection was
    // saved and read again. A collection that never lost a field is stored as before.
    void removedFieldKeyGoesToNoNewField()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        giveMainForm(c);
        QVERIFY(c.saveDocument(false));
        const QString walk = QStringLiteral("custom");
        seam.fieldCaption = QStringLiteral("Walk Num");
        seam.formEditor = [](CTmplEditor *editor) {
            editor->OnAddField();
            editor->OnOk();
        };
        c.OnEditTemplate(false);
        QCOMPARE(c.datafile->doc.docHeader.last().key, walk);
        QVERIFY(!c.datafile->doc.props.contains(kRemovedFieldKeysProperty));

        CStyle style;
        CREPage page(&style, c.datafile);
        auto *frame = new CREPageItem(c.datafile);
        frame->setKind(REKindFrame);
        auto *item = new CREPageItem(c.datafile);
        item->setKind(REKindField);
        frame->setPartner(item);
        frame->fitToRect(QRectF(10, 10, 150, 25), true);
        page.addItem(frame);
        item->key = walk;
        // The item as its template file gives it, bound to the first item.
        const auto shownFor = [&](const QString &value) {
            item->setText(QStringLiteral("Walk Num"));
            D::slinedata *first = c.datafile->doc.records.first();
            first->setStringValue(c.datafile->doc.docHeader.size() - 1, value, D::FT_STRING,
                                  c.datafile->doc.docHeader.last().key);
            page.recordIndex = 0;
            page.bindRecord();
            return item->displayText();
        };
        QCOMPARE(shownFor(QStringLiteral("12 km")), QStringLiteral("12 km"));

        seam.formEditor = [walk](CTmplEditor *editor) {
            editor->header.removeAt(headerIndexByKeyInList(editor->header, walk));
            editor->OnOk();
        };
        c.OnEditTemplate(false);
        QCOMPARE(c.datafile->doc.docHeader.size(), 2);
        // Read back from the saved file.
        QCOMPARE(removedFieldKeys(*c.datafile), QStringList{walk});

        seam.fieldCaption = QStringLiteral("Walk Two");
        seam.formEditor = [](CTmplEditor *editor) {
            editor->OnAddField();
            editor->OnOk();
        };
        c.OnEditTemplate(false);
        QCOMPARE(c.datafile->doc.docHeader.last().caption, QStringLiteral("Walk Two"));
        QCOMPARE(c.datafile->doc.docHeader.last().key, QStringLiteral("custom2"));
        // The new field does not take the removed one's items up, and they print nothing rather
        // than the removed field's old name.
        QCOMPARE(shownFor(QStringLiteral("two")), QString());
    }

    // A field added in the form editor shows in the item preview as soon as the editor closes,
    // not only once the collection has been opened again.
    void newFieldShownInPreviewAtOnce()
    {
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, folder());
        giveMainForm(c);
        c.datafile->loadLayouts();
        QVERIFY(c.saveDocument(false));
        seam.fieldCaption = QStringLiteral("Walk Num");
        seam.formEditor = [](CTmplEditor *editor) {
            editor->OnAddField();
            editor->OnOk();
        };
        c.OnEditTemplate(false);
        QCOMPARE(c.datafile->doc.docHeader.last().caption, QStringLiteral("Walk Num"));
        D::slinedata *first = c.datafile->doc.records.first();
        first->setStringValue(c.datafile->doc.docHeader.size() - 1, QStringLiteral("12 km walked"), D::FT_STRING,
                              c.datafile->doc.docHeader.last().key);
        c.itemPreview->showItem(c.datafile, first);
        const QString shown = c.itemPreview->shownHtml();
        QVERIFY2(shown.contains(QStringLiteral("12 km walked")), qPrintable(shown.right(2000)));
    }

    void staticIds()
    {
        CCollector c(nullptr);
        openCollection(c, folder());
        QList<D::slinedata *> &records = c.datafile->doc.records;
        records.at(1)->uid = 42;
        addItem(c.datafile, "fourth");
        c.OnChectDBToUStaticID();
        QSet<quint64> ids;
        for (const D::slinedata *r : qAsConst(records)) {
            QVERIFY(r->uid != 0);
            ids.insert(r->uid);
        }
        QCOMPARE(ids.size(), 4);
        QCOMPARE(records.at(1)->uid, quint64(42));
    }

    // Opening a collection gives its items without an id one.
    void openingAssignsIds()
    {
        Seam seam;
        {
            CCollector writer(nullptr);
            openCollection(writer, folder());
            QVERIFY(writer.saveDocument(false));
        }
        CCollector c(nullptr);
        c.datafile->setCurrentFolder(folder());
        c.datafile->setCurrentFileName("coll.znt");
        c.OnOpenDoc(true);
        QCOMPARE(c.datafile->doc.records.size(), 3);
        for (const D::slinedata *r : qAsConst(c.datafile->doc.records))
            QVERIFY(r->uid != 0);
        QVERIFY(seam.boxes.isEmpty());
    }

    void ribbonButtons()
    {
        Seam seam;
        seam.questionAnswer = 1;
        seam.settingsDialog = [](CDBStructureDlg *b) { b->cancelButton->click(); };
        CCollector c(nullptr);
        openCollection(c, folder());
        c.wireCommands();
        // The commands that need a collection are enabled once one is open.
        c.updateControlStatus(false, false);
        c.ribbon->dbSettingsButton()->click();
        QCOMPARE(seam.kinds, QStringList{"databaseSettings"});
        c.ribbon->editTemplateButton()->click();
        QCOMPARE(seam.boxes, QStringList{kQuestion});
    }
};

ZT_TEST_WIDGETS_MAIN(TestStructureCommands)
#include "tst_structurecommands.moc"
