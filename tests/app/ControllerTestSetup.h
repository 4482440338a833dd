#pragma once

#include "CCollector.h"
#include "CStatusWidget.h"

#include <QByteArray>
#include <QDir>
#include <QSplitter>
#include <QStringList>
#include <QTest>

#include <memory>

// Readies a test program that builds controllers: it must run inside the temporary home the test
// environment made, it reads the program's data from the test data folder, and its controllers
// skip the deferred start, whose database manager no case answers. False, with nothing changed,
// outside a temporary home.
inline bool prepareControllerTests()
{
    if (!QDir::homePath().contains(QLatin1String("/zt-test-")))
        return false;
    qputenv("ZT_DATA_DIR", ZT_TEST_DATA);
    CCollector::setProgramPath(QStringLiteral("/opt/zentari/bin/zentari"));
    CCollector::setDeferredStartEnabled(false);
    return true;
}

// A controller shown at 1000 x 700 with its panes laid out as the window lays them out; null when
// its window never came on screen.
inline std::unique_ptr<CCollector> makeShownController()
{
    auto c = std::make_unique<CCollector>(nullptr);
    c->resize(1000, 700);
    c->addWidgetRedesignContentLayput(c->outerSplitter);
    c->show();
    if (!QTest::qWaitForWindowExposed(c.get()))
        return nullptr;
    return c;
}

// The status line's messages, newest first.
inline QStringList statusTexts(const CCollector &c)
{
    QStringList texts;
    for (const CStatusWidget::Entry &e : c.stat->entries())
        texts.append(e.text);
    return texts;
}
