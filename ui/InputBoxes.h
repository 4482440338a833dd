#pragma once

#include <QString>
#include <QStringList>

class CAppSettings;
class QWidget;

// The small input boxes, built on CInfoDlgWin and run through ModalSeam like the message
// boxes. Ok gives 0, Cancel or closing -1; the caller's variables change only on 0 (the series
// list is emptied in any case). Nothing entered is checked here: the callers validate.
//
// Seam kinds and the object names of their fields, for handlers that fill them:
//   "password"          passwordEdit
//   "changePassword"    oldPasswordEdit, newPasswordEdit, repeatPasswordEdit
//   "newFilterName"     nameEdit
//   "newName"           nameEdit
//   "newSettingName"    nameEdit
//   "newStatSettingName" nameEdit
//   "searchText"        searchEdit, searchCombo
//   "seriesParameters"  titleEdit, prefixEdit, suffixEdit, startEdit, endEdit
//   "cloudRegistration" appKeyEdit, appSecretEdit

int askPassword(CAppSettings *settings, QString *text, QWidget *parent);

// The three texts are shown pre-filled and written back on 0 in the order old, new, repeated.
int askChangePassword(CAppSettings *settings, QString *oldPassword, QString *newPassword, QString *repeatedPassword,
                      QWidget *parent);

int askNewFilterName(CAppSettings *settings, QString *name, QWidget *parent);

// As askNewFilterName, but a confirmed empty name answers 101.
int askNewName(CAppSettings *settings, QString *name, QWidget *parent);

// The name of a new preview layout; laid out in plain pixels, whatever the interface scale.
int askNewSettingName(CAppSettings *settings, QString *name, QWidget *parent);

// The name of a new statistic setting: the same box, scaled by the interface scale.
int askNewStatSettingName(CAppSettings *settings, QString *name, QWidget *parent);

// On 0 the chosen entry's index (-1 without choices) goes to *index, the text to *text.
// Always 400 by 230 pixels, whatever the interface scale.
int askSearchText(CAppSettings *settings, QString *text, const QStringList &choices, int *index, QWidget *parent);

// On 0 the list receives title, prefix, start number, end number, suffix, in that order.
// Always 400 by 230 pixels, whatever the interface scale.
int askSeriesParameters(CAppSettings *settings, QStringList *parameters, QWidget *parent);

// The app key and app secret of the program's registration at the cloud service. The key is
// shown pre-filled; the secret is typed unseen and never shown, so it starts empty.
int askCloudRegistration(CAppSettings *settings, QString *key, QString *secret, QWidget *parent);
