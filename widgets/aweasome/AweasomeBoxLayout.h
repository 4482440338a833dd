#pragma once

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

class QWidget;

// A tight row or column of widgets: a Qt box layout without spacing or margins that fixes the
// size of the widget it is set on. A plain record: the Qt layout belongs to the widget, the
// record to whoever made it.
class AweasomeBoxLayout
{
public:
    AweasomeBoxLayout(bool horizontal, QWidget *parent);
    explicit AweasomeBoxLayout(QWidget *parent);
    ~AweasomeBoxLayout();

    void addWidget(QWidget *widget);
    void setAlignment(Qt::Alignment alignment);

    bool isHorizontal() const { return m_horizontal != 0; }
    // The Qt layout; null once the widget that held it is gone.
    QBoxLayout *layout() const;

protected:
    // Guarded: the widget owns the layout and may go first.
    QPointer<QHBoxLayout> m_hLayout;
    QPointer<QVBoxLayout> m_vLayout;
    int m_horizontal = 1;
};
