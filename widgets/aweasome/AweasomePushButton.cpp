/*
 * Keeps a tool button's look in step with its state through two channels: style sheet rules for
 * background and text, and icons plus a hand-painted glyph for the symbol. Colour setters store
 * their values in members, append a rule and, for icon colours, build the normal and hover icons.
 * Enter, leave, check and enable changes then pick from those stored values, append the matching
 * rule and swap the icon. paintEvent reads the same members and the hovered, checked and pressed
 * flags to draw the circle and the glyph. Size, text and icon size depend on each other, so
 * setButtonSize and setText call one another until the text fits.
 */
#include "AweasomePushButton.h"

#include "AwesomeGlyphs.h"
#include "CAppStyle.h"
#include "GlyphIconKit.h"
#include "StyleSheetText.h"
#include "WidgetsLogging.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace {

// Name of the dynamic property the constructor sets. kTooltipRule selects on the same name, so the
// two must be changed together.
const char *const kButtonMarker = "AweasomePushButton_22";
const int kAweasomePushButtonNoGlyph = -1;
const int kCircleGlyph = 0xF111;
// Pixel sizes of the painted glyph and circle at scale 1.
const int kGlyphPixelSize = 34;
const int kCirclePixelSize = 50;
// On QColor's scale of 0 to 255, so a pressed background keeps its hue but becomes a pale tint.
const int kPressedSaturation = 20;

const QString kTooltipRule = QStringLiteral(
    "AweasomePushButton[AweasomePushButton_22=true]  QToolTip { color: #000; background-color: #fff; border: 1px solid gray; }");

QString plainStateRule(const QColor &text, const QColor &background)
{
    return QStringLiteral("QToolButton { color: ") + rgbString(text) + QStringLiteral("; background-color: ")
        + rgbString(background) + QStringLiteral(" }");
}

// Takes the background first, the reverse of plainStateRule. Both parameters are QColor, so the
// compiler will not notice swapped arguments.
QString checkedStateRule(const QColor &background, const QColor &text)
{
    return QStringLiteral(" QToolButton { background-color: ") + rgbString(background) + QStringLiteral("; color: ")
        + rgbString(text) + QStringLiteral("; }");
}

// Differs from checkedStateRule just by the leading space in the text. setChecked uses this form,
// the enter and leave handlers the other.
QString checkedRule(const QColor &background, const QColor &text)
{
    return QStringLiteral("QToolButton { background-color: ") + rgbString(background) + QStringLiteral("; color: ")
        + rgbString(text) + QStringLiteral("; }");
}

// Replaces the HSV value, and the saturation too unless a negative one is passed, which keeps the
// colour's own. The result is opaque. White has hue -1, which QColor treats as achromatic, so
// saturation 20 and value 200 give the plain grey 200, 200, 200.
QColor withHsvValue(const QColor &colour, int saturation, int value)
{
    // An invalid colour is treated as black.
    const QColor hsv = colour.isValid() ? colour.toHsv() : QColor(Qt::black).toHsv();
    return QColor::fromHsv(hsv.hsvHue(), saturation < 0 ? hsv.hsvSaturation() : saturation, qBound(0, value, 255), 255);
}

// Lowers the pixel size until text fits width; stops below 2 px.
void shrinkFontToWidth(QFont &font, const QString &text, int width)
{
    if (text.isEmpty() || width < 1)
        return;
    while (QFontMetrics(font).horizontalAdvance(text) > width) {
        // The font must have been sized in pixels: for a font sized in points pixelSize() is -1,
        // so the loop ends at once and leaves the font as it was.
        const int next = font.pixelSize() - 1;
        if (next < 2)
            break;
        font.setPixelSize(next);
    }
}

QFont glyphFont(int pixelSize)
{
    QFont f = awesomeFont();
    // QFont rejects pixel sizes of zero or less, and a small scale can truncate to that: int(34 *
    // 0.02) is 0.
    f.setPixelSize(qMax(1, pixelSize));
    f.setItalic(false);
    f.setBold(false);
    f.setUnderline(false);
    return f;
}

} // namespace

