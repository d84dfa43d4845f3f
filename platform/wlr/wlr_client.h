// The engine's desktop under a wlroots compositor (sway, labwc) on Wayland,
// on a Wayland connection of its own. While a direction is on, a 1-pixel
// layer-shell surface on the overlay layer lies along each free edge of the
// primary output for it; the compositor's word that the pointer entered one
// is the push, with the point along the edge. The pointer is moved with a
// virtual pointer of the program's. The outputs' logical layout comes from
// xdg-output and is followed while the program runs. With both directions
// off no surface is mapped, and nothing is ever polled.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop_events.h"
#include "platform/platform.h"
#include "platform/wlr/wlr_logic.h"
#include "product/product.h"

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_seat;
struct wl_pointer;
struct wl_surface;
struct wl_output;
struct wl_buffer;
struct zwlr_layer_shell_v1;
struct zwlr_layer_surface_v1;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace quellin::wlr {

// Whether the Wayland compositor of WAYLAND_DISPLAY offers what the program
// needs (layer shell and virtual pointers): a wlroots one.
bool WlrCompositor();

class WlrClient final : public QObject, public Desktop {
public:
    WlrClient();
    // Unmaps every strip and ends the connection.
    ~WlrClient() override;

    // Connects and learns the outputs; false when it cannot, said on stderr.
    bool Connect();

    // Each push is told as an edge, in the primary's pixels; a lost
    // connection as trouble, once. (No client grabs keys here.)
    void Start(DesktopEvents& events);

    // The strips of the directions on, mapped; the others' unmapped.
    void WatchEdges(bool horizontal, bool vertical);

    // The primary's logical rectangle in the layout (before the outputs are
    // known: empty).
    const Rect& Primary() const noexcept { return primary_; }
    // How many strips are mapped now.
    std::size_t StripCount() const noexcept { return strips_.size(); }

    bool ReadPointer(Point& position) noexcept override;
    void MovePointer(Point to) noexcept override;
    int PrimaryWidth() noexcept override { return primary_.width; }
    int PrimaryHeight() noexcept override { return primary_.height; }
    bool MonitorAt(Point pixel) noexcept override;

    // The listeners' entries (C callbacks of libwayland).
    struct Output {
        WlrClient* client;
        std::uint32_t name;
        wl_output* output;
        zxdg_output_v1* xdg = nullptr;
        Rect logical;
        bool known = false;  // xdg-output has told its rectangle
    };
    struct StripSurface {
        WlrClient* client;
        Strip strip;
        wl_surface* surface = nullptr;
        zwlr_layer_surface_v1* layer = nullptr;
        wl_buffer* buffer = nullptr;
    };
    void Global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
    void GlobalRemove(std::uint32_t name);
    void OutputDone();
    void Capabilities(std::uint32_t caps);
    void Entered(wl_surface* surface, double x, double y);
    void Configured(StripSurface& strip, std::uint32_t serial, std::uint32_t width, std::uint32_t height);
    void Closed(StripSurface& strip);

private:
    void Readable();
    void Flush();
    void WatchOutput(Output& output);
    void Relayout();
    void MapStrips();
    void UnmapStrips();
    void Lost();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    zwlr_layer_shell_v1* layerShell_ = nullptr;
    zwlr_virtual_pointer_manager_v1* pointerManager_ = nullptr;
    zwlr_virtual_pointer_v1* virtualPointer_ = nullptr;
    zxdg_output_manager_v1* outputManager_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::unique_ptr<Output>> outputs_;  // as the compositor listed them
    std::vector<std::unique_ptr<StripSurface>> strips_;
    std::vector<Rect> layout_;  // the known outputs' rectangles, in that order
    Output* primaryOutput_ = nullptr;
    Rect primary_;
    bool horizontal_ = false;
    bool vertical_ = false;
    bool lost_ = false;
    DesktopEvents* events_ = nullptr;
};

}  // namespace quellin::wlr
