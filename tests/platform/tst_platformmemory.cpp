#include <QtTest>

#include "PlatformMemory.h"
#include "ZtTestEnvironment.h"

#include <QFile>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kCap = PlatformMemory::kMaxPreparedBytes;
// The heap grows in steps well below a mebibyte, so an ask is met with less than that over.
constexpr qint64 kOvershoot = kMiB;

// Runs `work` on a thread of its own, whose heap nothing has prepared yet, and waits for it.
// Checks are made afterwards on this thread, from what the work recorded.
void onFreshThread(const std::function<void()> &work)
{
    QThread *thread = QThread::create(work);
    thread->start();
    thread->wait();
    delete thread;
}

} // namespace

class TestPlatformMemory : public QObject
{
    Q_OBJECT
private slots:
    // First, so that no earlier case has left its heap to this one's thread.
    // A thread that prepared its heap fills it with small blocks (a collection's records read
    // in parallel) and ends; another thread frees every block (every item deleted). glibc
    // keeps the freed end of that heap while its trim threshold is high, as it is once a large
    // mapped block was freed: handing memory back must return it all the same.
    void freedThreadHeapEndGoesBack()
    {
#if !defined(Q_OS_LINUX) || !defined(__GLIBC__)
        QSKIP("the heap is not glibc's");
#endif
        constexpr qint64 kFilled = 40 * kMiB;
        constexpr size_t kBlock = 200;
        // Small blocks of this thread's heap, freed by the other one before it reads (a pool
        // thread that ran other work first): glibc keeps them at hand there for its next asks.
        std::vector<void *> others;
        for (int i = 0; i < 64; ++i)
            others.push_back(std::malloc(16 + size_t(i % 8) * 16));
        std::vector<char *> blocks;
        onFreshThread([&] {
            for (void *p : others)
                std::free(p);
            PlatformMemory::prepareThreadHeap(kFilled);
            for (qint64 done = 0; done < kFilled; done += qint64(kBlock)) {
                auto *p = static_cast<char *>(std::malloc(kBlock));
                if (!p)
                    break;
                std::memset(p, 0x5a, kBlock);
                blocks.push_back(p);
            }
        });
        {
            // Mapped on its own, and freed: glibc raises its thresholds to twice its size.
            auto *volatile large = static_cast<char *>(std::malloc(size_t(30 * kMiB)));
            QVERIFY(large);
            std::memset(large, 1, size_t(30 * kMiB));
            std::free(large);
        }
        const qint64 before = residentBytes();
        for (char *p : blocks)
            std::free(p);
        PlatformMemory::releaseFreedMemory();
        const qint64 after = residentBytes();
        QVERIFY2(before - after > kFilled * 3 / 4,
                 qPrintable(QStringLiteral("resident %1 MiB before, %2 MiB after").arg(before / kMiB).arg(after / kMiB)));
    }

    // Asks in turn, each to be met at least (up to the cap) and never undone.
    void preparedFollowsTheAsks_data()
    {
        QTest::addColumn<QList<qint64>>("asks");
        QTest::newRow("one mebibyte") << QList<qint64>{kMiB};
        QTest::newRow("growing") << QList<qint64>{kMiB, 8 * kMiB, 20 * kMiB};
        QTest::newRow("less than already prepared") << QList<qint64>{16 * kMiB, 4 * kMiB, 1, 16 * kMiB};
        QTest::newRow("the cap exactly") << QList<qint64>{kCap, kCap};
        QTest::newRow("beyond the cap") << QList<qint64>{2 * kCap, 3 * kCap, std::numeric_limits<qint64>::max()};
        QTest::newRow("to the cap in steps") << QList<qint64>{kCap / 2, kCap - 1, kCap + 1, kCap * 4};
        QTest::newRow("nothing") << QList<qint64>{0};
        QTest::newRow("negative") << QList<qint64>{-1, -kMiB, std::numeric_limits<qint64>::min()};
        QTest::newRow("nothing after something")
            << QList<qint64>{3 * kMiB, 0, -5, -4 * kCap, std::numeric_limits<qint64>::min()};
        QTest::newRow("a single byte") << QList<qint64>{1};
    }
    void preparedFollowsTheAsks()
    {
        QFETCH(QList<qint64>, asks);
        qint64 atStart = -1;
        QList<qint64> after;
        onFreshThread([&] {
            atStart = PlatformMemory::preparedBytes();
            for (qint64 ask : asks) {
                PlatformMemory::prepareThreadHeap(ask);
                after.append(PlatformMemory::preparedBytes());
            }
        });
        QCOMPARE(atStart, qint64(0));
        QCOMPARE(after.size(), asks.size());
        qint64 before = 0;
        for (int i = 0; i < asks.size(); ++i) {
            const qint64 wanted = qMin(asks.at(i), kCap);
            const qint64 now = after.at(i);
            const QByteArray where = "ask " + QByteArray::number(i) + " (" + QByteArray::number(asks.at(i))
                + "), prepared " + QByteArray::number(now) + " after " + QByteArray::number(before);
            if (wanted <= before) {
                QVERIFY2(now == before, where.constData());
            } else {
                QVERIFY2(now >= wanted, where.constData());
                QVERIFY2(now < wanted + kOvershoot, where.constData());
            }
            QVERIFY2(now < kCap + kOvershoot, where.constData());
            before = now;
        }
    }

