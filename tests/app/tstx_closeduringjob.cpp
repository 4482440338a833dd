#include <QtTest>

#include "CCollector.h"
#include "ControllerTestSetup.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "ZT.h"
#include "ZtTestEnvironment.h"

#include <QDialog>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// How long the window system may take to hand a sent close to the window.
constexpr int kDeliveryTimeoutMs = 10000;
const QString kQuestion = QStringLiteral("A job is still running. Stop it and close the program?");

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// What a window manager sends when the user clicks the window's close button.
bool sendDeleteRequest(WId window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return false;
    }
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = atom(connection, "WM_PROTOCOLS");
    event.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked, so that the server has taken it before the connection closes.
    const xcb_void_cookie_t sent = xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char *>(&event));
    xcb_generic_error_t *error = xcb_request_check(connection, sent);
    const bool taken = !error;
    std::free(error);
    xcb_disconnect(connection);
    return taken;
}

} // namespace

// The window manager's close of the main window while a job runs, on a real display: with the
// job's modal window over it (where the toolkit alone drops the close) and without, the
// controller asks whether to stop the job, stops it on Yes and keeps the window meanwhile.
class TestCloseDuringJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath())); }

    void closeAsks_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::addColumn<int>("answer");
        QTest::newRow("under a modal window, Yes") << true << 0;
        QTest::newRow("under a modal window, No") << true << -1;
        QTest::newRow("no modal window, Yes") << false << 0;
    }
    void closeAsks()
    {
        QFETCH(bool, modal);
        QFETCH(int, answer);
        QStringList asked;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            asked << r.kind + QLatin1Char('|') + r.text;
            ModalSeam::Answer a;
            a.answered = true;
            a.result = answer;
            return a;
        });
        {
            ZT window;
            window.show();
            QVERIFY2(QTest::qWaitForWindowExposed(&window), "the main window was never shown");
            bool stopped = false;
            LongJob job(window.controller(), [&stopped] { stopped = true; });
            QDialog progress(window.controller());
            if (modal) {
                progress.setWindowModality(Qt::WindowModal);
                progress.show();
                QVERIFY2(QTest::qWaitForWindowExposed(&progress), "the job's window was never shown");
                QVERIFY(QGuiApplication::modalWindow());
            }
            QVERIFY(sendDeleteRequest(window.winId()));
            QTRY_VERIFY2_WITH_TIMEOUT(!asked.isEmpty(), "the close never reached the controller", kDeliveryTimeoutMs);
            QCOMPARE(asked, QStringList{"question|" + kQuestion});
            QCOMPARE(stopped, answer == 0);
            QVERIFY(window.isVisible());
            QCOMPARE(window.controller()->exitAfterJobEnds, answer == 0);
            window.controller()->exitAfterJobEnds = false;
        }
        ModalSeam::install(previous);
    }
};

ZT_TEST_WIDGETS_MAIN(TestCloseDuringJob)
#include "tstx_closeduringjob.moc"
