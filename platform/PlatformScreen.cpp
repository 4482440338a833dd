/*
 * Keeps one process-wide width in device pixels; while none is recorded, each query reads the
 * primary screen afresh.
 */
#include "PlatformScreen.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

int g_physicalWidth = 0; // 0: nothing recorded

int primaryDeviceWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    // The ratio may be fractional, hence the rounding: 1536 logical pixels at 1.25 give 1920.
    return int(std::lround(screen->geometry().width() * screen->devicePixelRatio()));
}

} // namespace

void PlatformScreen::setPhysicalScreenWidth(int pixels)
{
    g_physicalWidth = pixels > 0 ? pixels : 0;
}

int PlatformScreen::physicalScreenWidth()
{
    return g_physicalWidth > 0 ? g_physicalWidth : primaryDeviceWidth();
}

void PlatformScreen::recordPhysicalScreenWidth()
{
    setPhysicalScreenWidth(primaryDeviceWidth());
}
