// A window program has nowhere to print why it terminates: replace the
// runtime's verbose terminate handler, which would bring the whole C++
// name demangler into the executable, with a plain abort.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
