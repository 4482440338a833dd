#pragma once

#include <QColor>
#include <QString>

class CAppSettings;
class QWidget;

// What the kit's combo boxes, font combo box, spin box and time edit share: the arrow glyph
// with its colours, the sheet the widget builds for itself (every rule starts with the
// selector prefix naming the form), and the popup preparation of the combo boxes.
// Not a QObject; the combo boxes' meta-object casts answer its name.
class AweasomeComboBoxAbstract
{
public:
    // The arrows the boxes draw (icon font code points).
    static constexpr int kAngleDownGlyph = 0xF107;
    static constexpr int kAngleUpGlyph = 0xF106;

    // `widget` is the decorated combo box, or null for the spin box and the time edit.
    AweasomeComboBoxAbstract(QString selectorPrefix, CAppSettings *settings, int glyph, QColor color, QWidget *widget);
    virtual ~AweasomeComboBoxAbstract() = default;

    // Rebuilds `styleSheet`.
    virtual void buildStyleSheet() = 0;
    // Opens the base class's popup.
    virtual void openBasePopup() = 0;

    // Rebuilds the sheet and appends it to the widget's own sheet (which only grows); does
    // nothing without a decorated widget.
    void updateStyleSheet();
    // Fits the popup container to the widget, then opens the popup, never taller than the cap.
    void showPopup();
    void setGlyphColors(QColor normal, QColor hover, QColor disabled);
    // Takes effect at the next paint.
    void setHovered(bool on);
    void setAuxFlag(bool on);
    void setAuxValue(int value);

protected:
    // The rgb text of a grey tinted to the colour scheme.
    QString tintedRgb(const QString &hex) const;
    QColor tinted(const QString &hex) const;
    // Draws the up and down glyphs over the right end of `target` (spin box, time edit).
    void paintArrowGlyphs(QWidget *target, int upGlyph) const;

    QWidget *widget;
    int glyph;
    QColor glyphColor;
    QColor glyphHoverColor;
    QColor glyphDisabledColor;
    bool hovered = false;
    int glyphLeft = 0;
    int glyphTopOffset = 0;
    int glyphWidthAdjust = 0;
    double iconScale = 0.5;
    QString styleSheet;
    CAppSettings *settings;
    bool auxFlag = false;
    int auxValue = 0;
    QString selectorPrefix;
    bool firstPopup = true;
};
