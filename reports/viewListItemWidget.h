#pragma once

#include "CDataFile.h"
#include "CardImageCache.h"
#include "viewListItemData.h"

#include <QWidget>

class CReportPE;
class CStorage;
class QPainter;

// The off-screen widget that draws one card; the card view's delegate keeps one and copies each
// cell's record into it before painting. It also keeps the pictures of recently drawn cards.
class viewListItemWidget : public QWidget
{
    Q_OBJECT

public:
    explicit viewListItemWidget(CStorage *store, QWidget *parent = nullptr);

    // Draws record `recordIndex` as a card at the painter's origin from the template `loader`
    // holds, the card being the current page's size / 1.334 x `scale` pixels. Draws nothing
    // for an index outside the records, without a template or without a current page.
    void renderCard(QPainter *painter, int recordIndex, CDataFile *doc, CReportPE *loader, double scale, bool highlight,
                    const CDataFile::sFormulaElement *search);

    viewListItemData card; // the cell being painted
    CStorage *store;
    CardImageCache cache;
    // Cards drawn so far; shows that cards off screen cost nothing.
    int renderCount = 0;

signals:
    void selected();

protected:
    void paintEvent(QPaintEvent *event) override;
};