AweasomePushButton::AweasomePushButton(QWidget *parent, int glyph, const QColor &iconColor,
                                       const QColor &backgroundColor, double iconScale, bool mirrorGlyph,
                                       bool pressedRule)
    : QToolButton(parent)
{
    setFont(QFont(QStringLiteral("Tahoma"), 8, QFont::Normal, false));
    // These members must be set before the colour setters below: setBackgroundColor reads
    // m_pressedRule, and setIconColor builds icons from m_glyph.
    m_pressedRule = pressedRule;
    m_glyph = glyph;
    m_iconScale = iconScale;

    // The kit has to exist with its font loaded before setIconColor asks it for icons.
    m_kit = new GlyphIconKit(this);
    m_kit->setMirrored(mirrorGlyph);
    m_kit->loadFont();

    setBackgroundColor(backgroundColor);
    setIconColor(iconColor);
    setIconSize(qRound(width() * m_iconScale), qRound(height() * m_iconScale));
    // Without tracking, Qt sends move events just while a mouse button is held, and
    // mouseMoveEventSignal would stay silent during plain hovering.
    setMouseTracking(true);
    // Until other checked colours are set, a checked button keeps this background and takes the
    // icon colour for its text as well.
    setCheckedColorSet(backgroundColor, iconColor, iconColor);

    // Set before the rule is added, because Qt evaluates property selectors when a style sheet is
    // applied, not when the property changes later.
    setProperty(kButtonMarker, true);
    appendStyleSheet(kTooltipRule);
}

AweasomePushButton::AweasomePushButton(QWidget *parent, int glyph, const QColor &iconColor, double iconScale,
                                       bool mirrorGlyph, bool pressedRule)
    : AweasomePushButton(parent, glyph, iconColor, QColor(Qt::white), iconScale, mirrorGlyph, pressedRule)
{
}

// Copies the look, not the state. The source must not be null. The checked flag, checked colours,
// pressed value, option flags, glyph alignment and horizontal glyph offset are not taken over;
// setCheckedColorPair can carry the checked colours across.
AweasomePushButton::AweasomePushButton(AweasomePushButton *source, QWidget *parent)
    : AweasomePushButton(parent, source->m_glyph, source->m_iconColor, QColor(Qt::white), source->m_iconScale, false,
                         true)
{
    setButtonSize(source->size());
    setToolButtonStyle(source->toolButtonStyle());
    setGlyphOffset(source->m_glyphOffsetY);
    // Both are copied before setIconColors below, which would otherwise replace the disabled
    // colour with the normal one.
    m_disabledIconColor = source->m_disabledIconColor;
    m_hasDisabledIconColor = source->m_hasDisabledIconColor;
    if (source->m_hasMaxIconHeight)
        setMaximumIconHeight(source->m_maxIconHeight);
    if (source->m_hasMinIconHeight)
        setMinimumIconHeight(source->m_minIconHeight);
    m_marginRatios = source->m_marginRatios;
    m_circleColor = source->m_circleColor;
    m_circleHoverColor = source->m_circleHoverColor;
    m_circlePressedColor = source->m_circlePressedColor;
    m_circleScale = source->m_circleScale;
    m_circleMode = source->m_circleMode;
    m_circleNormalIcon = source->m_circleNormalIcon;
    m_circleHoverIcon = source->m_circleHoverIcon;
    if (source->m_hasDisabledTextColor)
        setDisabledTextColor(source->m_disabledTextColor);
    setIconColors(source->m_iconColor, source->m_hoverIconColor);
    setTextColors(source->m_textColor, source->m_hoverTextColor);
    setBackgroundColors(source->m_backgroundColor, source->m_hoverBackgroundColor);
}

AweasomePushButton::AweasomePushButton(AweasomePushButton *source, const QString &text, QWidget *parent)
    : AweasomePushButton(source, parent)
{
    setText(text);
}

AweasomePushButton::AweasomePushButton(AweasomePushButton *source, const QString &text, int glyph, QWidget *parent)
    : AweasomePushButton(source, text, parent)
{
    setGlyph(glyph);
}

// Passes the current sheet and the new rule to m_rules and applies the sheet it returns. The state
// changes in this class rely on the rule passed last taking effect among rules with the same
// selector.
void AweasomePushButton::appendStyleSheet(const QString &rule)
{
    setStyleSheet(m_rules.append(styleSheet(), rule));
}

