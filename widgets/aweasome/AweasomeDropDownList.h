#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

class AweasomeAction;
class AweasomeActionComboBox;
class AweasomePopupMenuColumnar;
class AweasomePushButton;
class QVBoxLayout;

// A flat title button with a small down arrow that opens a columnar popup menu of entries.
// The list grows to fit its title and shrinks only through the explicit size operations, and
// never below the width of the last measured text.
class AweasomeDropDownList : public QWidget
{
    Q_OBJECT
public:
    explicit AweasomeDropDownList(QWidget *parent = nullptr);
    AweasomeDropDownList(const QString &title, QWidget *parent = nullptr);
    ~AweasomeDropDownList() override;

    AweasomePushButton *titleButton() const { return m_titleButton; }
    AweasomePopupMenuColumnar *menu() const { return m_menu; }
    QString titleText() const { return m_titleText; }
    int textWidth() const { return m_textWidth; }
    bool isPressed() const { return m_pressed; }
    int extraWidth() const { return m_extraWidth; }
    bool fitsToText() const { return m_fitToText; }

    AweasomeAction *addItem(const QString &text);
    AweasomeAction *addGlyphItem(int glyph, const QString &text);
    void refreshMenu();

    void setMenuItemHeight(int height);
    int menuItemHeight() const;
    QFont menuFont() const;
    // The menu's font, as menuFont; the title's font is the title button's.
    QFont font() const;
    void setMenuCheckable(bool on);
    void setMenuSelectionColor(const QColor &colour);
    void setMenuCentered(bool on);

    void setTitleWidthExtra(int extra);
    void resizeTitle(const QSize &size);
    void resizeTitle(int width, int height);
    void setFixedWidth(int width);
    void setFixedHeight(int height);
    void setExtraWidth(int extra) { m_extraWidth = extra; }
    void setEmitSizeChanged(bool on) { m_emitSizeChanged = on; }
    bool emitsSizeChanged() const { return m_emitSizeChanged; }

    // Widens the list to show text whole in the title font; never narrows it.
    void fitWidthToText(const QString &text);

signals:
    void sizeChanged(QSize size);
    void showAlignMenuSignal();

public slots:
    void setDisabled(bool value);
    void setTitle(QString value, bool setWidthToZero);
    void setTitle(QString value);
    void setTitle(AweasomeActionComboBox *action);
    void setEnabled(bool value);
    void mouseMoveEvent(QMouseEvent *_event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *_event) override;
    void mouseLeave();
    void enterMouse();
    void slotAboutToHide();

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

    QString m_titleText;
    int m_textWidth = 0; // pixels, in the title button's font
    bool m_pressed = false;
    int m_extraWidth = 30; // pixels
    QPointer<AweasomePopupMenuColumnar> m_menu;
    QPointer<AweasomePushButton> m_titleButton;
    bool m_fitToText = false;
    bool m_emitSizeChanged = false;

private:
    QVBoxLayout *m_layout = nullptr;
};
