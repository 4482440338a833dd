#include "ConsoleMessage.h"

namespace {

const QString linkTag = QStringLiteral("ClickLink");
const QString domainTag = QStringLiteral("ClckImgSrcdomain");
const QString srcTag = QStringLiteral("ClckImgSrc");

// With absolute sources the value loses its scheme part: "file://" (7) before the picture's
// data-srcFull path in mode 2, 17 characters before the src in the other modes.
constexpr int absoluteCutMode2 = 7;
constexpr int absoluteCutOtherModes = 17;

} // namespace

ConsoleMessage ConsoleMessage::parse(const QString &message, bool handleLinks, bool absoluteImageSources,
                                     int imageClickMode)
{
    ConsoleMessage result;
    if (handleLinks && message.leftRef(linkTag.size()) == linkTag) {
        result.kind = Link;
        result.link = message.mid(linkTag.size() + 1);
        return result;
    }
    if (!message.startsWith(domainTag))
        return result;

    const QString rest = message.mid(domainTag.size());
    const int at = rest.indexOf(srcTag);
    // The tag right at the start means the page wrote no origin slot at all: not a report.
    if (at <= 0)
        return result;
    const QString value = rest.mid(at + srcTag.size()).trimmed();
    result.kind = Image;
    result.hostName = rest.left(at).trimmed();
    if (!absoluteImageSources)
        result.src = value;
    else
        result.src = value.mid(imageClickMode == 2 ? absoluteCutMode2 : absoluteCutOtherModes);
    return result;
}
