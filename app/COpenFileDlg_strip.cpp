// The information strip at the bottom of the database manager: what it paints for the
// selected collection, the hover states of its picture and path link, and what a press on
// them does.
#include "COpenFileDlg.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CEListWidget.h"
#include "FileUtilities.h"
#include "TextHelpers.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QDir>
#include <QListWidgetItem>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace {

const QColor kBandColour(QStringLiteral("#373737"));
const QColor kVeilColour(QStringLiteral("#44080808"));
const QColor kLinkHoverColour(QStringLiteral("#86b3f2"));

// The picture of the selected collection, and the zone a press on it opens.
const int kPictureLeft = 15;
const int kPictureTopFromBottom = 79; // its top lies this far above the body's bottom
const int kPictureSide = 64;

const int kTextLeft = 95;
const int kPathTopFromBottom = 24;
// Neither the path line nor the statistics run into the right 410 (395) px; a name may use all
// but 120.
const int kPathRightReserve = 410;
const int kStatsRightReserve = 395;
const int kNameRightReserve = 120;
const int kStatsGap = 110;
// Folder statistics stay in the entry list only for folders this large; smaller ones are
// counted again whenever the strip is painted.
const int kKeptStatisticsCount = 1000;

} // namespace

QRect COpenFileDlg::stripRect() const
{
    return QRect(0, height() - StripHeight, width(), StripHeight);
}

void COpenFileDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintStrip(painter);
}

