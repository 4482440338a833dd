/*
 * Builds the lists that the editors insert names from, and fits an editor's body into its dialog.
 * A list from makeInsertList is filled either by fillFunctionList or with rows from insertionRow.
 * The rows fillFunctionList adds are plain text with nothing under Qt::UserRole, so what they
 * insert has to come from their text.
 */
#include "EditorLists.h"

#include "AweasomeListWidget.h"
#include "CDataFile.h"
#include "ScreenHelpers.h"

#include <QDialog>
#include <QListWidgetItem>

namespace {

// clang-format off
const char *const kOperatorRows[] = {"+", "-", "*", "/", "%", ""};
const char *const kFunctionRows[] = {
    "(", ")", "",
    "Math.abs()", "Math.ceil()", "Math.floor()", "Math.round()", "Math.sqrt()", "Math.max(,)", "Math.min(,)",
    "Math.pow(,)", "Math.log()", "Math.exp()", "Math.cos()", "Math.sin()", "Math.tan()", "",
    "Math.E", "Math.PI", "Math.SQRT2",
};
// clang-format on

} // namespace

AweasomeListWidget *makeInsertList(CAppSettings *settings, const QString &name, QWidget *parent)
{
    auto *list = new AweasomeListWidget(settings, name, parent);
    list->setViewMode(QListView::ListMode);
    list->setFlow(QListView::TopToBottom);
    list->setMovement(QListView::Static);
    return list;
}

// The row belongs to no list yet: the caller must add it to one, which then owns and deletes it.
QListWidgetItem *insertionRow(const QString &shown, const QString &inserted)
{
    auto *row = new QListWidgetItem(shown);
    row->setData(Qt::UserRole, inserted);
    return row;
}

// Appends without clearing, so a second call on the same list doubles its rows.
void fillFunctionList(QListWidget *list, const QStringList &middle)
{
    for (const char *row : kOperatorRows)
        list->addItem(QString::fromLatin1(row));
    list->addItems(middle);
    for (const char *row : kFunctionRows)
        list->addItem(QString::fromLatin1(row));
}

bool isInsertableField(int type)
{
    switch (type) {
    case CDataFile::FT_NUMBER:
    case CDataFile::FT_INTEGER:
    case CDataFile::FT_DATE:
    case CDataFile::FT_STRING:
    case CDataFile::FT_CATEGORY:
    case CDataFile::FT_RATING:
        return true;
    default:
        return false;
    }
}

void fitEditorWrapper(QDialog *wrapper, QWidget *body, const QString &title, int w, int h)
{
    wrapper->setWindowTitle(title);
    body->resize(w, h);
    wrapper->resize(w, h);
    wrapper->setFixedSize(w, h);
    // Changing the flags of a visible window hides it, so this must run before the dialog is
    // shown.
    wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // The opener is a page or panel of the window to centre over.
    QWidget *opener = wrapper->parentWidget();
    centreDialogOver(wrapper, opener ? opener->parentWidget() : nullptr, w, h);
}
