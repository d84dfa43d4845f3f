// What a user who started Quellin from the desktop menu sees, who never sees
// its stderr: a desktop notification for the hotkeys another program holds,
// and a warning for box texts that no installed font can draw.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace quellin::qt {

// The session bus's address as libdbus would find it, but never
// "autolaunch:", which would start a bus that outlives this program. Empty
// when there is none.
QString SessionBusAddress();

// The notification's title, short enough for a banner to show whole, and
// text for these hotkey names ("Ctrl+F1").
QString UnavailableSummary(const QStringList& names);
QString UnavailableBody(const QStringList& names);

// Sends one org.freedesktop.Notifications Notify, and waits for no answer.
// False when there is no session bus to send it on.
bool Notify(const QString& summary, const QString& body);
// The same for a program about to end, which waits (two seconds at most)
// for the service's answer so that the message has left; false also when no
// service answered.
bool NotifyAndWait(const QString& summary, const QString& body);
// The notification naming the hotkeys.
inline bool NotifyUnavailable(const QStringList& names) {
    return Notify(UnavailableSummary(names), UnavailableBody(names));
}

// The characters of text that neither the font nor any fallback font has a
// glyph for, each once: Qt would draw them as boxes.
QString MissingGlyphs(const QString& text, const QFont& font);

}  // namespace quellin::qt