// Widens the button when the text needs more room and never narrows it. With a text 60 px wide,
// the icon beside it 24 px wide and an extra of -5, the width needed is 60 - 5 + 16 + 24 = 95.
// Empty text still asks for 16 px plus the extra.
void AweasomePushButton::setText(const QString &text)
{
    QAbstractButton::setText(text);
    int w = fontMetrics().horizontalAdvance(text) + m_textWidthExtra + 16;
    // Text beside the icon shares the button with it: without the icon's area the text is
    // elided and the glyph painted over it.
    if (toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !text.isEmpty())
        w += iconSize().width();
    if (width() < w)
        setButtonSize(w, height());
}

// Sets the same text again so that the width is measured with the new font.
void AweasomePushButton::setButtonFont(const QFont &font)
{
    QWidget::setFont(font);
    m_fontCopy = font;
    setText(text());
}

// Fixes the size by making minimum and maximum equal. The width is a request: setText may call
// back with a larger one. Asked for 50 when the text needs 76, the nested call sets 76, its own
// setText finds that enough, and the recursion ends.
void AweasomePushButton::setButtonSize(int width, int height)
{
    setMinimumSize(width, height);
    setMaximumSize(width, height);
    resize(width, height);
    setText(text());
    setIconSize(qRound(this->width() * m_iconScale), qRound(this->height() * m_iconScale));
}

void AweasomePushButton::setButtonSize(const QSize &size)
{
    setButtonSize(size.width(), size.height());
}

void AweasomePushButton::setButtonWidth(int width)
{
    setButtonSize(width, height());
}

void AweasomePushButton::setIconScale(double scale)
{
    m_iconScale = scale;
    setIconSize(qRound(width() * scale), qRound(height() * scale));
    rebuildCircleIcons();
}

void AweasomePushButton::setGlyph(const int &glyph)
{
    m_glyph = glyph;
    setIconColors(m_iconColor, m_hoverIconColor);
}

// Stores the colours and builds the normal and hover icons. The disabled colour follows the normal
// one until setIconDisabledColor has been called.
void AweasomePushButton::setIconColors(const QColor &normal, const QColor &hover)
{
    m_iconColor = normal;
    m_hoverIconColor = hover;
    if (!m_hasDisabledIconColor)
        m_disabledIconColor = normal;
    // A checked button keeps its checked icon. The colours stored above are turned into icons when
    // setChecked(false) calls this method again.
    if (m_checked)
        return;

    m_iconOptions.insert(QStringLiteral("color"), normal);
    m_iconOptions.insert(QStringLiteral("color-active"), normal);
    m_iconOptions.insert(QStringLiteral("color-disabled"), m_disabledIconColor);
    m_normalGlyphIcon = m_kit->icon(m_glyph, m_iconOptions);
    QToolButton::setIcon(m_normalGlyphIcon);

    QVariantMap hoverOptions;
    hoverOptions.insert(QStringLiteral("color"), hover);
    hoverOptions.insert(QStringLiteral("color-active"), hover);
    hoverOptions.insert(QStringLiteral("color-disabled"), m_disabledIconColor);
    m_hoverGlyphIcon = m_kit->icon(m_glyph, hoverOptions);

    // The circle icons are drawn from the two glyph icons, so they are rebuilt after both.
    if (m_circleMode)
        rebuildCircleIcons();
}

void AweasomePushButton::setIconColor(const QColor &colour)
{
    setIconColors(colour, colour);
}

void AweasomePushButton::setIconDisabledColor(const QColor &colour)
{
    m_disabledIconColor = colour;
    // Set before setIconColors, which would otherwise overwrite the colour just stored.
    m_hasDisabledIconColor = true;
    setIconColors(m_iconColor, m_hoverIconColor);
}

// Uses one colour for normal and hover, so hovering no longer changes the background. Unlike
// setBackgroundColors, it appends its rule even while the button is checked.
void AweasomePushButton::setBackgroundColor(const QColor &colour)
{
    m_backgroundColor = colour;
    m_hoverBackgroundColor = colour;
    setPressedColorRule(colour);
    appendStyleSheet(QStringLiteral("QToolButton { background-color: ") + rgbString(colour) + QStringLiteral(";  }"));
}

