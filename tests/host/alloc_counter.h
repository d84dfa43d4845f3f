// Counts calls of the global operator new in the host test binary.
#pragma once

#include <cstddef>

namespace quellin::testing {
std::size_t AllocationCount() noexcept;
}
