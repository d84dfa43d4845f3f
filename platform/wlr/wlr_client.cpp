/*
 * Runs the engine's desktop on a wlroots compositor over its own Wayland connection. The registry
 * listener binds the globals and each output, and every output's xdg-output done calls Relayout,
 * which picks the primary and remaps the edge strips only when the layout or primary changed. A
 * strip is a transparent 1-pixel overlay layer surface, and the pointer entering one is passed to
 * DesktopEvents as an edge point. MovePointer moves a virtual pointer absolutely over the whole
 * layout's box. Connect must succeed before Start, which reads the display's socket from Qt's
 * event loop. Requests go out through Flush, and a failed read or flush marks the connection lost.
 */
#include "platform/wlr/wlr_client.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/monitors.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
// The protocol names an argument "namespace", a C++ keyword.
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace

namespace quellin::wlr {

namespace {

// What the program binds: xdg-output 2 still ends each change with its own
// done, wl_output 2 has done too.
constexpr std::uint32_t OUTPUT_VERSION = 2;
// Both the output and the xdg-output are bound at 2 at most, the versions the listeners below
// expect.
constexpr std::uint32_t XDG_OUTPUT_VERSION = 2;

template <class T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t wanted) {
    // Binds at the lower of what the compositor offers and what the program wants, so it never
    // asks for a version the other side lacks.
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// data is the WlrClient given to wl_registry_add_listener in Connect.
void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    static_cast<WlrClient*>(data)->Global(registry, name, interface, version);
}
void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) { static_cast<WlrClient*>(data)->GlobalRemove(name); }
const wl_registry_listener REGISTRY{OnGlobal, OnGlobalRemove};

// data is the Output given in WatchOutput; position and size are only stored here and count once
// done arrives.
void OnLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* output = static_cast<WlrClient::Output*>(data);
    output->logical.x = x;
    output->logical.y = y;
}
void OnLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
    auto* output = static_cast<WlrClient::Output*>(data);
    output->logical.width = width;
    output->logical.height = height;
}
void OnXdgDone(void* data, zxdg_output_v1*) {
    auto* output = static_cast<WlrClient::Output*>(data);
    // known is set before Relayout runs, so this output's rectangle joins the layout.
    output->known = true;
    output->client->OutputDone();
}
void OnName(void*, zxdg_output_v1*, const char*) {}
void OnDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener XDG_OUTPUT{OnLogicalPosition, OnLogicalSize, OnXdgDone, OnName, OnDescription};

// The wl_output events are ignored: the layout comes from xdg-output alone.
void OnGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
                const char*, std::int32_t) {}
void OnMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
// A mode or scale change ends with this done; xdg-output's own done follows
// when the logical rectangle changed.
void OnOutputDone(void*, wl_output*) {}
void OnScale(void*, wl_output*, std::int32_t) {}
void OnOutputName(void*, wl_output*, const char*) {}
// Never sent at the version bound; the listener is of the header's newest.
const wl_output_listener OUTPUT{OnGeometry, OnMode, OnOutputDone, OnScale, OnOutputName, OnOutputName};

void OnCapabilities(void* data, wl_seat*, std::uint32_t caps) { static_cast<WlrClient*>(data)->Capabilities(caps); }
void OnSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener SEAT{OnCapabilities, OnSeatName};

