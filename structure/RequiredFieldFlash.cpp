#include "RequiredFieldFlash.h"

#include "WaitMs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

namespace {
const QString kErrorRule = QStringLiteral(" QLineEdit { border: 1 solid red;}");
constexpr int kPhaseMs = 50;
constexpr int kExtraFlashes = 3; // after the first
} // namespace

void flashRequiredField(QLineEdit *edit)
{
    if (!edit)
        return;
    const QString former = edit->styleSheet();
    const QString error = former + kErrorRule;
    // The waits run the event loop; the dialog (and the edit with it) may be gone afterwards.
    QPointer<QLineEdit> guard(edit);
    edit->setStyleSheet(error);
    QApplication::beep();
    waitMs(kPhaseMs);
    for (int i = 0; i < kExtraFlashes && guard; ++i) {
        guard->setStyleSheet(former);
        waitMs(kPhaseMs);
        if (!guard)
            break;
        guard->setStyleSheet(error);
        waitMs(kPhaseMs);
    }
    if (!guard)
        return;
    guard->setStyleSheet(former);
    guard->setFocus();
}
