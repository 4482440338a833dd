#pragma once

#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWidget>

#include <memory>

// Helpers for tests of the program's web pages (run under Xvfb as tstx_ files). Every wait has a
// generous ceiling: the engine starts a renderer process on first use, which takes its time on a
// busy machine (beside forty busy processes on eight cores, more than half a minute). A wait ends
// as soon as what it waits for came; the ceiling only catches what never comes.
namespace WebTest {

constexpr int ceilingMs = 90000;

// What is left of a wait's bound, at least a millisecond: a look at the page never outlasts the
// wait it belongs to.
inline int remainingMs(const QDeadlineTimer &deadline)
{
    return int(qMax<qint64>(1, deadline.remainingTime()));
}

// Runs a script in the page and waits for its answer; an invalid variant when none came.
inline QVariant evalJs(QWebEnginePage *page, const QString &script, int timeoutMs = ceilingMs)
{
    // Shared with the callback, which may still come after a time-out.
    struct Answer
    {
        QVariant value;
        bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    // A page that runs no script of its own is looked at from the program's world.
    const quint32 world = page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled)
                              ? QWebEngineScript::MainWorld
                              : QWebEngineScript::ApplicationWorld;
    page->runJavaScript(script, world, [answer](const QVariant &v) {
        answer->value = v;
        answer->done = true;
    });
    if (!QTest::qWaitFor([answer] { return answer->done; }, timeoutMs))
        return QVariant();
    return answer->value;
}

// Waits until the page shows the document titled `title`, loaded whole (its pictures too), and
// the program's script has been injected into it.
inline bool waitForInjected(QWebEnginePage *page, const QString &title, int timeoutMs = ceilingMs)
{
    // jQuery runs a ready handler added to a loaded document a moment later: the handlers are
    // bound once the document's own "contextmenu" handler (bound last) is there.
    const QString probe = QStringLiteral("document.title === '%1' && document.readyState === 'complete'"
                                         " && typeof qt !== 'undefined'"
                                         " && typeof theClick === 'function'"
                                         " && !!(qt.jQuery._data(document, 'events') || {}).contextmenu")
                              .arg(title);
    QDeadlineTimer deadline(timeoutMs);
    return ZtWait::until([&] { return evalJs(page, probe, remainingMs(deadline)).toBool(); }, timeoutMs);
}

// Waits until the page shows the document titled `title` (loaded, instrumented or not).
inline bool waitForTitle(QWebEnginePage *page, const QString &title, int timeoutMs = ceilingMs)
{
    QDeadlineTimer deadline(timeoutMs);
    return ZtWait::until(
        [&] {
            return evalJs(page, QStringLiteral("document.readyState === 'complete' && document.title"),
                          remainingMs(deadline))
                       .toString()
                   == title;
        },
        timeoutMs);
}

// Dispatches a mouse event of `type` ("dblclick", "contextmenu", "click") on the element with
// the id, as the user's action would reach the page's handlers.
inline QVariant dispatch(QWebEnginePage *page, const QString &id, const QString &type)
{
    return evalJs(page, QStringLiteral("(function() { var e = document.getElementById('%1'); if (!e) return false;"
                                       " e.dispatchEvent(new MouseEvent('%2', {bubbles: true, cancelable: true,"
                                       " button: %3})); return true; })()")
                            .arg(id, type, type == QLatin1String("contextmenu") ? "2" : "0"));
}

// Clicks with the mouse, as the user would, at the middle of the element with the id in the
// view's page (the engine's render widget takes the events). False when the element is not
// there or has no size.
inline bool clickElement(QWidget *view, QWebEnginePage *page, const QString &id,
                         Qt::MouseButton button = Qt::LeftButton)
{
    const QVariantList box = evalJs(page, QStringLiteral("(function() { var e = document.getElementById('%1');"
                                                         " if (!e) return []; var r = e.getBoundingClientRect();"
                                                         " return [r.left + r.width / 2, r.top + r.height / 2,"
                                                         " r.width * r.height]; })()")
                                              .arg(id))
                                 .toList();
    QWidget *target = view->focusProxy() ? view->focusProxy() : view;
    if (box.size() != 3 || box.at(2).toDouble() <= 0)
        return false;
    QTest::mouseClick(target, button, Qt::NoModifier, QPoint(box.at(0).toInt(), box.at(1).toInt()));
    return true;
}

} // namespace WebTest

// Like ZT_TEST_WIDGETS_MAIN, with the context sharing the web engine asks for before the
// application object exists.
#define ZT_TEST_WEBENGINE_MAIN(TestObject)                                       \
    int main(int argc, char **argv)                                               \
    {                                                                             \
        ZtTestEnvironment ztEnv;                                                  \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);               \
        QApplication app(argc, argv);                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                  \
        TestObject tc;                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                \
        return QTest::qExec(&tc, argc, argv);                                     \
    }