// Only entering matters; the surface-local point is turned into doubles for Entered.
void OnEnter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    static_cast<WlrClient*>(data)->Entered(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
// Leaving, motion, buttons and axes are not used: a strip reports only that the pointer entered
// it.
void OnLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void OnMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void OnButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void OnAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void OnFrame(void*, wl_pointer*) {}
void OnAxisSource(void*, wl_pointer*, std::uint32_t) {}
void OnAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void OnAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// The program binds the seat at 5 at most: the last two are never sent.
void OnAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void OnAxisRelative(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
const wl_pointer_listener POINTER{OnEnter,      OnLeave,    OnMotion,       OnButton,       OnAxis,        OnFrame,
                                  OnAxisSource, OnAxisStop, OnAxisDiscrete, OnAxisValue120, OnAxisRelative};

// data is the StripSurface given in MapStrips, which leads back to its client.
void OnConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
    auto* strip = static_cast<WlrClient::StripSurface*>(data);
    strip->client->Configured(*strip, serial, width, height);
}
void OnClosed(void* data, zwlr_layer_surface_v1*) {
    auto* strip = static_cast<WlrClient::StripSurface*>(data);
    strip->client->Closed(*strip);
}
const zwlr_layer_surface_v1_listener LAYER_SURFACE{OnConfigure, OnClosed};

// A fully transparent buffer of that size; null when none can be made.
wl_buffer* ClearBuffer(wl_shm* shm, int width, int height) {
    // Four bytes for each ARGB8888 pixel; e.g. a 1x1080 strip has a stride of 4 and needs 4320
    // bytes.
    const int stride = width * 4;
    const int size = stride * height;
    // An anonymous memory file, closed on exec, holds the pixels shared with the compositor.
    const int fd = memfd_create("quellin-strip", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    wl_buffer* buffer = nullptr;
    // A new file reads as zeros: transparent ARGB pixels, nothing to write.
    if (ftruncate(fd, size) == 0) {
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
        // The one buffer covers the whole pool from offset 0; on failure the null buffer is
        // returned and the fd still closed.
        buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
    }
    close(fd);
    return buffer;
}

// The steady clock in milliseconds, cut to 32 bits, as the virtual pointer's motion time.
std::uint32_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

// Probes on a short connection of its own: one roundtrip lists the globals, then everything is
// torn down, and true only when both protocols were offered.
bool WlrCompositor() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return false;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return false;
    struct Seen {
        bool layerShell = false;
        bool virtualPointer = false;
    } seen;
    // Captureless lambdas fit the C listener; the Seen on the stack comes in as data.
    static const wl_registry_listener listener{
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            auto* s = static_cast<Seen*>(data);
            if (!std::strcmp(interface, zwlr_layer_shell_v1_interface.name)) s->layerShell = true;
            if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name)) s->virtualPointer = true;
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &seen);
    // The registry sends every current global before the roundtrip's sync is answered, so one
    // roundtrip sees them all.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return seen.layerShell && seen.virtualPointer;
}

WlrClient::WlrClient() = default;

WlrClient::~WlrClient() {
    // Without a display Connect never succeeded and nothing is held. The notifier goes first so no
    // read runs while the objects are destroyed.
    if (!display_) return;
    notifier_.reset();
    UnmapStrips();
    if (pointer_) wl_pointer_release(pointer_);
    if (virtualPointer_) zwlr_virtual_pointer_v1_destroy(virtualPointer_);
    for (auto& output : outputs_) {
        if (output->xdg) zxdg_output_v1_destroy(output->xdg);
        wl_output_destroy(output->output);
    }
    // The compositor removes whatever is left when the connection ends.
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

bool WlrClient::Connect() {
    // Null makes libwayland use WAYLAND_DISPLAY.
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        std::fputs("quellin: cannot connect to the Wayland compositor\n", stderr);
        return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &REGISTRY, this);
    // The globals, then the outputs' rectangles they bring.
    wl_display_roundtrip(display_);
    // Collects every absent global, comma-separated, so one line names all of them; e.g. "wl_shm,
    // zwlr_layer_shell_v1".
    std::string missing;
    const auto need = [&missing](const void* bound, const char* name) {
        if (!bound) missing += (missing.empty() ? "" : ", ") + std::string(name);
    };
    need(compositor_, "wl_compositor");
    need(shm_, "wl_shm");
    need(seat_, "wl_seat");
    need(layerShell_, "zwlr_layer_shell_v1");
    need(pointerManager_, "zwlr_virtual_pointer_manager_v1");
    need(outputManager_, "zxdg_output_manager_v1");
    if (!missing.empty()) {
        std::fprintf(stderr, "quellin: the Wayland compositor lacks %s\n", missing.c_str());
        return false;
    }
    // The seat has a pointer for clients only once some device exists: ours.
    virtualPointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager_, seat_);
    // Handlers run in a roundtrip send new requests (an output's xdg-output, the seat's pointer
    // once its capability arrives), so a second roundtrip lets their answers arrive before Connect
    // returns.
    wl_display_roundtrip(display_);
    wl_display_roundtrip(display_);
    return true;
}

