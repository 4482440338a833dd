/*
 * Encrypts byte strings under a random 32-byte master key kept in a per-user file, and
 * authenticates and decrypts them again. A blob is 4 magic bytes, a 16-byte nonce, the ciphertext
 * and a 32-byte tag, so it is 52 bytes longer than its clear text. protect() makes the key file
 * when no usable one exists, encrypts under one derived key and then tags under another;
 * unprotect() checks the tag before decrypting and never makes a key. The context is authenticated
 * but not stored, so unprotect() needs the same bytes that protect() was given.
 */
#include "DataProtection.h"

#include "CheckedFileWriter.h"
#include "PlatformFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kMagic[] = "ZDP1";
const int kMagicSize = 4;
const int kKeySize = 32;
const int kNonceSize = 16;
const int kTagSize = 32; // HMAC-SHA256
const int kBlockSize = 32; // SHA-256 output, one keystream block
static_assert(kKeySize % 4 == 0 && kNonceSize % 4 == 0, "random bytes come in 32-bit words");

// n must be a multiple of 4: with n = 18 only 16 bytes would be filled and the last two left
// uninitialized.
QByteArray randomBytes(int n)
{
    QByteArray out(n, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(out.data()), n / 4);
    return out;
}

// Reads the key when the file is a regular file of ours, readable by us alone, of the
// right size. Anything else is no key: a key others could read protects nothing.
bool readKey(const QString &path, QByteArray *key, struct stat *status = nullptr)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The checks run on the open descriptor, so they hold for the very file that is read. Mode
    // 0600 passes the 077 mask; 0640 leaves 040 and is refused.
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid()
              && (st.st_mode & 077) == 0 && st.st_size == kKeySize;
    if (ok) {
        char buf[kKeySize];
        ok = ::read(fd, buf, sizeof buf) == kKeySize;
        if (ok)
            *key = QByteArray(buf, kKeySize);
    }
    if (ok && status)
        *status = st;
    ::close(fd);
    return ok;
}

bool writeAll(int fd, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Makes a fresh key file. A new file is linked in place only when none exists, so two
// processes starting together end up with one key; a damaged file is replaced.
bool createKey(const QString &path)
{
    // The folder is made private whatever the process umask: under umask 000 a plain
    // mkpath would leave it open for anyone to write in.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()) || !PlatformFolders::ensurePrivateFolder(folder))
        return false;
    // Made beside the key, so that link and rename stay on one file system; mkstemp writes the
    // final name into tmpl.
    QByteArray tmpl = QFile::encodeName(path + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data()); // mode 0600
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, randomBytes(kKeySize)) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    const QByteArray target = QFile::encodeName(path);
    // Unlike a rename, link fails where the name exists. If a usable key stands there, ok stays
    // true and the new key is dropped, so the caller must read the file again to learn which key
    // won.
    if (ok && ::link(tmpl.constData(), target.constData()) != 0) {
        struct stat st;
        if (::lstat(target.constData(), &st) == 0) {
            QByteArray existing;
            if (!readKey(path, &existing))
                ok = CheckedFileWriter::renameInPlace(QFile::decodeName(tmpl), path);
        } else {
            ok = false;
        }
    }
    ::unlink(tmpl.constData());
    return ok;
}

// The labels are part of the blob format: changing one makes existing blobs unreadable.
QByteArray derive(const QByteArray &master, const char *label)
{
    return QMessageAuthenticationCode::hash(QByteArray(label), master, QCryptographicHash::Sha256);
}

QByteArray beUint64(quint64 v)
{
    QByteArray out(8, Qt::Uninitialized);
    qToBigEndian(v, reinterpret_cast<uchar *>(out.data()));
    return out;
}

QByteArray beUint32(quint32 v)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(v, reinterpret_cast<uchar *>(out.data()));
    return out;
}

// The keystream is XORed in place, so the same call encrypts and decrypts.
void applyKeystream(const QByteArray &encKey, const QByteArray &nonce, QByteArray *data)
{
    // data() detaches the shared array, so the caller's clear text stays unchanged when protect()
    // encrypts its copy.
    char *p = data->data();
    const int n = data->size();
    // For 70 bytes, blocks 0, 1 and 2 start at offsets 0, 32 and 64, and the last uses 6 bytes of
    // its hash.
    for (int off = 0, block = 0; off < n; off += kBlockSize, ++block) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(encKey);
        h.addData(nonce);
        h.addData(beUint64(quint64(block)));
        const QByteArray ks = h.result();
        for (int i = 0; i < kBlockSize && off + i < n; ++i)
            p[off + i] = char(p[off + i] ^ ks[i]);
    }
}

// The length prefix fixes where the context ends, so bytes cannot move between context and body
// under the same tag.
QByteArray tagOf(const QByteArray &macKey, const QByteArray &context, const QByteArray &body)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, macKey);
    mac.addData(beUint32(quint32(context.size())));
    mac.addData(context);
    mac.addData(body);
    return mac.result();
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length, so the time taken does not tell where the
    // first one lies.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString DataProtection::keyFilePath()
{
    return PlatformFolders::perUserDataFolder() + QStringLiteral("/OrvaneZT/dataprotection.key");
}

QDateTime DataProtection::keyWrittenAt()
{
    QByteArray key;
    struct stat st;
    if (!readKey(keyFilePath(), &key, &st))
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

QByteArray DataProtection::protect(const QByteArray &clear, const QByteArray &context)
{
    const QString path = keyFilePath();
    QByteArray master;
    if (!readKey(path, &master) && !(createKey(path) && readKey(path, &master)))
        return QByteArray();

    // The keystream depends only on key and nonce; a repeated nonce would expose the XOR of two
    // clear texts.
    const QByteArray nonce = randomBytes(kNonceSize);
    QByteArray cipher = clear;
    applyKeystream(derive(master, "zentari data protection: encryption"), nonce, &cipher);
    const QByteArray body = QByteArray(kMagic, kMagicSize) + nonce + cipher;
    return body + tagOf(derive(master, "zentari data protection: authentication"), context, body);
}

bool DataProtection::unprotect(const QByteArray &blob, const QByteArray &context, QByteArray *clear)
{
    clear->clear();
    // At least 52 bytes are required, which keeps the slices below in range; exactly 52 is an
    // encrypted empty text.
    if (blob.size() < kMagicSize + kNonceSize + kTagSize || !blob.startsWith(QByteArray(kMagic, kMagicSize)))
        return false;
    QByteArray master;
    if (!readKey(keyFilePath(), &master))
        return false;

    const QByteArray body = blob.left(blob.size() - kTagSize);
    const QByteArray tag = blob.right(kTagSize);
    if (!equalInConstantTime(tag, tagOf(derive(master, "zentari data protection: authentication"), context, body)))
        return false;
    const QByteArray nonce = body.mid(kMagicSize, kNonceSize);
    QByteArray data = body.mid(kMagicSize + kNonceSize);
    applyKeystream(derive(master, "zentari data protection: encryption"), nonce, &data);
    *clear = data;
    return true;
}
