/*
 * Finds a text in the checked string and text fields of every record and replaces it. The
 * constructor lists the fields that qualify and stores each field's key in its entry's tooltip,
 * which OnOk reads back. OnOk then makes two passes: the first gathers new values through
 * replaceAll and reports to progress, the second writes them to the document. Missing input leaves
 * the dialog open with a message; otherwise the outcome is accepted or rejected according to the
 * number of replacements.
 */
#include "CReplaceFieldDialog.h"

#include "AweasomeCheckBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"
#include "DialogHooks.h"
#include "DialogKeys.h"
#include "InfoBoxes.h"
#include "Translation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <vector>

using D = CDataFile;

namespace {

constexpr int kReplaceFieldDialogWidth = 430;
constexpr int kReplaceFieldDialogHeight = 250;
constexpr int kListRole = 12;
// How many items Done looks at between two calls of its progress.
constexpr int kProgressEvery = 500;
const QString kCaptionSheet = QStringLiteral("font-size: 12px;");

// Used both when the list is filled and again in OnOk, so that a field offered is also a field
// processed.
bool isReplaceableType(int type)
{
    return type == D::FT_STRING || type == D::FT_TEXT;
}

// Takes the untranslated text and translates it here, so callers must not translate it first. The
// parent owns the label.
QLabel *caption(const char *english, int y, QWidget *parent)
{
    auto *label = new QLabel(translateText(QString::fromLatin1(english)), parent);
    label->setGeometry(220, y, 200, 25);
    label->setAlignment(Qt::AlignVCenter);
    label->setStyleSheet(kCaptionSheet);
    return label;
}

} // namespace

