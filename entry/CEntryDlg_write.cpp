#include "CEntryDlg.h"

#include "CCategoryManager.h"
#include "CComboBox.h"
#include "CDateEdit.h"
#include "CFormulaWidget.h"
#include "CImageManager.h"
#include "CLineEdit.h"
#include "CLocationWidget.h"
#include "CRatingWidget.h"
#include "CStorage.h"
#include "CTextEdit.h"
#include "CTimeEdit.h"
#include "CWebPage.h"
#include "CheckBoxCEListWidget.h"
#include "EntryLogging.h"
#include "InfoBoxes.h"
#include "MassEditMarker.h"
#include "Translation.h"

#include <QDateTime>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QLocale>
#include <QValidator>

#include <cstdlib>

namespace {

using D = CDataFile;

// The thumbnail of the built-in stamp structure: its Icon field at header position 1 shows the
// first picture of the Image List with this key.
const QString kThumbnailImagesKey = QStringLiteral("images");
const int kThumbnailField = 1;
// rand() scaled into the bits above the milliseconds, so that two uids of one millisecond differ.
const qint64 kUidRandomScale = 16777216;

const char kInvalidProperty[] = "invalidInput";
const QString kInvalidRule = QStringLiteral(" QWidget[invalidInput=\"true\"] { background-color: #FFD6D6; } ");

// Refuses an edit that makes the text longer than the record keeps. A longer text set by the
// program (a stored value) stays whole, and the user may shorten it step by step.
class LengthValidator : public QValidator
{
public:
    LengthValidator(int limit, QLineEdit *edit) : QValidator(edit), limit(limit), lastLength(edit->text().size())
    {
        // Runs after each accepted change, so validate() sees the length before the edit.
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString &t) { lastLength = t.size(); });
    }
    State validate(QString &input, int &) const override
    {
        if (input.size() <= limit)
            return Acceptable;
        return input.size() < lastLength ? Intermediate : Invalid;
    }

    // A line edit keeps its last verdict on a text the program set, and does not undo the
    // next edit of a text it judged invalid; the text set again without a validator is
    // judged acceptable, so that the next edit is judged on its own.
    static void acceptSetText(QLineEdit *edit)
    {
        auto *v = dynamic_cast<LengthValidator *>(const_cast<QValidator *>(edit->validator()));
        if (!v || edit->text().size() <= v->limit)
            return;
        const QSignalBlocker quiet(edit);
        const int cursor = edit->cursorPosition();
        edit->setValidator(nullptr);
        edit->setText(edit->text());
        edit->setValidator(v);
        edit->setCursorPosition(cursor);
        v->lastLength = edit->text().size();
    }

private:
    int limit;
    int lastLength;
};

void markInvalid(QWidget *w, bool invalid)
{
    if (!w || w->property(kInvalidProperty).toBool() == invalid)
        return;
    if (!w->styleSheet().contains(kInvalidRule))
        w->setStyleSheet(w->styleSheet() + kInvalidRule);
    w->setProperty(kInvalidProperty, invalid);
    w->setStyleSheet(w->styleSheet());
}

QLocale rejectingGroups(QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    return locale;
}

int packedDate(const CDateEdit *e)
{
    const QDate d = e->date();
    return D::sfieldDate::pack(e->yearUnknown() ? 0 : d.year(), e->monthUnknown() ? 0 : d.month(),
                               e->dayUnknown() ? 0 : d.day());
}

QString imagesState(const QList<idNameImg> &images)
{
    QStringList parts;
    for (const idNameImg &img : images)
        parts << QString::number(img.id) + QLatin1Char(':') + img.name;
    return parts.join(QLatin1Char('\n'));
}

// "." always, or the user's own separator; never group separators ("1,500" under English is
// no 1.5 and no 1500). An empty text is 0.
template <typename T, typename Read>
bool readLocaleText(const QString &text, T *value, Read read)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *value = T();
        return true;
    }
    bool ok = false;
    T v = read(rejectingGroups(QLocale::c()), t, &ok);
    if (!ok)
        v = read(rejectingGroups(QLocale()), t, &ok);
    if (ok)
        *value = v;
    return ok;
}

