// The engine's desktop and the two hotkeys under KDE Plasma on Wayland,
// where only KWin sees and moves the pointer. While a direction is on, a
// KWin script of ours (quellin_edges.js, loaded through /Scripting) reports
// each arrival of the pointer on an edge pixel of the primary output, and
// the outputs' layout, by calling this client on the session bus; the
// client moves the pointer through EIS (one connection for the run). With
// both directions off, the script is not in KWin. While one is on, the
// client looks every two seconds that its script is still loaded, and loads it
// again if another client took it away. The hotkeys are KDE global
// shortcuts (kglobalaccel, inside KWin), through KDE's own client library.
// The pointer is never polled.
#pragma once

#include <QAction>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/desktop_events.h"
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

    // Removes the script and the script files that killed copies left,
    // registers the hotkeys (a press is told by its direction; the hotkeys
    // KWin gives another component are told held, with the holder's name,
    // at start and whenever that changes) and serves the script's reports
    // (each edge pixel is told as an edge, in the primary's pixels). What
    // stops the edges from wrapping, where the client cannot mend it, is
    // told as trouble, once each time.
    void Start(DesktopEvents& events);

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
    // The script's reports (quellin_edges.js), from KWin and with this
    // run's secret alone; an edge only while it is fresh.
    Q_SCRIPTABLE void Edge(const QString& secret, const QString& point, const QString& sentMs);
    Q_SCRIPTABLE void Outputs(const QString& secret, const QString& layout);

private:
    bool FromOurScript(const QString& secret);
    bool WriteScript();
    void RemoveDeadCopiesFiles();
    void LoadScript();
    void Loaded(int load, int id);
    void CheckScript();
    void UnloadScript(bool wait);
    void Trouble(const std::string& line);
    void RegisterHotkeys();
    void TellRefused();

    QDBusConnection bus_;
    QDBusServiceWatcher kwinWatcher_;
    QString kwinOwner_;  // KWin's unique name, the one caller the script's reports come from
    EisPointer pointer_;
    bool watching_ = false;
    std::string secret_;  // made at each run; in every report of our script
    std::string folder_;  // the runtime folder, the user's alone; empty: none
    std::string scriptPath_;
    bool scriptWritten_ = false;     // the file is there until KWin has read it
    int load_ = 0;                   // the last load asked for
    bool loadAnswered_ = false;      // KWin answered it
    int loadTries_ = 0;              // loads in a row that KWin refused
    QTimer check_;                   // while watching: is the script still there
    std::vector<std::string> told_;  // the troubles said this run
    std::vector<Rect> outputs_;
    Rect primary_;
    QAction actions_[2];
    bool givingBack_ = false;  // a key granted that another component holds goes back
    DesktopEvents* events_ = nullptr;
};

}  // namespace quellin::kde
