#pragma once

#include <QFont>
#include <QPointer>
#include <QWidgetAction>

class AweasomeMenuActionWidget;
class QActionGroup;

// An entry of the program's popup menus: a widget action whose row shows a glyph and
// a text. Operations on a row are forwarded only while the action and its row are valid.
class AweasomeAction : public QWidgetAction
{
    Q_OBJECT
public:
    AweasomeAction(double iconScale, int glyph, const QString &text, const QFont &font, QObject *parent = nullptr);
    AweasomeAction(int glyph, const QString &text, const QFont &font, QObject *parent = nullptr);
    AweasomeAction(const QString &text, const QFont &font, QObject *parent = nullptr);
    AweasomeAction(double iconScale, int glyph, const QString &text, QActionGroup *group, const QFont &font,
                   QObject *parent = nullptr);
    ~AweasomeAction() override;

    bool isAweasomeAction() const;

    QString text() const;
    QString caption() const;
    QFont font() const;
    void setFont(const QFont &font);
    double iconScale() const;
    void setIconScale(double scale);
    QSize iconSize() const;
    int textWidth() const;
    void moveRow(int x, int y);
    void hideRow();
    void setRowBackground(const QColor &colour);
    void setRowHoverBackground(const QColor &colour);
    void setGlyphHidden(bool on);
    void setGlyphMode(bool on);
    void setCompact(bool on);
    void setMinimumHeight(int height);

    void setCheckable(bool on);
    void setCheckedAndTrigger(bool checked, bool trigger);
    void setChecked(bool checked);
    bool isChecked() const;

    AweasomeMenuActionWidget *menuWidget() const;

    void setEmitTriggered(bool on) { m_emitTriggered = on; }
    bool emitsTriggered() const { return m_emitTriggered; }
    bool isSeparator() const { return m_separator; }
    void setSeparator(bool on) { m_separator = on; }

signals:
    void triggeredSignal(AweasomeAction *action);

public slots:
    void triggeredSlot();

protected:
    void setOwnsRow(bool on) { m_ownsRow = on; }

private:
    // The row widget may be deleted by a menu that adopted it as a child; the guarded
    // pointer turns into null then instead of dangling.
    QPointer<AweasomeMenuActionWidget> m_row;
    int m_tag = 23423;
    bool m_emitTriggered = false;
    bool m_separator = false;
    bool m_ownsRow = true;
};
