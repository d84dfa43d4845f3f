#include "linux/session.h"

#include <QtGui/qguiapplication_platform.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "linux/desktops.h"
#include "linux/notice.h"
#include "linux/x11_session.h"
#include "platform/session_type.h"

namespace quellin::qt {

Session::Session() : notify(&NotifyUnavailable) {
    // Where the user looks when a key does nothing: the box it would switch,
    // also while another window is active.
    window.setAttribute(Qt::WA_AlwaysShowToolTips);
}

void Session::Show() {
    // The font comes with the package only as a recommendation.
    const QString missing =
        MissingGlyphs(window.horizontalWrapBox.text() + window.verticalWrapBox.text(), window.font());
    if (!missing.isEmpty())
        std::fprintf(stderr,
                     "quellin: no installed font has the characters %s of the box texts, which show as boxes; "
                     "install fonts-noto-cjk or fonts-wqy-microhei\n",
                     missing.toUtf8().constData());
    window.show();
}

void Session::Refuse(const std::vector<const Hotkey*>& refused, const std::vector<std::string>& holders) {
    if (refused == refused_ && !retell_) return;
    retell_ = false;
    QStringList names;
    bool news = false;
    for (const Hotkey& hotkey : WRAP_HOTKEYS) {
        const auto at = std::find(refused.begin(), refused.end(), &hotkey);
        const bool now = at != refused.end();
        const bool before = std::find(refused_.begin(), refused_.end(), &hotkey) != refused_.end();
        const std::size_t index = static_cast<std::size_t>(at - refused.begin());
        const std::string holder = now && index < holders.size() ? holders[index] : std::string();
        window.Box(hotkey.direction)
            .setToolTip(!now ? QString()
                        : holder.empty()
                            ? QString("%1 is held by another program; this box still works.").arg(hotkey.name)
                            : QString("%1 is held by %2; this box still works.")
                                  .arg(hotkey.name, QString::fromStdString(holder)));
        if (now) names << hotkey.name;
        if (now && !before) {
            if (holder.empty())
                std::fprintf(stderr, "quellin: %s is not available (another program holds it); the box still works\n",
                             hotkey.name);
            else
                std::fprintf(stderr, "quellin: %s is not available (held by %s); the box still works\n", hotkey.name,
                             holder.c_str());
            news = true;
        }
    }
    refused_ = refused;
    // Once the loop runs, so that the window never waits for the bus.
    if (news && notify) QTimer::singleShot(0, [notify = notify, names] { notify(names); });
}

void Session::TellOnBoxes(const QString& tooltip) {
    for (const Hotkey& hotkey : WRAP_HOTKEYS) window.Box(hotkey.direction).setToolTip(tooltip);
    retell_ = true;
}

FrameExtents FrameOf(rg_wdzhchk& window, x11::X11Platform& x11) {
    const auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11.RequestFrameExtents(window.winId(), native ? native->display() : nullptr);
}

std::unique_ptr<Session> StartSession(x11::X11Platform& x11, bool wayland) {
    // Any X session is X11's, Plasma's and GNOME's on Xorg too.
    if (!wayland) return std::make_unique<X11Session>(x11);
    for (const WaylandDesktop* desktop : WaylandDesktops())
        if (desktop->recognise()) return desktop->start(&x11);
    std::fprintf(stderr, "quellin: %s\n", NoDesktopMessage().c_str());
    return nullptr;
}

namespace {

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Under Wayland without an X display there is no window to show: only the
// session is looked at, to say what is missing.
void SayNoXWayland(char* program) {
    int argc = 1;
    char* argv[] = {program, nullptr};
    QCoreApplication core(argc, argv);
    for (const WaylandDesktop* desktop : WaylandDesktops()) {
        if (!desktop->recognise()) continue;
        const std::string lacks = desktop->lacks();
        if (!lacks.empty())
            std::fprintf(stderr, "quellin: %s\n", lacks.c_str());
        else
            std::fputs("quellin: no X display: under Wayland, Quellin's window needs XWayland\n", stderr);
        return;
    }
    std::fprintf(stderr, "quellin: %s\n", NoDesktopMessage().c_str());
}

}  // namespace

std::unique_ptr<x11::X11Platform> OpenDisplay(char* program, bool& wayland) {
    wayland = IsWayland(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"));
    if (wayland && !Set("DISPLAY")) {
        SayNoXWayland(program);
        return nullptr;
    }
    // Without an X display Qt would abort; say so and end instead.
    if (!Set("DISPLAY")) {
        std::fputs("quellin: no X display: DISPLAY is not set\n", stderr);
        return nullptr;
    }
    auto x11 = std::make_unique<x11::X11Platform>();
    if (!x11->Open(nullptr)) {
        std::fprintf(stderr, "quellin: no X display: cannot open %s\n", std::getenv("DISPLAY"));
        return nullptr;
    }
    return x11;
}

}  // namespace quellin::qt
