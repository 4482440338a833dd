/*
 * Empty bodies with unnamed arguments, so a call changes nothing.
 */
#include "DialogHooks.h"

void dialogCreatedHook(QObject *)
{
}

void dialogResizedHook(QWidget *, QResizeEvent *)
{
}

void collectorResizedHook(CCollector *, QResizeEvent *)
{
}
