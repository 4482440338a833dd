#pragma once

#include <QScrollArea>

class CAppSettings;

// A scroll area with the kit's scroll bars that reports navigation keys as signals instead of
// scrolling; no key reaches the base handling or the parent.
class ScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    // `name` prefixes the scroll-bar rules.
    ScrollArea(CAppSettings *settings, QString name, QWidget *parent = nullptr);

    void appendStyleSheet(QString rule);
    // When set, every key also emits keyPressEventSignal.
    void setEmitAllKeys(bool on);
    QString name() const;

signals:
    void signalKeyPressed(QKeyEvent *event);
    void enterPressedSignal();
    void deletePressedSignal();
    void keyPressEventSignal(QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    CAppSettings *settings;
    bool emitAllKeys = false;
    QString areaName;
};
