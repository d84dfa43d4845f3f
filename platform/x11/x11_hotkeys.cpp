#include "platform/x11/x11_platform.h"

// The hotkey grabs: every key that bears F1 or F2, every lock state, every
// screen's root, whole or not at all; and again after a keymap change,
// without letting go of what stays.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>

#include "platform/x11/x11_errors.h"

namespace quellin::x11 {

namespace {

const Hotkey& HotkeyOf(Direction direction) noexcept {
    return WRAP_HOTKEYS[0].direction == direction ? WRAP_HOTKEYS[0] : WRAP_HOTKEYS[1];
}

KeySym FunctionKeysym(int n) noexcept { return XK_F1 + static_cast<KeySym>(n - 1); }

}  // namespace

std::vector<X11Platform::Grab> X11Platform::WantedGrabs() {
    // Asked of the server, not of Xlib's copy, which a keymap change leaves
    // behind.
    int first = 0, last = 0, perKey = 0;
    XDisplayKeycodes(display_, &first, &last);
    KeySym* keysyms = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perKey);
    // A key bears a keysym that it gives unshifted, in the first or the
    // second group.
    auto bears = [&](int keycode, KeySym keysym) {
        const KeySym* row = keysyms + static_cast<std::ptrdiff_t>(keycode - first) * perKey;
        return row[0] == keysym || (perKey > 2 && row[2] == keysym);
    };
    numLockMask_ = 0;
    if (XModifierKeymap* modifiers = XGetModifierMapping(display_)) {
        for (int m = 0; m < 8 * modifiers->max_keypermod; ++m) {
            const int keycode = modifiers->modifiermap[m];
            if (keysyms && keycode >= first && keycode <= last && bears(keycode, XK_Num_Lock))
                numLockMask_ |= 1u << (m / modifiers->max_keypermod);
        }
        XFreeModifiermap(modifiers);
    }
    std::vector<Grab> wanted;
    for (const Hotkey& hotkey : WRAP_HOTKEYS)
        for (int keycode = first; keysyms && keycode <= last; ++keycode) {
            if (!bears(keycode, FunctionKeysym(hotkey.functionKey))) continue;
            for (int screen = 0; screen < ScreenCount(display_); ++screen)
                for (unsigned modifiers : GrabVariants(CONTROL_MASK, numLockMask_))
                    wanted.push_back(
                        {static_cast<unsigned>(keycode), modifiers, hotkey.direction, RootWindow(display_, screen)});
        }
    if (keysyms) XFree(keysyms);
    return wanted;
}

std::vector<const Hotkey*> X11Platform::GrabHotkeys() {
    // What is held now is let go last, and only what is no longer wanted:
    // the server grants a client's grab again to that client, so a key
    // pressed meanwhile still reaches a grab of ours.
    const std::vector<Grab> held = std::move(grabs_);
    grabs_.clear();
    const std::vector<Grab> wanted = WantedGrabs();
    // A refused hotkey left alone stays refused.
    std::vector<const Hotkey*> left;
    for (const Hotkey* hotkey : leave_)
        if (std::find(unavailable_.begin(), unavailable_.end(), hotkey) != unavailable_.end()) left.push_back(hotkey);
    std::vector<unsigned long> refused;
    RecordRefusedGrabs(&refused);
    std::vector<unsigned long> serials;
    for (const Grab& grab : wanted) {
        // Serial 0, which no request has, marks a grab not asked for.
        if (std::find(left.begin(), left.end(), &HotkeyOf(grab.direction)) != left.end()) {
            serials.push_back(0);
            continue;
        }
        serials.push_back(NextRequest(display_));
        XGrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers, grab.root, False, GrabModeAsync,
                 GrabModeAsync);
    }
    XSync(display_, False);  // every refusal has arrived
    RecordRefusedGrabs(nullptr);
    refused.push_back(0);

    unavailable_.clear();
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const Hotkey* hotkey = &HotkeyOf(wanted[i].direction);
        if (std::find(refused.begin(), refused.end(), serials[i]) != refused.end() &&
            std::find(unavailable_.begin(), unavailable_.end(), hotkey) == unavailable_.end())
            unavailable_.push_back(hotkey);
    }
    // All or nothing, as RegisterHotKey: what was granted of a refused
    // hotkey is released.
    for (const Grab& grab : wanted) {
        const bool refusedHotkey =
            std::find(unavailable_.begin(), unavailable_.end(), &HotkeyOf(grab.direction)) != unavailable_.end();
        if (refusedHotkey)
            XUngrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers, grab.root);
        else
            grabs_.push_back(grab);
    }
    for (const Grab& grab : held)
        if (std::find(grabs_.begin(), grabs_.end(), grab) == grabs_.end())
            XUngrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers, grab.root);
    XFlush(display_);
    return unavailable_;
}

void X11Platform::Regrab() {
    const std::vector<const Hotkey*> before = unavailable_;
    if (GrabHotkeys() != before && listener_) listener_->OnHotkeysHeld(unavailable_, {});
}

void X11Platform::FollowKeymap() {
    // Keymap events come often and mostly change nothing of ours (a tool
    // that types may borrow a spare key for a moment).
    if (unavailable_.empty() && WantedGrabs() == grabs_) return;
    Regrab();
}

void X11Platform::GrabRefusedHotkeys(const std::vector<const Hotkey*>& leave) {
    const bool any = std::any_of(unavailable_.begin(), unavailable_.end(), [&](const Hotkey* hotkey) {
        return std::find(leave.begin(), leave.end(), hotkey) == leave.end();
    });
    if (!any) return;
    leave_ = leave;
    Regrab();
    leave_.clear();
}

void X11Platform::OnKeyPress(unsigned keycode, unsigned state) noexcept {
    for (const Grab& grab : grabs_)
        if (grab.keycode == keycode && grab.modifiers == (state & 0xFFu)) {
            if (listener_) listener_->OnHotkey(grab.direction);
            return;
        }
}
}  // namespace quellin::x11
