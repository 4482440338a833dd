/*
 * Reads the account answer's JSON into typed members once, while the text constructor runs, so the
 * getters never go back to the JSON. Copy construction and assignment share one member-by-member
 * copy and leave the JSON text behind.
 */
#include "QDropboxAccount.h"

QDropboxAccount::QDropboxAccount(QObject *parent)
    : QDropboxJson(parent)
{
}

QDropboxAccount::QDropboxAccount(const QString &text, QObject *parent)
    : QDropboxJson(text, parent)
{
    readFields();
}

QDropboxAccount::QDropboxAccount(const QDropboxAccount &other)
    : QDropboxJson(other.parent())
{
    copyFields(other);
}

QDropboxAccount &QDropboxAccount::operator=(const QDropboxAccount &other)
{
    if (this != &other) {
        copyFields(other);
        // Assignment also moves Qt ownership: this object leaves its old parent's children, and a
        // non-null new parent will delete it.
        setParent(other.parent());
    }
    return *this;
}

void QDropboxAccount::readFields()
{
    // Text that did not parse leaves the defaults in place: empty strings, false flags, and 0 for
    // both sizes, so a 0 here does not prove an empty account.
    if (!isValid())
        return;
    m_accountId = readString(QStringLiteral("account_id"));
    m_name = readString(QStringLiteral("name"));
    m_givenName = readString(QStringLiteral("given_name"));
    m_surname = readString(QStringLiteral("surname"));
    m_familiarName = readString(QStringLiteral("familiar_name"));
    m_displayName = readString(QStringLiteral("display_name"));
    m_abbreviatedName = readString(QStringLiteral("abbreviated_name"));
    m_email = readString(QStringLiteral("email"));
    m_emailVerified = readBool(QStringLiteral("email_verified"));
    m_profilePhotoUrl = readString(QStringLiteral("profile_photo_url"));
    m_disabled = readBool(QStringLiteral("disabled"));
    m_country = readString(QStringLiteral("country"));
    m_locale = readString(QStringLiteral("locale"));
    m_referralLink = readString(QStringLiteral("referral_link"));
    m_isPaired = readBool(QStringLiteral("is_paired"));
    // Forced: a small "used" is tagged N and two tebibytes F, neither of them U.
    m_used = readUInt(QStringLiteral("used"), true);
    // Two tebibytes are 2199023255552 bytes, past the 4294967295 that 32 bits can hold, hence the
    // 64-bit members.
    m_allocated = readUInt(QStringLiteral("allocated2"), true);
}

// A member added to the class must be listed here too, or copies keep its default and assigned
// accounts their old value.
void QDropboxAccount::copyFields(const QDropboxAccount &other)
{
    m_accountId = other.m_accountId;
    m_name = other.m_name;
    m_givenName = other.m_givenName;
    m_surname = other.m_surname;
    m_familiarName = other.m_familiarName;
    m_displayName = other.m_displayName;
    m_abbreviatedName = other.m_abbreviatedName;
    m_email = other.m_email;
    m_emailVerified = other.m_emailVerified;
    m_profilePhotoUrl = other.m_profilePhotoUrl;
    m_disabled = other.m_disabled;
    m_country = other.m_country;
    m_locale = other.m_locale;
    m_referralLink = other.m_referralLink;
    m_isPaired = other.m_isPaired;
    m_used = other.m_used;
    m_allocated = other.m_allocated;
}