void AweasomePushButton::setBackgroundColors(const QColor &normal, const QColor &hover)
{
    m_backgroundColor = normal;
    m_hoverBackgroundColor = hover;
    setPressedColorRule(hover);
    // While the button is checked the new colour is just stored, so the checked background stays.
    // setChecked(false) applies it.
    if (!QAbstractButton::isChecked())
        appendStyleSheet(QStringLiteral("QToolButton { background-color: ") + rgbString(normal) + QStringLiteral(" }"));
}

bool AweasomePushButton::setHoverBackgroundColor(const QColor &colour)
{
    setBackgroundColors(m_backgroundColor, colour);
    return true;
}

void AweasomePushButton::setTextColors(const QColor &normal, const QColor &hover)
{
    m_textColor = normal;
    m_hoverTextColor = hover;
    appendStyleSheet(QStringLiteral("QToolButton { color: ") + rgbString(normal) + QStringLiteral("; }"));
}

void AweasomePushButton::setTextColor(const QColor &colour)
{
    setTextColors(colour, colour);
}

// The setters take normal and hover colours as pairs, so the current normal colours are passed
// back unchanged.
void AweasomePushButton::setHoverColors(const QColor &icon, const QColor &text, const QColor &background)
{
    setIconColors(m_iconColor, icon);
    setTextColors(m_textColor, text);
    setBackgroundColors(m_backgroundColor, background);
}

void AweasomePushButton::setHoverIconAndTextColors(const QColor &icon, const QColor &text)
{
    setHoverColors(icon, text, m_hoverBackgroundColor);
}

// The attribute selector is more specific than plain QToolButton, so this colour wins over the
// normal and hover text rules while the button is disabled.
void AweasomePushButton::setDisabledTextColor(const QColor &colour)
{
    m_disabledTextColor = colour;
    m_hasDisabledTextColor = true;
    appendStyleSheet(QStringLiteral("QToolButton[enabled=\"false\"] { color: ") + rgbString(colour)
                     + QStringLiteral(" }"));
}

// Derives the pressed background from the given colour. The derived colour is stored even when
// m_pressedRule is off; just the style rule is left out. The :pressed selector outranks plain
// QToolButton rules.
void AweasomePushButton::setPressedColorRule(const QColor &colour)
{
    m_pressedBackgroundColor = withHsvValue(colour, kPressedSaturation, m_pressedValue);
    if (m_pressedRule)
        appendStyleSheet(QStringLiteral("QToolButton:pressed { background-color: ")
                         + rgbString(m_pressedBackgroundColor) + QStringLiteral(";  }"));
}

void AweasomePushButton::setPressedEffectValue(int value)
{
    m_pressedValue = value;
    // The stored colour already has the pressed hue and saturation, so passing it through again
    // changes just its value.
    setPressedColorRule(m_pressedBackgroundColor);
    m_circlePressedColor = withHsvValue(m_circleHoverColor, -1, m_pressedValue);
}

void AweasomePushButton::setCheckedColorSet(const QColor &background, const QColor &icon, const QColor &text)
{
    m_checkedBackgroundColor = background;
    m_checkedIconColor = icon;
    m_checkedTextColor = text;
}

void AweasomePushButton::setCheckedColors(const QColor &background, const QColor &foreground)
{
    setCheckedColorSet(background, foreground, foreground);
}

void AweasomePushButton::setCheckedColorPair(AweasomePushButton *other)
{
    if (!other)
        return;
    setCheckedColorSet(other->m_checkedBackgroundColor, other->m_checkedIconColor, other->m_checkedTextColor);
}

// Stores the limit without resizing; setIconSize applies it the next time it runs.
// setMinimumIconHeight resizes at once.
void AweasomePushButton::setMaximumIconHeight(int height)
{
    m_maxIconHeight = height;
    m_hasMaxIconHeight = true;
}

void AweasomePushButton::setMinimumIconHeight(int height)
{
    m_minIconHeight = height;
    m_hasMinIconHeight = true;
    setButtonSize(size());
}

void AweasomePushButton::setCircleOptions(bool on, const QColor &normal, const QColor &hover)
{
    // The mode is set first because rebuildCircleIcons, reached through setCircleColors, does
    // nothing while it is off.
    m_circleMode = on;
    setCircleColors(normal, hover);
}

void AweasomePushButton::setCircleColors(const QColor &normal, const QColor &hover)
{
    m_circleColor = normal;
    m_circleHoverColor = hover;
    m_circlePressedColor = withHsvValue(hover, -1, m_pressedValue);
    rebuildCircleIcons();
}

