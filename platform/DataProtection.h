#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Protects small secrets (account tokens) for the current user, so that a file holding
// them is of no use to anyone who cannot read the user's own key.
//
// The key is 32 random bytes in a file of mode 0600 in the per-user folder (made or
// narrowed to mode 0700, whatever the umask), made on the first protect. A protected value is encrypted (SHA-256 keystream over key, nonce and
// block counter) and authenticated (HMAC-SHA256 over everything before the tag and the
// caller's context), so a value changed, cut, moved to another context or made with
// another key does not unprotect.
class DataProtection
{
public:
    // The protected form of `clear`, bound to `context`; empty when no key could be had.
    static QByteArray protect(const QByteArray &clear, const QByteArray &context);

    // Recovers the clear bytes; false (and `clear` emptied) when the value is not a
    // protected value of this user's key and this context.
    static bool unprotect(const QByteArray &blob, const QByteArray &context, QByteArray *clear);

    // When the key that protect() uses now was written; invalid when there is none that can be
    // used (gone, or not a private file of ours). A value protected before that moment was
    // protected with another key, so its failing to unprotect says nothing of who made it.
    static QDateTime keyWrittenAt();

    // The key file: per-user folder + "/OrvaneZT/dataprotection.key".
    static QString keyFilePath();
};
