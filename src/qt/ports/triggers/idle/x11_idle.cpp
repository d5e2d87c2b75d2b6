#include "ports/triggers/idle/x11_idle.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace offtide::qt {

namespace {

// Why the server behind display cannot tell the idle time; empty if it can.
std::string Unfit(Display* display)
{
    int event = 0;
    int error = 0;
    if (!XScreenSaverQueryExtension(display, &event, &error))
        return "X11: the X server has no MIT-SCREEN-SAVER extension";
    int opcode = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &event, &error))
        return "X11: the X server is Xwayland, which sees only the input to X windows";
    return {};
}

}  // namespace

void X11Idle::Query(Done done)
{
    done(Read());
}

IdleReading X11Idle::Read()
{
    // Qt's own X connection, the one its windows use; only the xcb platform has one.
    if (!qGuiApp)
        return IdleReading::Unknown("X11: no Qt GUI application");
    if (const QString platform = QGuiApplication::platformName(); platform != QLatin1String("xcb"))
        return IdleReading::Unknown("X11: Qt's platform is " + platform.toStdString() + ", not xcb");
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return IdleReading::Unknown("X11: Qt has no Xlib display");
    if (!unfit_)
        unfit_ = Unfit(display);
    if (!unfit_->empty())
        return IdleReading::Unknown(*unfit_);
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info))
        return IdleReading::Unknown("X11: XScreenSaverQueryInfo failed");
    return IdleReading::Idle(static_cast<std::int64_t>(info.idle));
}

}  // namespace offtide::qt
