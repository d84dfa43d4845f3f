// The program on a desktop: the window, fed by the platform of the desktop it
// runs on (X11: x11_session.h; under Wayland, a row of the desktops' table,
// desktops.h, each with its session file), chosen in one place from the
// session's facts (StartSession); each platform tells its session through
// one listener (platform/desktop_events.h). What every desktop's session
// does alike lives here: the word for hotkeys another program holds, and
// what the user is told when the window appears.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linux/main_window.h"
#include "platform/x11/x11_platform.h"

namespace quellin::qt {

class Session {
public:
    virtual ~Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Says on stderr what no installed font draws, and shows the window.
    void Show();

    // The hotkeys another program holds, at start and whenever that changes:
    // each box's tooltip says whether its hotkey is held elsewhere, and each
    // hotkey newly refused is named on stderr, and all that are refused now
    // in one desktop notification, sent once the event loop runs. holders,
    // where the desktop names them, says who holds each (empty: unknown).
    void Refuse(const std::vector<const Hotkey*>& refused, const std::vector<std::string>& holders = {});
    const std::vector<const Hotkey*>& Refused() const noexcept { return refused_; }
    // Both boxes' tooltips say this (neither the hotkeys nor the edges work
    // now: the desktop's part of the program is gone) until the next
    // Refuse, which puts back what it says, telling nothing anew.
    void TellOnBoxes(const QString& tooltip);

    // Where the notification goes (qt::NotifyUnavailable); the tests record it.
    std::function<void(const QStringList&)> notify;

    rg_wdzhchk window;

protected:
    Session();

private:
    std::vector<const Hotkey*> refused_;
    bool retell_ = false;
};

// The session the desktop calls for, with x11 open on its display; null
// when there is none to run here, said on stderr. Under Wayland x11 is
// XWayland's, wanted only for the window's frame while the session starts;
// otherwise it must outlive the session. Needs the QApplication.
std::unique_ptr<Session> StartSession(x11::X11Platform& x11, bool wayland);

// The frame, as the Windows program centres it, when the window manager
// tells it before the window is mapped; else none, and the client area is
// centred. Asked on x11, of the window that Qt made on its own connection.
FrameExtents FrameOf(rg_wdzhchk& window, x11::X11Platform& x11);

// The X display the window goes on (XWayland under Wayland), open, before
// Qt exists; null when there is none, said on stderr (under Wayland without
// one, after a look at the session for what is missing). wayland: the
// session is a Wayland one.
std::unique_ptr<x11::X11Platform> OpenDisplay(char* program, bool& wayland);

}  // namespace quellin::qt
