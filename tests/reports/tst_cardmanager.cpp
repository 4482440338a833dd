/*
 * Exercises the dialog that lists a collection's card templates and lets the user add, edit and
 * delete them. makeDocument builds a document with the templates A, B and C, card() makes each one
 * by saving a page from a real editor view, and manager() opens the dialog on it. Answers replies
 * to the modal dialogs the manager runs, so it has to exist before OnNew, OnEdit or OnDelete is
 * called. The tests then compare what must stay in step: the stored templates, the rows of the
 * list, and the card settings with the template in use and the scales.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "AweasomeListWidget.h"
#include "CCManagerThumbnailDlgWin.h"
#include "CManagerThumbnailDlg.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CThumbnailSetting.h"
#include "CThumbnailSettingWin.h"
#include "CardTemplateHeader.h"
#include "CardTestHelpers.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// The dialogs the manager runs, answered here: the question (Yes 0, No -1), and the quick card
// creator and the card editor, each left to a function given the dialog (none: cancelled).
struct Answers
{
    int question = 0;
    std::function<void(CThumbnailSettingWin *)> creator;
    std::function<void(CReportCreatorWin *)> editor;
    QStringList kinds;
    QString questionTitle;
    QString questionText;
    QString infoText;
    bool doNotAskShown = false;

    Answers()
    {
        // The handler captures this, so the object must not be moved or copied while it is
        // installed. The destructor installs an empty handler, since a later dialog would
        // otherwise call into a destroyed object.
        ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            kinds << r.kind;
            if (r.kind == QLatin1String("question")) {
                questionTitle = r.title;
                questionText = r.text;
                // isVisible() is false for the children of a dialog that is not on screen, so the
                // test asks isHidden(), which tells whether the box itself was hidden.
                for (QCheckBox *box : r.dialog->findChildren<QCheckBox *>())
                    doNotAskShown = doNotAskShown || !box->isHidden();
                a.result = question;
            } else if (r.kind == QLatin1String("info")) {
                infoText = r.text;
            } else if (auto *c = qobject_cast<CThumbnailSettingWin *>(r.dialog)) {
                // The dialog is told apart by its class, not by kind, because the same editor
                // window comes both as "cardEditor" and as "cardCreator". Without a function the
                // request still counts as answered, with the default result.
                if (creator)
                    creator(c);
            } else if (auto *e = qobject_cast<CReportCreatorWin *>(r.dialog)) {
                if (editor)
                    editor(e);
            }
            return a;
        });
    }
    ~Answers() { ModalSeam::install(ModalSeam::Handler()); }
};

// A template stream's bytes with the head fields given; the tail is a real template's.
QByteArray head(const QByteArray &magic, qint32 version, const QString &title, const QImage &preview)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_6);
    // The magic is written as a length that includes the closing zero, the characters, and the
    // zero. For the 26 characters used in the tests the length is 27, so the version starts at
    // byte 31.
    out << quint32(magic.size() + 1);
    out.writeRawData(magic.constData(), magic.size());
    // An empty literal still has its terminating zero, and that one byte is what is written.
    out.writeRawData("", 1);
    out << version << title << qint32(1) << preview;
    return bytes;
}

QImage previewOf(const CManagerThumbnailDlg *body)
{
    return body->previewLabel->pixmap(Qt::ReturnByValue).toImage();
}

// The rows of the stored templates; the first row, the built-in card, must be there first.
QStringList rows(const CManagerThumbnailDlg *body)
{
    // If the first row is not the built-in card, a text that no test expects is returned, so a
    // comparison of the rows fails and names the cause.
    QStringList titles;
    if (body->list->count() == 0 || body->list->item(0)->text() != QStringLiteral("Default"))
        return {QStringLiteral("<no built-in row>")};
    for (int i = CManagerThumbnailDlg::FirstTemplateRow; i < body->list->count(); ++i)
        titles << body->list->item(i)->text();
    return titles;
}

// The list row of stored template row `n` (0 the first template).
int row(int n)
{
    return CManagerThumbnailDlg::FirstTemplateRow + n;
}

} // namespace

class TestCardManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentEnv> env;

    // doc() dereferences env, which is empty until makeDocument has run and again after cleanup(),
    // so a test has to build its document before using doc() or a helper that calls it.
    D &doc() { return env->doc; }

    // A card template titled `title`, one page of `side` × `side` units showing field 0.
    QByteArray card(const QString &title, double side = 150)
    {
        // The bytes come from the editor's own save, not from a hand-built stream, so the whole
        // template can be read back, body included.
        CReportCreatorWin holder(&doc(), &env->settings, nullptr, 1);
        CReportPE *view = holder.body->view;
        view->clearReport();
        CREPage *page = view->addPage(QSizeF(side, side), QStringLiteral("card"));
        view->setCurrentPage(page);
        CREPageItem *value = addElement(page, REKindField, QRectF(5, 5, side - 10, side / 2));
        value->key = QStringLiteral("f0");
        view->title = title;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        out.setVersion(QDataStream::Qt_4_6);
        // QCOMPARE leaves its function with a plain return when it fails, which card() cannot do
        // because it returns bytes. The lambda gives it a void function to leave; card() then goes
        // on with what was written.
        [&] { QCOMPARE(view->save(out), 0); }();
        return bytes;
    }

    QString storedTitle(int position)
    {
        // Reads the document, not the list, so tests can tell what is stored from what is shown.
        // An unreadable head yields a marker that keeps its place among the titles.
        CTemplateInfo info;
        if (!readCardTemplateHeader(doc().doc.cardTemplates.at(position), &info, &env->settings))
            return QStringLiteral("<damaged>");
        return info.title;
    }

    QStringList storedTitles()
    {
        QStringList titles;
        for (int i = 0; i < doc().doc.cardTemplates.size(); ++i)
            titles << storedTitle(i);
        return titles;
    }

    // The document with `records` records and the card templates A, B and C; their scales
    // with the built-in card's first, the template in use `inUse`.
    void makeDocument(int records = 1, const QString &inUse = QStringLiteral("0"))
    {
        env.reset(new DocumentEnv);
        doc().doc.docHeader = makeHeader({D::FT_STRING});
        for (int n = 0; n < records; ++n) {
            auto *record = new D::slinedata;
            doc().initRecordFields(record);
            record->setStringValue(0, QStringLiteral("WWMMWW"), D::FT_STRING);
            doc().doc.records.append(record);
        }
        doc().updateDocumentState();
        // card() needs the new document and its header, so the templates are made only now.
        doc().doc.cardTemplates = {card("A"), card("B"), card("C")};
        // The first string is the position of the template in use, -1 for the built-in card. The
        // second joins the scales with "[,]", the built-in card's first, so template position p
        // has entry p + 1: 120 for A, 150 for B and 80 for C.
        doc().doc.cardSettings = QStringList{inUse, QStringLiteral("100[,]120[,]150[,]80")};
        // Cleared last, so that modified afterwards tells only of what the manager did.
        doc().modified = false;
    }

    std::unique_ptr<CCManagerThumbnailDlgWin> manager()
    {
        return std::make_unique<CCManagerThumbnailDlgWin>(&doc(), &env->settings, nullptr);
    }

private slots:
    // A failure here keeps the other tests from running, so nothing works in a real home
    // directory.
    void initTestCase() { QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath())); }
    void cleanup() { env.reset(); }

    void opensWithTheTemplatesListedAndTheFirstShown()
    {
        makeDocument();
        auto win = manager();
        CManagerThumbnailDlg *body = win->body;
        QCOMPARE(rows(body), (QStringList{"A", "B", "C"}));
        // The card in use is the current row, and marked.
        QCOMPARE(body->list->currentRow(), row(0));
        // Position 0 is the template in use, so row(0) is both selected and bold. Bold stands for
        // use, not for selection.
        QVERIFY(body->list->item(row(0))->font().bold());
        QVERIFY(!body->list->item(row(1))->font().bold());
        QCOMPARE(body->list->objectName(), QStringLiteral("CManagerThumbnailDlg"));
        QCOMPARE(win->windowTitle(), QStringLiteral("Cards Manager"));
        QCOMPARE(win->size(), QSize(460, 570));
        QCOMPARE(win->minimumSize(), win->maximumSize());
        // A card page of 150 × 150 units is 112 × 112 pixels at scale 1.0, with the record drawn.
        const QImage preview = previewOf(body);
        QCOMPARE(preview.size(), QSize(112, 112));
        QVERIFY(inkedPixels(preview, preview.rect()) > 20);
        for (QToolButton *b : {body->newButton, body->editButton, body->deleteButton})
            QVERIFY2(!b->icon().pixmap(20, 20).isNull(), qPrintable(b->text()));
        QVERIFY(!body->changed);
        QVERIFY(!doc().modified);
    }

    // The cards are drawn with the item the user has chosen, here and in the quick creator.
    void previewDrawsTheChosenItem()
    {
        makeDocument(3);
        // Record 1 gets an empty text, so its card is blank. Zero inked pixels then show that this
        // record was drawn and not record 0 with its wide letters.
        doc().doc.records.at(1)->setStringValue(0, QString(), D::FT_STRING);
        auto win = manager();
        CManagerThumbnailDlg *body = win->body;
        QVERIFY(inkedPixels(previewOf(body), previewOf(body).rect()) > 20);
        body->setPreviewRecord(1);
        QCOMPARE(inkedPixels(previewOf(body), previewOf(body).rect()), 0);
        // A position that names no item any more draws the first one.
        body->setPreviewRecord(5);
        QVERIFY(inkedPixels(previewOf(body), previewOf(body).rect()) > 20);

        body->setPreviewRecord(1);
        // -1 stays if the creator does not open at all, so that case cannot pass for a record. The
        // function only looks and does not accept, so nothing is added.
        int creatorShows = -1;
        Answers answers;
        answers.creator = [&](CThumbnailSettingWin *c) { creatorShows = c->body->previewRecord; };
        body->OnNew();
        QCOMPARE(creatorShows, 1);
    }

    void previewWithoutRecordsIsTheWhiteSquare()
    {
        makeDocument(0);
        auto win = manager();
        const QImage preview = previewOf(win->body);
        QCOMPARE(preview.size(), QSize(10, 10));
        QCOMPARE(inkedPixels(preview, preview.rect(), 255), 0);
    }

    void damagedHeadsAreNotListed_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        const QByteArray good = head("ZentariVellomaReportFile->", 262, "X", QImage());
        // Only the last character differs, so the length stays 27 and the comparison has to cover
        // the whole magic.
        QTest::newRow("another magic") << head("ZentariVellomaReportFile-<", 262, "X", QImage());
        QTest::newRow("version 263") << head("ZentariVellomaReportFile->", 263, "X", QImage());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut in the magic") << good.left(12);
        // 4 for the length, 27 for the magic with its zero and 4 for the version: the data ends
        // where the title should begin. The next row adds the title's 4-byte length and one byte,
        // half of the UTF-16 "X".
        QTest::newRow("cut after the version") << good.left(4 + 27 + 4);
        QTest::newRow("cut in the title") << good.left(4 + 27 + 4 + 4 + 1);
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        // Length, magic, version, the title "X", the number, the picture's flag and part of it.
        QTest::newRow("cut in the preview")
            << head("ZentariVellomaReportFile->", 262, "X", picture).left(4 + 27 + 4 + 6 + 4 + 4 + 30);
    }
    void damagedHeadsAreNotListed()
    {
        QFETCH(QByteArray, damaged);
        makeDocument();
        doc().doc.cardTemplates[1] = damaged;
        const QList<CTemplateInfo> set = CManagerThumbnailDlg::getThimbSet(&doc());
        QCOMPARE(set.size(), 2);
        QCOMPARE(set.at(0).title, QStringLiteral("A"));
        // position is the index in the document, not in this list. C comes second here but keeps
        // position 2, and that is what lets Edit and Delete reach the right template later.
        QCOMPARE(set.at(0).position, 0);
        QCOMPARE(set.at(1).title, QStringLiteral("C"));
        QCOMPARE(set.at(1).position, 2);
        auto win = manager();
        QCOMPARE(rows(win->body), (QStringList{"A", "C"}));
    }

    void headReading()
    {
        makeDocument();
        // A stored null preview gives the program's "noimage.png"; the path stays empty.
        CTemplateInfo info;
        // Filled in beforehand to show that reading a head clears the path instead of leaving the
        // old one.
        info.path = QStringLiteral("stale");
        QVERIFY(readCardTemplateHeader(head("ZentariVellomaReportFile->", 262, "Plain", QImage()), &info,
                                       &env->settings));
        QCOMPARE(info.title, QStringLiteral("Plain"));
        QVERIFY(info.path.isEmpty());
        const QImage noImage(env->settings.imagesFolder + "noimage.png");
        // Guards the comparison below: had the picture not loaded, two null images would be equal.
        QVERIFY(!noImage.isNull());
        // Both go to one format first, because images of different formats compare as different.
        QCOMPARE(info.preview.convertToFormat(QImage::Format_ARGB32), noImage.convertToFormat(QImage::Format_ARGB32));
        // The stored length is ignored; any device serves, such as a report template file.
        QByteArray bytes = card("From a file");
        // The length is stored with its high byte first, so 27 becomes 0x7F00001B, over two
        // thousand million. A reader that relied on it would fail.
        bytes[0] = char(0x7f);
        QFile file(env->folder() + "report1.ztr");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        CTemplateInfo fromFile;
        QVERIFY(readCardTemplateHeader(&file, &fromFile, &env->settings));
        QCOMPARE(fromFile.title, QStringLiteral("From a file"));
        QVERIFY(!fromFile.preview.isNull());
        QVERIFY(!readCardTemplateHeader(static_cast<QIODevice *>(nullptr), &fromFile, &env->settings));
    }

    void deleteKeepsTheCardInUse_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<QString>("inUseAfter");
        QTest::addColumn<QString>("scalesAfter");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<int>("rowAfter");
        const QStringList ac{"A", "C"};
        // B at position 1 goes and takes scale entry 2, the 150, with it. The third template moves
        // from position 2 to 1, so the card in use changes from 2 to 1 but is still C. The
        // selection stays on list place 1, which now shows C.
        QTest::newRow("second, the third in use") << 1 << "2" << "1" << "100[,]120[,]80" << ac << 1;
        // Deleting the template in use falls back to -1, the built-in card.
        QTest::newRow("second, itself in use") << 1 << "1" << "-1" << "100[,]120[,]80" << ac << 1;
        QTest::newRow("second, the first in use") << 1 << "0" << "0" << "100[,]120[,]80" << ac << 1;
        QTest::newRow("second, the built-in in use") << 1 << "-1" << "-1" << "100[,]120[,]80" << ac << 1;
        QTest::newRow("the last: the new last row") << 2 << "2" << "-1" << "100[,]120[,]150" << QStringList{"A", "B"}
                                                    << 1;
        QTest::newRow("the first") << 0 << "2" << "1" << "100[,]150[,]80" << QStringList{"B", "C"} << 0;
    }
    void deleteKeepsTheCardInUse()
    {
        QFETCH(int, row);
        QFETCH(QString, inUse);
        QFETCH(QString, inUseAfter);
        QFETCH(QString, scalesAfter);
        QFETCH(QStringList, left);
        QFETCH(int, rowAfter);
        makeDocument(1, inUse);
        auto win = manager();
        CManagerThumbnailDlg *body = win->body;
        // The fetched variable row hides the function of that name, so the function is reached
        // with ::.
        body->list->setCurrentRow(::row(row));
        Answers answers;
        body->OnDelete();
        QCOMPARE(answers.questionTitle, QStringLiteral("Question"));
        QCOMPARE(answers.questionText, QStringLiteral("Are You sure?\r\nDo You want to delete selected item?"));
        QVERIFY(!answers.doNotAskShown);
        QCOMPARE(storedTitles(), left);
        QCOMPARE(rows(body), left);
        QCOMPARE(doc().doc.cardSettings, (QStringList{inUseAfter, scalesAfter}));
        QCOMPARE(body->list->currentRow(), ::row(rowAfter));
        QCOMPARE(previewOf(body).size(), QSize(112, 112));
        QVERIFY(body->changed);
        QVERIFY(doc().modified);
    }

    void deleteAnsweredNoDeletesNothing()
    {
        makeDocument(1, "2");
        auto win = manager();
        win->body->list->setCurrentRow(row(1));
        Answers answers;
        answers.question = -1;
        win->body->OnDelete();
        QCOMPARE(answers.kinds, QStringList{"question"});
        QCOMPARE(storedTitles(), (QStringList{"A", "B", "C"}));
        QCOMPARE(doc().doc.cardSettings, (QStringList{"2", "100[,]120[,]150[,]80"}));
        QVERIFY(!win->body->changed);
        QVERIFY(!doc().modified);
    }

    // The built-in card stays: it is shown, and neither Edit nor Delete reach it.
    void deletingTheOnlyTemplateLeavesTheBuiltInCard()
    {
        makeDocument(1, "0");
        doc().doc.cardTemplates = {card("A")};
        // One template needs two scales: 100 for the built-in card and 130 for A. Deleting A,
        // which is in use, has to leave the 100 and set -1.
        doc().doc.cardSettings = QStringList{"0", "100[,]130"};
        auto win = manager();
        CManagerThumbnailDlg *body = win->body;
        QVERIFY(!previewOf(body).isNull());
        Answers answers;
        body->OnDelete();
        QVERIFY(doc().doc.cardTemplates.isEmpty());
        QCOMPARE(doc().doc.cardSettings, (QStringList{"-1", "100"}));
        QCOMPARE(rows(body), QStringList());
        QCOMPARE(body->list->currentRow(), 0);
        QVERIFY(body->list->item(0)->font().bold());
        QCOMPARE(previewOf(body).size(), QSize(112, 112));
        QVERIFY(!body->editButton->isEnabled());
        QVERIFY(!body->deleteButton->isEnabled());
        // Nothing is left for Edit and Delete to reach.
        answers.kinds.clear();
        // These calls go past the disabled buttons. Both have to return by themselves for the
        // built-in row, before any dialog is asked for.
        body->OnDelete();
        body->OnEdit();
        QVERIFY(answers.kinds.isEmpty());
    }

    void shortCardSettingsAreLeftAsTheyAre_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("none") << QStringList() << QStringList();
        // B at position 1 is deleted, so 2 becomes 1 even with no scales to shorten.
        QTest::newRow("only the card in use") << QStringList{"2"} << QStringList{"1"};
        // "x" is no number and stays as it is. The scales hold entries 0 and 1 only, while B would
        // have entry 2, so none is removed.
        QTest::newRow("no scale for it") << QStringList{"x", "100[,]120"} << QStringList{"x", "100[,]120"};
    }
    void shortCardSettingsAreLeftAsTheyAre()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        makeDocument();
        doc().doc.cardSettings = before;
        auto win = manager();
        win->body->list->setCurrentRow(row(1));
        Answers answers;
        win->body->OnDelete();
        QCOMPARE(storedTitles(), (QStringList{"A", "C"}));
        QCOMPARE(doc().doc.cardSettings, after);
    }

    // Edit and Delete reach the template the row shows, though a damaged one before it is not
    // listed and every later row stands one above its position in the document.
    void damagedTemplateDoesNotShiftLaterRows()
    {
        makeDocument(1, "3");
        // Now the document holds A, the bad one, B and C at positions 0 to 3. The scale 999 goes
        // in at entry 2 for the bad one, and the card in use, 3, is C.
        doc().doc.cardTemplates.insert(1, head("ZentariVellomaReportFile-<", 262, "bad", QImage()));
        doc().doc.cardSettings[1] = QStringLiteral("100[,]120[,]999[,]150[,]80");
        auto win = manager();
        CManagerThumbnailDlg *body = win->body;
        QCOMPARE(rows(body), (QStringList{"A", "B", "C"}));
        body->list->setCurrentRow(row(1));

        Answers answers;
        QString edited;
        // -2 is neither a position nor the built-in card's -1, so it shows whether the editor
        // function ran.
        int index = -2;
        answers.editor = [&](CReportCreatorWin *e) {
            edited = e->body->view->title;
            index = e->body->cardIndex;
            QVERIFY(e->body->view->fileName.isEmpty());
            QCOMPARE(e->body->cardsMode, 1);
        };
        body->OnEdit();
        QCOMPARE(edited, QStringLiteral("B"));
        // Row 1 of the templates shows B, which stands at position 2. A manager that used the row
        // number would open the bad template.
        QCOMPARE(index, 2);

        body->OnDelete();
        QCOMPARE(storedTitles(), (QStringList{"A", "<damaged>", "C"}));
        // Position 2 went: the damaged one's scale stays, the card in use (was 3) moves down.
        QCOMPARE(doc().doc.cardSettings, (QStringList{"2", "100[,]120[,]999[,]80"}));
        QCOMPARE(rows(body), (QStringList{"A", "C"}));
        QCOMPARE(body->list->currentRow(), row(1));
    }

    void editSavedReplacesTheTemplateInPlace()
    {
        makeDocument();
        auto win = manager();
        CManagerThumbnailDlg *body = win->body;
        body->list->setCurrentRow(row(1));
        Answers answers;
        // Changing the title before OnOk makes the saved bytes differ, which is what counts as a
        // change; the next test saves without one.
        answers.editor = [](CReportCreatorWin *e) {
            e->body->view->title = QStringLiteral("B2");
            e->body->OnOk();
        };
        body->OnEdit();
        QCOMPARE(answers.kinds, QStringList{"cardEditor"});
        QCOMPARE(storedTitles(), (QStringList{"A", "B2", "C"}));
        QCOMPARE(rows(body), (QStringList{"A", "B2", "C"}));
        QCOMPARE(body->list->currentRow(), row(1));
        QVERIFY(body->changed);
        QVERIFY(doc().modified);
    }

    // Edit closed without a change, or saved as it was, leaves the collection unmodified: only a
    // template the editor changed marks it.
    void editWithoutAChangeLeavesTheDocument_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("closed") << false;
        QTest::newRow("saved unchanged") << true;
    }
    void editWithoutAChangeLeavesTheDocument()
    {
        QFETCH(bool, saved);
        makeDocument();
        // A snapshot by value, compared byte for byte afterwards: saving again has to give the
        // same bytes or leave the old ones.
        const QList<QByteArray> before = doc().doc.cardTemplates;
        auto win = manager();
        win->body->list->setCurrentRow(row(2));
        Answers answers;
        answers.editor = [saved](CReportCreatorWin *e) {
            if (saved)
                e->body->OnOk();
        };
        win->body->OnEdit();
        QCOMPARE(answers.kinds, QStringList{"cardEditor"});
        QCOMPARE(doc().doc.cardTemplates, before);
        QCOMPARE(win->body->list->currentRow(), row(2));
        QVERIFY(!win->body->changed);
        QVERIFY(!doc().modified);
    }

    // A template whose head passes but whose body does not read is not opened: saving the
    // editor's empty page in its place would lose it.
    void editOfAnUnreadableTemplateOpensNothing()
    {
        makeDocument();
        QByteArray &second = doc().doc.cardTemplates[1];
        const QByteArray headOnly = head("ZentariVellomaReportFile->", 262, "B", QImage());
        // The head is enough for the list, so the template is listed as B. The eight 0xFF bytes
        // where the body should be are what fails to read.
        second = headOnly + QByteArray(8, '\xff');
        auto win = manager();
        win->body->list->setCurrentRow(row(1));
        QCOMPARE(rows(win->body), (QStringList{"A", "B", "C"}));
        Answers answers;
        win->body->OnEdit();
        QVERIFY(answers.kinds.isEmpty());
        QCOMPARE(doc().doc.cardTemplates.at(1), headOnly + QByteArray(8, '\xff'));
        QVERIFY(!doc().modified);
        QVERIFY(previewOf(win->body).isNull());
    }

    // A template whose pictures pass the bound of one template reads whole but is refused
    // before they are decoded: the user is told why the editor does not open.
    void editOfATemplateWithOversizedPicturesSaysSo()
    {
        makeDocument();
        QByteArray bytes;
        {
            CReportCreatorWin holder(&doc(), &env->settings, nullptr, 1);
            CReportPE *view = holder.body->view;
            view->clearReport();
            CREPage *page = view->addPage(QSizeF(150, 150), QStringLiteral("card"));
            view->setCurrentPage(page);
            // 7200 x 7200 is 51,840,000 pixels, about 52 MB at one byte each and four times that
            // at 32 bits a pixel.
            QImage background(7200, 7200, QImage::Format_Grayscale8);
            background.fill(0);
            page->pageBackground.image = background;
            view->title = QStringLiteral("Huge");
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QDataStream out(&buffer);
            out.setVersion(QDataStream::Qt_4_6);
            QCOMPARE(view->save(out), 0);
        }
        doc().doc.cardTemplates[1] = bytes;
        auto win = manager();
        QCOMPARE(rows(win->body), (QStringList{"A", "Huge", "C"}));
        win->body->list->setCurrentRow(row(1));
        Answers answers;
        win->body->OnEdit();
        // Only the message was shown: a "cardEditor" in the list would mean the editor opened.
        QCOMPARE(answers.kinds, QStringList{"info"});
        QCOMPARE(doc().doc.cardTemplates.at(1), bytes);
        QVERIFY(!doc().modified);
    }

    // A template received in a collection whose field picture is drawn under the transform it
    // stores: choosing it (its preview is drawn) or editing it ended the program. Its head is
    // sound, so it is listed; choosing it shows no preview, and Edit says why nothing opens and
    // leaves it as it is.
    void templateNoCardShowsIsRefusedWithTheReason()
    {
        makeDocument();
        QFile file(QStringLiteral(ZT_TEST_DATA "/picture-under-a-stretched-transform.ztr"));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        // Kept to compare at the end: neither showing nor refusing the template may rewrite its
        // bytes.
        const QByteArray received = file.readAll();
        doc().doc.cardTemplates[1] = received;
        auto win = manager();
        QCOMPARE(rows(win->body), (QStringList{"A", "Every kind", "C"}));
        win->body->list->setCurrentRow(row(1));
        QVERIFY(previewOf(win->body).isNull());
        Answers answers;
        win->body->OnEdit();
        QCOMPARE(answers.kinds, QStringList{"info"});
        QCOMPARE(answers.infoText, QStringLiteral("This card template was not opened:\n"
                                                  "An element is placed, scaled or sized beyond what a page can show."));
        QCOMPARE(doc().doc.cardTemplates.at(1), received);
        QVERIFY(!doc().modified);
    }

    void newAddsAndSelectsTheLastRow_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved in the editor") << true;
        QTest::newRow("creator or editor cancelled") << false;
    }
    void newAddsAndSelectsTheLastRow()
    {
        QFETCH(bool, saved);
        makeDocument();
        auto win = manager();
        CManagerThumbnailDlg *body = win->body;
        Answers answers;
        // The quick creator is accepted in both rows, so the editor opens each time; the rows
        // differ only in whether the editor is saved.
        answers.creator = [](CThumbnailSettingWin *c) { c->body->OnOk(); };
        answers.editor = [saved](CReportCreatorWin *e) {
            if (saved)
                e->body->OnOk();
        };
        body->OnNew();
        QCOMPARE(answers.kinds, (QStringList{"quickCards", "cardCreator"}));
        if (saved) {
            QCOMPARE(doc().doc.cardTemplates.size(), 4);
            QCOMPARE(rows(body).size(), 4);
            QCOMPARE(body->list->currentRow(), row(3));
            QVERIFY(!previewOf(body).isNull());
        } else {
            QCOMPARE(doc().doc.cardTemplates.size(), 3);
            QCOMPARE(rows(body).size(), 3);
            QCOMPARE(body->list->currentRow(), row(0));
        }
        QCOMPARE(body->changed, saved);
        QCOMPARE(doc().modified, saved);
    }

    void doneAndCancelSetTheResult()
    {
        makeDocument();
        auto win = manager();
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win.get()));
        // The two ways out differ in result: -1 for cancel and 0 for done. The window is shown
        // again in between because cancelling hides it.
        win->body->OnCancel();
        QCOMPARE(win->body->result, -1);
        QVERIFY(!win->isVisible());
        win->show();
        QTest::mouseClick(win->body->doneButton, Qt::LeftButton);
        QCOMPARE(win->body->result, 0);
        QVERIFY(!win->isVisible());
    }

    // Callers connect and invoke by these names, the card picture also in its three shorter
    // forms; the meta-object keeps them in this order.
    void slotsInOrder()
    {
        const QMetaObject &meta = CManagerThumbnailDlg::staticMetaObject;
        QStringList names;
        // methodOffset() skips what the base classes declare. moc adds one entry for each default
        // argument left out, which is where the three shorter slotPrintReport forms come from;
        // reordering or adding slots, or adding or dropping a default, changes this list.
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            names << QString::fromLatin1(meta.method(i).methodSignature());
        QCOMPARE(names, (QStringList{"OnCancel()", "OnOk()", "OnNew()", "OnEdit()", "OnItemChanged()", "OnDelete()",
                                     "OnUpdateSettingList()", "getThimbSet(CDataFile*)",
                                     "slotPrintReport(int,CDataFile*,CReportCreatorWin*,double,bool,bool)",
                                     "slotPrintReport(int,CDataFile*,CReportCreatorWin*,double,bool)",
                                     "slotPrintReport(int,CDataFile*,CReportCreatorWin*,double)",
                                     "slotPrintReport(int,CDataFile*,CReportCreatorWin*)"}));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so what moc generates has to be included
// after it.
ZT_TEST_WIDGETS_MAIN(TestCardManager)
#include "tst_cardmanager.moc"
