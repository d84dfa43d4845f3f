// How the Linux edition ends other than by a close of its window, and how it
// does not come back: a signal to end ends it as a close does, the session
// manager never restarts it, and losing the X server ends it with one line
// whichever connection finds out first.
#pragma once

#include <QSocketNotifier>
#include <memory>

namespace quellin::qt {

// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, the end of the terminal or the
// login) end the event loop, and the program then ends as after a close:
// exit code 0, its grabs released, nothing printed. A signal that was ignored
// when the program started stays ignored (nohup).
class EndOnSignals {
public:
    // Catches them from now on; before the QApplication exists, a caught one
    // waits for the event loop.
    EndOnSignals() noexcept;
    // From the event loop on, a caught signal quits it. Needs the
    // QApplication.
    void Watch();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Asks the X session manager not to start Quellin again at the next login,
// as Windows does not restart the Windows program: every start begins with
// both directions off, so there is nothing to restore, and a desktop's
// autostart entry would otherwise meet a second copy. The session manager
// may still end it, as a close does. Needs the QApplication.
void NeverRestart();

// Qt finds the X connection gone on its own and would say it in other words
// and end with an exit under running threads: it ends as Quellin's own
// connection does (x11::ConnectionLost). Install before the QApplication.
void EndWhenQtLosesX();

}  // namespace quellin::qt
