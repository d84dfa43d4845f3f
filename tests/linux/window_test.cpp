// The Linux window as the user reads it, in process on a private X server:
// the box texts drawn by a font that has their characters, and the tooltip
// of a box whose hotkey another client holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <memory>

#include "linux/x11_session.h"
#include "platform/x11/x11_platform.h"

// Last: the X headers' macros would clash with names of Qt and GoogleTest.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace quellin::qt {
namespace {

int argc = 1;
char name[] = "linux_window_test";
char* argv[] = {name, nullptr};

class LinuxWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = new QApplication(argc, argv);
    }
    void SetUp() override {
        ASSERT_TRUE(x11.Open(nullptr)) << "no X display";
        // After Qt's, as the program does: a refused grab is known by its error.
        x11.InstallErrorHandlers();
    }

    static QApplication* app;
    x11::X11Platform x11;
};
QApplication* LinuxWindow::app = nullptr;

// The family of the font that draws the character, as laid out in that font.
QString DrawingFamily(char32_t c, const QFont& font) {
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    return runs.isEmpty() ? QString() : runs[0].rawFont().familyName();
}

TEST_F(LinuxWindow, EveryCharacterOfTheBoxTextsIsInTheBoxFontOrItsFallback) {
    X11Session session(x11);
    const struct {
        const QCheckBox& box;
        const char* text;
    } boxes[] = {{session.window.horizontalWrapBox, "左右穿屏(CTRL+F1)"},
                 {session.window.verticalWrapBox, "上下穿屏(CTRL+F2)"}};
    for (const auto& row : boxes) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.box.text(), QString::fromUtf8(row.text));
        const QFontMetrics metrics(row.box.font());
        for (const char32_t c : row.box.text().toUcs4()) {
            const QString family = DrawingFamily(c, row.box.font());
            EXPECT_TRUE(metrics.inFontUcs4(c)) << "U+" << std::hex << static_cast<unsigned>(c) << " has no glyph in "
                                               << QFontInfo(row.box.font()).family().toStdString()
                                               << " nor a fallback; laid out in " << family.toStdString();
            if (c > 0x2e80) std::printf("U+%04X drawn with %s\n", static_cast<unsigned>(c), qPrintable(family));
        }
    }
}

// One row per hotkey that another client holds before the window starts.
struct HeldCase {
    const char* name;
    std::vector<unsigned long> held;
    const char* horizontalTip;
    const char* verticalTip;
};

class LinuxWindowHeld : public LinuxWindow, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(LinuxWindowHeld, TheBoxOfAHeldHotkeySaysSoInItsTooltip) {
    const HeldCase& row = GetParam();
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    for (unsigned long keysym : row.held)
        XGrabKey(other, XKeysymToKeycode(other, keysym), ControlMask, DefaultRootWindow(other), False, GrabModeAsync,
                 GrabModeAsync);
    XSync(other, False);
    {
        X11Session session(x11);
        EXPECT_EQ(session.Refused().size(), row.held.size());
        EXPECT_EQ(session.window.horizontalWrapBox.toolTip().toStdString(), row.horizontalTip);
        EXPECT_EQ(session.window.verticalWrapBox.toolTip().toStdString(), row.verticalTip);
        EXPECT_EQ(session.window.horizontalWrapBox.text(), QString::fromUtf8("左右穿屏(CTRL+F1)"));
        EXPECT_EQ(session.window.verticalWrapBox.text(), QString::fromUtf8("上下穿屏(CTRL+F2)"));
    }
    XCloseDisplay(other);
}

INSTANTIATE_TEST_SUITE_P(
    Hotkeys, LinuxWindowHeld,
    ::testing::Values(HeldCase{"none", {}, "", ""},
                      HeldCase{"CtrlF1", {XK_F1}, "Ctrl+F1 is held by another program; this box still works.", ""},
                      HeldCase{"CtrlF2", {XK_F2}, "", "Ctrl+F2 is held by another program; this box still works."},
                      HeldCase{"both",
                               {XK_F1, XK_F2},
                               "Ctrl+F1 is held by another program; this box still works.",
                               "Ctrl+F2 is held by another program; this box still works."}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quellin::qt
