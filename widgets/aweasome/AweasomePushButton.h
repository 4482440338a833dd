#pragma once

#include "StyleRuleSet.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointF>
#include <QToolButton>
#include <QVariantMap>

class CAppStyle;
class GlyphIconKit;

// The program's standard button: paints one icon-font glyph itself, optionally a circle
// behind it, and takes its colours for the normal, hover, pressed, checked and disabled
// states from rules it appends to its own style sheet.
class AweasomePushButton : public QToolButton
{
    Q_OBJECT
public:
    AweasomePushButton(QWidget *parent, int glyph, const QColor &iconColor, const QColor &backgroundColor,
                       double iconScale, bool mirrorGlyph, bool pressedRule);
    AweasomePushButton(QWidget *parent, int glyph, const QColor &iconColor, double iconScale, bool mirrorGlyph,
                       bool pressedRule);
    AweasomePushButton(AweasomePushButton *source, QWidget *parent);
    AweasomePushButton(AweasomePushButton *source, const QString &text, QWidget *parent);
    AweasomePushButton(AweasomePushButton *source, const QString &text, int glyph, QWidget *parent);

    void appendStyleSheet(const QString &rule);

    void setText(const QString &text);
    void setButtonFont(const QFont &font);
    void setButtonSize(int width, int height);
    void setButtonSize(const QSize &size);
    void setButtonWidth(int width);
    void setIconScale(double scale);
    double iconScale() const { return m_iconScale; }
    void setGlyph(const int &glyph);
    int glyph() const { return m_glyph; }

    void setIconColors(const QColor &normal, const QColor &hover);
    void setIconColor(const QColor &colour);
    void setIconDisabledColor(const QColor &colour);
    void setBackgroundColor(const QColor &colour);
    void setBackgroundColors(const QColor &normal, const QColor &hover);
    bool setHoverBackgroundColor(const QColor &colour);
    void setTextColors(const QColor &normal, const QColor &hover);
    void setTextColor(const QColor &colour);
    void setHoverColors(const QColor &icon, const QColor &text, const QColor &background);
    void setHoverIconAndTextColors(const QColor &icon, const QColor &text);
    void setDisabledTextColor(const QColor &colour);
    void setPressedColorRule(const QColor &colour);
    void setPressedEffectValue(int value);
    void setCheckedColorSet(const QColor &background, const QColor &icon, const QColor &text);
    void setCheckedColors(const QColor &background, const QColor &foreground);
    void setCheckedColorPair(AweasomePushButton *other);
    void setMaximumIconHeight(int height);
    void setMinimumIconHeight(int height);

    void setCircleOptions(bool on, const QColor &normal, const QColor &hover);
    void setCircleColors(const QColor &normal, const QColor &hover);
    void setCircleScale(double scale);
    double circleScale() const { return m_circleScale; }
    void setMarginRatios(const QPointF &ratios);
    void setGlyphOffset(double offsetY);
    double glyphOffset() const { return m_glyphOffsetY; }
    void setGlyphOffsetX(int offsetX);
    int glyphOffsetX() const { return m_glyphOffsetX; }
    void setGlyphWidthExtra(int extra);
    void setIconWidthExtra(int extra);
    void setTextWidthExtra(int extra);
    void setGlyphAlignment(const int &alignment);
    void setHoverWhenChecked(bool on);
    void setEnterLeaveSignals(bool on);

    void setFirstOptionFlag(bool on) { m_firstOption = on; }
    // Stored and never read: the windows that build buttons still set it, and it has no
    // visible effect on the button.
    void setSecondOptionFlag(bool on) { m_secondOption = on; }
    // Stored and never read, kept for the windows that set it.
    void setThirdOptionFlag(bool on) { m_thirdOption = on; }
    void setFourthOptionFlag(bool on) { m_fourthOption = on; }
    void setFifthOptionFlag(bool on) { m_fifthOption = on; }
    void setSixthOptionFlag(bool on) { m_sixthOption = on; }
    // Stored and never read, kept for the windows that set it: the frame is the style sheet's.
    void setFrameOption(bool on) { m_frameOption = on; }
    void setCaption(const QString &caption) { m_caption = caption; }

