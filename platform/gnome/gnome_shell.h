// The engine's pointer and screen, the poll timer's platform timer and the
// two hotkeys under GNOME on Wayland, where only the compositor sees the
// pointer: a client of Quellin's GNOME Shell extension (gnome/) on the
// session bus. Nothing is polled: the poll timer running means the extension
// watches the primary monitor's edges, and each Edge it sends is one tick,
// whose pointer sample is the position the signal carries.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gnome/gnome_logic.h"
#include "platform/platform.h"

namespace quellin::gnome {

struct Hotkey {
    std::uintptr_t id;
    int functionKey;   // Ctrl+F<functionKey>
    const char* name;  // as the user reads it: "Ctrl+F1"
};

class GnomeShell final : public QObject, public PointerScreen, public PlatformTimers {
    Q_OBJECT

public:
    // What the session bus says of GNOME Shell and the extension. Needs the
    // Qt application object.
    static SessionFacts ReadSession(bool wayland);

    explicit GnomeShell(QDBusConnection bus);

    // Takes the program's bus name, which the extension serves; false when
    // another program holds it.
    bool Claim();

    // Ctrl+F<n> for each hotkey, grabbed whenever the extension is there; a
    // press is reported by its id. Lines for the user (a hotkey another
    // program holds, the extension gone or back) go to onNotice.
    void Start(std::vector<Hotkey> hotkeys, std::function<void(std::uintptr_t id)> onHotkey,
               std::function<void()> onEdge, std::function<void(const std::string&)> onNotice);

    bool Connected() const noexcept { return connected_; }
    const Monitor& Primary() const noexcept { return primary_; }

    // The sample of the Edge being handled; outside one, a fresh reading.
    bool GetCursorPos(Point& position) noexcept override;
    void SetCursorPos(int x, int y) noexcept override;
    int ScreenWidth() noexcept override { return primary_.width; }
    int ScreenHeight() noexcept override { return primary_.height; }

    // The poll timer: the extension watches the edges while it runs.
    void SetTimer(WindowHandle window, std::uintptr_t id, unsigned intervalMs) noexcept override;
    void KillTimer(WindowHandle window, std::uintptr_t id) noexcept override;

private slots:
    void OnEdge(const QDBusMessage& message);
    void OnHotkey(const QDBusMessage& message);
    void OnMonitorsChanged(const QDBusMessage& message);
    void OnShellAppeared();
    void OnShellGone();

private:
    QDBusMessage Call(const char* method, const QList<QVariant>& arguments = {});
    void Send(const char* method, const QList<QVariant>& arguments);
    void Connect();
    void ReadMonitors(const QDBusMessage& reply);

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    bool connected_ = false;
    bool watching_ = false;
    Monitor primary_;
    bool haveSample_ = false;
    Point sample_;
    std::vector<Hotkey> hotkeys_;
    std::function<void(std::uintptr_t)> onHotkey_;
    std::function<void()> onEdge_;
    std::function<void(const std::string&)> onNotice_;
};

}  // namespace quellin::gnome
