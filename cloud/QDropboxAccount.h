#pragma once

#include "QDropboxJson.h"

// The user's cloud account with its used and allocated space, read from the account answer
// to which the client has added "allocated2" (the allocated bytes of the space-usage answer).
class QDropboxAccount : public QDropboxJson
{
    Q_OBJECT
public:
    explicit QDropboxAccount(QObject *parent = nullptr);
    explicit QDropboxAccount(const QString &text, QObject *parent = nullptr);
    // Copies the fields only, and takes the other's Qt parent: a copy is not valid, an
    // assigned account keeps its own validity.
    QDropboxAccount(const QDropboxAccount &other);
    QDropboxAccount &operator=(const QDropboxAccount &other);

    QString accountId() const { return m_accountId; }
    QString name() const { return m_name; }
    QString givenName() const { return m_givenName; }
    QString surname() const { return m_surname; }
    QString familiarName() const { return m_familiarName; }
    QString displayName() const { return m_displayName; }
    QString abbreviatedName() const { return m_abbreviatedName; }
    QString email() const { return m_email; }
    bool emailVerified() const { return m_emailVerified; }
    QString profilePhotoUrl() const { return m_profilePhotoUrl; }
    bool disabled() const { return m_disabled; }
    QString country() const { return m_country; }
    QString locale() const { return m_locale; }
    QString referralLink() const { return m_referralLink; }
    bool isPaired() const { return m_isPaired; }
    quint64 used() const { return m_used; }
    quint64 allocated() const { return m_allocated; }

private:
    void readFields();
    void copyFields(const QDropboxAccount &other);

    QString m_accountId;
    QString m_name; // the service sends an object here, which reads as empty
    // The service carries the name parts inside the object under "name", which the flat reader
    // does not open: read from the top level, they stay empty.
    QString m_givenName;
    QString m_surname;
    QString m_familiarName;
    QString m_displayName;
    QString m_abbreviatedName;
    QString m_email;
    bool m_emailVerified = false;
    QString m_profilePhotoUrl;
    bool m_disabled = false;
    QString m_country;
    QString m_locale;
    QString m_referralLink;
    bool m_isPaired = false;
    quint64 m_used = 0;
    quint64 m_allocated = 0;
};