void AweasomePushButton::setCircleScale(double scale)
{
    m_circleScale = scale;
    rebuildCircleIcons();
}

void AweasomePushButton::setMarginRatios(const QPointF &ratios)
{
    m_marginRatios = ratios;
    rebuildCircleIcons();
}

// Stored without requesting a repaint, like the other glyph placement setters below; the new value
// shows when the button is next painted.
void AweasomePushButton::setGlyphOffset(double offsetY)
{
    m_glyphOffsetY = offsetY;
}

void AweasomePushButton::setGlyphOffsetX(int offsetX)
{
    m_glyphOffsetX = offsetX;
}

void AweasomePushButton::setGlyphWidthExtra(int extra)
{
    m_glyphWidthExtra = extra;
}

void AweasomePushButton::setIconWidthExtra(int extra)
{
    m_iconWidthExtra = extra;
}

// Takes effect the next time setText measures the text.
void AweasomePushButton::setTextWidthExtra(int extra)
{
    m_textWidthExtra = extra;
}

void AweasomePushButton::setGlyphAlignment(const int &alignment)
{
    m_glyphAlignment = alignment;
}

void AweasomePushButton::setHoverWhenChecked(bool on)
{
    m_hoverWhenChecked = on;
}

void AweasomePushButton::setEnterLeaveSignals(bool on)
{
    m_enterLeaveSignals = on;
    // Turning the signals off again leaves this attribute set.
    if (on)
        setAttribute(Qt::WA_Hover);
}