    QColor backgroundColor() const { return m_backgroundColor; }
    QColor hoverBackgroundColor() const { return m_hoverBackgroundColor; }
    QColor activeIconColor() const { return m_hoverIconColor; }
    QColor hoverTextColor() const { return m_hoverTextColor; }
    QColor checkedBackgroundColor() const { return m_checkedBackgroundColor; }
    QColor checkedIconColor() const { return m_checkedIconColor; }
    QColor checkedTextColor() const { return m_checkedTextColor; }
    QColor circleColor() const { return m_circleColor; }
    QColor circleHoverColor() const { return m_circleHoverColor; }
    bool isHovered() const { return m_hovered; }

    // The colour the glyph is painted in now, and the circle's (state as paintEvent sees it).
    QColor currentGlyphColor() const;
    QColor currentCircleColor() const;

signals:
    void mousePressEventSignal(QMouseEvent *event);
    void mouseMoveEventSignal(QMouseEvent *event);
    void enterEventSignal(QEvent *event);
    void leaveEventSignal(QEvent *event);
    void focusOutSignal();
    void clickSignal(AweasomePushButton *button);
    void checkedChangedSignal(bool checked);

public slots:
    void updateBackgroundColorStyle(CAppStyle *style);
    void setChecked(bool value);
    void setIconSize(QSize size);
    void setIconSize(int width, int height);
    void leaveEvent();
    void enterEvent();
    void leaveEventWrapper();
    void setToolButtonStyle(Qt::ToolButtonStyle style);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Enabling or disabling returns the look to normal or checked. Handled as an event, not in
    // a setEnabled of our own, so that QWidget::setEnabled and setDisabled through any pointer,
    // and a parent that is enabled or disabled, do the same.
    void changeEvent(QEvent *event) override;

private:
    // No maximum until one is set. 655534, not 65535, is deliberate: it is the value the
    // buttons have always had, and any height above every screen serves.
    static constexpr int kUnboundedIconHeight = 655534;

    void rebuildCircleIcons();
    QIcon circleIcon(const QColor &background, const QIcon &glyphIcon) const;

    StyleRuleSet m_rules;

    QFont m_fontCopy;
    QString m_caption;
    bool m_thirdOption = false;
    int m_textWidthExtra = 0;
    bool m_fourthOption = true;
    int m_iconWidthExtra = 4;
    int m_pressedValue = 200;
    GlyphIconKit *m_kit = nullptr;
    QVariantMap m_iconOptions;
    double m_iconScale = 1.0;
    QColor m_iconColor;
    QColor m_hoverIconColor;
    QColor m_textColor;
    QColor m_hoverTextColor;
    QColor m_disabledTextColor;
    bool m_hasDisabledTextColor = false;
    QColor m_backgroundColor;
    QColor m_hoverBackgroundColor;
    QColor m_pressedBackgroundColor;
    int m_glyph = -1;
    bool m_pressedRule = true;
    bool m_enterLeaveSignals = false;
    QColor m_checkedIconColor;
    QColor m_checkedBackgroundColor;
    QColor m_checkedTextColor;
    bool m_sixthOption = false;
    int m_maxIconHeight = kUnboundedIconHeight;
    bool m_hasMaxIconHeight = false;
    int m_minIconHeight = 0;
    bool m_hasMinIconHeight = false;
    QIcon m_normalGlyphIcon;
    QIcon m_hoverGlyphIcon;
    bool m_checked = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_frameOption = true;
    bool m_circleMode = false;
    double m_circleScale = 1.0;
    QPointF m_marginRatios{0.1, 0.1};
    QColor m_circleColor;
    QColor m_circleHoverColor;
    QColor m_circlePressedColor;
    bool m_fifthOption = false;
    QIcon m_circleNormalIcon;
    QIcon m_circleHoverIcon;
    QColor m_disabledIconColor;
    bool m_hasDisabledIconColor = false;
    bool m_hoverWhenChecked = false;
    double m_glyphOffsetY = 0.0;
    int m_glyphOffsetX = 0;
    int m_glyphWidthExtra = 0;
    bool m_secondOption = false;
    int m_glyphAlignment = 0;
    bool m_firstOption = false;
};
