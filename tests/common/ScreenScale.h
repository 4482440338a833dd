#pragma once

#include "PlatformScreen.h"
#include "ScreenHelpers.h"

#include <QGuiApplication>
#include <QScreen>

// Records a physical screen width for which uiScalePercent() comes out as `percent`; false
// when no width gives it. PlatformScreen::setPhysicalScreenWidth(0) undoes it.
inline bool forceUiScalePercent(int percent)
{
    const int qtWidth = QGuiApplication::primaryScreen()->geometry().width();
    for (int p = qtWidth * 100 / percent - 3; p <= qtWidth * 100 / percent + 3; ++p) {
        if (p > 0 && qtWidth * 100 / p == percent) {
            PlatformScreen::setPhysicalScreenWidth(p);
            return uiScalePercent() == percent;
        }
    }
    return false;
}
