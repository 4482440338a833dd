#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QString>

class CAppSettings;
class QKeyEvent;
class QWidget;

// The widget kit's inputs and the warning box, as the dialogs of this folder build them.
// Every dialog here creates them only through these functions, so that the kit's own
// classes replace the plain Qt widgets in this one place.
using DialogSpinBox = QSpinBox;
using DialogCheckBox = QCheckBox;
using DialogComboBox = QComboBox;
using DialogFontComboBox = QFontComboBox;
using DialogPlainTextEdit = QPlainTextEdit;

// `selectorPrefix` starts every rule the kit widget builds for itself (the form's class name).
DialogSpinBox *makeDialogSpinBox(const QString &selectorPrefix, CAppSettings *settings, QWidget *parent);
DialogCheckBox *makeDialogCheckBox(const QString &text, QWidget *parent);
DialogComboBox *makeDialogComboBox(bool flag, const QString &selectorPrefix, CAppSettings *settings,
                                   QWidget *parent);
DialogFontComboBox *makeDialogFontComboBox(const QString &selectorPrefix, CAppSettings *settings,
                                           QWidget *parent);
// `name` prefixes the text edit's scroll-bar rules.
DialogPlainTextEdit *makeDialogPlainTextEdit(CAppSettings *settings, const QString &name, QWidget *parent);

// Appends the combo box's own rules to its sheet; called once after a form is built.
void updateDialogComboSheet(DialogComboBox *combo);
void updateDialogComboSheet(DialogFontComboBox *combo);
void setDialogComboAux(DialogComboBox *combo, bool flag, int value);

// The keys the shared dialog key handler drops: Enter, Return and Escape, so that a dialog
// closes only through its buttons or its window's close button.
bool isDroppedDialogKey(const QKeyEvent *event);

// A warning with one Ok button, run through the modal seam as an "info" box.
void showDialogWarning(const QString &title, const QString &text, CAppSettings *settings, QWidget *parent);
