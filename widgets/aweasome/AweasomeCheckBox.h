#pragma once

#include <QCheckBox>

// The kit's check box: a press of any mouse button toggles it at once. Its own clicked signal
// hides the base's, so keyboard toggles (base handling) do not reach its connections.
class AweasomeCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit AweasomeCheckBox(QWidget *parent = nullptr);
    AweasomeCheckBox(QString text, QWidget *parent = nullptr);

signals:
    void clicked(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void init();
};
