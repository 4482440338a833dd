#include "AweasomeMenuActionWidget.h"

#include "AweasomeLabel.h"
#include "GlyphIconKit.h"
#include "StyleSheetText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

const int kValidRowTag = 26423;
// Widths and pixmap sides at icon scale 1.
const int kIconLabelWidth = 50;
const int kGlyphSide = 25;
const int kStatePixmapSide = 30;
const double kCompactWidthRatio = 0.2;
const int kMinimumRowHeight = 20;

// The icon label is one pixel narrower at any scale but 1. Its width is fixed (not only
// capped) so that the menus, which measure it to size their columns, get the same width
// whether or not the row has been laid out yet.
int iconLabelWidth(double scale)
{
    int w = int(kIconLabelWidth * scale);
    if (scale != 1.0)
        w -= 1;
    return w;
}

QString rowSheet(const QColor &background)
{
    return QStringLiteral(" border: none;  background: ") + rgbString(background) + QStringLiteral(";");
}

} // namespace

AweasomeMenuActionWidget::AweasomeMenuActionWidget(double iconScale, int glyph, const QString &text,
                                                   const QFont &font, QWidget *parent)
    : QWidget(parent)
    , m_font(font)
    , m_iconScale(iconScale)
    , m_text(text)
{
    setStyleSheet(QStringLiteral(" QWidget{  border: none;  }"));
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_iconLabel = new AweasomeLabel;
    m_iconLabel->setGlyph(glyph);

    m_kit = new GlyphIconKit(this);
    m_kit->setMirrored(false);
    m_kit->loadFont();
    m_iconColor = QColor(171, 171, 171);
    m_hoverIconColor = QColor(Qt::white);
    m_iconOptions.insert(QStringLiteral("color"), m_iconColor);
    m_iconLabel->setColor(m_iconColor);

    const QIcon icon = m_kit->icon(glyph, m_iconOptions);
    const int side = int(kGlyphSide * iconScale);
    if (!icon.isNull())
        m_iconLabel->setPixmap(icon.pixmap(QSize(side, side), QIcon::Normal, QIcon::Off));
    m_iconLabel->setAlignment(Qt::AlignCenter);

    const int w = iconLabelWidth(iconScale);
    m_iconLabel->resize(w, m_iconLabel->height());
    m_iconLabel->setFixedWidth(w);

    m_textLabel = new QLabel(text);

    buildTextStyles();
    layout->addWidget(m_iconLabel);
    layout->addWidget(m_textLabel);
    setLayout(layout);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(kMinimumRowHeight);
}

// Both labels are children through the layout and go with the row; the tag is cleared
// so that a stale pointer to a destroyed row no longer passes as valid.
AweasomeMenuActionWidget::~AweasomeMenuActionWidget()
{
    m_tag = 0;
}

bool AweasomeMenuActionWidget::isAweasomeMenuActionWidget() const
{
    return m_tag == kValidRowTag;
}

void AweasomeMenuActionWidget::buildTextStyles()
{
    const QString tail = QStringLiteral("; font-family: '") + m_font.family() + QStringLiteral("'; font-size: ")
        + QString::number(m_font.pointSize()) + QStringLiteral("pt;");
    // A disabled entry is drawn in the text colour faded two thirds of the way into the row's
    // background, so that it cannot be taken for one that can be chosen.
    const QColor &t = m_textColor;
    const QColor &b = m_backgroundColor;
    const auto fade = [](int text, int background) { return (text + 2 * background) / 3; };
    const QColor disabled(fade(t.red(), b.red()), fade(t.green(), b.green()), fade(t.blue(), b.blue()));
    const QString disabledRule = QStringLiteral(" QLabel:disabled { color: ") + rgbString(disabled)
        + QStringLiteral("; }");
    m_normalTextStyle = QStringLiteral("QLabel { color: ") + rgbString(m_textColor) + tail + QStringLiteral(" }")
        + disabledRule;
    m_hoverTextStyle = QStringLiteral("QLabel { color: ") + rgbString(m_hoverTextColor) + tail
        + QStringLiteral(" }") + disabledRule;
    if (!m_hovered) {
        if (m_textLabel)
            m_textLabel->setStyleSheet(m_normalTextStyle);
        setStyleSheet(rowSheet(m_backgroundColor));
    }
}

void AweasomeMenuActionWidget::updateStyle()
{
    m_hovered = false;
    setStyleSheet(rowSheet(m_backgroundColor));
    if (m_textLabel)
        m_textLabel->setStyleSheet(m_normalTextStyle);
    setIconState(false);
}

