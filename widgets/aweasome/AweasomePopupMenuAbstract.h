#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QMenu>
#include <QPointer>

#include "StyleRuleSet.h"

class AweasomeAction;

// Common base of the program's popup menus: the entry list, row metrics, check mode,
// selection colour and placement under an anchor widget.
class AweasomePopupMenuAbstract : public QMenu
{
    Q_OBJECT
public:
    explicit AweasomePopupMenuAbstract(QWidget *parent = nullptr);

    using QMenu::addAction;

    virtual void refreshActions();
    virtual QAction *addAction(const QIcon &icon, const QString &text) = 0;
    virtual AweasomeAction *addAction(const QString &text) = 0;
    // The glyph at the icon scale of 1.
    virtual AweasomeAction *addAction(int glyph, const QString &text) { return addAction(1.0, glyph, text); }
    virtual AweasomeAction *addAction(double iconScale, int glyph, const QString &text) = 0;
    virtual void clearActions() = 0;
    virtual void setSelectionColor(const QColor &colour) = 0;

    int itemHeight() const { return m_itemHeight; }
    void setItemHeight(int height) { m_itemHeight = height; }
    void setItemHeights(int height, int padding)
    {
        m_itemHeight = height;
        m_itemPadding = padding;
    }
    int itemPadding() const { return m_itemPadding; }
    QFont menuFont() const { return m_menuFont; }
    void setMenuFontValue(const QFont &font) { m_menuFont = font; }
    double iconScale() const { return m_iconScale; }
    void setIconScaleValue(double scale) { m_iconScale = scale; }
    QColor selectionColor() const { return m_selectionColor; }
    QSize screenSize() const { return m_screenSize; }
    bool checkMode() const { return m_checkMode; }
    QColor frameColor() const { return m_frameColor; }

    void setCheckModeFlag(bool on) { m_checkMode = on; }
    void setCentred(bool on) { m_centred = on; }
    void setAnchorToGrandparent(bool on) { m_anchorToGrandparent = on; }
    void setExclusiveCheck(bool on) { m_exclusiveCheck = on; }
    bool exclusiveCheck() const { return m_exclusiveCheck; }
    void setTitleText(const QString &title) { m_title = title; }

    void appendStyleSheet(const QString &rule);

    // Text colour of every entry row, the present ones and those added later; invalid
    // until set, and the rows keep their own colour until then.
    void setMenuTextColor(const QColor &colour);
    QColor menuTextColor() const { return m_textColor; }
    void popupUnderAnchor();

    // The entries in insertion order; entries deleted elsewhere come back as null.
    QList<AweasomeAction *> entries() const;

signals:
    void signalHide();

protected:
    void mousePressEvent(QMouseEvent *event) override;

    // The widget the menu opens under; null without a parent.
    QWidget *anchorWidget() const;

    bool m_checkMode = false;
    bool m_centred = true;
    int m_itemHeight = 40;
    int m_itemPadding = 15;
    QFont m_menuFont;
    bool m_anchorToGrandparent = false;
    QString m_title;
    QSize m_screenSize;
    bool m_exclusiveCheck = true;
    QColor m_selectionColor{Qt::gray};
    double m_iconScale = 1.0;
    QColor m_frameColor;
    QColor m_textColor;
    QList<QPointer<AweasomeAction>> m_entries;

private:
    StyleRuleSet m_rules;
};
