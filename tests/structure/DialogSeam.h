#pragma once

#include "ModalSeam.h"

#include <QStringList>

// Answers every box and chooser the dialogs of a structure test open, and remembers the
// boxes as title + ": " + text.
struct DialogSeam
{
    QStringList boxes;
    QString openFileAnswer; // what the open-file chooser returns
    QString folderAnswer;   // what the folder chooser returns
    ModalSeam::Handler previous;

    DialogSeam()
    {
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            if (r.kind == QLatin1String("openFile"))
                a.path = openFileAnswer;
            else if (r.kind == QLatin1String("folder"))
                a.path = folderAnswer;
            else
                boxes.append(r.title + QStringLiteral(": ") + r.text);
            return a;
        });
    }
    ~DialogSeam() { ModalSeam::install(previous); }
};
