#include "WindowCloseRequest.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t knownAtom(xcb_connection_t *connection, const char *name)
{
    // Only an atom that exists: the toolkit made it when it set up its windows.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

struct CloseAtoms
{
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t deleteWindow = XCB_ATOM_NONE;
};

// Atoms are the display's, the same on every connection to it: a short connection of its own
// asks for them once, so that no private interface of the toolkit is needed.
const CloseAtoms &closeAtoms()
{
    static const CloseAtoms atoms = [] {
        CloseAtoms a;
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        if (connection && !xcb_connection_has_error(connection)) {
            a.protocols = knownAtom(connection, "WM_PROTOCOLS");
            a.deleteWindow = knownAtom(connection, "WM_DELETE_WINDOW");
        }
        if (connection)
            xcb_disconnect(connection);
        return a;
    }();
    return atoms;
}

} // namespace

bool WindowCloseRequest::isCloseRequest(const QByteArray &eventType, void *message, WId *window)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = static_cast<const xcb_client_message_event_t *>(message);
    if (client->format != 32)
        return false;
    const CloseAtoms &atoms = closeAtoms();
    if (atoms.deleteWindow == XCB_ATOM_NONE || client->type != atoms.protocols
        || client->data.data32[0] != atoms.deleteWindow)
        return false;
    if (window)
        *window = WId(client->window);
    return true;
}
