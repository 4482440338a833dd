#pragma once

#include "AweasomeAction.h"

// An entry of the drop-down combo box: knows its position there and two title texts.
class AweasomeActionComboBox : public AweasomeAction
{
    Q_OBJECT
public:
    AweasomeActionComboBox(const QString &text, const QFont &font, QObject *parent = nullptr);

    // Connects (once) or disconnects triggered to emitThislTriggered.
    void setEmitTriggered(bool on);

    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    QString captionText() const { return m_captionText; }
    void setCaptionText(const QString &text) { m_captionText = text; }
    QString suffixText() const { return m_suffixText; }
    void setSuffixText(const QString &text) { m_suffixText = text; }
    int connectionState() const { return m_connectionState; }

signals:
    void signalTriggered_(AweasomeActionComboBox *action);

public slots:
    void emitThislTriggered();

private:
    int m_connectionState = -1;
    int m_index = 0;
    QString m_captionText;
    QString m_suffixText;
    QMetaObject::Connection m_connection;
};