void WlrClient::Start(DesktopEvents& events) {
    events_ = &events;
    // Read readiness on the display's socket calls Readable in the program's thread; nothing
    // polls.
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { Readable(); });
    // Sends whatever was queued since Connect.
    Flush();
}

void WlrClient::Readable() {
    // After a loss nothing more is read; the notifier is disabled as well.
    if (lost_) return;
    // A nonzero result means events are already queued, so the read is skipped and those are
    // dispatched.
    if (wl_display_prepare_read(display_) == 0) {
        if (wl_display_read_events(display_) < 0) return Lost();
    }
    if (wl_display_dispatch_pending(display_) < 0) return Lost();
    Flush();
}

void WlrClient::Flush() {
    // EAGAIN only means the socket is full for now and is not a loss; the lost_ check keeps Lost
    // to one call.
    if (!lost_ && wl_display_flush(display_) < 0 && errno != EAGAIN) Lost();
}

void WlrClient::Lost() {
    lost_ = true;
    if (notifier_) notifier_->setEnabled(false);
    // Before Start there is no one to tell; the flag is still set.
    if (events_) events_->OnTrouble("the connection to the Wayland compositor is gone; the edges do not wrap");
}

// Each known interface is bound when the registry lists it; only the first seat is taken.
void WlrClient::Global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    if (!std::strcmp(interface, wl_compositor_interface.name)) {
        compositor_ = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (!std::strcmp(interface, wl_shm_interface.name)) {
        shm_ = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (!std::strcmp(interface, wl_seat_interface.name) && !seat_) {
        seat_ = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
        wl_seat_add_listener(seat_, &SEAT, this);
    } else if (!std::strcmp(interface, zwlr_layer_shell_v1_interface.name)) {
        layerShell_ = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 3);
    } else if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name)) {
        pointerManager_ = Bind<zwlr_virtual_pointer_manager_v1>(registry, name,
                                                                &zwlr_virtual_pointer_manager_v1_interface, version, 1);
    } else if (!std::strcmp(interface, zxdg_output_manager_v1_interface.name)) {
        outputManager_ = Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version,
                                                      XDG_OUTPUT_VERSION);
        // Outputs listed before the manager get their xdg-output now.
        for (auto& output : outputs_) WatchOutput(*output);
    } else if (!std::strcmp(interface, wl_output_interface.name)) {
        // Each Output is held by unique_ptr, so the address given to its listeners stays valid as
        // outputs_ grows. It also points back at the client.
        auto output = std::make_unique<Output>(Output{
            this, name, Bind<wl_output>(registry, name, &wl_output_interface, version, OUTPUT_VERSION), nullptr, {}});
        wl_output_add_listener(output->output, &OUTPUT, output.get());
        WatchOutput(*output);
        outputs_.push_back(std::move(output));
    }
}

void WlrClient::WatchOutput(Output& output) {
    // No xdg-output can be asked for before the manager is bound, and one per output is enough.
    if (!outputManager_ || output.xdg) return;
    output.xdg = zxdg_output_manager_v1_get_xdg_output(outputManager_, output.output);
    zxdg_output_v1_add_listener(output.xdg, &XDG_OUTPUT, &output);
}

void WlrClient::GlobalRemove(std::uint32_t name) {
    // Only outputs are followed; the removal of any other global is ignored.
    const auto at = std::find_if(outputs_.begin(), outputs_.end(), [name](auto& o) { return o->name == name; });
    if (at == outputs_.end()) return;
    // Strips on the output that goes are the compositor's to close; the
    // layout is made anew without it.
    if (primaryOutput_ == at->get()) {
        UnmapStrips();
        primaryOutput_ = nullptr;
    }
    if ((*at)->xdg) zxdg_output_v1_destroy((*at)->xdg);
    wl_output_destroy((*at)->output);
    outputs_.erase(at);
    Relayout();
}

