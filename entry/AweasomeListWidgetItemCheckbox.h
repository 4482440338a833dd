#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class CAppSettings;

// The painted row of a check list: a check-mark glyph of the icon font, the row text and a
// hover colour. The list places it into its row as the item widget.
class AweasomeListWidgetItemCheckbox : public QWidget
{
    Q_OBJECT
public:
    explicit AweasomeListWidgetItemCheckbox(CAppSettings *settings);

    // Stores the state; with `notify` the change is reported through valueCustomChanged.
    void setValue(bool checked, bool notify);
    bool value() const { return m_checked; }

    QString text() const { return m_text; }
    void setText(const QString &text);
    int sizeValue() const { return m_sizeValue; }
    void setSizeValue(int value) { m_sizeValue = value; }
    CAppSettings *settings() const { return m_settings; }
    void setSettings(CAppSettings *settings) { m_settings = settings; }
    double leftMargin() const { return m_left; }
    double topMargin() const { return m_top; }
    double rightMargin() const { return m_right; }
    double bottomMargin() const { return m_bottom; }
    void setMargins(double left, double top, double right, double bottom);
    QColor markColor() const { return m_markColor; }
    void setMarkColor(const QColor &colour);
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    int glyph() const { return m_glyph; }
    void setGlyph(int glyph);
    QColor hoverBackground() const { return m_hoverBackground; }
    void setHoverBackground(const QColor &colour);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &colour);
    // The fonts the row paints its text and its mark with, grown with the text scale.
    QFont textFont() const;
    QFont markFont() const;
    // High enough for the row's text and mark at the text scale.
    QSize sizeHint() const override;

signals:
    void valueCustomChanged();

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_text;
    int m_sizeValue = 20;
    bool m_checked = false;
    CAppSettings *m_settings;
    double m_left = 0;
    double m_top = 0;
    double m_right = 0;
    double m_bottom = 0;
    QColor m_markColor{QStringLiteral("#A8A8A9")};
    bool m_hovered = false;
    int m_glyph = 0xF00C; // the icon font's check mark
    QColor m_hoverBackground{QStringLiteral("#E5F3FF")};
    QColor m_textColor{QStringLiteral("black")};
};
