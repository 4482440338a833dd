#pragma once

#include <QString>

class CAppSettings;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;

// Widgets the message and input boxes place on their body: the kit's check box, combo box and
// password field, and the boxes' own buttons and entry style.

// The current language's text for an English literal of the boxes.
QString boxText(const char *english);

// Box pixels at the box's scale, truncated as the boxes have always been laid out.
int boxPixels(int pixels, double scale);

// The application style's sheet for role, when settings has a style (tests run without one).
void applyRole(QWidget *w, CAppSettings *settings, int role);

// 12 px times the box scale, as a style-sheet number: at most six significant digits, no
// trailing zeros (12, 15.6).
QString scaledFontSize(double scale);

// Role 10 entry style with its 12 px font scaled to the box.
void applyScaledEntryStyle(QWidget *field, CAppSettings *settings, double scale);

// A push button of the box, styled by role and connected to one of the body's slots. Enter
// never clicks it: the boxes close only when a button is clicked.
QPushButton *createBoxButton(const QString &text, int width, int height, int role, CAppSettings *settings,
                             QWidget *body, const QObject *receiver, const char *slot);

// The "Do not ask me again" check box with its font scaled to the box.
QCheckBox *createDoNotAskCheckBox(QWidget *body, double scale);

// The choice list of the search box, styled for the box.
QComboBox *createChoiceComboBox(CAppSettings *settings, QWidget *body);

// A password field that takes only what the document password accepts.
QLineEdit *createPasswordEdit(CAppSettings *settings, QWidget *body);