void WlrClient::OutputDone() { Relayout(); }

void WlrClient::Relayout() {
    // Only outputs whose rectangle xdg-output has told take part, in the order outputs_ keeps.
    std::vector<Rect> layout;
    std::vector<Output*> known;
    for (auto& output : outputs_)
        if (output->known) {
            layout.push_back(output->logical);
            known.push_back(output.get());
        }
    // A layout no compositor makes changes nothing.
    if (!layout.empty() && !PlausibleMonitors(layout)) return;
    const int primary = PrimaryOutput(layout);
    // PrimaryOutput indexes the layout, which is the same index into known.
    Output* primaryOutput = primary < 0 ? nullptr : known[static_cast<std::size_t>(primary)];
    const Rect rect = PrimaryMonitor(layout, primary);
    // Unchanged only when the primary is the same object and every rectangle matches in order;
    // e.g. one output moving by a pixel maps the strips again.
    const bool same = primaryOutput == primaryOutput_ && layout.size() == layout_.size() &&
                      std::equal(layout.begin(), layout.end(), layout_.begin(), [](const Rect& a, const Rect& b) {
                          return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
                      });
    layout_ = std::move(layout);
    primaryOutput_ = primaryOutput;
    primary_ = rect;
    // With an empty layout MapStrips only unmaps, as there is no primary.
    if (!same) MapStrips();
}

void WlrClient::Capabilities(std::uint32_t caps) {
    // The wl_pointer follows the seat's capability, so a seat that loses its pointer also releases
    // it here.
    const bool has = caps & WL_SEAT_CAPABILITY_POINTER;
    if (has && !pointer_) {
        pointer_ = wl_seat_get_pointer(seat_);
        wl_pointer_add_listener(pointer_, &POINTER, this);
    } else if (!has && pointer_) {
        wl_pointer_release(pointer_);
        pointer_ = nullptr;
    }
}

void WlrClient::WatchEdges(bool horizontal, bool vertical) {
    // A call that changes neither direction keeps the mapped strips.
    if (horizontal == horizontal_ && vertical == vertical_) return;
    horizontal_ = horizontal;
    vertical_ = vertical;
    MapStrips();
    Flush();
}

// Destroys each strip's objects, then empties the list, so a later Entered or Closed finds nothing
// of them.
void WlrClient::UnmapStrips() {
    for (auto& strip : strips_) {
        if (strip->layer) zwlr_layer_surface_v1_destroy(strip->layer);
        if (strip->surface) wl_surface_destroy(strip->surface);
        if (strip->buffer) wl_buffer_destroy(strip->buffer);
    }
    strips_.clear();
}

