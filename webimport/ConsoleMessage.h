#pragma once

#include <QString>

// What one console line of an instrumented page reports. The page's script writes a picked
// picture as "ClckImgSrcdomain <origin> ClckImgSrc <value>" and a clicked link as
// "ClickLink <href>"; every other line is the page's own and means nothing to the program.
class ConsoleMessage
{
public:
    enum Kind { Ignored, Link, Image };

    // The flags and the click mode as the page has them when the line arrives.
    static ConsoleMessage parse(const QString &message, bool handleLinks, bool absoluteImageSources, int imageClickMode);

    Kind kind = Ignored;
    QString link;     // Link: the text after "ClickLink "
    QString hostName; // Image: the origin in modes 0 and 1, empty in mode 2
    QString src;      // Image
};
