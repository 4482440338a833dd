#pragma once

#include <QAbstractItemView>
#include <QItemSelectionModel>

class QEvent;

// The selection a key that moves the current item makes in the item views (the grid and the
// cards), which let the user pick several items. Qt's own rule moves the current item alone
// when Control is held (Ctrl+End, Ctrl+Home, Ctrl+arrows, Ctrl+Page Up/Down): the preview then
// followed the current item while the highlight stayed behind, and a delete took the
// highlighted item, not the one on screen. Here every move takes the highlight with it (whole
// rows in a view that selects rows); with Shift (Control or not) the highlight runs from the
// anchor to the new current item, and every other event keeps the command it was given.
QItemSelectionModel::SelectionFlags keyMoveSelection(const QEvent *event,
                                                     QItemSelectionModel::SelectionFlags given,
                                                     QAbstractItemView::SelectionBehavior behavior);

// Whether the event is a key press that moves the current item (arrows, Home, End, Page
// Up/Down), whatever modifiers it carries.
bool isKeyMove(const QEvent *event);
