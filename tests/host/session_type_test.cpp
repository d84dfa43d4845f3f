// Whether a session is Wayland's: then a desktop of linux/desktops.h serves
// it (Plasma's X11 session, with KWin on the bus, stays X11's).
#include "platform/session_type.h"

#include <gtest/gtest.h>

namespace quellin {
namespace {

TEST(IsWayland, EitherVariableSaysSo) {
    EXPECT_FALSE(IsWayland(nullptr, nullptr));
    EXPECT_FALSE(IsWayland("", "x11"));
    EXPECT_FALSE(IsWayland(nullptr, "tty"));
    EXPECT_FALSE(IsWayland(nullptr, "waylandish"));
    EXPECT_TRUE(IsWayland("wayland-0", nullptr));
    EXPECT_TRUE(IsWayland("wayland-0", "x11"));
    EXPECT_TRUE(IsWayland(nullptr, "wayland"));
    EXPECT_TRUE(IsWayland("", "wayland"));
}

}  // namespace
}  // namespace quellin
