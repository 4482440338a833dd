/*
 * Styles the vertical and the horizontal scroll bar one by one, both under the same name prefix.
 */
#include "AweasomePlainTextEdit.h"

#include "ScrollBarStyle.h"

#include <QScrollBar>

AweasomePlainTextEdit::AweasomePlainTextEdit(CAppSettings *settings, QString name, QWidget *parent)
    : QPlainTextEdit(parent)
{
    applyScrollBarStyle(verticalScrollBar(), settings, name);
    applyScrollBarStyle(horizontalScrollBar(), settings, name);
}
