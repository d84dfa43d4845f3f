// Reads and drives Quellin's window from another process, for the end-to-end
// tests. Each command prints one line (or one line per window) and exits 0,
// or exits 1 when the window is not there. "serve" answers one command per
// line of stdin for as long as stdin is open, each answer ended by a line
// "= CODE", so that the harness does not start a Wine process per look.
//   list                 pid h v iconic    for every Quellin window
//   window PID           l t r b topmost foreground visible    its client area on the screen
//   cursor               x y               the pointer as programs see it
//   box PID ID           x y               screen centre of a check box
//   closebutton PID      x y               a point of the caption's close button
//   caption PID          x y               a point of the caption, left of its buttons
//   minimize PID | restore PID
//   screen               w h               the primary screen as programs see it
//   monitors             l t r b primary   for every monitor, as EnumDisplayMonitors lists them
//   resize W H           changes the display mode (the virtual desktop's size)
//   clip L T R B [MS]    confines the pointer to that rectangle (for MS milliseconds)
//   unclip               lets the pointer go
//   clipped              l t r b           the rectangle the pointer is confined to
//   close PID            posts WM_CLOSE to that copy's window
//   foreground           pid class         of the foreground window
//   errorbox PID         1 when PID shows a dialog box, else 0
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace {

std::vector<HWND> QuellinWindows() {
    std::vector<HWND> found;
    for (HWND w = ::FindWindowW(L"QuellinForm", L"Quellinv1.1"); w;
         w = ::FindWindowExW(nullptr, w, L"QuellinForm", L"Quellinv1.1"))
        found.push_back(w);
    return found;
}

DWORD Pid(HWND w) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(w, &pid);
    return pid;
}

HWND WindowOf(DWORD pid) {
    for (HWND w : QuellinWindows())
        if (Pid(w) == pid) return w;
    return nullptr;
}

BOOL CALLBACK PrintMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (::GetMonitorInfoW(monitor, &info))
        std::printf("%ld %ld %ld %ld %d\n", info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right,
                    info.rcMonitor.bottom, (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0);
    return TRUE;
}

int Checked(HWND w, int id) { return ::SendMessageW(::GetDlgItem(w, id), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0; }

}  // namespace

int Run(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    const std::wstring command = argv[1];
    const DWORD pid = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 0;

    if (command == L"list") {
        for (HWND w : QuellinWindows())
            std::printf("%lu %d %d %d\n", Pid(w), Checked(w, 102), Checked(w, 103), ::IsIconic(w) ? 1 : 0);
        return 0;
    }
    if (command == L"foreground") {
        HWND w = ::GetForegroundWindow();
        wchar_t name[128] = {};
        ::GetClassNameW(w, name, 128);
        std::printf("%lu %ls\n", Pid(w), name);
        return 0;
    }
    if (command == L"cursor") {
        POINT p{};
        if (!::GetCursorPos(&p)) return 1;
        std::printf("%ld %ld\n", p.x, p.y);
        return 0;
    }
    if (command == L"clipped") {
        RECT r{};
        if (!::GetClipCursor(&r)) return 1;
        std::printf("%ld %ld %ld %ld\n", r.left, r.top, r.right, r.bottom);
        return 0;
    }
    if (command == L"unclip") return ::ClipCursor(nullptr) ? 0 : 1;
    if (command == L"screen") {
        std::printf("%d %d\n", ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        return 0;
    }
    if (command == L"monitors") return ::EnumDisplayMonitors(nullptr, nullptr, PrintMonitor, 0) ? 0 : 1;
    if (command == L"resize" && argc > 3) {
        DEVMODEW mode{};
        mode.dmSize = sizeof mode;
        mode.dmPelsWidth = std::wcstoul(argv[2], nullptr, 10);
        mode.dmPelsHeight = std::wcstoul(argv[3], nullptr, 10);
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        return ::ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr) == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
    }
    if (command == L"clip" && argc > 5) {
        RECT r{std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10), std::wcstol(argv[4], nullptr, 10),
               std::wcstol(argv[5], nullptr, 10)};
        if (!::ClipCursor(&r)) return 1;
        if (argc > 6) {
            ::Sleep(std::wcstoul(argv[6], nullptr, 10));
            ::ClipCursor(nullptr);
        }
        return 0;
    }
    if (command == L"errorbox") {
        int shown = 0;
        for (HWND w = ::FindWindowW(L"#32770", nullptr); w; w = ::FindWindowExW(nullptr, w, L"#32770", nullptr))
            shown |= Pid(w) == pid;
        std::printf("%d\n", shown);
        return 0;
    }

    HWND w = WindowOf(pid);
    if (!w) return 1;
    if (command == L"box" && argc > 3) {
        RECT box;
        HWND control = ::GetDlgItem(w, static_cast<int>(std::wcstol(argv[3], nullptr, 10)));
        if (!control || !::GetWindowRect(control, &box)) return 1;
        // The square of the box sits at the left end of the control.
        std::printf("%ld %ld\n", box.left + 6, (box.top + box.bottom) / 2);
        return 0;
    }
    // The caption lies between the window's top and its client area.
    RECT r;
    ::GetWindowRect(w, &r);
    POINT client{0, 0};
    ::ClientToScreen(w, &client);
    const int captionY = (r.top + client.y) / 2;
    if (command == L"caption") {
        std::printf("%ld %d\n", client.x + 40, captionY);
        return 0;
    }
    if (command == L"closebutton") {
        const int y = captionY;
        for (int x = r.right - 1; x > r.left; --x)
            if (::SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
                std::printf("%d %d\n", x - 4, y);
                return 0;
            }
        return 1;
    }
    if (command == L"window") {
        RECT c;
        ::GetClientRect(w, &c);
        POINT origin{0, 0};
        ::ClientToScreen(w, &origin);
        const bool topmost = (::GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
        std::printf("%ld %ld %ld %ld %d %d %d\n", origin.x, origin.y, origin.x + c.right, origin.y + c.bottom,
                    topmost ? 1 : 0, ::GetForegroundWindow() == w ? 1 : 0, ::IsWindowVisible(w) ? 1 : 0);
        return 0;
    }
    if (command == L"minimize") {
        ::ShowWindow(w, SW_MINIMIZE);
        return 0;
    }
    if (command == L"close") {
        ::PostMessageW(w, WM_CLOSE, 0, 0);
        return 0;
    }
    if (command == L"restore") {
        ::ShowWindow(w, SW_RESTORE);
        return 0;
    }
    return 2;
}

// One command per line, its words split at blanks; each answer is ended by
// "= CODE" and flushed at once, since the harness waits for it.
int Serve() {
    wchar_t line[512];
    while (std::fgetws(line, 512, stdin)) {
        std::vector<std::wstring> words{L""};
        std::wstring word;
        for (const wchar_t* c = line;; ++c) {
            if (*c && !std::iswspace(*c)) {
                word += *c;
                continue;
            }
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (!*c) break;
        }
        std::vector<wchar_t*> argv;
        for (auto& w : words) argv.push_back(w.data());
        const int code = Run(static_cast<int>(argv.size()), argv.data());
        std::printf("= %d\n", code);
        std::fflush(stdout);
    }
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wstring(argv[1]) == L"serve") return Serve();
    return Run(argc, argv);
}
