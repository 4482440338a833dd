#pragma once

// The physical size of the display, which Qt's logical geometry hides once the desktop scales
// its interface. Recorded once at start-up; the interface scale is derived from it.
class PlatformScreen
{
public:
    // Records the width in device pixels (values below 1 forget the recorded width).
    static void setPhysicalScreenWidth(int pixels);

    // The recorded width; without one, the primary screen's width in device pixels
    // (logical width times device-pixel ratio); 0 when there is no screen.
    static int physicalScreenWidth();

    // Reads the primary screen's width now and records it.
    static void recordPhysicalScreenWidth();
};
