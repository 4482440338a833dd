#pragma once

class CAppSettings;
class QString;
class QWidget;

// Before a manual backup of a collection whose picture folder is missing while `items` items
// name pictures: asks whether to back it up without them. True when there is nothing to ask
// (items is 0) or the answer is Yes.
bool confirmBackupWithoutPictures(int items, const QString &folder, CAppSettings *settings, QWidget *parent);
