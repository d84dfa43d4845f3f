// Between the connection's error handler and the hotkey grabs.
#pragma once

#include <vector>

namespace quellin::x11 {

// From now on the serial of each grab request the server refuses goes to
// into; null: no longer recorded.
void RecordRefusedGrabs(std::vector<unsigned long>* into) noexcept;

}  // namespace quellin::x11
