/*
 * Lets the user write a formula by typing or by double-clicking fields and functions, and manages
 * the default formula stored in the field's definition. Field rows insert the text they carry,
 * function rows the text they show, both at the cursor. For an item's field, each edit passes
 * `refuseOverlongEdit`, which compares it with `m_lastText`; `setFormulaText` bypasses that check
 * and resets the remembered text. `OnOk` and `OnExit` end the surrounding dialog through
 * `closeWrapper`, and the caller then reads `accepted` and the editor. `OnApplyToDB` writes to the
 * document at once, whichever way the dialog ends.
 */
#include "CFormulaDlg.h"

#include "AweasomeListWidget.h"
#include "AweasomePlainTextEdit.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "DialogHooks.h"
#include "EditorLists.h"
#include "InfoBoxes.h"
#include "StatsLogging.h"
#include "Translation.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidgetItem>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>

namespace {

// The lists' style role, which has no name of its own in CAppStyle.
constexpr int kListRole = 12;

const char kName[] = "CFormulaDlg";

// Consulted only for types that `isInsertableField` turns down, so a field lands in one list at
// most; types refused by both are left out.
bool goesToMoreFieldList(int type)
{
    switch (type) {
    case CDataFile::FT_TEXT:
    case CDataFile::FT_FIXEDCATEGORY:
    case CDataFile::FT_TAGS:
    case CDataFile::FT_AUTHORS:
    case CDataFile::FT_LOCATION:
    case CDataFile::FT_TIME:
        return true;
    default:
        return false;
    }
}

QPushButton *makeButton(const char *text, QWidget *parent)
{
    return new QPushButton(translateText(QString::fromLatin1(text)), parent);
}

} // namespace

CFormulaDlg::CFormulaDlg(CDataFile *datafile_, CAppSettings *settings_, int fieldIndex_, QWidget *parent)
    : QWidget(parent)
    , settings(settings_)
    , datafile(datafile_)
    , fieldIndex(fieldIndex_)
{
    okButton = makeButton("Ok", this);
    cancelButton = makeButton("Cancel", this);

    hintLabel = new QLabel(
        translateText(QStringLiteral("Type formula (double click on lists to insert fields/functions):")), this);
    fieldsLabel = new QLabel(translateText(QStringLiteral("Fields")), this);
    functionsLabel = new QLabel(translateText(QStringLiteral("Functions")), this);

    editor = new AweasomePlainTextEdit(settings, QString::fromLatin1(kName), this);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    fieldList = makeInsertList(settings, QString::fromLatin1(kName), this);
    moreFieldList = makeInsertList(settings, QString::fromLatin1(kName), this);
    moreFieldList->hide();
    functionList = makeInsertList(settings, QString::fromLatin1(kName), this);
    fillFunctionList(functionList);

    clearButton = makeButton("Clear", this);
    defaultButton = makeButton("Default", this);
    setDefaultButton = makeButton("Set Default", this);
    setDefaultButton->setToolTip(translateText(QStringLiteral("Set current formula as Default for this DB field")));
    defaultButton->setToolTip(translateText(QStringLiteral("Use default DB formula")));

    // Styling is optional: without settings or a style object the widgets keep their plain look.
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        for (AweasomeListWidget *list : {fieldList, moreFieldList, functionList})
            style->applyStyleSheet(list, kListRole);
        for (QLabel *label : {hintLabel, fieldsLabel, functionsLabel})
            style->applyStyleSheet(label, CAppStyle::transparentRole);
        for (QPushButton *button : {setDefaultButton, clearButton, defaultButton})
            style->applyStyleSheet(button, CAppStyle::plainButtonRole);
    }

    connect(fieldList, &QListWidget::itemDoubleClicked, this, &CFormulaDlg::OnItemDoubleClicked);
    connect(moreFieldList, &QListWidget::itemDoubleClicked, this, &CFormulaDlg::OnItemDoubleClicked);
    connect(functionList, &QListWidget::itemDoubleClicked, this, &CFormulaDlg::OnOpsDoubleClicked);
    connect(okButton, &QPushButton::clicked, this, &CFormulaDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CFormulaDlg::OnExit);
    connect(setDefaultButton, &QPushButton::clicked, this, &CFormulaDlg::OnApplyToDB);
    connect(clearButton, &QPushButton::clicked, this, &CFormulaDlg::OnClear);
    connect(defaultButton, &QPushButton::clicked, this, &CFormulaDlg::OnDefaultBut);
    // An item's formula is cut to the limit when the form writes it back; refusing the edit
    // that crosses it tells the user at once instead of losing the tail later, unseen.
    if (fieldIndex >= 0)
        connect(editor, &QPlainTextEdit::textChanged, this, &CFormulaDlg::refuseOverlongEdit);

    // Without a document the empty list still yields the blank row and "Item ID".
    fillFieldLists(datafile ? datafile->doc.docHeader : QList<CDataFile::sheaderdata>());
}