// Fills the whole icon area with the background and draws the glyph icon inside it. For an icon
// size of 24 by 20, scale 1 and ratios of 0.1, the image is 22 by 20 and the glyph is scaled to 16
// by 15 at 0, 0.
QIcon AweasomePushButton::circleIcon(const QColor &background, const QIcon &glyphIcon) const
{
    QSize s = iconSize();
    s.setWidth(s.width() - 2);
    // A null icon is returned here because QPainter cannot paint on an empty image.
    if (s.width() < 1 || s.height() < 1)
        return QIcon();
    QImage image(s, QImage::Format_ARGB32);
    image.fill(background.isValid() ? background : QColor(Qt::black));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target(int(s.width() * 0.15 * m_marginRatios.x()), int(s.height() * 0.13 * m_marginRatios.y()),
                       int(s.width() * 0.75 * m_circleScale), int(s.height() * 0.75 * m_circleScale));
    if (!glyphIcon.isNull())
        p.drawPixmap(target, glyphIcon.pixmap(s, QIcon::Normal, QIcon::Off));
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

void AweasomePushButton::rebuildCircleIcons()
{
    if (!m_circleMode)
        return;
    // The images are drawn at the current icon size and colours, so a change to either shows in
    // them after another call.
    m_circleNormalIcon = circleIcon(m_backgroundColor, m_normalGlyphIcon);
    m_circleHoverIcon = circleIcon(m_hoverBackgroundColor, m_hoverGlyphIcon);
    QToolButton::setIcon(m_hovered ? m_circleHoverIcon : m_circleNormalIcon);
}

void AweasomePushButton::updateBackgroundColorStyle(CAppStyle *style)
{
    if (!style)
        return;
    setBackgroundColors(style->tintedColor(QStringLiteral("AAAAAA"), 0), style->tintedColor(QStringLiteral("888888"), 0));
}

// Hides the non-virtual QAbstractButton::setChecked. A call through a base pointer reaches the
// base version, which changes Qt's state but not m_checked or the colours.
void AweasomePushButton::setChecked(bool value)
{
    QAbstractButton::setChecked(value);
    // Both the base state and this flag must be updated before the branch below:
    // setBackgroundColors tests the former and setIconColors the latter, and each would hold back
    // the normal look while its test still says checked.
    m_checked = value;
    if (value) {
        // Replaces just the main colour in the shared options; setIconColors writes the normal one
        // back on unchecking.
        m_iconOptions.insert(QStringLiteral("color"), m_checkedIconColor);
        QToolButton::setIcon(m_kit->icon(m_glyph, m_iconOptions));
        appendStyleSheet(checkedRule(m_checkedBackgroundColor, m_checkedTextColor));
    } else {
        setIconColors(m_iconColor, m_hoverIconColor);
        setBackgroundColors(m_backgroundColor, m_hoverBackgroundColor);
        setTextColors(m_textColor, m_hoverTextColor);
    }
    // Emitted on each call, even when the value has not changed.
    emit checkedChangedSignal(value);
}

// The requested width is ignored: it is the limited height plus m_iconWidthExtra. A request for 40
// by 20 with the default extra of 4 gives 24 by 20.
void AweasomePushButton::setIconSize(QSize size)
{
    int h = qMin(size.height(), m_maxIconHeight);
    // Applied last, so the minimum wins if the limits conflict: a maximum of 20 and a minimum of
    // 30 give 30.
    h = qMax(h, m_minIconHeight);
    QAbstractButton::setIconSize(QSize(h + m_iconWidthExtra, h));
}

void AweasomePushButton::setIconSize(int width, int height)
{
    setIconSize(QSize(width, height));
}

// Applies the hover look without needing an event, so other code can call it as a slot. A checked
// button keeps its checked colours unless m_hoverWhenChecked is set, and its icon is not swapped
// in either case. A disabled, unchecked button gets no hover rule.
void AweasomePushButton::enterEvent()
{
    m_hovered = true;
    if (m_checked && !m_hoverWhenChecked)
        appendStyleSheet(checkedStateRule(m_checkedBackgroundColor, m_checkedTextColor));
    else if (isEnabled())
        appendStyleSheet(plainStateRule(m_hoverTextColor, m_hoverBackgroundColor));
    if (!m_checked)
        QToolButton::setIcon(m_circleMode ? m_circleHoverIcon : m_hoverGlyphIcon);
}

// Returns to the checked or the normal look. changeEvent also calls it, so it must not assume that
// the pointer has really left.
void AweasomePushButton::leaveEvent()
{
    m_hovered = false;
    if (m_checked)
        appendStyleSheet(checkedStateRule(m_checkedBackgroundColor, m_checkedTextColor));
    else
        appendStyleSheet(plainStateRule(m_textColor, m_backgroundColor));
    if (!m_checked)
        QToolButton::setIcon(m_circleMode ? m_circleNormalIcon : m_normalGlyphIcon);
}

void AweasomePushButton::leaveEventWrapper()
{
    qCDebug(ztWidgets) << " AweasomePushButton::leaveEventWrapper()";
    leaveEvent();
}

void AweasomePushButton::setToolButtonStyle(Qt::ToolButtonStyle style)
{
    QToolButton::setToolButtonStyle(style);
    // Overwrites any earlier setTextWidthExtra value, so a different extra has to be set after the
    // style.
    if (style == Qt::ToolButtonTextBesideIcon)
        m_textWidthExtra = -5;
    setText(text());
}

// Listeners get the event before the button handles it. With m_sixthOption on, clickSignal follows
// on the press, without waiting for the release and for any mouse button.
void AweasomePushButton::mousePressEvent(QMouseEvent *event)
{
    m_pressed = true;
    emit mousePressEventSignal(event);
    QToolButton::mousePressEvent(event);
    if (m_sixthOption)
        emit clickSignal(this);
}

void AweasomePushButton::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
    m_pressed = false;
}

void AweasomePushButton::mouseMoveEvent(QMouseEvent *event)
{
    emit mouseMoveEventSignal(event);
    QAbstractButton::mouseMoveEvent(event);
}

void AweasomePushButton::focusOutEvent(QFocusEvent *event)
{
    emit focusOutSignal();
    QAbstractButton::focusOutEvent(event);
}

void AweasomePushButton::enterEvent(QEvent *event)
{
    enterEvent();
    QToolButton::enterEvent(event);
    if (m_enterLeaveSignals)
        emit enterEventSignal(event);
}

// The signal goes out before the base handler runs, whereas enterEvent emits its signal after it.
void AweasomePushButton::leaveEvent(QEvent *event)
{
    leaveEvent();
    if (m_enterLeaveSignals)
        emit leaveEventSignal(event);
    QToolButton::leaveEvent(event);
}

void AweasomePushButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // This also clears m_hovered, so a button enabled under a resting pointer shows the normal
    // look until the next enter.
    if (event->type() == QEvent::EnabledChange)
        leaveEvent();
}

