#pragma once

#include "AweasomePopupMenuAbstract.h"

#include <QPoint>

// A popup menu that lays its rows out itself, in as many columns as the space below its
// anchor requires: the space down to the bottom of the anchor's window when the columns fit
// that window, else down to the bottom of the screen.
class AweasomePopupMenuColumnar : public AweasomePopupMenuAbstract
{
    Q_OBJECT
public:
    explicit AweasomePopupMenuColumnar(QWidget *parent = nullptr);

    using AweasomePopupMenuAbstract::addAction;

    void addAweasomeAction(AweasomeAction *action);
    AweasomeAction *addSeparator();
    QAction *addAction(const QIcon &icon, const QString &text) override;
    AweasomeAction *addAction(const QString &text) override;
    AweasomeAction *addAction(double iconScale, int glyph, const QString &text) override;
    void clearActions() override;
    void setSelectionColor(const QColor &colour) override;

    int actionCount() const { return m_entries.size(); }
    void setCheckMode(bool on);
    void setItemHeight(int height);
    void setMenuFont(const QFont &font);
    void setIconScale(double scale);
    void setShowIcons(bool on);
    bool showIcons() const { return m_showIcons; }
    void setMaxHeight(int height);
    int maxHeight() const { return m_maxHeight; }
    void setFixedPosition(const QPoint &pos);
    void setAlignFlag(bool on) { m_alignFlag = on; }
    void setXOffset(int offset) { m_xOffset = offset; }
    void setFrameStyle(const QColor &colour);
    int margin() const { return m_margin; }
    void copySettings(AweasomePopupMenuColumnar *other);

    void showMenu(bool arrange);
    void arrangeColumns();
    int spaceToEndOfScreen() const;
    // The room between the anchor and the bottom of the anchor's window; -1 for a menu shown at
    // a fixed place or without an anchor.
    int spaceToEndOfWindow() const;
    // Lays the entries out in columns no higher than the current maximum height, rows of `h`.
    void arrangeWithin(int h);
    QList<int> columnWidths() const { return m_columnWidths; }
    bool isLaidOut() const { return m_laidOut; }
    // The size the rows were last arranged in; a menu not arranged yet is QMenu's own.
    QSize sizeHint() const override;

public slots:
    void show();
    void processActionTriggered(AweasomeAction *action);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Computes m_columnWidths for columns of rowsPerColumn non-separator entries;
    // with place set, also moves and widens the rows.
    void layoutColumns(int columns, int rowsPerColumn, bool place);
    void styleEntryRow(AweasomeAction *action) const;
    int safeItemHeight() const;

    int m_maxHeight = 400;
    int m_margin = 1;
    bool m_showIcons = false;
    QPoint m_fixedPosition;
    bool m_hasFixedPosition = false;
    bool m_alignFlag = false;
    QList<int> m_columnWidths;
    bool m_laidOut = false;
    QSize m_arrangedSize;
    int m_xOffset = 0;
};
