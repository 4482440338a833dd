/*
 * Lays out two coordinate boxes and a map button, and opens the typed pair as a web map query. The
 * widget and its boxes carry separate mass-edit markers: ready() copies the widget's state down to
 * the boxes, and a change in either box comes back through slotEditedEvent(), which sets all three
 * alike. So ready() has to run after the widget's own marker is set.
 */
#include "CLocationWidget.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CLineEdit.h"
#include "MapLink.h"
#include "MassEditMarker.h"
#include "UrlOpener.h"

#include <QPushButton>
#include <QUrl>

namespace {
constexpr int kLocationWidgetButtonWidth = 16;
constexpr int kGap = 3;
// Button and the gaps on both sides of the two boxes.
constexpr int kReserved = 22;

// The texts go into the address as typed, but a stray "&" or "#" must not end the query.
QString queryPart(const QString &typed)
{
    // A comma typed inside a box becomes %2C, so the literal comma joining the two parts stays the
    // only separator.
    return QString::fromLatin1(QUrl::toPercentEncoding(typed, "-."));
}
} // namespace

CLocationWidget::CLocationWidget(bool *resetModifier_, CAppSettings *settings_, QWidget *parent)
    : QWidget(parent)
    , resetModifier(resetModifier_ ? resetModifier_ : &ownModifier)
    , settings(settings_)
    , m_latitudeEdit(new CLineEdit(resetModifier, this))
    , m_longitudeEdit(new CLineEdit(resetModifier, this))
    , m_mapButton(new QPushButton(QStringLiteral("m"), this))
{
    m_mapButton->setToolTip(tr("Show Map"));
    connect(m_mapButton, &QPushButton::clicked, this, &CLocationWidget::OnViewLocation);
    connect(m_latitudeEdit, &CLineEdit::signalMouseClickEv, this, &CLocationWidget::slotEditedEvent);
    connect(m_longitudeEdit, &CLineEdit::signalMouseClickEv, this, &CLocationWidget::slotEditedEvent);
    if (settings && settings->appstyle) {
        settings->appstyle->applyStyleSheet(m_mapButton, CAppStyle::plainButtonRole);
        settings->appstyle->applyStyleSheet(m_latitudeEdit, CAppStyle::entryRole);
        settings->appstyle->applyStyleSheet(m_longitudeEdit, CAppStyle::entryRole);
    }
}

void CLocationWidget::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // At width 222 each box gets 100: the second spans 103 to 203 and the button starts at 206.
    // Below the reserved width the boxes shrink to 0 instead of going negative.
    const int half = qMax(0, (width() - kReserved) / 2);
    m_latitudeEdit->setGeometry(0, 0, half, height());
    m_longitudeEdit->setGeometry(half + kGap, 0, half, height());
    m_mapButton->setGeometry(width() - kLocationWidgetButtonWidth, 0, kLocationWidgetButtonWidth, height());
}

void CLocationWidget::OnViewLocation()
{
    UrlOpener::open(QUrl(mapQueryAddress() + queryPart(m_latitudeEdit->text()) + QLatin1Char(',')
                         + queryPart(m_longitudeEdit->text())));
}

void CLocationWidget::slotEditedEvent()
{
    if (!isMassEditMarked(this))
        return;
    // A Control click in a box arrives with the flag set and returns all three to plain "true";
    // typing without Control marks them edited.
    const char *value = *resetModifier ? "true" : "true|edited";
    setMassEditMarker(this, value);
    setMassEditMarker(m_latitudeEdit, value);
    setMassEditMarker(m_longitudeEdit, value);
}

void CLocationWidget::ready()
{
    const char *value = isMassEditMarked(this) ? "true" : "false";
    setMassEditMarker(m_latitudeEdit, value);
    setMassEditMarker(m_longitudeEdit, value);
}

void CLocationWidget::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    emit focusOut();
}