void COpenFileDlg::paintStrip(QPainter &painter)
{
    const int w = width();
    const int h = height();
    const QFont bodyFont = painter.font();
    if (m_settings && m_settings->appstyle) {
        m_settings->appstyle->paintBackground(&painter, this, 1, true);
        m_settings->appstyle->setTitleFont(&painter);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(0, 0, w, h, Qt::white);
    painter.fillRect(0, h - StripHeight, w + 10, h, kBandColour);
    if (m_entries.isEmpty())
        return;

    const bool selected = rowIndexesEntry(m_selectedIndex);
    if (selected) {
        if (const QListWidgetItem *item = m_list->item(m_selectedIndex)) {
            const QImage picture = item->data(PictureRole).value<QImage>();
            if (!picture.isNull())
                painter.drawImage(QPoint(kPictureLeft, h - kPictureTopFromBottom),
                                  picture.scaled(kPictureSide, kPictureSide, Qt::IgnoreAspectRatio,
                                                 Qt::FastTransformation));
        }
        if (m_overPicture) {
            painter.fillRect(kPictureLeft, h - kPictureTopFromBottom, kPictureSide, kPictureSide, kVeilColour);
            QFont font = painter.font();
            font.setBold(true);
            font.setPixelSize(12);
            painter.setFont(font);
            painter.setPen(Qt::white);
            const QString open = translateText(QStringLiteral("Open"));
            const QFontMetrics metrics(font);
            painter.drawText(QPoint(45 - metrics.horizontalAdvance(open) / 2, h - (100 - metrics.height()) / 2), open);
        }
    }

    painter.setPen(Qt::white);
    QFont font = bodyFont;
    font.setPixelSize(14);
    painter.setFont(font);
    CDatabaseEntry entry;
    if (selected) {
        entry = m_entries.at(m_selectedIndex);
        if (m_sizeCacheText.isEmpty() || m_sizeCachePath.isEmpty() || m_sizeCachePath != entry.filePath) {
            m_sizeCachePath = entry.filePath;
            m_sizeCacheText = fileSizeText(entry.filePath);
        }
        if (entry.imageCount == -1) {
            imageFileInfo(entry.filePath, &entry.imagesSizeText, &entry.imageCount, &entry.userFilesSizeText,
                          &entry.userFileCount);
            // Kept at the row the entry was read from: while a button is held on the list its
            // current row has already moved on to another collection.
            if (entry.imageCount > kKeptStatisticsCount || entry.userFileCount > kKeptStatisticsCount)
                m_entries[m_selectedIndex] = entry;
        }
        const QFontMetrics metrics = painter.fontMetrics();
        const QString itemsLine = translateText(QStringLiteral("Items")) + QStringLiteral(": ")
            + QString::number(entry.recordCount);
        const QString info = elideText(entry.docName, w - kNameRightReserve, font) + QStringLiteral(" (")
            + m_sizeCacheText + QStringLiteral(")\n") + itemsLine + QStringLiteral("\n") + m_modifiedText;
        painter.drawText(QRect(kTextLeft, h - kPictureTopFromBottom, w - 115, 74), Qt::AlignLeft, info);

        const QString statistics = translateText(QStringLiteral("Images")) + QStringLiteral(": ")
            + QString::number(entry.imageCount) + QStringLiteral(",  ") + entry.imagesSizeText + QStringLiteral("\n")
            + translateText(QStringLiteral("User files")) + QStringLiteral(": ") + QString::number(entry.userFileCount)
            + QStringLiteral(",  ") + entry.userFilesSizeText;
        const int x = qMax(120, qMax(metrics.horizontalAdvance(itemsLine), metrics.horizontalAdvance(m_modifiedText)))
            + kStatsGap;
        painter.drawText(QRect(x, h - 62, w - kStatsRightReserve, 74), Qt::AlignLeft, statistics);
    }

    if (m_settings && m_settings->hideDatabasePath)
        return;
    m_shownPath = selected ? entry.filePath : QString();
    font.setPointSize(8);
    painter.setFont(font);
    if (m_overLink)
        painter.setPen(kLinkHoverColour);
    painter.drawText(QRect(kTextLeft, h - kPathTopFromBottom, w - kPathRightReserve, 74), Qt::AlignLeft,
                     elideText(m_shownPath, w - kPathRightReserve, font));
    m_pathMetrics = painter.fontMetrics();
    m_shownPathWidth = m_pathMetrics.horizontalAdvance(m_shownPath);
}

void COpenFileDlg::mouseMove()
{
    if (!isVisible())
        return;
    trackPointer(mapFromGlobal(QCursor::pos()));
}

void COpenFileDlg::trackPointer(const QPoint &pos)
{
    const int x = pos.x();
    const int y = pos.y();
    const int h = height();

    // The link is what the path line shows: nothing while the line is hidden or empty, and no
    // wider than the room the line is cut to.
    const bool pathShown = !(m_settings && m_settings->hideDatabasePath) && !m_shownPath.isEmpty();
    const int tw = qMin(m_shownPathWidth, width() - kPathRightReserve);
    const int th = m_pathMetrics.height();
    const bool offLink = !pathShown || x < kTextLeft || y < h - kPathTopFromBottom || x > kTextLeft + tw
        || y > h - kPathTopFromBottom + th;
    if (offLink && !m_notOverLink) {
        setCursor(m_savedCursor);
        m_notOverLink = true;
        m_overLink = false;
        repaint(stripRect());
    } else if (!offLink && m_notOverLink) {
        m_savedCursor = cursor();
        setCursor(Qt::PointingHandCursor);
        m_notOverLink = false;
        m_overLink = true;
        repaint(stripRect());
    }

    // The picture and one pixel more on its right and below it.
    const bool onPicture = x >= kPictureLeft && x <= kPictureLeft + kPictureSide
        && y >= h - kPictureTopFromBottom && y <= h - kPictureTopFromBottom + kPictureSide;
    if (onPicture && !m_overPicture) {
        m_overPicture = true;
        setCursor(Qt::PointingHandCursor);
        repaint(stripRect());
        return;
    }
    if (!onPicture && m_overPicture) {
        m_overPicture = false;
        setCursor(Qt::ArrowCursor);
        repaint(stripRect());
    }
}

void COpenFileDlg::mousePressEvent(QMouseEvent *)
{
    if (m_overLink && !m_linkPath.isEmpty()) {
        QStringList parts = m_linkPath.split(QLatin1Char('/'));
        parts.removeLast();
        const QString folder = parts.join(QLatin1Char('/'));
        UrlOpener::openForUser(QUrl::fromLocalFile(folder), m_settings, this);
    }
    if (m_overPicture) {
        const QList<QListWidgetItem *> selected = m_list->selectedItems();
        if (!selected.isEmpty())
            emit m_list->itemDoubleClicked(selected.first());
    }
    // A press that opened a collection has closed the window, and its release goes elsewhere.
    if (isVisible())
        m_mousePressed = true;
}

void COpenFileDlg::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    m_mousePressed = false;
}
