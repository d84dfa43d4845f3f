// What the sessions on a compositor's bus (GNOME's extension, KWin) share:
// the program's bus name, taken at start or the holder named, and a ticker
// that lets the compositor watch the edges.
#pragma once

#include <QDBusConnection>
#include <string>

#include "platform/program_name.h"
#include "wrap/wrap.h"

namespace quellin::qt {

// Takes the program's bus name; false when another holds it, said on stderr
// and, for another program than Quellin, in a notification that is waited
// for (the program ends). serves: what the desktop gives the name's holder
// (NameHeldMessage).
bool ClaimProgramName(QDBusConnection bus, const std::string& serves);

// The ticker where the compositor watches the edges: while a switch is on
// it watches, and each report brings its own pointer sample; nothing ticks.
template <class Client>
class CompositorEdgeWatch final : public Ticker {
public:
    explicit CompositorEdgeWatch(Client& client) noexcept : client_(client) {}
    void Start(int) noexcept override { client_.WatchEdges(true); }
    void Stop() noexcept override { client_.WatchEdges(false); }

private:
    Client& client_;
};

}  // namespace quellin::qt