void CFormulaDlg::fillFieldLists(const QList<CDataFile::sheaderdata> &fields)
{
    fieldList->clear();
    moreFieldList->clear();
    for (const CDataFile::sheaderdata &field : fields) {
        AweasomeListWidget *list = isInsertableField(field.type)     ? fieldList
                                   : goesToMoreFieldList(field.type) ? moreFieldList
                                                                     : nullptr;
        if (list)
            list->addItem(insertionRow(translateText(field.caption), QStringLiteral("f_") + field.key));
    }
    // The blank row only separates; `OnItemDoubleClicked` ignores rows without text.
    fieldList->addItem(QString());
    fieldList->addItem(insertionRow(translateText(QStringLiteral("Item ID")), QStringLiteral("item_id")));
}

// Returns a pointer into the document's own field list, so `OnApplyToDB` changes the real
// definition through it. The pointer holds only while that list is not altered. The result is null
// without a document, for an index outside the list (-1 included) and for a field that is not a
// Formula, so callers check it before use.
CDataFile::sheaderdata *CFormulaDlg::formulaField() const
{
    if (!datafile || fieldIndex < 0 || fieldIndex >= datafile->doc.docHeader.size())
        return nullptr;
    CDataFile::sheaderdata &field = datafile->doc.docHeader[fieldIndex];
    return field.type == CDataFile::FT_FORMULA ? &field : nullptr;
}

// Replaces the selection if there is one. The insertion raises textChanged like typing does, so
// for an item's field it is refused as well when it crosses the limit.
void CFormulaDlg::insertAtCursor(const QString &text)
{
    if (!text.isEmpty())
        editor->insertPlainText(text);
}

void CFormulaDlg::setFormulaText(const QString &text)
{
    // The remembered text has to match what the editor shows, because the next edit is measured
    // against it. Signals are blocked so that loading is not judged as an edit. After a stored
    // text of 2500 characters is loaded, growing it to 2501 is refused, while cutting it to 2400
    // is accepted and makes 2400 the new ceiling.
    m_lastText = text;
    const QSignalBlocker block(editor);
    editor->setPlainText(text);
}

void CFormulaDlg::refuseOverlongEdit()
{
    // Runs after the editor has already changed, so refusing means putting `m_lastText` back.
    // Example: 1995 characters, 10 more pasted at position 100. The text is now 2005 long with the
    // cursor at 110, so the old text returns and the cursor goes to 110 - 10 = 100. A text of
    // exactly 2000 is accepted.
    const QString text = editor->toPlainText();
    // Only growth past the limit is refused: a longer text that was already there stays
    // editable, so that it can be shortened.
    if (text.size() <= kItemFormulaLimit || text.size() <= m_lastText.size()) {
        m_lastText = text;
        return;
    }
    // The refused insertion ended at the cursor; the cursor goes back to where it began.
    const int position = editor->textCursor().position() - (text.size() - m_lastText.size());
    {
        // Restoring the text is itself a change; the blocker keeps it from calling this method
        // again.
        const QSignalBlocker block(editor);
        editor->setPlainText(m_lastText);
        QTextCursor cursor = editor->textCursor();
        // Bounded to the restored text, since QTextCursor does not move to a position outside the
        // document.
        cursor.setPosition(qBound(0, position, m_lastText.size()));
        editor->setTextCursor(cursor);
    }
    QApplication::beep();
}

void CFormulaDlg::OnExit()
{
    closeWrapper(false);
}

