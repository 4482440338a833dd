#pragma once

#include <QDate>
#include "StartShownLineEdit.h"
#include <QStringList>

class AweasomePushButton;

// The Date field editor: a whole date as three numeric blocks separated by "/", typed block
// by block, stepped with Up and Down, pasted, or picked from a calendar popup. A part may be
// unknown; it shows as "-" while `date` holds its placeholder (year 2000, month 1, day 1).
class CDateEdit : public StartShownLineEdit
{
    Q_OBJECT
public:
    // With the entry form's Control flag and a marking owner (null: the editor itself) the
    // editor takes part in the mass-edit marker.
    CDateEdit(const QString &format, bool *resetModifier, QWidget *parent, QWidget *owner = nullptr);
    // Without mass-edit marking (the form editor's preview of a page).
    CDateEdit(const QString &format, QWidget *parent);

    void setFormat(const QString &format);
    QString dateFormat() const { return format; }

    QDate date() const { return m_date; }
    bool yearUnknown() const { return m_yearUnknown; }
    bool monthUnknown() const { return m_monthUnknown; }
    bool dayUnknown() const { return m_dayUnknown; }

    void setCurrentDateOption(bool shown, bool checked, const QString &caption);
    bool currentDateShown() const { return m_currentDateShown; }
    bool currentDateChecked() const { return m_currentDateChecked; }

    AweasomePushButton *calendarButton() const { return m_calendarButton; }

signals:
    void focusOut();
    void signalMouseClickEv();
    void signalPopup();

public slots:
    void setDate(const QDate &d, bool setY = true, bool setM = true, bool setD = true);
    void setDate(int y, int m, int d);
    void calcInput(bool needSelectNextBlock = true);
    void slotEditText();
    void setTextEmitTextEdited(const QString &text);
    void onShowCalendar();
    void onSelectNextBlock(const QString &text);
    bool onSelectionChanged();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    struct Value
    {
        QDate date;
        bool yearUnknown, monthUnknown, dayUnknown;
        bool operator==(const Value &o) const
        {
            return date == o.date && yearUnknown == o.yearUnknown && monthUnknown == o.monthUnknown
                && dayUnknown == o.dayUnknown;
        }
    };

    void init(const QString &format);
    void updateText();
    QString formatted(const QStringList &parts) const;
    void selectFirstBlock();
    void selectNextBlock(bool enterPressed, const QString &dateText, bool validate);
    void selectBlockAfter(const QString &kind);
    void pasteDate();
    // The block (0..2) holding cursor position pos in text, -1 when the text has no three blocks.
    static int blockAt(const QString &text, int pos);
    // Takes a completed block into the value: a zero part keeps its present value and flag.
    void takeParts(int y, int m, int d);
    void setTextQuietly(const QString &text);

    bool markingEnabled() const { return resetModifier && owner; }
    bool modifierDown() const { return resetModifier && *resetModifier; }
    Value value() const { return {m_date, m_yearUnknown, m_monthUnknown, m_dayUnknown}; }
    // Marks the owner edited when the value or an unknown flag differs from the one the form
    // filled in (or the one a reset took back), so that rebuilds of an unchanged date mark nothing.
    void markIfChanged();

    QString format;
    QStringList blocks;
    QDate m_date;
    bool m_yearUnknown = false;
    bool m_monthUnknown = false;
    bool m_dayUnknown = false;
    Value baseline;

    QString lastText;
    int lastCursorPos = 0;
    int cursorPos = -1;
    int currentBlock = 0;
    int lastKey = 0;
    bool ctrlHeld = false;
    bool firstPressPending = true;
    bool formatPending = true;
    bool textConnectionReleased = false;

    bool *resetModifier = nullptr;
    QWidget *owner = nullptr;

    bool m_currentDateShown = false;
    bool m_currentDateChecked = false;
    QString currentDateCaption;

    AweasomePushButton *m_calendarButton = nullptr;
};
