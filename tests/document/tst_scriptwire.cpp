// The messages between the program and its script process, read as the other side reads them:
// what one side writes comes back whole, and a short or lying message is refused before
// anything is allocated for it.
#include "ScriptWire.h"

#include <QtTest>

namespace {

// The body of a frame after its type and request number, as the reader sees it.
QDataStream *bodyOf(const QByteArray &frame, QByteArray *keep)
{
    *keep = frame;
    auto *in = new QDataStream(keep, QIODevice::ReadOnly);
    ScriptWire::prepare(*in);
    quint8 type = 0;
    quint32 request = 0;
    ScriptWire::readHeader(*in, &type, &request);
    return in;
}

QByteArray countOnly(quint32 count, int zeroBytes)
{
    // A host name of no characters, then a method count and that many zero bytes.
    QByteArray frame = ScriptWire::frameOf(ScriptWire::DefineHost);
    ScriptWire::appendNumber(&frame, quint32(0));
    ScriptWire::appendNumber(&frame, count);
    frame.append(QByteArray(zeroBytes, '\0'));
    return frame;
}

} // namespace

class TestScriptWire : public QObject
{
    Q_OBJECT

private slots:
    void hostDefinitionComesBackWhole()
    {
        ScriptWire::HostDefinition sent;
        sent.name = QStringLiteral("PTools");
        sent.methods = QStringList{QStringLiteral("setTitle"), QStringLiteral("splitSize"), QString()};
        sent.properties = QStringList{QStringLiteral("ready"), QStringLiteral("country")};
        sent.propertyFlags = {0, 2};
        sent.signalNames = QStringList{QStringLiteral("changed")};
        const QByteArray frame = sent.frame();
        quint8 type = 0;
        quint32 request = 99;
        QVERIFY(ScriptWire::headerOf(frame, &type, &request));
        QCOMPARE(int(type), int(ScriptWire::DefineHost));
        QCOMPARE(request, 0u);

        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::HostDefinition read;
        QVERIFY(ScriptWire::HostDefinition::read(*in, &read));
        QCOMPARE(read.name, sent.name);
        QCOMPARE(read.methods, sent.methods);
        QCOMPARE(read.properties, sent.properties);
        QCOMPARE(read.propertyFlags, sent.propertyFlags);
        QCOMPARE(read.signalNames, sent.signalNames);

        // Every shorter message is refused.
        for (int size = ScriptWire::kHeaderBytes; size < frame.size(); ++size) {
            QByteArray keepShort;
            QScopedPointer<QDataStream> shortIn(bodyOf(frame.left(size), &keepShort));
            ScriptWire::HostDefinition partial;
            QVERIFY2(!ScriptWire::HostDefinition::read(*shortIn, &partial),
                     qPrintable(QStringLiteral("a message cut to %1 of %2 bytes was taken").arg(size).arg(frame.size())));
        }
    }

