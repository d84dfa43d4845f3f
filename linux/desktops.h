// The desktops this build serves under Wayland, one row each, in the one
// table that StartSession goes through (desktops.cpp): how a desktop is
// recognised, how the program starts there, and what it says when it
// cannot. A session that is not Wayland's is X11's. A new desktop brings its
// session file with its row and adds the row to the table.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "linux/session.h"

namespace quellin::qt {

struct WaylandDesktop {
    // As its users know it, for the lines that name the desktops served.
    const char* name;
    // What a user does once for the program to work there (--help); empty
    // when nothing.
    const char* setup;
    // Whether this Wayland session is that desktop's (its compositor on the
    // session bus). Needs a Qt core application.
    bool (*recognise)();
    // The program there, with x11 open on XWayland (asked for the window's
    // frame and not kept); null when it cannot run there, said on stderr.
    // Needs the QApplication.
    std::unique_ptr<Session> (*start)(x11::X11Platform* x11);
    // Without XWayland, what else that desktop lacks for the program, with
    // the step that mends it; empty when XWayland is all.
    std::string (*lacks)();
    // A command-line option of the desktop's own ("--toggle"), which takes
    // one argument and runs instead of the program (its exit status), with
    // its lines of --help; null when it has none.
    const char* option;
    const char* optionHelp;
    int (*runOption)(char* program, const char* argument);
    // The window is a Wayland one there (Qt on its Wayland platform, no
    // XWayland needed): recognise then needs no Qt, and start gets no x11.
    bool waylandWindow = false;
};

// The rows of this build, in the order they are tried.
std::span<const WaylandDesktop* const> WaylandDesktops() noexcept;

// The row whose window is a Wayland one when this Wayland session is that
// row's, before Qt exists (it picks Qt's platform); else null, and the
// session goes on as on XWayland. Only such rows are asked, with no Qt: the
// others' sessions do not offer what they look for (mutter has no layer
// shell, KWin no wlroots virtual pointer), and a core application made and
// ended before the program's own leaves its bus calls unanswered.
const WaylandDesktop* WaylandWindowDesktop();

// The line for a Wayland session that no row recognises: the desktops this
// build serves.
std::string NoDesktopMessage();

}  // namespace quellin::qt
