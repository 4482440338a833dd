/*
 * Shows a month calendar in a popup window, grows by a row when the check box is asked for, and
 * closes as accepted once a valid date is picked; closed in another way, it leaves m_picked
 * invalid.
 */
#include "CDateCalendarPopup.h"

#include "AweasomeCheckBox.h"

#include <QCalendarWidget>

namespace {
constexpr int kBoxRowHeight = 20;
constexpr int kBoxIndent = 5;
}

CDateCalendarPopup::CDateCalendarPopup(QWidget *parent)
    : QDialog(parent, Qt::Popup)
    , m_calendar(new QCalendarWidget(this))
    , m_currentDateBox(new AweasomeCheckBox(this))
{
    m_calendar->adjustSize();
    m_calendar->move(0, 0);
    m_currentDateBox->hide();
    resize(m_calendar->size());
    connect(m_calendar, &QCalendarWidget::clicked, this, &CDateCalendarPopup::pickDate);
    connect(m_calendar, &QCalendarWidget::activated, this, &CDateCalendarPopup::pickDate);
}

void CDateCalendarPopup::showCurrentDateBox(const QString &caption, bool checked)
{
    const QSize c = m_calendar->size();
    // The calendar keeps its place and size; the box gets the 20 pixels added below it.
    setFixedSize(c.width(), c.height() + kBoxRowHeight);
    m_currentDateBox->resize(c.width() - kBoxIndent, kBoxRowHeight);
    m_currentDateBox->move(kBoxIndent, c.height());
    m_currentDateBox->setText(caption.isEmpty() ? QStringLiteral("Current date") : caption);
    m_currentDateBox->setChecked(checked);
    m_currentDateBox->show();
}

void CDateCalendarPopup::pickDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_picked = date;
    accept();
}
