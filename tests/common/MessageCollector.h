#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <initializer_list>

// Collects the messages of the chosen kinds (warnings and criticals by default) that arrive
// while it lives, for checks such as "polishing this sheet warns of nothing": Qt reports a
// style sheet it cannot parse only as a warning. Other kinds go on to the handler that was
// there before. One collector at a time; messages from other threads are collected too.
class MessageCollector
{
public:
    explicit MessageCollector(std::initializer_list<QtMsgType> kinds = {QtWarningMsg, QtCriticalMsg})
        : m_kinds(kinds)
    {
        Q_ASSERT(!s_active);
        s_active = this;
        m_previous = qInstallMessageHandler(&MessageCollector::handle);
    }
    ~MessageCollector()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    MessageCollector(const MessageCollector &) = delete;
    MessageCollector &operator=(const MessageCollector &) = delete;

    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    bool isEmpty() const { return messages().isEmpty(); }
    // One message a line, for QVERIFY2.
    QString text() const { return messages().join(QLatin1Char('\n')); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_messages.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        MessageCollector *self = s_active;
        if (!self)
            return;
        if (!self->m_kinds.contains(type)) {
            if (self->m_previous)
                self->m_previous(type, context, message);
            return;
        }
        QMutexLocker lock(&self->m_mutex);
        self->m_messages << message;
    }

    inline static MessageCollector *s_active = nullptr;
    QList<QtMsgType> m_kinds;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_messages;
};
