/*
 * Resolves named outside addresses, letting a user's stored value override a built-in one. Each
 * constant is only a name; with a prefix added it becomes a key in storedAnswers, the map that
 * saveSettings writes and loadSettings reads back. Reading looks in that map first and then in a
 * fixed table of defaults, while setting compares with the same table to decide whether an entry
 * is needed at all. The URL getters at the end are thin lookups over this, except that the user
 * guide falls back to a local file.
 */
#include "CAppSettings.h"

#include <QHash>
#include <QUrl>

// Part of the keys in saved settings files, as are the names below: "address." and "updateCheck"
// give "address.updateCheck". Changing either part leaves entries already stored under the old key
// unread.
const char CAppSettings::kAddressKeyPrefix[] = "address.";
const char CAppSettings::kUserGuideFile[] = "guide/index.html";

const char CAppSettings::kUpdateCheckAddress[] = "updateCheck";
const char CAppSettings::kInstallerAddress[] = "installer";
const char CAppSettings::kManualDownloadAddress[] = "manualDownload";
const char CAppSettings::kWhatsNewAddress[] = "whatsNew";
const char CAppSettings::kServerMessagesAddress[] = "serverMessages";
const char CAppSettings::kAddOnsAddress[] = "addOns";
const char CAppSettings::kOnlineTemplatesAddress[] = "onlineTemplates";
const char CAppSettings::kManualAddress[] = "manual";
const char CAppSettings::kHomePageAddress[] = "homePage";
const char CAppSettings::kSetupPageAddress[] = "setupPage";
const char CAppSettings::kSupportMailAddress[] = "supportMail";
const char CAppSettings::kImageSearchPageAddress[] = "imageSearchPage";

// The "search." and "webSearch." names are separate settings even for the same site:
// "search.eBayCom" defaults to a search address and "webSearch.eBay" to the bare site, and setting
// one leaves the other alone.
const char CAppSettings::kBidStartAddress[] = "search.bidStart";
const char CAppSettings::kEBayComAddress[] = "search.eBayCom";
const char CAppSettings::kEBayCoUkAddress[] = "search.eBayCoUk";
const char CAppSettings::kEBayFrAddress[] = "search.eBayFr";
const char CAppSettings::kEBayDeAddress[] = "search.eBayDe";
const char CAppSettings::kEBayEsAddress[] = "search.eBayEs";
const char CAppSettings::kEBayItAddress[] = "search.eBayIt";
const char CAppSettings::kDelcampeAddress[] = "search.delcampe";
const char CAppSettings::kFormEBayAddress[] = "webSearch.eBay";
const char CAppSettings::kFormAmazonAddress[] = "webSearch.amazon";
const char CAppSettings::kFormDelcampeAddress[] = "webSearch.delcampe";
const char CAppSettings::kSearchEngineHomeAddress[] = "webSearch.engineHome";
const char CAppSettings::kCloudWebAddress[] = "cloud.web";
const char CAppSettings::kCloudApiAddress[] = "cloud.api";
const char CAppSettings::kCloudContentAddress[] = "cloud.content";
const char CAppSettings::kCloudAppKey[] = "cloud.appKey";
const char CAppSettings::kColnectSiteAddress[] = "colnect.site";
const char CAppSettings::kColnectImageAddress[] = "colnect.images";

namespace {

// Built on the first call and shared from then on, so the reference stays valid for callers. A
// name without an entry here, such as kCloudAppKey, has an empty default.
const QHash<QString, QString> &publicSiteDefaults()
{
    static const QHash<QString, QString> defaults = {
        {QLatin1String(CAppSettings::kBidStartAddress), QStringLiteral("https://www.bidstart.com")},
        {QLatin1String(CAppSettings::kEBayComAddress), QStringLiteral("https://www.ebay.com/sch/i.html?_nkw=")},
        {QLatin1String(CAppSettings::kEBayCoUkAddress), QStringLiteral("https://www.ebay.co.uk/sch/i.html?_nkw=")},
        {QLatin1String(CAppSettings::kEBayFrAddress), QStringLiteral("https://www.ebay.fr/sch/i.html?_nkw=")},
        {QLatin1String(CAppSettings::kEBayDeAddress), QStringLiteral("https://www.ebay.de/sch/i.html?_nkw=")},
        {QLatin1String(CAppSettings::kEBayEsAddress), QStringLiteral("https://www.ebay.es/sch/i.html?_nkw=")},
        {QLatin1String(CAppSettings::kEBayItAddress), QStringLiteral("https://www.ebay.it/sch/i.html?_nkw=")},
        {QLatin1String(CAppSettings::kDelcampeAddress), QStringLiteral("https://www.delcampe.net/en_GB/collectables")},
        {QLatin1String(CAppSettings::kFormEBayAddress), QStringLiteral("https://www.ebay.com")},
        {QLatin1String(CAppSettings::kFormAmazonAddress), QStringLiteral("https://www.amazon.com")},
        {QLatin1String(CAppSettings::kFormDelcampeAddress), QStringLiteral("https://www.delcampe.net")},
        {QLatin1String(CAppSettings::kSearchEngineHomeAddress), QStringLiteral("https://www.google.com/")},
        {QLatin1String(CAppSettings::kCloudWebAddress), QStringLiteral("www.dropbox.com")},
        {QLatin1String(CAppSettings::kCloudApiAddress), QStringLiteral("api.dropboxapi.com")},
        {QLatin1String(CAppSettings::kCloudContentAddress), QStringLiteral("content.dropboxapi.com")},
        {QLatin1String(CAppSettings::kColnectSiteAddress), QStringLiteral("colnect.com")},
        {QLatin1String(CAppSettings::kColnectImageAddress), QStringLiteral("https://i.colnect.net")},
    };
    return defaults;
}

QString addressKey(const QString &name)
{
    return QLatin1String(CAppSettings::kAddressKeyPrefix) + name;
}

} // namespace

QString CAppSettings::address(const QString &name) const
{
    // Searching with an iterator tells a stored empty text from a missing entry: a search site set
    // to empty stays empty and does not return to its public page.
    const auto it = storedAnswers.constFind(addressKey(name));
    return it != storedAnswers.constEnd() ? it.value() : defaultAddress(name);
}

void CAppSettings::setAddress(const QString &name, const QString &value)
{
    // Leaving defaults out of the map means a changed built-in address also reaches users who
    // never set their own. For a name with no default, an empty value equals it, so clearing the
    // address removes the entry. Only the map changes here; saveSettings must follow for the
    // change to last.
    if (value == defaultAddress(name))
        storedAnswers.remove(addressKey(name));
    else
        storedAnswers.insert(addressKey(name), value);
}

QString CAppSettings::defaultAddress(const QString &name)
{
    // An unknown or misspelt name gives an empty text, not an error.
    return publicSiteDefaults().value(name);
}

QString CAppSettings::updateCheckUrl() const
{
    return address(QLatin1String(kUpdateCheckAddress));
}

QString CAppSettings::installerUrl() const
{
    return address(QLatin1String(kInstallerAddress));
}

QString CAppSettings::whatsNewUrl() const
{
    return address(QLatin1String(kWhatsNewAddress));
}

QString CAppSettings::userGuideUrl() const
{
    const QString manual = address(QLatin1String(kManualAddress));
    if (!manual.isEmpty())
        return manual;
    return QUrl::fromLocalFile(dataFolder + QLatin1String(kUserGuideFile)).toString();
}
