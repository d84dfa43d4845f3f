// The harness's hands and eyes on a wlroots compositor (harness/wlr.py): a
// virtual pointer that moves like a device, one virtual keyboard with one
// keymap for the desktop's life (a keyboard made and dropped per key, as a
// process per key makes, loses keys in the focused client), and a surface
// on the background layer of every output that sees where the pointer is
// while nothing lies above it. Commands on stdin, one a line, each answered
// with one line once the compositor has handled it (a round trip):
//   move X Y      absolute motion to that layout pixel's centre
//   nudge DX DY   relative motion, as a mouse
//   button 1|0    the left button pressed or released
//   key MODS LOCKS CODE   the modifiers (the keymap's mask) held and the
//                 locks on, then the evdev key CODE pressed and released,
//                 then only the locks; CODE 0: no key
//   where         "X Y" where the background last saw the pointer, "none"
//                 while it is not on the background
//   outputs       "x y w h,…" the outputs' logical rectangles, as listed
//   push X Y DX DY EX EY   from (X, Y), a relative motion by (DX, DY), then
//                 "µs" from the motion's send until the background sees
//                 the pointer at (EX, EY), "timeout" after a second
// "ready" once every output has its surface and the seat its pointer.
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace {

struct Output {
    std::uint32_t name;
    wl_output* output;
    zxdg_output_v1* xdg = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    bool configured = false;
};

wl_compositor* compositor;
wl_shm* shm;
wl_seat* seat;
wl_pointer* pointer;
zwlr_layer_shell_v1* layerShell;
zwlr_virtual_pointer_manager_v1* manager;
zwlr_virtual_pointer_v1* device;
zxdg_output_manager_v1* xdgManager;
zwp_virtual_keyboard_manager_v1* keyboardManager;
zwp_virtual_keyboard_v1* keyboard;
std::vector<std::unique_ptr<Output>> outputs;
Output* over = nullptr;
double px = 0, py = 0;

std::uint32_t Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

wl_buffer* Buffer(int w, int h) {
    const int fd = memfd_create("probe", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, w * h * 4) != 0) return nullptr;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, w * h * 4);
    wl_buffer* b = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return b;
}

void LogicalPosition(void* d, zxdg_output_v1*, int32_t x, int32_t y) {
    static_cast<Output*>(d)->x = x;
    static_cast<Output*>(d)->y = y;
}
void LogicalSize(void* d, zxdg_output_v1*, int32_t w, int32_t h) {
    static_cast<Output*>(d)->w = w;
    static_cast<Output*>(d)->h = h;
}
const zxdg_output_v1_listener XDG{LogicalPosition, LogicalSize, [](void*, zxdg_output_v1*) {},
                                  [](void*, zxdg_output_v1*, const char*) {},
                                  [](void*, zxdg_output_v1*, const char*) {}};

void Configure(void* d, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t w, uint32_t h) {
    auto* o = static_cast<Output*>(d);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (!o->configured) {
        wl_surface_attach(o->surface, Buffer(static_cast<int>(w), static_cast<int>(h)), 0, 0);
        o->configured = true;
    }
    wl_surface_commit(o->surface);
}
const zwlr_layer_surface_v1_listener LAYER{Configure, [](void*, zwlr_layer_surface_v1*) {}};

void Cover(Output& o) {
    if (o.surface || !layerShell || !compositor) return;
    o.surface = wl_compositor_create_surface(compositor);
    o.layer = zwlr_layer_shell_v1_get_layer_surface(layerShell, o.surface, o.output,
                                                    ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "quellin-harness");
    zwlr_layer_surface_v1_add_listener(o.layer, &LAYER, &o);
    zwlr_layer_surface_v1_set_anchor(o.layer, 15);
    zwlr_layer_surface_v1_set_exclusive_zone(o.layer, -1);
    wl_surface_commit(o.surface);
}

Output* OutputOf(wl_surface* s) {
    for (auto& o : outputs)
        if (o->surface == s) return o.get();
    return nullptr;
}

