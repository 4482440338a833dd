/*
 * Builds the editing surface for one tile's text and carries the text back to the tile. The
 * constructor creates the widgets that the tile's kind calls for, and resizeEvent places them.
 * Double clicks on the two lists end in insertAtCursor, Run evaluates what the editor holds at
 * that moment, and only OnOk writes to the tile. The kind is read from the tile each time it is
 * needed, while the console widgets are made once, so the kind must not change as long as the
 * editor is open.
 */
#include "CScriptDlg.h"

#include "AweasomeListWidget.h"
#include "AweasomePlainTextEdit.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CInterfaceScriptDB.h"
#include "CSDLItem.h"
#include "CStatsDlg.h"
#include "DialogHooks.h"
#include "EditorLists.h"
#include "Translation.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTime>

#include <memory>

namespace {

// The lists' style role, which has no name of its own in CAppStyle.
constexpr int kScriptDlgListRole = 12;
// Both heights follow from the fixed layout in resizeEvent: the lists end at 510 for a script and
// at 315 otherwise, and the button row starts 30 above the bottom edge, at 550 and 350.
constexpr int kScriptHeight = 580;
constexpr int kOtherHeight = 380;

const char kScriptDlgName[] = "CScriptDlg";

// The "DB" rows of the function list, in Script kind only.
const QStringList kScriptObjectRows{"DB.getItemNumber(,)", "DB.getItemString(,)", "DB.outRes()", ""};

// Fixed Category fields are offered in Script kind only, where DB.getItemString reads them.
bool isListedField(int type, bool scriptKind)
{
    return isInsertableField(type) || (scriptKind && type == CDataFile::FT_FIXEDCATEGORY);
}

QPushButton *makeButton(const QString &text, int width, int height, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->resize(width, height);
    return button;
}

} // namespace

CScriptDlg::CScriptDlg(CDataFile *datafile_, CAppSettings *settings_, CSDLItem *item_, QWidget *parent)
    : QWidget(parent)
    , settings(settings_)
    , datafile(datafile_)
    , item(item_)
{
    // Moves reach the body without a button held too, which is how a drag goes on once the
    // mouse is grabbed.
    setMouseTracking(true);

    okButton = makeButton(translateText(QStringLiteral("Ok")), 80, 20, this);
    cancelButton = makeButton(translateText(QStringLiteral("Cancel")), 80, 20, this);
    connect(okButton, &QPushButton::clicked, this, &CScriptDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CScriptDlg::OnExit);

    editor = new AweasomePlainTextEdit(settings, QString::fromLatin1(kScriptDlgName), this);
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Without a tile the editor starts empty, and OnOk then has nowhere to write the text.
    editor->setPlainText(item ? item->script : QString());

    fieldList = makeInsertList(settings, QString::fromLatin1(kScriptDlgName), this);
    functionList = makeInsertList(settings, QString::fromLatin1(kScriptDlgName), this);
    connect(fieldList, &QListWidget::itemDoubleClicked, this, &CScriptDlg::OnItemDoubleClicked);
    connect(functionList, &QListWidget::itemDoubleClicked, this, &CScriptDlg::OnOpsDoubleClicked);

    // For other kinds these three pointers stay null, so code that uses them has to test the kind
    // or the pointer first.
    if (isScriptKind()) {
        console = new AweasomePlainTextEdit(settings, QString::fromLatin1(kScriptDlgName), this);
        console->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        runButton = makeButton(QStringLiteral("Run"), 50, 25, this);
        connect(runButton, &QPushButton::clicked, this, &CScriptDlg::slotRunScript);
        consoleLabel = new QLabel(QStringLiteral("Console out"), this);
    }

    fillFunctionList(functionList, isScriptKind() ? kScriptObjectRows : QStringList());
    fillFieldList();

    hintLabel = new QLabel(
        translateText(QStringLiteral("Type formula (double click on lists to insert fields/functions):")), this);
    fieldsLabel = new QLabel(translateText(QStringLiteral("Fields")), this);
    functionsLabel = new QLabel(translateText(QStringLiteral("Functions")), this);
    clearButton = new QPushButton(translateText(QStringLiteral("Clear")), this);
    connect(clearButton, &QPushButton::clicked, this, &CScriptDlg::OnClear);

    // Settings and style may both be absent; the widgets then keep the look Qt gives them.
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        for (AweasomeListWidget *list : {fieldList, functionList})
            style->applyStyleSheet(list, kScriptDlgListRole);
        for (QLabel *label : {hintLabel, fieldsLabel, functionsLabel})
            style->applyStyleSheet(label, CAppStyle::transparentRole);
        style->applyStyleSheet(clearButton, CAppStyle::plainButtonRole);
        if (isScriptKind()) {
            style->applyStyleSheet(consoleLabel, CAppStyle::transparentRole);
            style->applyStyleSheet(runButton, CAppStyle::plainButtonRole);
        }
    }
    // Sized once its style is set, in the font that gives it: sized before, in the default
    // font, the caption was cut to "Console o".
    if (consoleLabel)
        consoleLabel->adjustSize();

    // Every case but a formula, a null tile included, is titled as a script.
    title = translateText(item && item->kind == CSDLItem::formulaKind ? QStringLiteral("Edit Formula")
                                                                       : QStringLiteral("Edit Script"));
    // Comes last because resizeEvent dereferences the buttons, lists and labels, which must all
    // exist by then.
    resize(kWidth, dialogHeight());
}

