// The Linux window as the user reads it, in process on a private X server:
// the box texts drawn by a font that has their characters (MissingGlyphs
// finds none missing), and the word for a hotkey another client holds: the
// box's tooltip, one line on stderr and one notification, at start and after
// a keymap change.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <cstdio>
#include <memory>
#include <string>

#include "linux/notice.h"
#include "linux/x11_session.h"
#include "platform/x11/x11_platform.h"

// Last: the X headers' macros would clash with names of Qt and GoogleTest.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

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
        EXPECT_EQ(MissingGlyphs(row.box.text(), row.box.font()).toStdString(), "")
            << "the program would say these are missing";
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

// What the process writes on stderr meanwhile.
class CapturedStderr {
public:
    CapturedStderr() : file_(std::tmpfile()), saved_(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~CapturedStderr() {
        Release();
        std::fclose(file_);
    }
    std::string Text() {
        Release();
        std::string text;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) text += static_cast<char>(c);
        return text;
    }

private:
    void Release() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

// Runs Qt's loop until the condition holds, for at most 5 s.
template <class Condition>
bool Await(Condition condition) {
    for (int i = 0; i < 500 && !condition(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        usleep(10000);
    }
    QCoreApplication::processEvents();
    return condition();
}

// F1 moves onto a key whose Ctrl combination another client holds, and back:
// the word for the refused hotkey follows the change, as at start.
TEST_F(LinuxWindow, AHotkeyAKeymapChangeMakesUnavailableIsToldAsAtStart) {
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    int first = 0, last = 0;
    XDisplayKeycodes(other, &first, &last);
    const KeyCode f1 = XKeysymToKeycode(other, XK_F1);
    const KeyCode spare = static_cast<KeyCode>(last);  // bears nothing on Xvfb
    ASSERT_NE(f1, 0);
    int perKey = 0;
    KeySym* saved = XGetKeyboardMapping(other, spare, 1, &perKey);
    KeySym* savedF1 = XGetKeyboardMapping(other, f1, 1, &perKey);
    XGrabKey(other, spare, ControlMask, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    CapturedStderr err;
    std::vector<QStringList> notified;
    {
        X11Session session(x11);
        session.notify = [&notified](const QStringList& names) { notified.push_back(names); };
        ASSERT_TRUE(session.Refused().empty()) << "nothing is held at start";

        // F1 onto the held key, F13 where it was.
        KeySym f13 = XK_F13, f1Sym = XK_F1;
        XChangeKeyboardMapping(other, f1, 1, &f13, 1);
        XChangeKeyboardMapping(other, spare, 1, &f1Sym, 1);
        XSync(other, False);
        EXPECT_TRUE(Await([&] { return !session.Refused().empty() && !notified.empty(); }))
            << "the keymap change was not followed";
        EXPECT_EQ(session.window.horizontalWrapBox.toolTip().toStdString(),
                  "Ctrl+F1 is held by another program; this box still works.");
        EXPECT_EQ(session.window.verticalWrapBox.toolTip().toStdString(), "");
        ASSERT_EQ(notified.size(), 1u);
        EXPECT_EQ(notified[0], QStringList{"Ctrl+F1"});

        // F1 back on its own key: held again, and nothing more is said.
        XChangeKeyboardMapping(other, f1, 1, savedF1, perKey > 0 ? 1 : 0);
        XChangeKeyboardMapping(other, spare, 1, saved, 1);
        XSync(other, False);
        EXPECT_TRUE(Await([&] { return session.Refused().empty(); })) << "F1 back: still refused";
        EXPECT_EQ(session.window.horizontalWrapBox.toolTip().toStdString(), "");
        EXPECT_EQ(notified.size(), 1u);
    }
    EXPECT_EQ(err.Text(), "quellin: Ctrl+F1 is not available (another program holds it); the box still works\n");
    XFree(saved);
    XFree(savedF1);
    XCloseDisplay(other);
}

}  // namespace
}  // namespace quellin::qt
