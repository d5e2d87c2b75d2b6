#include "dbus/display_bus.h"

#include <QFile>

#include <xcb/xcb.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace offtide::qt {

namespace {

// The machine's id as libdbus reads it: its own file first, then systemd's.
QByteArray MachineId()
{
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray id = file.read(64).trimmed();
        if (!id.isEmpty())
            return id;
    }
    return {};
}

QByteArray UserName()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(std::size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QByteArray(found->pw_name);
}

// xcb's replies are malloc'ed.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

}  // namespace

QByteArray SessionBusOnDisplay(const QByteArray& display)
{
    if (display.isEmpty())
        return {};
    const QByteArray machine = MachineId();
    const QByteArray user = UserName();
    if (machine.isEmpty() || user.isEmpty())
        return {};
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> x(xcb_connect(display.constData(), nullptr),
                                                                          xcb_disconnect);
    if (xcb_connection_has_error(x.get()))
        return {};
    const QByteArray selection = "_DBUS_SESSION_BUS_SELECTION_" + user + '_' + machine;
    static constexpr char kAddress[] = "_DBUS_SESSION_BUS_ADDRESS";
    // Both asked before either answer is waited for: one round trip. Atoms
    // nobody made mean nobody named a bus.
    const xcb_intern_atom_cookie_t selectionAsked =
        xcb_intern_atom(x.get(), 1, uint16_t(selection.size()), selection.constData());
    const xcb_intern_atom_cookie_t addressAsked = xcb_intern_atom(x.get(), 1, uint16_t(std::strlen(kAddress)), kAddress);
    const ReplyPtr<xcb_intern_atom_reply_t> selectionAtom(xcb_intern_atom_reply(x.get(), selectionAsked, nullptr));
    const ReplyPtr<xcb_intern_atom_reply_t> addressAtom(xcb_intern_atom_reply(x.get(), addressAsked, nullptr));
    if (!selectionAtom || !addressAtom || selectionAtom->atom == XCB_ATOM_NONE || addressAtom->atom == XCB_ATOM_NONE)
        return {};
    const ReplyPtr<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x.get(), xcb_get_selection_owner(x.get(), selectionAtom->atom), nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return {};
    // An owner that went away meanwhile answers with an error, not a reply.
    const ReplyPtr<xcb_get_property_reply_t> property(xcb_get_property_reply(
        x.get(), xcb_get_property(x.get(), 0, owner->owner, addressAtom->atom, XCB_ATOM_STRING, 0, 1024), nullptr));
    if (!property || property->format != 8 || property->type != XCB_ATOM_STRING)
        return {};
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(property.get())),
                           xcb_get_property_value_length(property.get()));
    // Written with its terminating zero, or without.
    const qsizetype end = value.indexOf('\0');
    return end < 0 ? value : value.left(end);
}

}  // namespace offtide::qt
