#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>

// One image file that comes with a collection template: its bare file name (no folder) and
// its bytes. The controller writes it into the new collection's image folder.
using TemplateImageFile = QPair<QString, QByteArray>;