void CFormulaDlg::OnOk()
{
    // Without a field position there is no default to compare with, so the text is left as typed.
    if (fieldIndex < 0) {
        qCDebug(ztStats, "void CFormulaDlg::OnOk()  fidx < 0");
    } else if (const CDataFile::sheaderdata *field = formulaField()) {
        // The same text as the default means "follow the default", so that a later change
        // of the default reaches this item too.
        if (!field->values.isEmpty() && editor->toPlainText().trimmed() == field->values.first())
            editor->clear();
    }
    // Set before closing, because the caller looks at this flag once exec has returned.
    accepted = 1;
    closeWrapper(true);
}

void CFormulaDlg::OnItemDoubleClicked(QListWidgetItem *item)
{
    if (item && !item->text().isEmpty())
        insertAtCursor(item->data(Qt::UserRole).toString());
}

void CFormulaDlg::OnOpsDoubleClicked(QListWidgetItem *item)
{
    // Function rows are inserted exactly as shown, unlike field rows, whose caption differs from
    // the inserted text.
    if (item)
        insertAtCursor(item->text());
}

void CFormulaDlg::OnApplyToDB()
{
    const QString question = translateText(QStringLiteral("Set this formula as Default?"));
    // Any answer other than 0 leaves the default untouched.
    if (askQuestion(translateText(QStringLiteral("Warning")), question, settings, this) != 0)
        return;
    if (fieldIndex < 0) {
        qCDebug(ztStats, "void CFormulaDlg::OnApplyToDB()  fidx < 0");
        return;
    }
    CDataFile::sheaderdata *field = formulaField();
    if (!field)
        return;
    // The whole value list is replaced by this single entry, the one `OnOk` and `OnDefaultBut`
    // read. It is stored trimmed because `OnOk` compares it with the trimmed editor text; stray
    // blanks here would keep the two from matching.
    field->values = QStringList{editor->toPlainText().trimmed()};
    datafile->recalcAllFormulas = true;
    // Whatever the entry form does next, the items that run the default show what it gives,
    // from the next refill of the views or save on.
    datafile->markFormulasOutdated();
    // The new default is kept even when the dialog is then cancelled, so the document
    // must count as changed, or closing it would drop the default without asking.
    datafile->modified = true;
}

void CFormulaDlg::OnClear()
{
    // Shorter text passes the length check. If this empty text is accepted, the item follows the
    // field's default.
    editor->clear();
}

void CFormulaDlg::OnDefaultBut()
{
    if (fieldIndex < 0) {
        qCDebug(ztStats, "void CFormulaDlg::OnDefaultBut()  fidx < 0");
        return;
    }
    if (const CDataFile::sheaderdata *field = formulaField()) {
        // `value(0)` gives an empty string when no default is stored. Going through
        // `setFormulaText` lets a default longer than the item limit load whole.
        setFormulaText(field->values.value(0));
    }
}

void CFormulaDlg::closeWrapper(bool accept)
{
    // Inside `CFormulaDlgWin` the parent is the dialog, and accept or reject ends its exec. With
    // any other parent, the top-level window is closed instead.
    if (auto *wrapper = qobject_cast<QDialog *>(parentWidget())) {
        if (accept)
            wrapper->accept();
        else
            wrapper->reject();
    } else {
        window()->close();
    }
}

void CFormulaDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (settings && settings->appstyle)
        settings->appstyle->paintBackground(&painter, this, 1, false);
}

void CFormulaDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    // Positions are in fixed pixels. In a 500 x 380 body, Ok spans x 160 to 240 and Cancel 260 to
    // 340, both at y 350, 10 below the lists that end at 340. Only the editor's width and the
    // placing of the three right-hand or bottom buttons follow the size; `moreFieldList` gets no
    // geometry as it stays hidden.
    const int w = width();
    const int h = height();
    okButton->setGeometry(w / 2 - 90, h - 30, 80, 20);
    cancelButton->setGeometry(w / 2 + 10, h - 30, 80, 20);
    hintLabel->setGeometry(10, 10, 480, 20);
    editor->setGeometry(10, 30, w - 20, 80);
    clearButton->setGeometry(10, 115, 100, 25);
    defaultButton->setGeometry(120, 115, 100, 25);
    setDefaultButton->setGeometry(w - 160, 115, 150, 25);
    fieldsLabel->setGeometry(10, 150, 200, 20);
    fieldList->setGeometry(10, 170, 230, 170);
    functionsLabel->setGeometry(260, 150, 200, 20);
    functionList->setGeometry(260, 170, 230, 170);
}
