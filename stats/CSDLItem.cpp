/*
 * Keeps one statistic's settings in a tile, paints it, and turns it into bytes and back. dataSet()
 * and setDataSet() exchange the settings with a CStatDataSet, while payload() and readPayload()
 * also carry carriedA and carriedB. A new setting has to be added to all four, at the same place
 * in the stream for the last two.
 */
#include "CSDLItem.h"

#include "CAppSettings.h"
#include "CAppStyle.h"

#include <QDataStream>
#include <QPainter>
#include <QPixmap>

namespace {
const QColor kSelectedPen(255, 50, 50);
const QColor kPen(0, 93, 179);
// Where the name starts, and how much of the tile's width and height it leaves.
const int kNameLeft = 42;
const int kNameTop = 1;
const int kNameWidthLess = 50;
const int kNameHeightLess = 5;
const int kIconAt = 5;
} // namespace

CSDLItem::CSDLItem(CAppSettings *owner, QWidget *parent)
    : FieldChip(owner, parent)
{
}

CStatDataSet CSDLItem::dataSet() const
{
    CStatDataSet d;
    d.name = name;
    d.kind = kind;
    d.chartFlag = chartFlag;
    d.colorIndex = colorIndex;
    d.groupKey = groupKey;
    d.width = width;
    d.sourceKey = sourceKey;
    d.quantityKey = quantityKey;
    d.outputFormat = outputFormat;
    d.script = script;
    d.style = style;
    d.sorting = sorting;
    return d;
}

void CSDLItem::setDataSet(const CStatDataSet &d)
{
    name = d.name;
    kind = d.kind;
    chartFlag = d.chartFlag;
    colorIndex = d.colorIndex;
    groupKey = d.groupKey;
    width = d.width;
    sourceKey = d.sourceKey;
    quantityKey = d.quantityKey;
    outputFormat = d.outputFormat;
    script = d.script;
    style = d.style;
    sorting = d.sorting;
}

void CSDLItem::drawTile(QPainter *painter, bool withBackground)
{
    CAppStyle *appStyle = owner ? owner->appstyle : nullptr;
    painter->setPen(selected ? kSelectedPen : kPen);
    if (withBackground && appStyle)
        painter->drawPixmap(0, 0, appStyle->tileItemBig);
    painter->setFont(font());
    // The call is qualified because the member `width`, one of the statistic's settings, hides the
    // widget's own. A tile 150 pixels wide leaves the name 150 - 50 = 100, from x = 42 to 142.
    painter->drawText(QRect(kNameLeft, kNameTop, QWidget::width() - kNameWidthLess, height() - kNameHeightLess),
                      Qt::AlignLeft | Qt::AlignVCenter, name);
    // `kind` doubles as the index into the icons; a value outside the list leaves the tile without
    // one.
    if (appStyle && kind >= 0 && kind < appStyle->statIcons.size())
        painter->drawPixmap(kIconAt, kIconAt, appStyle->statIcons.at(kind));
}

void CSDLItem::drawChip(QPainter *painter, bool withBackground)
{
    drawTile(painter, withBackground);
}

void CSDLItem::renderDragPixmap(QPixmap *pixmap)
{
    if (owner && owner->appstyle && !owner->appstyle->tileItemBig.isNull()) {
        *pixmap = owner->appstyle->tileItemBig.copy();
    } else {
        // Without the style's picture the drag still shows the name.
        *pixmap = QPixmap(size());
        pixmap->fill(Qt::transparent);
    }
    QPainter painter(pixmap);
    // The pixmap already holds the background where the style has one, so only the name and icon
    // are drawn over it.
    drawTile(&painter, false);
}

QByteArray CSDLItem::payload() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // Must match the version set in readPayload(), since it decides how the Qt types are encoded.
    out.setVersion(QDataStream::Qt_4_6);
    // The order here is the format, and the casts fix each integer at 32 bits.
    out << qint32(kind) << qint32(carriedA) << qint32(carriedB) << name << qint32(chartFlag) << qint32(colorIndex)
        << groupKey << qint32(width) << sourceKey << quantityKey << qint32(outputFormat) << script << qint32(style)
        << qint32(sorting);
    return data;
}

bool CSDLItem::readPayload(const QByteArray &data)
{
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_4_6);
    qint32 k = 0, a = 0, b = 0, chart = 0, color = 0, w = 0, format = 0, st = 0, sort = 0;
    QString n, group, source, quantity, text;
    in >> k >> a >> b >> n >> chart >> color >> group >> w >> source >> quantity >> format >> text >> st >> sort;
    // Everything is read into locals first, so data that ends too early leaves the tile as it was.
    if (in.status() != QDataStream::Ok)
        return false;
    kind = k;
    carriedA = a;
    carriedB = b;
    name = n;
    chartFlag = chart;
    colorIndex = color;
    groupKey = group;
    width = w;
    sourceKey = source;
    quantityKey = quantity;
    outputFormat = format;
    script = text;
    style = st;
    sorting = sort;
    return true;
}
