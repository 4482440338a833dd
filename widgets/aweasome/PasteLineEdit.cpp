#include "PasteLineEdit.h"

#include <QApplication>
#include <QClipboard>

namespace {
// Length of the codes the sign-in page hands out; half to one and a half of it is accepted.
constexpr int expectedCodeLength = 43;
}

PasteLineEdit::PasteLineEdit(QWidget *parent)
    : QLineEdit(parent), clipboard(QApplication::clipboard())
{
}

void PasteLineEdit::setAutoPaste(bool on)
{
    autoPaste = on;
}

void PasteLineEdit::clearClipboard()
{
    QApplication::clipboard()->clear();
}

void PasteLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (!autoPaste || !clipboard)
        return;
    const QString text = clipboard->text();
    const int n = text.length();
    if (n >= expectedCodeLength * 0.5 && n <= expectedCodeLength * 1.5) {
        setText(text);
        emit textPastedAutoSignal();
    }
}