void AweasomeMenuActionWidget::setIconState(bool hovered)
{
    // An unchecked check mark takes the colour of the background it sits on.
    const bool inverted = m_checkable && !m_checked;
    const bool useHover = inverted ? !hovered : hovered;
    setIconColor(useHover ? m_hoverIconColor : m_iconColor);
}

void AweasomeMenuActionWidget::setIconColor(const QColor &colour)
{
    m_iconOptions.insert(QStringLiteral("color"), colour);
    if (!m_iconLabel)
        return;
    m_iconLabel->setColor(colour);
    const QIcon icon = m_kit->icon(m_iconLabel->glyph(), m_iconOptions);
    const int side = int(kStatePixmapSide * m_iconScale);
    if (icon.isNull())
        m_iconLabel->setPixmap(QPixmap());
    else
        m_iconLabel->setPixmap(icon.pixmap(QSize(side, side), QIcon::Normal, QIcon::Off));
    m_iconLabel->update();
}

void AweasomeMenuActionWidget::setBackgroundColor(const QColor &colour)
{
    m_backgroundColor = colour;
    buildTextStyles();
}

void AweasomeMenuActionWidget::setHoverBackgroundColor(const QColor &colour)
{
    m_hoverBackgroundColor = colour;
    buildTextStyles();
}

void AweasomeMenuActionWidget::setTextColor(const QColor &colour)
{
    m_textColor = colour;
    buildTextStyles();
}

void AweasomeMenuActionWidget::setFont(const QFont &font)
{
    m_font = font;
    buildTextStyles();
}

void AweasomeMenuActionWidget::setCheckable(bool on)
{
    m_checkable = on;
    if (!on)
        m_checked = false;
    else
        setIconState(false);
}

void AweasomeMenuActionWidget::setChecked(bool on)
{
    if (!m_checkable)
        return;
    m_checked = on;
    // Compact rows too show their mark when checked, or a check-mode menu hides which entry is chosen.
    if (m_iconLabel)
        m_iconLabel->setPaintGlyph(on);
    setIconState(m_hovered);
}

QSize AweasomeMenuActionWidget::iconSize() const
{
    return m_iconLabel ? m_iconLabel->size() : QSize();
}

void AweasomeMenuActionWidget::setIconScale(double scale)
{
    m_iconScale = scale;
    int w = iconLabelWidth(scale);
    if (m_iconLabel) {
        if (m_glyphMode)
            m_iconLabel->setGlyphSize(int(kGlyphSide * scale));
        if (m_compact)
            w = int(w * kCompactWidthRatio);
        m_iconLabel->resize(w, m_iconLabel->height());
        m_iconLabel->setFixedWidth(w);
    }
    setIconState(m_hovered);
}

void AweasomeMenuActionWidget::setCompact(bool on)
{
    m_compact = on;
    if (m_iconLabel)
        m_iconLabel->setPaintGlyph(!on || (m_checkable && m_checked));
    setIconScale(m_iconScale);
}

void AweasomeMenuActionWidget::setGlyphHidden(bool on)
{
    m_glyphHidden = on;
    if (m_iconLabel)
        m_iconLabel->setPaintGlyph(!on);
}

void AweasomeMenuActionWidget::setGlyphMode(bool on)
{
    const bool changed = on != m_glyphMode;
    m_glyphMode = on;
    if (changed)
        setIconScale(m_iconScale);
}

void AweasomeMenuActionWidget::setRowWidth(int width)
{
    resize(width, height());
}

void AweasomeMenuActionWidget::setRowHeight(int height)
{
    setMinimumHeight(height);
    resize(width(), height);
}

void AweasomeMenuActionWidget::mousePressEvent(QMouseEvent *event)
{
    if (m_pressSignal)
        emit signalMousePress();
    QWidget::mousePressEvent(event);
}

void AweasomeMenuActionWidget::enterEvent(QEvent *event)
{
    m_hovered = true;
    setStyleSheet(QStringLiteral(" border: none;  background: ") + rgbString(m_hoverBackgroundColor)
                  + QStringLiteral("; "));
    if (m_textLabel)
        m_textLabel->setStyleSheet(m_hoverTextStyle);
    setIconState(true);
    QWidget::enterEvent(event);
}

void AweasomeMenuActionWidget::leaveEvent(QEvent *event)
{
    updateStyle();
    QWidget::leaveEvent(event);
}

void AweasomeMenuActionWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}