void WlrClient::MapStrips() {
    UnmapStrips();
    // With no primary or no direction on, no strips are mapped.
    if (!primaryOutput_ || (!horizontal_ && !vertical_)) return;
    // Each free strip gets its own layer surface on the primary output. E.g. a left strip at
    // offset 300, length 500 is anchored left and top, with a top margin of 300 and a size of
    // 1x500, so it covers rows 300 to 799.
    for (const Strip& strip : FreeEdgeStrips(layout_, PrimaryOutput(layout_), horizontal_, vertical_)) {
        auto made = std::make_unique<StripSurface>(StripSurface{this, strip});
        made->surface = wl_compositor_create_surface(compositor_);
        made->layer = zwlr_layer_shell_v1_get_layer_surface(layerShell_, made->surface, primaryOutput_->output,
                                                            ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quellin-edge");
        zwlr_layer_surface_v1_add_listener(made->layer, &LAYER_SURFACE, made.get());
        const bool upright = strip.edge == Edge::LEFT || strip.edge == Edge::RIGHT;
        std::uint32_t anchor = 0;
        switch (strip.edge) {
            case Edge::LEFT:
                anchor = ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP;
                break;
            case Edge::RIGHT:
                anchor = ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT | ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP;
                break;
            case Edge::TOP:
                anchor = ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
                break;
            case Edge::BOTTOM:
                anchor = ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT;
                break;
        }
        zwlr_layer_surface_v1_set_anchor(made->layer, anchor);
        // Upright strips are 1 pixel wide; the others are 1 pixel high.
        zwlr_layer_surface_v1_set_size(made->layer, upright ? 1 : strip.length, upright ? strip.length : 1);
        // The margins go top, right, bottom, left: upright strips move down by the top margin, the
        // others right by the left.
        if (upright)
            zwlr_layer_surface_v1_set_margin(made->layer, strip.offset, 0, 0, 0);
        else
            zwlr_layer_surface_v1_set_margin(made->layer, 0, 0, 0, strip.offset);
        // Over panels and their zones, never moving them, never the keys'.
        zwlr_layer_surface_v1_set_exclusive_zone(made->layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(made->layer, 0);
        // This first commit carries no buffer, as layer shell asks, and is answered with a
        // configure; Configured attaches the buffer.
        wl_surface_commit(made->surface);
        strips_.push_back(std::move(made));
    }
}

void WlrClient::Configured(StripSurface& strip, std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
    // The configure is acked before the commit that shows it.
    zwlr_layer_surface_v1_ack_configure(strip.layer, serial);
    const bool upright = strip.strip.edge == Edge::LEFT || strip.strip.edge == Edge::RIGHT;
    // A zero from the compositor leaves the size to the client, which falls back to the requested
    // 1 by length.
    const int w = width ? static_cast<int>(width) : (upright ? 1 : strip.strip.length);
    const int h = height ? static_cast<int>(height) : (upright ? strip.strip.length : 1);
    // The buffer is made on the first configure and reused for later ones.
    if (!strip.buffer) strip.buffer = ClearBuffer(shm_, w, h);
    if (strip.buffer) wl_surface_attach(strip.surface, strip.buffer, 0, 0);
    wl_surface_commit(strip.surface);
}

void WlrClient::Closed(StripSurface& strip) {
    // The compositor took it away (its output went): the layout's change
    // makes the strips anew.
    const auto at = std::find_if(strips_.begin(), strips_.end(), [&strip](auto& s) { return s.get() == &strip; });
    if (at == strips_.end()) return;
    // A strip in strips_ always has a layer and a surface, made in MapStrips.
    zwlr_layer_surface_v1_destroy(strip.layer);
    wl_surface_destroy(strip.surface);
    if (strip.buffer) wl_buffer_destroy(strip.buffer);
    strips_.erase(at);
}

void WlrClient::Entered(wl_surface* surface, double x, double y) {
    for (auto& strip : strips_) {
        // Only entering one of the strips counts; any other surface is ignored.
        if (strip->surface != surface) continue;
        const bool upright = strip->strip.edge == Edge::LEFT || strip->strip.edge == Edge::RIGHT;
        // The position along the edge is y for left and right strips, x for top and bottom;
        // StripPoint turns it into a point with primary_.
        if (events_) events_->OnEdge(StripPoint(strip->strip, upright ? y : x, primary_));
        return;
    }
}

bool WlrClient::ReadPointer(Point&) noexcept {
    // Only a push says where the pointer is; nothing here samples it.
    return false;
}

void WlrClient::MovePointer(Point to) noexcept {
    if (!virtualPointer_ || lost_) return;
    // The target, given relative to the primary, is placed in the layout and then taken from the
    // box's top-left, with the box's size as the extent. The 64-bit sums keep a far-off point from
    // overflowing.
    const Rect box = LayoutBox(layout_);
    const Point at = ToDesktop(to, primary_);
    const Absolute x = PixelCentre(std::int64_t{at.x} - box.x, box.width);
    const Absolute y = PixelCentre(std::int64_t{at.y} - box.y, box.height);
    zwlr_virtual_pointer_v1_motion_absolute(virtualPointer_, NowMs(), x.value, y.value, x.extent, y.extent);
    // The frame ends the motion as one pointer event.
    zwlr_virtual_pointer_v1_frame(virtualPointer_);
    Flush();
}

// Answers from the known layout, after the same placement through primary_ that MovePointer uses.
bool WlrClient::MonitorAt(Point pixel) noexcept { return AnyMonitorAt(layout_, ToDesktop(pixel, primary_)); }

}  // namespace quellin::wlr
