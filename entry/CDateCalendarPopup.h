#pragma once

#include <QDate>
#include <QDialog>

class AweasomeCheckBox;
class QCalendarWidget;

// The date editor's calendar: a popup window holding a month calendar and, on the
// default-values form, the "Current date" box. Clicking a date picks it and closes the popup.
// It runs through the modal seam, so that a test can pick a date and set the box.
class CDateCalendarPopup : public QDialog
{
    Q_OBJECT
public:
    explicit CDateCalendarPopup(QWidget *parent);

    QCalendarWidget *calendar() const { return m_calendar; }
    AweasomeCheckBox *currentDateBox() const { return m_currentDateBox; }

    // Shows the box below the calendar with its caption ("Current date" when empty).
    void showCurrentDateBox(const QString &caption, bool checked);

    bool datePicked() const { return m_picked.isValid(); }
    QDate pickedDate() const { return m_picked; }

public slots:
    void pickDate(const QDate &date);

private:
    QCalendarWidget *m_calendar;
    AweasomeCheckBox *m_currentDateBox;
    QDate m_picked;
};
