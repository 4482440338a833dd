#pragma once

#include "AweasomePopupMenuAbstract.h"

// A one-column popup menu shown by Qt's own menu machinery and styled entirely by one
// QMenu style sheet, rebuilt whenever its look changes.
class AweasomePopupMenu : public AweasomePopupMenuAbstract
{
    Q_OBJECT
public:
    explicit AweasomePopupMenu(QWidget *parent = nullptr);

    using AweasomePopupMenuAbstract::addAction;

    void addAweasomeAction(AweasomeAction *action);
    QAction *addAction(const QIcon &icon, const QString &text) override;
    AweasomeAction *addAction(const QString &text) override;
    AweasomeAction *addAction(double iconScale, int glyph, const QString &text) override;
    void clearActions() override;
    void setSelectionColor(const QColor &colour) override;

    void setCheckMode(bool on);
    void copySettings(AweasomePopupMenu *other);
    void updateStyle();
    void widenForText(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