// Leaving an editor saves the form and updates the formulas, each once per signal however
// often the form is built and filled.
template <typename Sender, typename Signal>
void connectSave(Sender *sender, Signal signal, CEntryDlg *form)
{
    QObject::connect(sender, signal, form, &CEntryDlg::OnOkNotExit, Qt::UniqueConnection);
    QObject::connect(sender, signal, form, &CEntryDlg::OnFormulaUpdated, Qt::UniqueConnection);
}

} // namespace

bool CEntryDlg::readNumberText(const QString &text, double *value)
{
    return readLocaleText(text, value, [](const QLocale &l, const QString &t, bool *ok) { return l.toDouble(t, ok); });
}

bool CEntryDlg::readIntegerText(const QString &text, int *value)
{
    return readLocaleText(text, value, [](const QLocale &l, const QString &t, bool *ok) { return l.toInt(t, ok); });
}

QVector<int> CEntryDlg::keptFields(const D::slinedata *massEditRecord)
{
    QVector<int> kept;
    if (!massEditRecord)
        return kept;
    for (int i = 0; i < massEditRecord->fieldCount(); ++i) {
        if (massEditRecord->hasFieldAt(i))
            kept << i;
    }
    return kept;
}

// ---- Wiring -------------------------------------------------------------------------------

void CEntryDlg::connectEditors()
{
    for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
        QWidget *editor = entry.editor();
        if (auto *e = qobject_cast<CLineEdit *>(editor))
            connectSave(e, &CLineEdit::focusOut, this);
        else if (auto *e = qobject_cast<CTextEdit *>(editor))
            connectSave(e, &CTextEdit::focusOut, this);
        else if (auto *e = qobject_cast<CDateEdit *>(editor))
            connectSave(e, &CDateEdit::focusOut, this);
        else if (auto *e = qobject_cast<CComboBox *>(editor))
            connectSave(e, &CComboBox::focusOut, this);
        else if (auto *e = qobject_cast<CRatingWidget *>(editor))
            connectSave(e, &CRatingWidget::focusOut, this);
        else if (auto *e = qobject_cast<CLocationWidget *>(editor))
            connectSave(e, &CLocationWidget::focusOut, this);
        else if (auto *e = qobject_cast<CTimeEdit *>(editor))
            connectSave(e, &CTimeEdit::focusOut, this);
        else if (auto *e = qobject_cast<CCategoryManager *>(editor))
            connectSave(e->checkList(), &CheckBoxCEListWidget::valuesCustomChanged, this);
        else if (auto *e = qobject_cast<CFormulaWidget *>(editor))
            connect(e, &CFormulaWidget::formulaUpdated, this, &CEntryDlg::OnFormulaUpdated, Qt::UniqueConnection);
        reportEdits(editor);
    }
}

void CEntryDlg::reportEdits(QWidget *editor)
{
    if (!editor)
        return;
    // Every typing surface of the editor, its own included: a date, time, location or
    // category editor types into line edits of its own.
    QList<QLineEdit *> lines = editor->findChildren<QLineEdit *>();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        lines << line;
    for (QLineEdit *line : qAsConst(lines))
        connect(line, &QLineEdit::textChanged, this, &CEntryDlg::editorEdited, Qt::UniqueConnection);
    QList<QPlainTextEdit *> texts = editor->findChildren<QPlainTextEdit *>();
    if (auto *text = qobject_cast<QPlainTextEdit *>(editor))
        texts << text;
    for (QPlainTextEdit *text : qAsConst(texts))
        connect(text, &QPlainTextEdit::textChanged, this, &CEntryDlg::editorEdited, Qt::UniqueConnection);
    QList<QComboBox *> combos = editor->findChildren<QComboBox *>();
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combos << combo;
    for (QComboBox *combo : qAsConst(combos))
        connect(combo, &QComboBox::currentTextChanged, this, &CEntryDlg::editorEdited, Qt::UniqueConnection);
    if (auto *rating = qobject_cast<CRatingWidget *>(editor))
        connect(rating, &CRatingWidget::ratingChosen, this, &CEntryDlg::editorEdited, Qt::UniqueConnection);
}

