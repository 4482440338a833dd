#pragma once

#include <QImage>
#include <QWidget>

class CDataFile;
class CReportCreatorWin;

// The card template manager's form.
class CManagerThumbnailDlg : public QWidget
{
    Q_OBJECT

public slots:
    // Record `id` drawn as a card from the template `dlg` holds: its current page's size / 1.334
    // × `scale` pixels, on white, through the same page walk as the card view, the record's
    // thumbnails in its Icon fields. The instance drawn last (normally the first page that uses
    // the record) is the result; a white 10 × 10 picture when nothing is drawn (no such record,
    // no template, no page, or a card too large to allocate). `isSelField` marks search hits.
    static QImage slotPrintReport(int id, CDataFile *dat, CReportCreatorWin *dlg, double scale = 1.0,
                                  bool isSelField = false, bool renderBigFont = false);
};
