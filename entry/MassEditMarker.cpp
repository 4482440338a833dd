/*
 * Keeps the mass-edit state in a widget property; only setMassEditMarker can mark an unmarked
 * editor.
 */
#include "MassEditMarker.h"

#include <QVariant>
#include <QWidget>

namespace {
const char kMarker[] = "isMassEdit";
}

bool isMassEditMarked(const QWidget *w)
{
    if (!w)
        return false;
    const QString v = w->property(kMarker).toString();
    return v == QLatin1String("true") || v == QLatin1String("true|edited");
}

void setMassEditMarker(QWidget *w, const char *value)
{
    if (!w)
        return;
    w->setProperty(kMarker, QString::fromLatin1(value));
    // A property change alone does not re-evaluate the selectors; setting the same sheet again
    // does.
    w->setStyleSheet(w->styleSheet());
}

void markMassEditEdited(QWidget *w)
{
    if (isMassEditMarked(w))
        setMassEditMarker(w, "true|edited");
}

void resetMassEditMarker(QWidget *w)
{
    if (isMassEditMarked(w))
        setMassEditMarker(w, "true");
}