void CEntryDlg::guardLength(QWidget *editor, int type)
{
    // Once per editor: the checks below are lambdas, which a unique connection cannot tell apart.
    if (!editor || editor->property("lengthGuarded").toBool())
        return;
    editor->setProperty("lengthGuarded", true);
    const auto recheck = [this, editor] {
        for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
            if (entry.editor() == editor)
                checkEditor(entry);
        }
    };
    switch (type) {
    case D::FT_STRING:
    case D::FT_NUMBER:
    case D::FT_INTEGER:
        if (auto *e = qobject_cast<CLineEdit *>(editor)) {
            if (type == D::FT_STRING)
                e->setValidator(new LengthValidator(longestString, e));
            connect(e, &QLineEdit::textChanged, this, recheck);
        }
        break;
    case D::FT_CATEGORY:
        if (auto *e = qobject_cast<CComboBox *>(editor)) {
            e->textField()->setValidator(new LengthValidator(longestCategory, e->textField()));
            connect(e->textField(), &QLineEdit::textChanged, this, recheck);
        }
        break;
    case D::FT_TEXT:
        if (auto *e = qobject_cast<CTextEdit *>(editor)) {
            e->setLengthLimit(longestText);
            connect(e, &QPlainTextEdit::textChanged, this, recheck);
        }
        break;
    case D::FT_LOCATION:
        if (auto *e = qobject_cast<CLocationWidget *>(editor)) {
            connect(e->latitudeEdit(), &QLineEdit::textChanged, this, recheck);
            connect(e->longitudeEdit(), &QLineEdit::textChanged, this, recheck);
        }
        break;
    default:
        break;
    }
}

// ---- Editor state -------------------------------------------------------------------------

QString CEntryDlg::editorState(const fieldWidgetEntry &entry) const
{
    QWidget *editor = entry.editor();
    if (auto *e = qobject_cast<CLineEdit *>(editor))
        return e->text();
    if (auto *e = qobject_cast<CTextEdit *>(editor))
        return e->toPlainText();
    if (auto *e = qobject_cast<CDateEdit *>(editor))
        return QString::number(packedDate(e)) + (e->currentDateChecked() ? QStringLiteral(" current") : QString());
    if (auto *e = qobject_cast<CComboBox *>(editor))
        return e->currentText();
    if (auto *e = qobject_cast<CRatingWidget *>(editor))
        return QString::number(e->rating());
    if (auto *e = qobject_cast<CTimeEdit *>(editor))
        return QString::number(D::sfieldTime::pack(e->time()));
    if (auto *e = qobject_cast<CLocationWidget *>(editor))
        return e->latitudeEdit()->text() + QLatin1Char('\n') + e->longitudeEdit()->text();
    if (auto *e = qobject_cast<CImageManager *>(editor))
        return imagesState(e->entries);
    if (auto *e = qobject_cast<CCategoryManager *>(editor)) {
        e->collectChecked();
        QStringList rows;
        for (int r : qAsConst(e->checked))
            rows << QString::number(r);
        return rows.join(QLatin1Char(','));
    }
    if (auto *e = qobject_cast<CFormulaWidget *>(editor))
        return e->formula;
    return QString();
}

void CEntryDlg::rememberFilledState()
{
    filledState.clear();
    for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
        filledState.insert(entry.headerIndex, editorState(entry));
        if (entry.headerIndex >= 0 && entry.headerIndex < document->doc.docHeader.size())
            guardLength(entry.editor(), document->doc.docHeader.at(entry.headerIndex).type);
        if (auto *e = qobject_cast<CLineEdit *>(entry.editor()))
            LengthValidator::acceptSetText(e);
        else if (auto *c = qobject_cast<CComboBox *>(entry.editor()))
            LengthValidator::acceptSetText(c->textField());
    }
    // A fill shows stored values, which are never the user's mistakes.
    for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets))
        checkEditor(entry);
}

