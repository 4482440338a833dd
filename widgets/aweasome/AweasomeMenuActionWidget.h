/*
 * Keeps the look of one menu row in step with its colours, font, check mark, icon scale and hover
 * state. The colour and font setters store their value and have buildTextStyles write both text
 * sheets anew, so entering and leaving the row only swap ready-made sheets. For the glyph,
 * setIconState picks a colour from the hover and check state, and setIconColor renders the pixmap
 * in it.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QVariantMap>
#include <QWidget>

class AweasomeLabel;
class GlyphIconKit;
class QLabel;

// One row of a popup menu: a glyph label and a text label, recoloured on hover by
// replacing (not appending to) their style sheets.
class AweasomeMenuActionWidget : public QWidget
{
    Q_OBJECT
public:
    AweasomeMenuActionWidget(double iconScale, int glyph, const QString &text, const QFont &font,
                             QWidget *parent = nullptr);
    ~AweasomeMenuActionWidget() override;

    bool isAweasomeMenuActionWidget() const;

    void updateStyle();
    // The new normal sheet is applied at once only when the row is not hovered; a hovered row gets
    // it on leaving, through updateStyle.
    void buildTextStyles();
    void setIconState(bool hovered);
    void setIconColor(const QColor &colour);

    void setBackgroundColor(const QColor &colour);
    void setHoverBackgroundColor(const QColor &colour);
    // Text colour of the row when it is not hovered.
    void setTextColor(const QColor &colour);
    QColor textColor() const { return m_textColor; }
    void setFont(const QFont &font);

    void setCheckable(bool on);
    // Ignored unless the row is checkable; setCheckable(false) also drops the mark.
    void setChecked(bool on);
    bool isCheckable() const { return m_checkable; }
    bool isChecked() const { return m_checked; }
    QString text() const { return m_text; }
    QFont font() const { return m_font; }
    double iconScale() const { return m_iconScale; }
    QSize iconSize() const;

    void setIconScale(double scale);
    void setCompact(bool on);
    bool isCompact() const { return m_compact; }
    // Writes the same paint flag of the icon label as setCompact and setChecked, so the last call
    // of the three decides whether the glyph shows.
    void setGlyphHidden(bool on);
    void setGlyphMode(bool on);
    bool glyphMode() const { return m_glyphMode; }

    void setRowWidth(int width);
    void setRowHeight(int height);
    // Off at first: a press emits signalMousePress only after this was switched on.
    void setPressSignal(bool on) { m_pressSignal = on; }

    AweasomeLabel *iconLabel() const { return m_iconLabel; }
    QLabel *textLabel() const { return m_textLabel; }
    QColor backgroundColor() const { return m_backgroundColor; }
    QColor hoverBackgroundColor() const { return m_hoverBackgroundColor; }
    bool isHovered() const { return m_hovered; }

signals:
    void signalMousePress();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_normalTextStyle;
    QString m_hoverTextStyle;
    bool m_glyphMode = false;
    GlyphIconKit *m_kit = nullptr;
    QColor m_iconColor;
    QColor m_hoverIconColor{Qt::white};
    QVariantMap m_iconOptions;
    AweasomeLabel *m_iconLabel = nullptr;
    QLabel *m_textLabel = nullptr;
    QFont m_font;
    QColor m_textColor{QStringLiteral("#333333")};
    QColor m_hoverTextColor{Qt::white};
    QColor m_backgroundColor{Qt::white};
    QColor m_hoverBackgroundColor{QStringLiteral("#AAAAAA")};
    bool m_hovered = false;
    double m_iconScale = 1.0;
    bool m_checkable = false;
    bool m_checked = false;
    QString m_text;
    bool m_pressSignal = false;
    bool m_compact = false;
    bool m_glyphHidden = false;
    int m_tag = 26423;
};
