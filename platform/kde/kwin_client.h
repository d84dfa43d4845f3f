// The engine's desktop and the two hotkeys under KDE Plasma on Wayland,
// where only KWin sees and moves the pointer. While a direction is on, a
// KWin script of ours (quellin_edges.js, loaded through /Scripting) reports
// each arrival of the pointer on an edge pixel of the primary output, and
// the outputs' layout, by calling this client on the session bus; the
// client moves the pointer through EIS. With both directions off, neither
// the script nor the EIS connection is in KWin. The hotkeys are KDE global
// shortcuts (kglobalaccel, inside KWin), through KDE's own client library.
// Nothing is polled.
#pragma once

#include <QAction>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "platform/kde/eis_pointer.h"
#include "platform/platform.h"
#include "product/product.h"

namespace quellin::kde {

// Whether KWin is on the session bus. Needs the Qt application object.
bool KWinOnBus();

class KWinClient final : public QObject, protected QDBusContext, public Desktop {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.quellin.KWin")

public:
    explicit KWinClient(QDBusConnection bus);
    // Unloads the script, closes the pointer, gives the shortcuts back.
    ~KWinClient() override;

    // Takes the program's bus name; false when another copy holds it.
    bool Claim();

    // Removes a script a killed copy left, registers the hotkeys (a press is
    // reported by its direction; the hotkeys KWin gives another component
    // go to onRefused, with the holder's name, at start and whenever that
    // changes) and serves the script's reports (each edge pixel goes to
    // onEdge, in the primary's pixels).
    void Start(std::function<void(Direction)> onHotkey, std::function<void(Point)> onEdge,
               std::function<void(const std::vector<const Hotkey*>&, const std::vector<std::string>&)> onRefused);

    // While on, the script reports and the pointer is ours to move.
    void WatchEdges(bool on) noexcept;

    // The primary as KWin last reported it (before any report: empty).
    const Rect& Primary() const noexcept { return primary_; }

    bool ReadPointer(Point& position) noexcept override;
    void MovePointer(Point to) noexcept override;
    int PrimaryWidth() noexcept override { return primary_.width; }
    int PrimaryHeight() noexcept override { return primary_.height; }
    bool MonitorAt(Point pixel) noexcept override;

public slots:
    // The script's reports (quellin_edges.js), from KWin alone.
    Q_SCRIPTABLE void Edge(const QString& point);
    Q_SCRIPTABLE void Outputs(const QString& layout);

private:
    bool FromKWin();
    void LoadScript();
    void UnloadScript(bool wait);
    void RegisterHotkeys();
    void TellRefused();

    QDBusConnection bus_;
    QDBusServiceWatcher kwinWatcher_;
    QString kwinOwner_;  // KWin's unique name, the one caller the script's reports come from
    EisPointer pointer_;
    bool watching_ = false;
    std::string scriptPath_;
    std::vector<Rect> outputs_;
    Rect primary_;
    QAction actions_[2];
    bool givingBack_ = false;  // a key granted that another component holds goes back
    std::function<void(Direction)> onHotkey_;
    std::function<void(Point)> onEdge_;
    std::function<void(const std::vector<const Hotkey*>&, const std::vector<std::string>&)> onRefused_;
};

}  // namespace quellin::kde
