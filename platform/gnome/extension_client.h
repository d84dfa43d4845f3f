// The engine's desktop and the two hotkeys under GNOME on Wayland, where
// only the compositor sees the pointer: a client of Quellin's GNOME Shell
// extension (gnome/) on the session bus. Nothing is polled: while the edges
// are watched, the extension sends an Edge whenever the pointer is on or
// pushed against an edge pixel of the primary monitor, with the pointer's
// position, which is handed on as it is.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/desktop_events.h"
#include "platform/gnome/gnome_logic.h"
#include "platform/platform.h"

namespace quellin::gnome {

// What the client tells beyond every desktop's events.
class ExtensionEvents : public DesktopEvents {
public:
    // The extension has answered, as Connected becomes true.
    virtual void OnConnected() noexcept = 0;
    // The extension that had answered went (disabled, the screen locked).
    // locked: it went for a screen lock, and is back at the unlock.
    virtual void OnGone(bool locked) noexcept = 0;

protected:
    ~ExtensionEvents() = default;
};

class ExtensionClient final : public QObject, public Desktop {
    Q_OBJECT

public:
    // What the session bus says of the extension, with GNOME Shell on it.
    // Needs the Qt application object.
    static SessionFacts ReadSessionFacts();

    explicit ExtensionClient(QDBusConnection bus);

    // Ctrl with each hotkey's function key, grabbed whenever the extension is
    // there; a press is told by its direction, and the hotkeys the shell
    // refuses (another program holds them, unnamed) each time the extension
    // has answered the grab. Each Edge on the primary is told with its
    // position (the primary's coordinates); lines for the user (the
    // extension gone or back) as trouble. Whether the extension is there now.
    bool Start(ExtensionEvents& events);

    // The extension has answered: its monitors are known and it watches as asked.
    bool Connected() const noexcept { return connected_; }
    const Rect& Primary() const noexcept { return primary_; }

    // None: the pointer is known only from an Edge, which brings it.
    bool ReadPointer(Point& position) noexcept override;
    void MovePointer(Point to) noexcept override;
    int PrimaryWidth() noexcept override { return primary_.width; }
    int PrimaryHeight() noexcept override { return primary_.height; }
    bool MonitorAt(Point pixel) noexcept override { return AnyMonitorAt(monitors_, ToDesktop(pixel, primary_)); }

    // While on, the extension watches the edges (also across its going and
    // coming back).
    void WatchEdges(bool on) noexcept;

private slots:
    void OnEdge(const QDBusMessage& message);
    void OnHotkey(const QDBusMessage& message);
    void OnLocked(const QDBusMessage& message);
    void OnMonitorsChanged(const QDBusMessage& message);
    void OnShellAppeared();
    void OnShellGone();

private:
    static QDBusMessage Method(const char* method, const QList<QVariant>& arguments = {});
    void Send(const char* method, const QList<QVariant>& arguments);
    void Connect();
    // False for a message of another shape, which changes nothing.
    bool ReadMonitors(const QDBusMessage& message);

    QDBusConnection bus_;
    QDBusServiceWatcher watcher_;
    bool connected_ = false;
    unsigned generation_ = 0;  // of the extension's appearances
    bool locked_ = false;  // the extension said it goes for a screen lock
    bool announce_ = false;  // that the extension is back, once it answers
    bool watching_ = false;
    std::vector<Rect> monitors_;
    Rect primary_;
    ExtensionEvents* events_ = nullptr;
};

}  // namespace quellin::gnome
