#pragma once

#include "AddFieldArgs.h"

#include <QPoint>
#include <QSize>
#include <QWidget>

class CDataFile;
class CREPage;
class CReportPE;

// The quick card creator's form.
class CThumbnailSetting : public QWidget
{
    Q_OBJECT

public:
    // Adds to `page` one element showing field `fieldIndex` of the document's header: a frame of
    // `size` page units with a field-value item in 12 pt, placed at the view point `point` of
    // `editor` and kept inside the page. Image List fields show picture `args.imageIndex`, Icon
    // fields the thumbnails. A field index outside the header still adds the (empty) element,
    // and says so on the debug stream. Nothing is added without a page.
    static void addField(QPoint point, int fieldIndex, CREPage *page, CReportPE *editor, CDataFile *doc, QSize size,
                         AddFieldArgs args = AddFieldArgs());
};
