#pragma once

#include <QtTest>

// One line each, in a parser file someone sends: built-ins that run in one native step of the
// engine for as long as their input makes them, or until they exhaust memory or the stack.
// A test that fetches `js` gets one row per line.
inline void addHostileOneLiners()
{
    QTest::addColumn<QString>("js");
    QTest::newRow("includes over 1e15") << QStringLiteral("Array.prototype.includes.call({length: 1e15}, 1);");
    QTest::newRow("copyWithin over 1e6") << QStringLiteral("Array.prototype.copyWithin.call({length: 1e6}, 1, 0);");
    QTest::newRow("flat of 200000 nested arrays")
        << QStringLiteral("var a = []; for (var i = 0; i < 200000; ++i) a = [a]; a.flat(Infinity);");
    QTest::newRow("fill of 1e8") << QStringLiteral("new Array(1e8).fill(0);");
    QTest::newRow("typed array of 2e9") << QStringLiteral("new Uint8Array(2e9);");
    QTest::newRow("eval of 8 MB") << QStringLiteral("eval('var x = [' + '1,'.repeat(4 * 1024 * 1024) + '1];');");
    QTest::newRow("sort of 1e8 numbers") << QStringLiteral("new Float64Array(1e8).sort();");
    QTest::newRow("keys of 3e7") << QStringLiteral("Object.keys(new Uint8Array(3e7));");
    QTest::newRow("backtracking match") << QStringLiteral("/a*b/.test('a'.repeat(200000));");
}