// Disabled comes before checked, and checked before hovered. A checked glyph therefore keeps its
// checked colour under the pointer even when m_hoverWhenChecked changes the background.
QColor AweasomePushButton::currentGlyphColor() const
{
    if (!isEnabled())
        return m_disabledIconColor;
    if (m_checked)
        return m_checkedIconColor;
    if (m_hovered)
        return m_hoverIconColor;
    return m_iconColor;
}

// Pressing counts just when m_fifthOption is on, and then it outranks hovering. The checked and
// disabled states do not affect the circle.
QColor AweasomePushButton::currentCircleColor() const
{
    if (m_pressed && m_fifthOption)
        return m_circlePressedColor;
    if (m_hovered)
        return m_circleHoverColor;
    return m_circleColor;
}

void AweasomePushButton::paintEvent(QPaintEvent *event)
{
    // With this option off the base painting is skipped, and the code below draws just the circle
    // and the glyph.
    if (m_fourthOption)
        QToolButton::paintEvent(event);

    // Created after the base call, since QToolButton paints with a painter of its own and a widget
    // may have just one active at a time.
    QPainter painter(this);
    const int iconHeight = iconSize().height();

    if (m_circleMode) {
        QFont circleFont = glyphFont(int(kCirclePixelSize * m_circleScale));
        const QString circle = awesomeGlyph(kCircleGlyph);
        // Keeps the circle within the button's width, however large m_circleScale makes it.
        shrinkFontToWidth(circleFont, circle, width());
        painter.setFont(circleFont);
        painter.setPen(currentCircleColor());
        // With m_firstOption the circle is centred on the button. Otherwise it moves down by a
        // share of the icon height: 20 px at a ratio of 0.1 gives 2 px.
        const QRect area = m_firstOption ? QRect(0, 0, width(), height())
                                         : QRect(0, int(iconHeight * m_marginRatios.y()), width(), height());
        painter.drawText(area, Qt::AlignCenter, circle);
    }

    painter.setPen(currentGlyphColor());
    QFont font = glyphFont(int(kGlyphPixelSize * m_iconScale));
    const QString glyphText = awesomeGlyph(m_glyph);
    const double lineHeight = QFontMetricsF(font).height();
    // Height of the glyph's area when it is not the whole button. An icon height of 20 and a line
    // height of 34 at scale 1 give 20 + 17 = 37. The offset counts in both the top and the height,
    // so an offset of 4 moves the centre down by 6.
    const double h = iconHeight + lineHeight * m_iconScale * 0.5 + m_glyphOffsetY;

    // Alignment 0 centres the glyph and 1 puts it at the right; with any other value no glyph is
    // drawn here. m_firstOption matters just for the centred case, where it uses the button's full
    // height instead of h.
    if (m_glyphAlignment == 0 && !m_firstOption) {
        painter.setFont(font);
        painter.drawText(QRect(m_glyphOffsetX, int(m_glyphOffsetY), width() + m_glyphWidthExtra, int(h)),
                         Qt::AlignCenter, glyphText);
    } else if (m_glyphAlignment == 0) {
        // Holds the glyph to 60 percent of the width so that it stays inside the circle: 24 px on
        // a button 40 px wide.
        if (m_circleMode)
            shrinkFontToWidth(font, glyphText, int(width() * 0.6));
        painter.setFont(font);
        painter.drawText(QRectF(m_glyphOffsetX, m_glyphOffsetY, width() + m_glyphWidthExtra, height() + m_glyphOffsetY),
                         Qt::AlignCenter, glyphText);
    } else if (m_glyphAlignment == 1) {
        painter.setFont(font);
        // A right-aligned glyph whose area reaches past the button's edge is clipped away whole
        // (the drop-down list's arrow was); its area ends at the edge at the latest.
        const int right = m_glyphWidthExtra > 0 ? width() - m_glyphOffsetX : width() + m_glyphWidthExtra;
        // On a button 100 px wide, an extra of 20 with offset 4 gives a width of 96, so the area
        // ends at 100. An extra of -10 with offset 0 ends it at 90, moving the glyph inwards.
        painter.drawText(QRect(m_glyphOffsetX, int(m_glyphOffsetY), right, int(h)),
                         Qt::AlignRight | Qt::AlignVCenter, glyphText);
    }
}