// A null tile counts as no script, so callers need no null check of their own.
bool CScriptDlg::isScriptKind() const
{
    return item && item->kind == CSDLItem::scriptKind;
}

int CScriptDlg::dialogHeight() const
{
    return isScriptKind() ? kScriptHeight : kOtherHeight;
}

// Each row shows a caption and carries the text to insert: a field captioned "Price" with the key
// "12" would put "f_12" into the editor.
void CScriptDlg::fillFieldList()
{
    fieldList->clear();
    if (datafile) {
        for (const CDataFile::sheaderdata &field : qAsConst(datafile->doc.docHeader)) {
            // Captions are the collection's own words: shown as they stand.
            if (isListedField(field.type, isScriptKind()))
                fieldList->addItem(insertionRow(field.caption, QStringLiteral("f_") + field.key));
        }
    }
    // The empty row sets the document's fields apart from the general values; OnItemDoubleClicked
    // ignores it because it has no text.
    fieldList->addItem(QString());
    fieldList->addItem(insertionRow(translateText(QStringLiteral("Total")), QStringLiteral("db_total")));
    if (item && item->kind == CSDLItem::formulaKind)
        fieldList->addItem(insertionRow(translateText(QStringLiteral("Item ID")), QStringLiteral("item_id")));
}

// insertPlainText replaces a selection if there is one, and otherwise inserts at the cursor.
void CScriptDlg::insertAtCursor(const QString &text)
{
    if (!text.isEmpty())
        editor->insertPlainText(text);
}

// The flag has to be set before close: hasChanges then returns false, so the window closes without
// asking about the text being dropped.
void CScriptDlg::OnExit()
{
    leaving = true;
    window()->close();
}

// After OnOk the tile's text equals the editor's, so closing through Ok finds no change either.
bool CScriptDlg::hasChanges() const
{
    return !leaving && item && editor->toPlainText() != item->script;
}

void CScriptDlg::OnHide()
{
    window()->showMinimized();
}

// The tile is updated before the window closes, since hasChanges compares the two texts during the
// close. The body's parent is the wrapper, and the wrapper's parent is the widget that opened it.
void CScriptDlg::OnOk()
{
    if (item) {
        item->script = editor->toPlainText();
        // Opened from the Statistic Manager, whose Script line shows the tile's text.
        QWidget *opener = parentWidget() ? parentWidget()->parentWidget() : nullptr;
        // The static_cast relies on this test, as the opener may be another widget or null.
        if (isStatisticManager(opener)) {
            if (QLineEdit *line = static_cast<CStatsDlg *>(opener)->scriptEdit)
                line->setText(item->script);
        }
    }
    window()->close();
}

// Inserts the row's stored name, not the caption the user sees.
void CScriptDlg::OnItemDoubleClicked(QListWidgetItem *row)
{
    if (row && !row->text().isEmpty())
        insertAtCursor(row->data(Qt::UserRole).toString());
}