void CEntryDlg::checkEditor(const fieldWidgetEntry &entry)
{
    if (!document || entry.headerIndex < 0 || entry.headerIndex >= document->doc.docHeader.size())
        return;
    const bool changed = editorState(entry) != filledState.value(entry.headerIndex);
    QWidget *editor = entry.editor();
    double number = 0;
    int integer = 0;
    auto *line = qobject_cast<CLineEdit *>(editor);
    switch (document->doc.docHeader.at(entry.headerIndex).type) {
    case D::FT_STRING:
        markInvalid(line, changed && line && line->text().size() > longestString);
        break;
    case D::FT_NUMBER:
        markInvalid(line, changed && line && !readNumberText(line->text(), &number));
        break;
    case D::FT_INTEGER:
        markInvalid(line, changed && line && !readIntegerText(line->text(), &integer));
        break;
    case D::FT_CATEGORY:
        if (auto *e = qobject_cast<CComboBox *>(editor))
            markInvalid(e->textField(), changed && e->textField()->text().size() > longestCategory);
        break;
    case D::FT_TEXT:
        if (auto *e = qobject_cast<CTextEdit *>(editor))
            markInvalid(e, changed && e->toPlainText().size() > longestText);
        break;
    case D::FT_LOCATION:
        if (auto *e = qobject_cast<CLocationWidget *>(editor)) {
            for (CLineEdit *l : {e->latitudeEdit(), e->longitudeEdit()})
                markInvalid(l, changed && !readNumberText(l->text(), &number));
        }
        break;
    default:
        break;
    }
}

// ---- Writing ------------------------------------------------------------------------------

bool CEntryDlg::writeField(const fieldWidgetEntry &entry)
{
    const int i = entry.headerIndex;
    const D::sheaderdata &field = document->doc.docHeader.at(i);
    const QString &key = field.key;
    QWidget *editor = entry.editor();
    // An unchanged editor shows the stored value, whatever its length; only the user's
    // longer texts are refused.
    const bool changed = editorState(entry) != filledState.value(i);
    const auto writeText = [&](const QString &text, int type, int limit) {
        if (changed && text.size() > limit)
            return false;
        document->setStringWithSearchCopy(record, i, text, type, key);
        return true;
    };

    // Each editor is of its field's type unless the structure changed since the pages were
    // built; such an editor writes nothing.
    auto *line = qobject_cast<CLineEdit *>(editor);
    auto *combo = qobject_cast<CComboBox *>(editor);
    auto *images = qobject_cast<CImageManager *>(editor);
    switch (field.type) {
    case D::FT_NUMBER: {
        double v = 0;
        if (!line || !readNumberText(line->text(), &v))
            return false;
        record->setNumberValue(i, v, key);
        return true;
    }
    case D::FT_INTEGER: {
        int v = 0;
        if (!line || !readIntegerText(line->text(), &v))
            return false;
        record->setIntValue(i, v, D::FT_INTEGER, key);
        return true;
    }
    case D::FT_DATE: {
        auto *e = qobject_cast<CDateEdit *>(editor);
        if (!e)
            return false;
        // The default values' "Current date": a new item takes the day it is made.
        const bool today = record->editingDefaults && e->currentDateChecked();
        record->setIntValue(i, today ? -1 : packedDate(e), D::FT_DATE, key);
        return true;
    }
    case D::FT_STRING:
        return line && writeText(line->text(), D::FT_STRING, longestString);
    case D::FT_TEXT: {
        auto *e = qobject_cast<CTextEdit *>(editor);
        return e && writeText(e->toPlainText(), D::FT_TEXT, longestText);
    }
    case D::FT_IMAGELIST:
        if (!images)
            return false;
        record->setImageList(i, images->entries, key);
        keepThumbnail(i, key);
        return true;
    case D::FT_CATEGORY:
        if (!combo || (changed && combo->currentText().size() > longestCategory))
            return false;
        record->setStringValue(i, combo->currentText(), D::FT_CATEGORY, key);
        return true;
    case D::FT_FIXEDCATEGORY:
        if (!combo)
            return false;
        record->setStringValue(i, combo->currentText(), D::FT_FIXEDCATEGORY, key);
        return true;
    case D::FT_TAGS: {
        auto *e = qobject_cast<CCategoryManager *>(editor);
        if (!e)
            return false;
        e->collectChecked();
        record->setTags(i, e->checked, key);
        return true;
    }
    case D::FT_RATING: {
        auto *e = qobject_cast<CRatingWidget *>(editor);
        if (!e)
            return false;
        record->setIntValue(i, e->rating(), D::FT_RATING, key);
        return true;
    }
    case D::FT_ICON:
        if (!images)
            return false;
        record->setIntValue(i, images->entries.isEmpty() ? 0 : images->entries.first().id, D::FT_ICON, key);
        return true;
    case D::FT_FORMULA: {
        auto *e = qobject_cast<CFormulaWidget *>(editor);
        if (!e)
            return false;
        record->setFormulaScript(i, e->formula.left(longestFormula), key);
        return true;
    }
    case D::FT_LOCATION: {
        auto *e = qobject_cast<CLocationWidget *>(editor);
        double latitude = 0;
        double longitude = 0;
        if (!e || !readNumberText(e->latitudeEdit()->text(), &latitude)
            || !readNumberText(e->longitudeEdit()->text(), &longitude))
            return false;
        record->setLocation(i, latitude, longitude, key);
        return true;
    }
    case D::FT_TIME: {
        auto *e = qobject_cast<CTimeEdit *>(editor);
        if (!e)
            return false;
        record->setIntValue(i, D::sfieldTime::pack(e->time()), D::FT_TIME, key);
        return true;
    }
    default:
        return false;
    }
}

