#include "linux/session.h"

#include <QtGui/qguiapplication_platform.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

namespace quellin::qt {

void SayUnavailable(const Hotkey& hotkey) {
    std::fprintf(stderr, "quellin: %s is not available (another program holds it); the box still works\n", hotkey.name);
}

void MarkUnavailable(rg_wdzhchk& window, const std::vector<const Hotkey*>& unavailable) {
    window.setAttribute(Qt::WA_AlwaysShowToolTips);
    for (const Hotkey& hotkey : WRAP_HOTKEYS) window.Box(hotkey.direction).setToolTip({});
    for (const Hotkey* hotkey : unavailable)
        window.Box(hotkey->direction)
            .setToolTip(QString("%1 is held by another program; this box still works.").arg(hotkey->name));
}

namespace {

// The frame, as the Windows program centres it, when the window manager
// tells it before the window is mapped; else none, and the client area is
// centred.
x11::FrameExtents FrameOf(rg_wdzhchk& window, x11::X11Platform& x11) {
    const auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11.RequestFrameExtents(window.winId(), native ? native->display() : nullptr);
}

}  // namespace

Session::Session(x11::X11Platform& x11)
    // The pointer query may have read events into Xlib's queue.
    : watch(x11, window, [this, &x11] { x11.ProcessEvents(false, [this](Direction d) { window.OnHotkey(d); }); }),
      connection_(x11.ConnectionFd(), QSocketNotifier::Read) {
    window.WatchWith(watch);
    window.CentreOn(x11.Monitor(), FrameOf(window, x11));
    unavailable = x11.GrabHotkeys();
    MarkUnavailable(window, unavailable);
    QObject::connect(&connection_, &QSocketNotifier::activated,
                     [this, &x11] { x11.ProcessEvents(true, [this](Direction d) { window.OnHotkey(d); }); });
    // What placing the window and grabbing read into Xlib's queue would
    // otherwise wait for the next event to arrive.
    x11.ProcessEvents(false, [this](Direction d) { window.OnHotkey(d); });
}

namespace {

// The primary monitor as the extension reports it; before it is there, as
// XWayland's screen says, which is the same in a session without scaling.
x11::MonitorRect PrimaryArea(const gnome::GnomeShell& shell) {
    if (shell.Connected()) return {shell.Primary().x, shell.Primary().y, shell.Primary().width, shell.Primary().height};
    return DevicePixels(*QGuiApplication::primaryScreen());
}

}  // namespace

GnomeSession::GnomeSession(gnome::GnomeShell& shell, x11::X11Platform* x11,
                           std::function<void(const std::vector<const Hotkey*>&)> onUnavailable)
    : ticker_(shell) {
    window.WatchWith(ticker_);
    if (x11) frame_ = FrameOf(window, *x11);
    window.CentreOn(PrimaryArea(shell), frame_);
    // Centred again on the monitor the extension names when it answers at
    // start; later (enabled meanwhile, or back) the window stays where the
    // user may have put it.
    shell.OnConnected([this, &shell] {
        if (recentre_) window.CentreOn(PrimaryArea(shell), frame_);
        recentre_ = false;
    });
    const bool there = shell.Start(
        [this](Direction d) { window.OnHotkey(d); }, [this, &shell] { WrapTick(shell, window); },
        [this, onUnavailable = std::move(onUnavailable)](const std::vector<const Hotkey*>& unavailable) {
            for (const Hotkey* hotkey : unavailable) SayUnavailable(*hotkey);
            MarkUnavailable(window, unavailable);
            if (!unavailable.empty() && onUnavailable) onUnavailable(unavailable);
        },
        [](const std::string& line) { std::fprintf(stderr, "quellin: %s\n", line.c_str()); });
    recentre_ = there;
}

}  // namespace quellin::qt
