#pragma once

#include "ModalSeam.h"

#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>

// One scripted answer to the next question or name box: its result and, for a name box, the
// text typed first.
struct Reply
{
    int result;
    QString name;
};

// Answers boxes from a script and records every box asked, as "kind|title|text" (name boxes
// also with the name they started from). An unscripted box is cancelled, so no loop can hang.
class ScriptedBoxes
{
public:
    explicit ScriptedBoxes(QList<Reply> script = {})
        : m_script(std::move(script))
    {
        m_previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = -1;
            QString entry = r.kind + QLatin1Char('|') + r.title + QLatin1Char('|') + r.text;
            auto *line = r.dialog ? r.dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit")) : nullptr;
            if (line)
                entry += QLatin1Char('|') + line->text();
            asked.append(entry);
            if (r.kind == QLatin1String("info"))
                a.result = 0; // a message only has its OK; the script holds the questions
            else if (!m_script.isEmpty()) {
                const Reply reply = m_script.takeFirst();
                a.result = reply.result;
                if (line)
                    line->setText(reply.name);
            }
            return a;
        });
    }
    ~ScriptedBoxes() { ModalSeam::install(m_previous); }

    QStringList kinds() const
    {
        QStringList k;
        for (const QString &e : asked)
            k.append(e.section(QLatin1Char('|'), 0, 0));
        return k;
    }

    QStringList asked;

private:
    QList<Reply> m_script;
    ModalSeam::Handler m_previous;
};