    // What one thread prepared is its own: neither this thread nor a later one sees it.
    void preparedIsPerThread()
    {
        const qint64 here = PlatformMemory::preparedBytes();
        qint64 first = 0;
        qint64 second = -1;
        onFreshThread([&] {
            PlatformMemory::prepareThreadHeap(10 * kMiB);
            first = PlatformMemory::preparedBytes();
        });
        onFreshThread([&] { second = PlatformMemory::preparedBytes(); });
        QVERIFY(first >= 10 * kMiB);
        QCOMPARE(second, qint64(0));
        QCOMPARE(PlatformMemory::preparedBytes(), here);
    }

    // The prepared heap serves the allocations that follow, of every size, none overlapping another.
    void allocationsAfterwardsWork_data()
    {
        QTest::addColumn<qint64>("prepared");
        QTest::newRow("small heap") << kMiB;
        QTest::newRow("large heap") << 48 * kMiB;
        QTest::newRow("capped heap") << 2 * kCap;
    }
    void allocationsAfterwardsWork()
    {
        QFETCH(qint64, prepared);
        int wrong = -1;
        qint64 done = 0;
        onFreshThread([&] {
            PlatformMemory::prepareThreadHeap(prepared);
            done = PlatformMemory::preparedBytes();
            std::vector<unsigned char *> blocks;
            std::vector<size_t> sizes;
            std::vector<unsigned char> fills;
            wrong = 0;
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < 3000; ++i) {
                    // Mostly small, now and then past the size glibc maps on its own.
                    const size_t size = i % 500 == 499 ? size_t(300 * 1024) : size_t(16 + (i * 37) % 4000);
                    auto *p = static_cast<unsigned char *>(std::malloc(size));
                    if (!p) {
                        ++wrong;
                        continue;
                    }
                    const unsigned char fillByte = (i * 7 + round) & 0xFF;
                    std::memset(p, fillByte, size);
                    blocks.push_back(p);
                    sizes.push_back(size);
                    fills.push_back(fillByte);
                }
                // Every other block goes, so later rounds reuse freed room.
                for (size_t b = 0; b < blocks.size(); ++b) {
                    const unsigned char *p = blocks[b];
                    for (size_t k = 0; k < sizes[b]; k += 61) {
                        if (p[k] != fills[b])
                            ++wrong;
                    }
                    if (p[sizes[b] - 1] != fills[b])
                        ++wrong;
                }
                for (size_t b = round % 2; b < blocks.size(); b += 2) {
                    std::free(blocks[b]);
                    blocks[b] = nullptr;
                }
                size_t kept = 0;
                for (size_t b = 0; b < blocks.size(); ++b) {
                    if (blocks[b]) {
                        blocks[kept] = blocks[b];
                        sizes[kept] = sizes[b];
                        fills[kept] = fills[b];
                        ++kept;
                    }
                }
                blocks.resize(kept);
                sizes.resize(kept);
                fills.resize(kept);
            }
            for (unsigned char *p : blocks)
                std::free(p);
        });
        QVERIFY(done >= qMin(prepared, kCap));
        QCOMPARE(wrong, 0);
    }

    // Memory freed between blocks still in use (a collection replaced by another) stays
    // resident until it is handed back: afterwards the process holds less by most of it, and
    // the blocks kept are intact.
    void freedMemoryGoesBack()
    {
#if !defined(Q_OS_LINUX) || !defined(__GLIBC__)
        QSKIP("the heap is not glibc's");
#endif
        constexpr qint64 kFreed = 96 * kMiB;
        constexpr size_t kBlock = 2000;
        std::vector<char *> kept;
        onFreshThread([&] {
            std::vector<char *> blocks;
            for (qint64 done = 0; done < kFreed; done += qint64(kBlock)) {
                auto *p = static_cast<char *>(std::malloc(kBlock));
                if (!p)
                    break;
                std::memset(p, 0x5a, kBlock);
                blocks.push_back(p);
            }
            // One block in a hundred stays, the last among them, so no heap shrinks from its end.
            for (size_t i = 0; i < blocks.size(); ++i) {
                if (i % 100 == 99 || i + 1 == blocks.size())
                    kept.push_back(blocks[i]);
                else
                    std::free(blocks[i]);
            }
        });
        const qint64 before = residentBytes();
        PlatformMemory::releaseFreedMemory();
        const qint64 after = residentBytes();
        QVERIFY2(before - after > kFreed / 2,
                 qPrintable(QStringLiteral("resident %1 MiB before, %2 MiB after").arg(before / kMiB).arg(after / kMiB)));
        int wrong = 0;
        for (char *p : kept) {
            if (p[0] != 0x5a || p[kBlock - 1] != 0x5a)
                ++wrong;
            std::free(p);
        }
        QCOMPARE(wrong, 0);
    }

private:
    static qint64 residentBytes()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
        return 0;
    }
};

ZT_TEST_GUILESS_MAIN(TestPlatformMemory)
#include "tst_platformmemory.moc"