// Function rows are inserted exactly as shown; the empty one is stopped in insertAtCursor.
void CScriptDlg::OnOpsDoubleClicked(QListWidgetItem *row)
{
    if (row)
        insertAtCursor(row->text());
}

// Empties the editor along with its undo history. The tile keeps its text until Ok.
void CScriptDlg::OnClear()
{
    editor->clear();
}

// Runs the editor's text as it stands, saved or not, and adds one line to the console, leaving the
// tile alone.
void CScriptDlg::slotRunScript()
{
    if (!console)
        return;
    // A fresh object each run: nothing of an earlier run (its result, globals a script left,
    // a stop) carries over into what the console shows.
    const auto scriptObject = std::make_unique<CInterfaceScriptDB>(datafile);
    bool isError = false;
    QString text;
    const double value = scriptObject->runScript(editor->toPlainText(), &isError, &text);

    // An empty text counts as numeric, so the value itself is shown. A text such as "3.5" also
    // leads to the value, written with up to 11 significant digits (one third gives
    // 0.33333333333). A text such as "abc" is shown unchanged and clears the error flag, so the
    // error line below appears only with an empty or numeric text.
    bool numeric = true;
    if (!text.isEmpty())
        text.toDouble(&numeric);
    QString shown = text;
    if (numeric)
        shown = QString::number(value, 'g', 11);
    else
        isError = false;

    QString line = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
    if (isError) {
        // The value's text as the run read it, under its time limit: converting the value
        // again here would run a script's own toString with no limit at all.
        line += QStringLiteral(" -> ") + scriptObject->lastValueText();
    } else {
        line += QStringLiteral(" -> out value: ") + shown;
    }
    console->appendPlainText(line);
}

// Grabbing the mouse keeps the move events coming when the pointer leaves the body;
// mouseReleaseEvent must give the grab back.
void CScriptDlg::mousePressEvent(QMouseEvent *event)
{
    pressX = event->pos().x();
    pressY = event->pos().y();
    dragging = true;
    grabMouse();
}

void CScriptDlg::mouseReleaseEvent(QMouseEvent *)
{
    dragging = false;
    releaseMouse();
}

void CScriptDlg::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    // Pressed at (100, 40) with the mouse now at (103, 45), the window moves by (3, 5). The
    // pointer is then over (100, 40) of the body again, and the next difference is counted from
    // there.
    const QPoint delta = event->pos() - QPoint(pressX, pressY);
    if (delta.isNull())
        return;
    // The body moves with its wrapper, so the pressed point stays under the mouse.
    QWidget *wrapper = window();
    wrapper->move(wrapper->pos() + delta);
}

void CScriptDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (settings && settings->appstyle)
        settings->appstyle->paintBackground(&painter, this, 1, false);
}

void CScriptDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    const int w = width();
    const int h = height();
    // At width 500 Ok covers 160 to 240 and Cancel 260 to 340, which leaves a gap of 20 around the
    // middle.
    okButton->setGeometry(w / 2 - 90, h - 30, 80, 20);
    cancelButton->setGeometry(w / 2 + 10, h - 30, 80, 20);
    hintLabel->setGeometry(10, 5, 480, 20);
    // The console widgets exist only in this branch; laying them out for another kind would
    // dereference null.
    if (isScriptKind()) {
        editor->setGeometry(10, 25, w - 20, 200);
        runButton->setGeometry(10, 250, 50, 25);
        clearButton->setGeometry(10, 285, 50, 25);
        consoleLabel->move(240, 230);
        console->setGeometry(70, 250, w - 80, 90);
        fieldsLabel->setGeometry(10, 340, 200, 20);
        fieldList->setGeometry(10, 360, 230, 150);
        functionsLabel->setGeometry(260, 340, 200, 20);
        functionList->setGeometry(260, 360, 230, 150);
    } else {
        editor->setGeometry(10, 25, w - 20, 80);
        clearButton->setGeometry(10, 110, 100, 25);
        fieldsLabel->setGeometry(10, 145, 200, 20);
        fieldList->setGeometry(10, 165, 230, 150);
        functionsLabel->setGeometry(260, 145, 200, 20);
        functionList->setGeometry(260, 165, 230, 150);
    }
}
