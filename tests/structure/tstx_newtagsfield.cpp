/*
 * Builds a document with a single Title field and one record, adds a Tags field through the
 * template editor, and checks how that field is laid out on the entry form. A modal handler plays
 * the user and fills in the field dialog while the editor waits for it. The steps depend on their
 * order: the editor must have changed docHeader, and the tags must be in it, before the form
 * builds its pages from the same document.
 */
#include <QtTest>

#include "AweasomeComboBox.h"
#include "AweasomePushButton.h"
#include "CCategoryManager.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CTEFieldDlg.h"
#include "CTEFieldDlgWin.h"
#include "CTmplEditor.h"
#include "CTmplEditorWin.h"
#include "CheckBoxCEListWidget.h"
#include "DocumentEnv.h"
#include "ModalSeam.h"
#include "WebTestSupport.h"

#include <QLineEdit>

#include <memory>

using D = CDataFile;

// A Tags field added with the template editor, then the entry form of an item: the field's box
// shows its list of tags, whose buttons act on ticks the user sees.
class TestNewTagsField : public QObject
{
    Q_OBJECT

private slots:
    void listShownOnTheForm()
    {
        DocumentEnv env;
        D &d = env.doc;
        D::sheaderdata title;
        title.key = QStringLiteral("title");
        title.caption = QStringLiteral("Title");
        title.type = D::FT_STRING;
        title.page = 1;
        title.editPos = 0x200;
        title.titleSize = 0x210;
        title.editSize = 0x310;
        d.doc.docHeader = {title};
        D::sForm page;
        page.name = QStringLiteral("Main");
        d.doc.forms = {page};
        d.initRecordFields(d.doc.templateRecord);
        auto *record = new D::slinedata;
        d.initRecordFields(record);
        record->setStringValue(0, QStringLiteral("Ridge walk"), D::FT_STRING);
        d.doc.records.append(record);
        d.setCurrentFolder(env.folder());
        d.setCurrentFileName(QStringLiteral("coll.znt"));
        d.updateDocumentState();

        const ModalSeam::Handler previous = ModalSeam::install([](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            // The cast gives null for other dialogs and plain boxes, which are then just answered
            // with 0.
            if (auto *w = qobject_cast<CTEFieldDlgWin *>(r.dialog)) {
                w->body->captionEdit->setText(QStringLiteral("Walks"));
                // The index is looked up by type, so the test does not depend on the order of the
                // combo's entries.
                w->body->typeCombo->setCurrentIndex(w->body->fieldTypes.indexOf(D::FT_TAGS));
                w->body->OnOk();
            }
            return a;
        });
        {
            // The block destroys the editor before the form is built on the document it changed.
            CTmplEditorWin editor(&d, &env.settings, nullptr);
            editor.body->reloadPagesAndFields();
            // The field dialog opened here goes through the handler above, which confirms it.
            editor.body->OnAddField();
            editor.body->OnOk();
            QCOMPARE(editor.body->result, 0);
        }
        ModalSeam::install(previous);
        QCOMPARE(d.doc.docHeader.size(), 2);
        // The new field comes after Title, which holds index 0.
        const int tagsField = 1;
        QCOMPARE(d.doc.docHeader.at(tagsField).type, int(D::FT_TAGS));
        // Three tags are set directly in the header; they become the three rows counted below.
        d.doc.docHeader[tagsField].values = QStringList{"Hills", "Coast", "Town"};

        CEntryDlgWin form(nullptr, &env.store, &env.settings, false);
        form.body->buildPages(&d, true);
        form.body->updateLayout(&d, d.doc.records.at(0), false, d.doc.records.at(0)->id, false, true, true);
        form.resize(900, 700);
        form.show();
        // Visibility and geometry are dependable only once the window has really been shown.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        CCategoryManager *tags = nullptr;
        // Finds the box by the field's header index. An editor of another class leaves the pointer
        // null, which the next check catches.
        for (const CEntryDlg::fieldWidgetEntry &e : form.body->fieldWidgets)
            if (e.headerIndex == tagsField)
                tags = qobject_cast<CCategoryManager *>(e.editor());
        QVERIFY(tags);
        CheckBoxCEListWidget *list = tags->checkList();
        QVERIFY(list->isVisible());
        QCOMPARE(list->count(), 3);
        // Item rectangles are in viewport coordinates, so a row that could be reached only by
        // scrolling falls outside this one and fails.
        const QRect shown = list->viewport()->rect();
        for (int row = 0; row < list->count(); ++row) {
            const QRect rect = list->visualItemRect(list->item(row));
            QVERIFY2(shown.contains(rect), qPrintable(QStringLiteral("row %1 at %2,%3 %4x%5 is not shown in %6x%7")
                                                          .arg(row).arg(rect.x()).arg(rect.y()).arg(rect.width())
                                                          .arg(rect.height()).arg(shown.width()).arg(shown.height())));
        }
        QVERIFY(tags->selectAllButton()->isEnabled());
        QVERIFY(tags->selectAllButton()->isVisible());
        // The last button of the strip, the Manager that gives the new field its tags, has its
        // room in the box too.
        const QWidget *holder = tags->managerButton()->parentWidget();
        QVERIFY(tags->rect().contains(holder->geometry()));
        // Equal widths mean that the layout has not squeezed the holder so that it cuts off its
        // button.
        QCOMPARE(holder->width(), tags->managerButton()->width());
    }
};

ZT_TEST_WEBENGINE_MAIN(TestNewTagsField)
#include "tstx_newtagsfield.moc"
