// Another program on the same desktop, for the bad-input tests: it sends and
// posts a stream of messages with hostile parameters to a window and its
// children, then checks that the window still answers.
//
// Usage: fuzz_sender HWND SEED COUNT
// Exit code: 0 when every sent message was answered and WM_NULL was answered
// within a second at the end; 1 when WM_NULL was not; 2 when a sent message
// timed out; 3 on bad arguments.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <random>
#include <vector>

namespace {

constexpr UINT MESSAGES[] = {
    WM_COMMAND, WM_CTLCOLORSTATIC, WM_CTLCOLORBTN, WM_NEXTDLGCTL,  WM_TIMER,     WM_HOTKEY,      WM_KEYDOWN,
    WM_KEYUP,   WM_CHAR,           WM_MOUSEMOVE,   WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
    BM_CLICK,   BM_GETCHECK,       WM_USER,        WM_CREATE,      WM_NCCREATE,  WM_DESTROY,     WM_NCDESTROY,
};

// The wParam values that mean something to the target: its timer id, its box
// ids with notification codes, its hotkey ids.
constexpr WPARAM MEANINGFUL[] = {
    1000,   MAKEWPARAM(102, BN_CLICKED), MAKEWPARAM(103, BN_CLICKED), MAKEWPARAM(102, BN_SETFOCUS), 135100,
    135102, MAKEWPARAM(101, 0),
};

// False only when the target did not answer in time; a message the system
// declines to carry to another process is no hang.
bool Send(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    ::SetLastError(0);
    return ::SendMessageTimeoutW(target, message, wParam, lParam, SMTO_NORMAL, 2000, &result) ||
           ::GetLastError() != ERROR_TIMEOUT;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 3;
    HWND main = reinterpret_cast<HWND>(static_cast<INT_PTR>(std::wcstoll(argv[1], nullptr, 0)));
    const unsigned seed = static_cast<unsigned>(std::wcstoul(argv[2], nullptr, 10));
    const int count = static_cast<int>(std::wcstol(argv[3], nullptr, 10));
    if (!::IsWindow(main)) return 3;

    // A window of ours whose user data holds garbage: a program that trusted
    // a window's user data would call through it.
    WNDCLASSW wc{};
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"FuzzDecoy";
    ::RegisterClassW(&wc);
    HWND decoy = ::CreateWindowExW(0, L"FuzzDecoy", L"decoy", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(decoy, GWLP_USERDATA, static_cast<LONG_PTR>(0x4141414141414141ll));

    std::vector<HWND> children;
    for (HWND c = ::GetWindow(main, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    if (children.empty()) return 3;

    std::mt19937_64 random(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    // A creation record of our making, with a creation parameter that points nowhere.
    CREATESTRUCTW create{};
    create.lpCreateParams = reinterpret_cast<void*>(0x4242424242424242ll);
    create.lpszName = L"Quellinv1.1";
    create.lpszClass = L"QuellinForm";

    int sent = 0, posted = 0, timeouts = 0;
    for (int i = 0; i < count; ++i) {
        const bool toMain = pick(3) == 0;
        HWND target = toMain ? main : children[pick(children.size())];
        UINT message = MESSAGES[pick(std::size(MESSAGES))];
        if (message == WM_USER) message += static_cast<UINT>(pick(0x400));
        // A left press on the main window's body starts a real move loop.
        if (message == WM_LBUTTONDOWN && target == main) message = WM_MOUSEMOVE;

        // Window handles as another program would pass them: none, its own
        // decoy, the target's windows, or any value at all.
        auto handle = [&]() -> std::uintptr_t {
            switch (pick(5)) {
                case 0:
                    return 0;
                case 1:
                    return reinterpret_cast<std::uintptr_t>(decoy);
                case 2:
                    return reinterpret_cast<std::uintptr_t>(main);
                case 3:
                    return reinterpret_cast<std::uintptr_t>(children[pick(children.size())]);
                default:
                    return random();
            }
        };
        WPARAM wParam = pick(2) ? MEANINGFUL[pick(std::size(MEANINGFUL))] : static_cast<WPARAM>(random());
        LPARAM lParam = static_cast<LPARAM>(handle());
        if (message == WM_NEXTDLGCTL) {
            // The window to focus in wParam, "wParam is a window" in lParam.
            wParam = handle();
            lParam = pick(3) ? static_cast<LPARAM>(pick(2)) : static_cast<LPARAM>(random());
        }
        if (message == WM_CREATE || message == WM_NCCREATE) {
            // Only a send carries the record across; the target must not trust it.
            lParam = reinterpret_cast<LPARAM>(&create);
            if (!Send(target, message, 0, lParam)) ++timeouts;
            ++sent;
            continue;
        }
        if (pick(2)) {
            ::PostMessageW(target, message, wParam, lParam);
            ++posted;
        } else {
            if (!Send(target, message, wParam, lParam)) ++timeouts;
            ++sent;
        }
    }

    DWORD_PTR result = 0;
    const bool answers = ::SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
    std::printf("fuzz seed %u: %d sent, %d posted, %d timed out; WM_NULL %s\n", seed, sent, posted, timeouts,
                answers ? "answered" : "NOT answered");
    ::DestroyWindow(decoy);
    if (!answers) return 1;
    return timeouts ? 2 : 0;
}
