/*
 * A menu action whose own trigger signal is switched by making or dropping a connection, not by
 * the base's flag.
 */
#include "AweasomeActionComboBox.h"

namespace {
const int kNotConnected = -1;
const int kConnected = 2423;
} // namespace

AweasomeActionComboBox::AweasomeActionComboBox(const QString &text, const QFont &font, QObject *parent)
    : AweasomeAction(text, font, parent)
{
    // The row is the widget action's default widget and goes with it.
    setOwnsRow(false);
}

// Hides the base's non-virtual function of the same name: a call through an AweasomeAction pointer
// sets the base flag instead and leaves this connection alone.
void AweasomeActionComboBox::setEmitTriggered(bool on)
{
    if (on) {
        // A second connection would emit signalTriggered_ twice for one trigger.
        if (m_connectionState != kConnected) {
            m_connection = connect(this, &QAction::triggered, this, &AweasomeActionComboBox::emitThislTriggered);
            m_connectionState = kConnected;
        }
    } else {
        disconnect(m_connection);
        m_connectionState = kNotConnected;
    }
}

void AweasomeActionComboBox::emitThislTriggered()
{
    emit signalTriggered_(this);
}