void CEntryDlg::keepThumbnail(int index, const QString &key)
{
    const QList<idNameImg> images = record->imageList(index, key);
    const bool stampThumbnail = key == kThumbnailImagesKey && document->doc.docHeader.size() > kThumbnailField
                                && document->doc.docHeader.at(kThumbnailField).type == D::FT_ICON;
    const QString thumbKey = document->doc.docHeader.value(kThumbnailField).key;
    if (stampThumbnail && !images.isEmpty()) {
        record->setIntValue(kThumbnailField, images.first().id, D::FT_ICON, thumbKey);
        // Milliseconds plus rand() above them, in 64 bits: rand() reaches 2^31 - 1 here.
        const qint64 uid = QDateTime::currentMSecsSinceEpoch() + qint64(std::rand()) * kUidRandomScale;
        record->setIconUid(kThumbnailField, uid, thumbKey);
    }
    const int position = document->recordIndexById(record->id);
    // Only a record of the document has thumbnails to rebuild; a new item or the default
    // values are no record of it yet.
    if (position < 0 || document->doc.records.value(position) != record || !storage)
        return;
    QList<QImage> icons = record->iconImages(kThumbnailField, D::FT_ICON, thumbKey);
    const qint64 uid = record->iconField(kThumbnailField, thumbKey).uid;
    storage->loadThumbIcon(position, icons, uid, images, true, false, -1);
}

void CEntryDlg::stripUnchanged(const QSet<int> &written)
{
    // Every slot the user did not change goes, with an editor or without one (a field on no
    // page): the controller writes whatever stays into every selected item.
    for (int i = 0; i < record->fieldCount(); ++i) {
        if (!written.contains(i))
            record->freeFieldAt(i);
    }
}

void CEntryDlg::OnOk(bool noExit)
{
    // A Control+Return that started the write-back must not linger.
    ctrlDown = false;
    enterDown = false;
    if (!document) {
        qCDebug(ztEntry) << "ERR 32144698541 data == NULL";
        return;
    }
    if (record) {
        const int headerSize = document->doc.docHeader.size();
        QSet<int> written;
        // A field the user changed was written (a form written whole writes the others too).
        bool edited = false;
        for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
            const int i = entry.headerIndex;
            if (i < 0 || i >= headerSize || i >= record->fieldCount() || record->isFieldNull(i))
                continue;
            bool differs = true;
            if (massEdit) {
                // The marker, not the text, says what the user changed: a text typed back to
                // the common value is still a change, a Control-click takes one back.
                if (entry.editor()->property("isMassEdit").toString() != QLatin1String("true|edited"))
                    continue;
            }
            else {
                differs = editorState(entry) != filledState.value(i);
                if (!writeWhole && !differs)
                    continue;
            }
            if (!writeField(entry))
                continue;
            written.insert(i);
            edited = edited || differs;
            if (!massEdit)
                filledState.insert(i, editorState(entry));
        }
        if (writeWhole || !written.isEmpty()) {
            if (document->recalcAllFormulas)
                document->calcAllFormulas();
            else
                document->calcFormula(record, itemId);
        }
        if (massEdit)
            stripUnchanged(written);
        exitCode = 0;
        if (edited) {
            record->dateTime = QDateTime::currentDateTimeUtc();
            noteRecordChanged();
        }
    }
    emit itemUpdated(record);
    if (!noExit)
        closeWindow();
}

