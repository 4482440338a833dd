#pragma once

#include <QString>
#include <QStringList>

class AweasomeListWidget;
class CAppSettings;
class QDialog;
class QListWidget;
class QListWidgetItem;
class QWidget;

// What the formula editor and the script editor share: the lists a name is inserted from by
// double click, and the fixed-size wrapper around each editor's body.

// A list of one column whose rows stay where they are; `name` prefixes its scroll-bar rules.
AweasomeListWidget *makeInsertList(CAppSettings *settings, const QString &name, QWidget *parent);

// A row that shows `shown` and inserts `inserted`, carried under Qt::UserRole.
QListWidgetItem *insertionRow(const QString &shown, const QString &inserted);

// Fills the function list: the operators, then `middle` (rows of the editor's own), then the
// brackets, the Math functions and the constants. Empty rows are separators.
void fillFunctionList(QListWidget *list, const QStringList &middle = QStringList());

// True for the field types whose value a formula or script reads by the field's "f_" name:
// Number, Integer, Date, String, Category and Rating.
bool isInsertableField(int type);

// Gives the wrapper the title and the fixed size w x h (the body too), the flags of a dialog
// with a title and a close button only, and centres it over the window its opener sits in.
void fitEditorWrapper(QDialog *wrapper, QWidget *body, const QString &title, int w, int h);
