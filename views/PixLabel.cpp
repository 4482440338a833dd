/*
 * Builds a label's pixel text from padding, number and unit, reading the tag anew on each call; a
 * null label is ignored.
 */
#include "PixLabel.h"

#include "Translation.h"

namespace {
const QString kUnit = QStringLiteral("px  ");
}

PixLabel::PixLabel(QWidget *parent) : QLabel(parent)
{}

void setPixelLabelText(PixLabel *label, int pixels)
{
    if (!label)
        return;
    QString text;
    if (pixels < 100)
        text = QStringLiteral("  ");
    text += QString::number(pixels) + QLatin1Char(' ') + (label->tag ? translateText(kUnit) : kUnit);
    label->setText(text);
}