    void hostDefinitionCounts_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("taken");
        QTest::newRow("no methods, no properties, no signals") << countOnly(0, 8) << true;
        QTest::newRow("4,096 empty names") << countOnly(4096, 4096 * 4 + 8) << true;
        QTest::newRow("a count above the bytes left") << countOnly(4000, 100) << false;
        QTest::newRow("a count near 2^32") << countOnly(0xffffffffu, 64) << false;
        QTest::newRow("a count above the bound, bytes enough") << countOnly(4097, 4097 * 4 + 8) << false;
    }

    void hostDefinitionCounts()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, taken);
        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::HostDefinition read;
        QCOMPARE(ScriptWire::HostDefinition::read(*in, &read), taken);
    }

    void functionReleaseComesBackWhole()
    {
        ScriptWire::FunctionRelease sent;
        sent.id = 0x01020304u;
        const QByteArray frame = sent.frame();
        // The id in the stream's big-endian form right after the header.
        QCOMPARE(frame.mid(ScriptWire::kHeaderBytes), QByteArray("\x01\x02\x03\x04", 4));
        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::FunctionRelease read;
        QVERIFY(ScriptWire::FunctionRelease::read(*in, &read));
        QCOMPARE(read.id, sent.id);
        QByteArray keepShort;
        QScopedPointer<QDataStream> shortIn(bodyOf(frame.left(frame.size() - 1), &keepShort));
        QVERIFY(!ScriptWire::FunctionRelease::read(*shortIn, &read));
    }

    void evaluateRequestComesBackWhole()
    {
        ScriptWire::EvaluateRequest sent;
        sent.script = QStringLiteral("f_title.length + 1");
        sent.limitMs = 2000;
        sent.wantValue = true;
        const QByteArray frame = sent.frame(7);
        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::EvaluateRequest read;
        QVERIFY(ScriptWire::EvaluateRequest::read(*in, &read));
        QCOMPARE(read.script, sent.script);
        QCOMPARE(read.limitMs, sent.limitMs);
        QCOMPARE(read.wantValue, sent.wantValue);
        for (int size = ScriptWire::kHeaderBytes; size < frame.size(); ++size) {
            QByteArray keepShort;
            QScopedPointer<QDataStream> shortIn(bodyOf(frame.left(size), &keepShort));
            ScriptWire::EvaluateRequest partial;
            QVERIFY2(!ScriptWire::EvaluateRequest::read(*shortIn, &partial),
                     qPrintable(QStringLiteral("a request cut to %1 of %2 bytes was taken").arg(size).arg(frame.size())));
        }
    }

    void runResultComesBackWithinLimits_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("maxTextChars");
        QTest::addColumn<bool>("taken");
        QTest::newRow("no value") << QVariant() << 100 << true;
        QTest::newRow("a list") << QVariant(QVariantList{1, QStringLiteral("two"), 3.5}) << 100 << true;
        QTest::newRow("a text beyond the reader's limit") << QVariant(QString(101, QLatin1Char('x'))) << 100 << false;
    }

    void runResultComesBackWithinLimits()
    {
        QFETCH(QVariant, value);
        QFETCH(int, maxTextChars);
        QFETCH(bool, taken);
        ScriptWire::RunResult sent;
        sent.isError = true;
        sent.text = QStringLiteral("TypeError: x");
        sent.number = 2.5;
        sent.cpuNs = 123456789;
        if (value.isValid()) {
            QDataStream v(&sent.valueBytes, QIODevice::WriteOnly);
            ScriptWire::prepare(v);
            ScriptWire::writeValue(v, value);
        }
        const QByteArray frame = sent.frame(42);
        quint8 type = 0;
        quint32 request = 0;
        QVERIFY(ScriptWire::headerOf(frame, &type, &request));
        QCOMPARE(int(type), int(ScriptWire::Result));
        QCOMPARE(request, 42u);

        ScriptWire::Limits limits;
        limits.maxTextChars = maxTextChars;
        QByteArray keep;
        QScopedPointer<QDataStream> in(bodyOf(frame, &keep));
        ScriptWire::RunResult read;
        QCOMPARE(ScriptWire::RunResult::read(*in, &read, limits), taken);
        if (!taken)
            return;
        QVERIFY(!read.stopped);
        QVERIFY(read.isError);
        QCOMPARE(read.text, sent.text);
        QCOMPARE(read.number, sent.number);
        QCOMPARE(read.value, value);
        QCOMPARE(read.cpuNs, sent.cpuNs);
        for (int size = ScriptWire::kHeaderBytes; size < frame.size(); ++size) {
            QByteArray keepShort;
            QScopedPointer<QDataStream> shortIn(bodyOf(frame.left(size), &keepShort));
            ScriptWire::RunResult partial;
            QVERIFY2(!ScriptWire::RunResult::read(*shortIn, &partial, limits),
                     qPrintable(QStringLiteral("an answer cut to %1 of %2 bytes was taken").arg(size).arg(frame.size())));
        }
    }
};

QTEST_GUILESS_MAIN(TestScriptWire)
#include "tst_scriptwire.moc"
