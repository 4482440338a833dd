#pragma once

#include <QWidget>

// A pane of the creator window's splitter. It only reports its resizes, so that the window
// lays the pane's widgets out again.
class CReportCreatorPane : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

signals:
    void updateWidgetGeometry();

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        emit updateWidgetGeometry();
    }
};
