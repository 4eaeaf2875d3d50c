/*
 * Runs the program in tests without a real screen. TemporaryDrive makes a fresh folder and points
 * KOMALORE_DRIVE_C at it for as long as it lives. HeadlessApp installs a headless display, clears
 * message state, installs the program's resources and starts the app; Run then calls the app's
 * InitInstance. Queued steps and input events all go onto that display. Mouse coordinates are
 * given in a window's client space and are shifted onto its top-level surface. Text, FindTopLevel
 * and PixelAt read windows and their drawn pixels back for the assertions.
 */
#include "tests/support/headless_app.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/base/codepage.h"
#include "res/program_resources.h"

namespace komalore_test {

using platform::display::Event;
using platform::display::EventType;
using platform::display::MouseButton;

TemporaryDrive::TemporaryDrive() {
    std::random_device rd;
    // The random number and the process id keep two drives, in this process or in a parallel test
    // process, out of the same folder.
    path_ = fs::temp_directory_path() / ("komalore-drive-" + std::to_string(rd()) + "-" + std::to_string(::getpid()));
    fs::create_directories(path_);
    setenv("KOMALORE_DRIVE_C", path_.c_str(), 1);
}

TemporaryDrive::~TemporaryDrive() {
    std::error_code ec;
    // Owner rights are added back before removal, so a tree left without write or search
    // permission can still be emptied; errors land in ec instead of throwing from a destructor.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
    unsetenv("KOMALORE_DRIVE_C");
}

void TemporaryDrive::Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TemporaryDrive::Read(const std::string& name) const {
    // A missing file yields an empty string, because nothing can be read from a stream that failed
    // to open.
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

HeadlessApp::HeadlessApp() {
    auto display = std::make_unique<platform::display::HeadlessDisplay>();
    // The raw pointer is taken before ownership moves into InstallDisplay, and it is used until
    // the destructor calls RemoveDisplay.
    display_ = display.get();
    platform::display::InstallDisplay(std::move(display));
    platform::win::ResetMessageState();
    platform::InstallResources(komalore_res::ProgramResources());
    app_.StartUp("/usr/bin/komalore");
}

HeadlessApp::~HeadlessApp() {
    // Whatever the script left open goes with the test.
    for (HWND hwnd : platform::win::AllWindows()) {
        // Only parentless windows are destroyed, since destroying a parent takes its children with
        // it. IsWindow skips handles that are already gone.
        if (IsWindow(hwnd) && !GetParent(hwnd)) DestroyWindow(hwnd);
    }
    platform::win::ResetMessageState();
    platform::display::RemoveDisplay();
}

HeadlessApp& HeadlessApp::Then(std::function<void()> step) {
    // Returns the app so that steps chain, as in app.Then(a).Then(b).
    display_->Then(std::move(step));
    return *this;
}

BOOL HeadlessApp::Run() { return app_.InitInstance(); }

// Null when no main window is set or when the main window is not a lettering dialog.
CLetteringDlg* HeadlessApp::Editor() const { return dynamic_cast<CLetteringDlg*>(app_.m_pMainWnd); }

HWND HeadlessApp::EditorWindow() const {
    CLetteringDlg* editor = Editor();
    return editor ? editor->m_hWnd : nullptr;
}

void HeadlessApp::QueueMouse(HWND hwnd, int x, int y, EventType type, MouseButton button) {
    platform::win::Window* w = platform::win::Find(hwnd);
    platform::win::Window* top = platform::win::TopLevelOf(hwnd);
    // An unknown handle queues nothing.
    if (!w || !top) return;
    // The event wants coordinates on the top-level surface, so the client origin is added: an
    // origin of (4, 30) and x = 10 give e.x = 14.
    const POINT o = platform::win::ClientOriginOnSurface(*w);
    Event e;
    e.type = type;
    e.window = top->native;
    e.x = o.x + x;
    e.y = o.y + y;
    e.button = button;
    display_->Push(e);
}

void HeadlessApp::MouseDown(HWND hwnd, int x, int y) {
    QueueMouse(hwnd, x, y, EventType::MouseDown, MouseButton::Left);
}
void HeadlessApp::MouseUp(HWND hwnd, int x, int y) { QueueMouse(hwnd, x, y, EventType::MouseUp, MouseButton::Left); }

void HeadlessApp::Click(HWND hwnd, int x, int y, MouseButton button) {
    QueueMouse(hwnd, x, y, EventType::MouseDown, button);
    QueueMouse(hwnd, x, y, EventType::MouseUp, button);
}

void HeadlessApp::ClickCenter(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    // For a 200 by 100 client area the click lands at (100, 50).
    Click(hwnd, r.right / 2, r.bottom / 2);
}

void HeadlessApp::ClickCloseBox(HWND topLevel) {
    platform::win::Window* w = platform::win::Find(topLevel);
    if (!w) return;
    Event e;
    e.window = w->native;
    // Measured in from the window's right edge: the frame, a 2-pixel gap, then half a caption
    // button, at half the caption's height below the frame.
    e.x = (w->rect.right - w->rect.left) - platform::win::kDialogFrame - 2 - platform::win::kCaptionButtonWidth / 2;
    e.y = platform::win::kDialogFrame + platform::win::kCaptionHeight / 2;
    e.type = EventType::MouseDown;
    display_->Push(e);
    e.type = EventType::MouseUp;
    display_->Push(e);
}

void HeadlessApp::Key(UINT vk, bool shift, bool ctrl, bool alt) {
    Event e;
    e.type = EventType::KeyDown;
    e.vk = vk;
    e.shift = shift;
    e.ctrl = ctrl;
    e.alt = alt;
    display_->Push(e);
    e.type = EventType::KeyUp;
    display_->Push(e);
}

void HeadlessApp::Type(const std::string& utf8) {
    Event e;
    e.type = EventType::Text;
    // The whole UTF-8 string travels in one Text event rather than one event per character.
    e.text = utf8;
    display_->Push(e);
}

std::string HeadlessApp::Text(HWND hwnd) {
    const int length = GetWindowTextLengthA(hwnd);
    // The extra byte leaves room for the null that GetWindowTextA writes. The buffer is then cut
    // to the count it returns and converted from code page 932 to UTF-8.
    std::string cp932(static_cast<std::size_t>(length) + 1, '\0');
    cp932.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, cp932.data(), length + 1)));
    return platform::Utf8FromCp932(cp932);
}

HWND HeadlessApp::FindTopLevel(const std::string& captionUtf8) {
    HWND found = nullptr;
    for (HWND hwnd : platform::win::AllWindows()) {
        platform::win::Window* w = platform::win::Find(hwnd);
        // Only top-level dialog-class windows count, and when several share a caption the last one
        // in AllWindows order is returned.
        if (w && w->IsTopLevel() && w->className == "#32770" && platform::EncodeUtf8(w->text) == captionUtf8)
            found = hwnd;
    }
    return found;
}

platform::Pixel HeadlessApp::PixelAt(HWND hwnd, int x, int y) {
    platform::win::Window* w = platform::win::Find(hwnd);
    platform::win::Window* top = platform::win::TopLevelOf(hwnd);
    // 0xFFFFFFFF is returned for an unknown window and for a point outside the top-level surface.
    if (!w || !top) return 0xFFFFFFFF;
    const POINT o = platform::win::ClientOriginOnSurface(*w);
    if (!top->surface->Contains(o.x + x, o.y + y)) return 0xFFFFFFFF;
    return top->surface->At(o.x + x, o.y + y);
}

}  // namespace komalore_test