// The document may be null: the list then stays empty, and Done can only answer with the request
// to choose a field.
CReplaceFieldDialog::CReplaceFieldDialog(CDataFile *document, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , document(document)
{
    dialogCreatedHook(this);
    setWindowModality(Qt::WindowModal);
    setFixedSize(kReplaceFieldDialogWidth, kReplaceFieldDialogHeight);
    setWindowTitle(translateText(QStringLiteral("Replace")));
    CAppSettings *settings = document ? document->settings : nullptr;
    CAppStyle *style = settings ? settings->appstyle : nullptr;

    fieldList = new CheckBoxCEListWidget(settings, QStringLiteral("CReplaceFieldDialog"), this);
    fieldList->setGeometry(10, 10, 200, 175);
    fieldList->setMovement(QListView::Static);
    fieldList->setFlow(QListView::TopToBottom);
    fieldList->setViewMode(QListView::ListMode);
    fieldList->setSelectionMode(QAbstractItemView::SingleSelection);
    if (style)
        style->applyStyleSheet(fieldList, kListRole);
    if (document) {
        for (const D::sheaderdata &h : qAsConst(document->doc.docHeader)) {
            if (!isReplaceableType(h.type))
                continue;
            auto *item = new CheckboxListWidgetItem(h.caption);
            // The key identifies the field, because rows do not match header positions once other
            // types are skipped: with String, number, Text in the header, row 1 is header index 2.
            item->setData(Qt::ToolTipRole, h.key);
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setLocked(false);
            item->setCheckState(Qt::Unchecked, false);
            item->setLocked(true);
            fieldList->addCheckItem(item, false);
        }
    }

    replaceLabel = caption("Replace", 10, this);
    findText = new QLineEdit(this);
    findText->setGeometry(220, 35, 200, 25);
    replaceWithLabel = caption("Replace With", 65, this);
    replacementText = new QLineEdit(this);
    replacementText->setGeometry(220, 90, 200, 25);

    caseSensitive = new AweasomeCheckBox(translateText(QStringLiteral("Case sensitive")), this);
    caseSensitive->setGeometry(220, 125, 200, 25);
    caseSensitive->setStyleSheet(kCaptionSheet);
    caseSensitive->setChecked(false);

    doneButton = new QPushButton(translateText(QStringLiteral("Done")), this);
    // With a width of 430, Done spans x 125 to 205 and Cancel 225 to 305, leaving a gap of 20
    // around the middle at 215.
    doneButton->setGeometry(kReplaceFieldDialogWidth / 2 - 90, kReplaceFieldDialogHeight - 30, 80, 20);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    cancelButton->setGeometry(kReplaceFieldDialogWidth / 2 + 10, kReplaceFieldDialogHeight - 30, 80, 20);
    if (style) {
        style->applyStyleSheet(doneButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
    }
    connect(doneButton, &QPushButton::clicked, this, &CReplaceFieldDialog::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CReplaceFieldDialog::OnCancel);
}

// Builds the result in a second string and never searches what it has inserted, so a replacement
// containing the search text cannot loop: "a" to "aa" turns "aa" into "aaaa" and returns 2.
int CReplaceFieldDialog::replaceAll(QString &text, const QString &find, const QString &replacement,
                                    Qt::CaseSensitivity cs)
{
    // An empty search text would match at every position without moving forward, and the loop
    // below would never end.
    if (find.isEmpty())
        return 0;
    // Counted while replacing: QString::count counts overlapping hits ("aa" twice in "aaa"),
    // which is not how many replace() makes.
    QString out;
    int count = 0;
    int from = 0;
    // Replacing "ab" by "-" in "xabyab": the hit at 1 copies "x" and moves from to 3, the hit at 4
    // copies "y" and moves it to 6, giving "x-y-".
    for (int hit = text.indexOf(find, 0, cs); hit >= 0; hit = text.indexOf(find, from, cs)) {
        out.append(text.midRef(from, hit - from)).append(replacement);
        from = hit + find.size();
        ++count;
    }
    // The rest after the last hit is still missing from the result. Without a hit the text is not
    // assigned at all.
    if (count > 0) {
        out.append(text.midRef(from));
        text = out;
    }
    return count;
}

void CReplaceFieldDialog::showMessage(const QString &text)
{
    showInfoBox(translateText(QStringLiteral("Message")), text, document ? document->settings : nullptr,
                parentWidget());
}

void CReplaceFieldDialog::OnOk()
{
    QStringList keys;
    for (int i = 0; i < fieldList->count(); ++i) {
        const auto *item = static_cast<CheckboxListWidgetItem *>(fieldList->item(i));
        if (item->isChecked())
            keys.append(item->data(Qt::ToolTipRole).toString());
    }
    if (keys.isEmpty()) {
        showMessage(translateText(QStringLiteral("Choose at least one field.")));
        return;
    }
    const QString find = findText->text();
    if (find.isEmpty()) {
        showMessage(translateText(QStringLiteral("Use keywords.")));
        return;
    }
    // May be empty, which deletes the hits.
    const QString replacement = replacementText->text();
    const Qt::CaseSensitivity cs = caseSensitive->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;

    // Every new value is found first, so that a stop leaves every item as it was; only then
    // are they written.
    struct Change
    {
        // Record pointers and header indexes from the first pass are used again in the second, so
        // the progress callback must not delete records or reorder fields.
        D::slinedata *record;
        int index;
        int type;
        QString fieldKey;
        QString value;
    };
    std::vector<Change> changes;
    // Counts replacements, not records: three hits in one value add three here but only one entry
    // to the changes.
    int total = 0;
    const int itemCount = document ? document->doc.records.size() : 0;
    // One step is one record in one field: 300 records and 2 checked fields make 600 steps.
    const int steps = itemCount * keys.size();
    int done = 0;
    for (const QString &key : qAsConst(keys)) {
        const int index = document ? document->headerIndexByKey(key) : -1;
        if (index < 0) {
            // A skipped field still counts its records as done, so the progress stays in
            // proportion to steps.
            done += itemCount;
            continue;
        }
        const int type = document->doc.docHeader.at(index).type;
        if (!isReplaceableType(type)) {
            done += itemCount;
            continue;
        }
        const QString fieldKey = document->doc.headerKey(index);
        for (D::slinedata *record : qAsConst(document->doc.records)) {
            // Tested before done is raised, so the first call reports 0. With 1200 steps and no
            // skipped field the calls come at 0, 500 and 1000.
            if (progress && done % kProgressEvery == 0 && !progress(done, steps)) {
                reject();
                return;
            }
            ++done;
            QString value = record->stringValue(index, type);
            if (value.isEmpty())
                continue;
            // Works on the local copy; the record keeps its old value until the second pass.
            const int n = replaceAll(value, find, replacement, cs);
            if (n == 0)
                continue;
            total += n;
            changes.push_back(Change{record, index, type, fieldKey, std::move(value)});
        }
    }
    // The last chance to stop: the writing below runs through without asking again.
    if (progress && !progress(steps, steps)) {
        reject();
        return;
    }
    for (const Change &change : changes)
        document->setStringWithSearchCopy(change.record, change.index, change.value, change.type, change.fieldKey);
    // Before the message: a close of the program at it must know there is something to save.
    if (total > 0)
        document->modified = true;

    showMessage(translateText(QStringLiteral("Replaced")) + QLatin1Char(' ') + QString::number(total)
                + QLatin1Char(' ') + translateText(QStringLiteral("values")));
    if (total > 0)
        accept();
    else
        reject();
}

void CReplaceFieldDialog::OnCancel()
{
    reject();
}

// A key for which dropDialogKey returns true goes no further; the others get QDialog's normal
// handling.
void CReplaceFieldDialog::keyPressEvent(QKeyEvent *event)
{
    if (!dropDialogKey(event))
        QDialog::keyPressEvent(event);
}
