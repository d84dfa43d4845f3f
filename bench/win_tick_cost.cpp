// Where a poll tick's time goes inside Quellin.exe, under Wine or Windows:
// the real main window, created by the real startup object, takes synthetic
// timer messages through the loop's own steps, and each step is timed on its
// own, beside the least program's tick (bench/baseline.cpp's window
// procedure: GetCursorPos and the four edge tests).
#include <windows.h>

#include <cstdio>
#include <memory>

#include "app/startup.h"
#include "bench/baseline_tick.h"
#include "toolkit/application.h"

namespace {

class BenchApplication final : public quellin::toolkit::Application {
    std::unique_ptr<quellin::toolkit::ProgramObject> CreateStartupObject() override { return nullptr; }
};

LRESULT CALLBACK BaselineProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        BaselineTick();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <class F>
double MicrosecondsPer(int n, F step) {
    for (int i = 0; i < n / 10; ++i) step();  // warm up
    const double start = Seconds();
    for (int i = 0; i < n; ++i) step();
    return (Seconds() - start) * 1e6 / n;
}

}  // namespace

int wmain() {
    constexpr int N = 20000;
    BenchApplication app;
    auto startup = std::make_unique<quellin::rg_qdl>();
    startup->Start();
    quellin::rg_wdzhchk& window = startup->mainWindow;
    // One switch on without starting the platform timer: only our messages tick.
    SendMessageW(window.horizontalWrapBox.Handle(), BM_SETCHECK, BST_CHECKED, 0);
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 20, GetSystemMetrics(SM_CYSCREEN) - 20);
    MSG drain;
    while (PeekMessageW(&drain, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&drain);

    WNDCLASSW wc{};
    wc.lpfnWndProc = BaselineProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TickCostBaseline";
    RegisterClassW(&wc);
    HWND baseline = CreateWindowExW(0, L"TickCostBaseline", L"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                    wc.hInstance, nullptr);

    MSG tick{window.wrapTimer.Handle(), WM_TIMER, quellin::WRAP_TIMER_ID, 0, 0, {}};
    MSG baselineTick{baseline, WM_TIMER, 1000, 0, 0, {}};
    MSG peeked;
    HWND box = window.horizontalWrapBox.Handle();

    const double dispatch = MicrosecondsPer(N, [&] { app.Dispatch(tick); });
    const double preTranslate = MicrosecondsPer(N, [&] { app.PreTranslateMessage(tick); });
    const double wrapTick = MicrosecondsPer(N, [&] { quellin::WrapTick(window); });
    const double getCheck = MicrosecondsPer(N, [&] { SendMessageW(box, BM_GETCHECK, 0, 0); });
    const double cursor = MicrosecondsPer(N, [&] {
        POINT p;
        GetCursorPos(&p);
    });
    const double metrics = MicrosecondsPer(N, [&] { GetSystemMetrics(SM_CXSCREEN); });
    const double idlePeek = MicrosecondsPer(N, [&] { PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE); });
    const double onIdle = MicrosecondsPer(N, [&] { app.OnIdle(0); });
    const double base = MicrosecondsPer(N, [&] { DispatchMessageW(&baselineTick); });

    std::printf("µs per call, %d calls each\n", N);
    std::printf("  Quellin: one tick through the loop's dispatch step  %7.2f\n", dispatch);
    std::printf("    of which pre-translation (hotkey filter, keys)    %7.2f\n", preTranslate);
    std::printf("    WrapTick alone                                    %7.2f\n", wrapTick);
    std::printf("      one BM_GETCHECK                                 %7.2f\n", getCheck);
    std::printf("      one GetCursorPos                                %7.2f\n", cursor);
    std::printf("      one GetSystemMetrics(SM_CXSCREEN)               %7.2f\n", metrics);
    std::printf("  Quellin: the loop's idle check (PeekMessageW), not   %7.2f\n", idlePeek);
    std::printf("           taken after a tick\n");
    std::printf("  Quellin: the idle hook                              %7.2f\n", onIdle);
    std::printf("  baseline: one tick (DispatchMessageW)               %7.2f\n", base);
    DestroyWindow(baseline);
    return 0;
}