void CEntryDlg::noteRecordChanged()
{
    changesSinceSnapshot = true;
    emit recordChanged(record);
}

void CEntryDlg::OnOk()
{
    OnOk(false);
}

void CEntryDlg::OnOkNotExit()
{
    if (saveWithoutClosing)
        OnOk(true);
}

void CEntryDlg::OnApply()
{
    applied = true;
    OnOk(true);
    // Cancel from here on returns to what was applied.
    snapshotRecord();
}

void CEntryDlg::OnCancel()
{
    restoreRecord();
    dismissed = !applied;
    closeWindow();
}

bool CEntryDlg::holdsChanges() const
{
    if (!document || !record)
        return false;
    return changesSinceSnapshot || holdsUnwrittenChanges();
}

bool CEntryDlg::holdsUnwrittenChanges() const
{
    if (!document || !record)
        return false;
    for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
        if (!entry.editor())
            continue;
        // A mass edit changes only what its marker says the user touched.
        const bool changed = massEdit
                                 ? entry.editor()->property("isMassEdit").toString() == QLatin1String("true|edited")
                                 : editorState(entry) != filledState.value(entry.headerIndex);
        if (changed)
            return true;
    }
    return false;
}

bool CEntryDlg::settleBeforeLeaving()
{
    if (holdsChanges()) {
        const int answer = askQuestion(translateText(QStringLiteral("Warning")),
                                       translateText(QStringLiteral("Save changes?")), settings, this);
        if (answer == 0) {
            // Ok without its close: the caller closes the window.
            OnOk(true);
            dismissed = false;
            return true;
        }
        if (answer != -1)
            return false;
        // No is Cancel: every change of the run goes, those already written included.
        restoreRecord();
    }
    dismissed = !applied;
    return true;
}

void CEntryDlg::OnExit()
{
    if (formWindow()) {
        if (!settleBeforeLeaving())
            return;
    } else {
        // No window of its own (embedded in fast edit): nothing closes, nothing is asked.
        dismissed = !applied;
    }
    if (hiddenPage)
        hiddenPage->triggerAction(QWebEnginePage::Stop);
    closeWindow();
}

void CEntryDlg::OnEditTemplate()
{
    // Going to the template editor leaves the form as its close does: a form holding changes
    // asks first, and a question closed without an answer keeps the form open. Yes keeps the
    // changes for the controller to add or apply as it does after Ok (changedInRun), No takes
    // them back.
    if (formWindow() && !settleBeforeLeaving())
        return;
    exitCode = 10;
    closeWindow();
}

void CEntryDlg::OnFormulaUpdated()
{
    if (!record || !document)
        return;
    const int headerSize = document->doc.docHeader.size();
    bool scriptWritten = false;
    bool scriptEdited = false;
    for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
        const int i = entry.headerIndex;
        if (i < 0 || i >= headerSize)
            return;
        if (document->doc.docHeader.at(i).type != D::FT_FORMULA)
            continue;
        if (i >= record->fieldCount() || record->isFieldNull(i))
            return;
        auto *e = qobject_cast<CFormulaWidget *>(entry.editor());
        if (!e)
            continue;
        const bool differs = editorState(entry) != filledState.value(i);
        if (!writeWhole && !differs)
            continue;
        record->setFormulaScript(i, e->formula.left(longestFormula), document->doc.docHeader.at(i).key);
        scriptWritten = true;
        scriptEdited = scriptEdited || differs;
    }
    // An unchanged existing item is not recalculated: viewing it must leave it as stored.
    if (writeWhole || scriptWritten)
        document->calcFormula(record, itemId);
    if (scriptEdited)
        noteRecordChanged();
    for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
        const int i = entry.headerIndex;
        auto *e = qobject_cast<CFormulaWidget *>(entry.editor());
        if (!e || document->doc.docHeader.at(i).type != D::FT_FORMULA)
            continue;
        const QString &key = document->doc.docHeader.at(i).key;
        QString text = record->formulaResultText(i, key);
        if (text.isEmpty())
            text = numberText(record->formulaField(i, nullptr, key).value);
        e->lineEdit->setText(text);
    }
}