const wl_pointer_listener POINTER{[](void*, wl_pointer*, uint32_t, wl_surface* s, wl_fixed_t x, wl_fixed_t y) {
                                      over = OutputOf(s);
                                      px = wl_fixed_to_double(x);
                                      py = wl_fixed_to_double(y);
                                  },
                                  [](void*, wl_pointer*, uint32_t, wl_surface*) { over = nullptr; },
                                  [](void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
                                      px = wl_fixed_to_double(x);
                                      py = wl_fixed_to_double(y);
                                  },
                                  [](void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {},
                                  [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
                                  [](void*, wl_pointer*) {},
                                  [](void*, wl_pointer*, uint32_t) {},
                                  [](void*, wl_pointer*, uint32_t, uint32_t) {},
                                  [](void*, wl_pointer*, uint32_t, int32_t) {},
                                  [](void*, wl_pointer*, uint32_t, int32_t) {},
                                  [](void*, wl_pointer*, uint32_t, uint32_t) {}};

const wl_seat_listener SEAT{[](void*, wl_seat* s, uint32_t caps) {
                                if ((caps & WL_SEAT_CAPABILITY_POINTER) && !pointer) {
                                    pointer = wl_seat_get_pointer(s);
                                    wl_pointer_add_listener(pointer, &POINTER, nullptr);
                                }
                            },
                            [](void*, wl_seat*, const char*) {}};

void Global(void*, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
    auto is = [iface](const wl_interface& i) { return !std::strcmp(iface, i.name); };
    if (is(wl_compositor_interface)) {
        compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
    } else if (is(wl_shm_interface)) {
        shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
    } else if (is(wl_seat_interface) && !seat) {
        seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, version < 5 ? version : 5));
        wl_seat_add_listener(seat, &SEAT, nullptr);
    } else if (is(zwlr_layer_shell_v1_interface)) {
        layerShell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (is(zwlr_virtual_pointer_manager_v1_interface)) {
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (is(zwp_virtual_keyboard_manager_v1_interface)) {
        keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(r, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (is(zxdg_output_manager_v1_interface)) {
        xdgManager =
            static_cast<zxdg_output_manager_v1*>(wl_registry_bind(r, name, &zxdg_output_manager_v1_interface, 2));
    } else if (is(wl_output_interface)) {
        auto o = std::make_unique<Output>();
        o->name = name;
        o->output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 1));
        outputs.push_back(std::move(o));
    }
    for (auto& o : outputs) {
        if (xdgManager && !o->xdg) {
            o->xdg = zxdg_output_manager_v1_get_xdg_output(xdgManager, o->output);
            zxdg_output_v1_add_listener(o->xdg, &XDG, o.get());
        }
        Cover(*o);
    }
}

void GlobalRemove(void*, wl_registry*, uint32_t name) {
    for (auto it = outputs.begin(); it != outputs.end(); ++it)
        if ((*it)->name == name) {
            if (over == it->get()) over = nullptr;
            outputs.erase(it);
            return;
        }
}
const wl_registry_listener REGISTRY{Global, GlobalRemove};

// The box the absolute motion spans: every output.
void Box(int& x, int& y, int& w, int& h) {
    int l = 0, t = 0, r = 0, b = 0;
    bool first = true;
    for (auto& o : outputs) {
        if (first || o->x < l) l = o->x;
        if (first || o->y < t) t = o->y;
        if (first || o->x + o->w > r) r = o->x + o->w;
        if (first || o->y + o->h > b) b = o->y + o->h;
        first = false;
    }
    x = l, y = t, w = r - l, h = b - t;
}

// A US keyboard, as the compositor's xkbcommon compiles it from its rules'
// files; the modifiers' masks are the core ones (Shift 1, Lock 2, Control
// 4, Mod1 8, Mod2 16).
constexpr char KEYMAP[] =
    "xkb_keymap { xkb_keycodes { include \"evdev+aliases(qwerty)\" }; xkb_types { include \"complete\" };\n"
    "  xkb_compat { include \"complete\" }; xkb_symbols { include \"pc+us+inet(evdev)\" }; };\n";

bool GiveKeymap() {
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    if (fd < 0 || write(fd, KEYMAP, sizeof KEYMAP) != static_cast<ssize_t>(sizeof KEYMAP)) return false;
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof KEYMAP);
    close(fd);
    return true;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::puts("no display");
        return 1;
    }
    wl_registry_add_listener(wl_display_get_registry(display), &REGISTRY, nullptr);
    wl_display_roundtrip(display);
    if (!manager || !layerShell || !seat || !xdgManager || !keyboardManager) {
        std::puts("lacking protocols");
        return 1;
    }
    device = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager, seat);
    if (!GiveKeymap()) {
        std::puts("no keymap");
        return 1;
    }
    for (int i = 0; i < 200; ++i) {
        wl_display_roundtrip(display);
        bool all = pointer != nullptr;
        for (auto& o : outputs) all = all && o->configured;
        if (all) break;
    }
    std::puts("ready");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        double a = 0, b = 0;
        std::string answer = "ok";
        double c = 0, e = 0, f = 0, g = 0;
        if (std::sscanf(line, "push %lf %lf %lf %lf %lf %lf", &a, &b, &c, &e, &f, &g) == 6) {
            int bx, by, bw, bh;
            Box(bx, by, bw, bh);
            zwlr_virtual_pointer_v1_motion_absolute(
                device, Now(), static_cast<uint32_t>(2 * (static_cast<long>(a) - bx) + 1),
                static_cast<uint32_t>(2 * (static_cast<long>(b) - by) + 1), 2 * bw, 2 * bh);
            zwlr_virtual_pointer_v1_frame(device);
            wl_display_roundtrip(display);
            wl_display_roundtrip(display);
            const auto start = std::chrono::steady_clock::now();
            zwlr_virtual_pointer_v1_motion(device, Now(), wl_fixed_from_double(c), wl_fixed_from_double(e));
            zwlr_virtual_pointer_v1_frame(device);
            wl_display_flush(display);
            const auto at = [&] {
                return over && over->x + static_cast<int>(std::floor(px)) == static_cast<int>(f) &&
                       over->y + static_cast<int>(std::floor(py)) == static_cast<int>(g);
            };
            answer = "timeout";
            while (std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
                while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
                pollfd fd{wl_display_get_fd(display), POLLIN, 0};
                if (poll(&fd, 1, 100) > 0)
                    wl_display_read_events(display);
                else
                    wl_display_cancel_read(display);
                wl_display_dispatch_pending(display);
                if (at()) {
                    answer = std::to_string(
                        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                            .count());
                    break;
                }
            }
            std::puts(answer.c_str());
            std::fflush(stdout);
            continue;
        }
        if (std::sscanf(line, "move %lf %lf", &a, &b) == 2) {
            int bx, by, bw, bh;
            Box(bx, by, bw, bh);
            const auto x = static_cast<uint32_t>(2 * (static_cast<long>(a) - bx) + 1);
            const auto y = static_cast<uint32_t>(2 * (static_cast<long>(b) - by) + 1);
            zwlr_virtual_pointer_v1_motion_absolute(device, Now(), x, y, 2 * bw, 2 * bh);
            zwlr_virtual_pointer_v1_frame(device);
        } else if (std::sscanf(line, "nudge %lf %lf", &a, &b) == 2) {
            zwlr_virtual_pointer_v1_motion(device, Now(), wl_fixed_from_double(a), wl_fixed_from_double(b));
            zwlr_virtual_pointer_v1_frame(device);
        } else if (unsigned mods = 0, locks = 0, code = 0;
                   std::sscanf(line, "key %u %u %u", &mods, &locks, &code) == 3) {
            // The virtual keyboard's keys change no modifier of the seat's:
            // they are told.
            // The modifiers' own keys too, as a keyboard sends them.
            constexpr std::pair<unsigned, unsigned> MODIFIER_KEYS[] = {
                {1, KEY_LEFTSHIFT}, {4, KEY_LEFTCTRL}, {8, KEY_LEFTALT}, {64, KEY_LEFTMETA}};
            for (auto [mask, key] : MODIFIER_KEYS)
                if (mods & mask) zwp_virtual_keyboard_v1_key(keyboard, Now(), key, WL_KEYBOARD_KEY_STATE_PRESSED);
            zwp_virtual_keyboard_v1_modifiers(keyboard, mods, 0, locks, 0);
            if (code) {
                zwp_virtual_keyboard_v1_key(keyboard, Now(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
                wl_display_roundtrip(display);
                zwp_virtual_keyboard_v1_key(keyboard, Now(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
            }
            for (auto [mask, key] : MODIFIER_KEYS)
                if (mods & mask) zwp_virtual_keyboard_v1_key(keyboard, Now(), key, WL_KEYBOARD_KEY_STATE_RELEASED);
            zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, locks, 0);
        } else if (std::sscanf(line, "button %lf", &a) == 1) {
            zwlr_virtual_pointer_v1_button(device, Now(), BTN_LEFT,
                                           a ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(device);
        }
        // Twice: the compositor's answers to what it did for the request
        // (an enter after a motion) come before the second's.
        wl_display_roundtrip(display);
        wl_display_roundtrip(display);
        if (!std::strncmp(line, "where", 5)) {
            answer = over ? std::to_string(over->x + static_cast<int>(std::floor(px))) + " " +
                                std::to_string(over->y + static_cast<int>(std::floor(py)))
                          : "none";
        } else if (!std::strncmp(line, "outputs", 7)) {
            answer.clear();
            for (auto& o : outputs)
                answer += (answer.empty() ? "" : ",") + std::to_string(o->x) + " " + std::to_string(o->y) + " " +
                          std::to_string(o->w) + " " + std::to_string(o->h);
        }
        std::puts(answer.c_str());
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
