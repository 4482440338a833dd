#pragma once

class QObject;
class QResizeEvent;
class QWidget;
class CCollector; // the main window's controller

// Hook points every dialog wrapper's constructor, every dialog body's resize event and the
// collector's resize event call. They do nothing; they exist so that one place can watch all
// dialogs without touching each of them.
void dialogCreatedHook(QObject *dialog);
void dialogResizedHook(QWidget *dialog, QResizeEvent *event);
void collectorResizedHook(CCollector *collector, QResizeEvent *event);
