// The framework's window objects: message-map dispatch, the wrappers of windows, drawing
// contexts, fonts and menus.
#include <cstdarg>
#include <cstdio>
#include <map>
#include <new>
#include <utility>

#include "platform/base/assert.h"
#include "platform/framework/afxwin.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/windows/window_internal.h"

// ---------------------------------------------------------------------------------------------
// Message maps

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    // The root map holds only the terminator, and its null base ends the chain walk in FindEntry.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

// Starts at the most derived class's map and follows base pointers, so a derived entry hides a
// base entry for the same message. Each entries array ends at the entry whose handler is null.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const {
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base) {
        for (const AFX_MSGMAP_ENTRY* e = map->entries; e->handler; ++e) {
            if (e->message != message) continue;
            // Commands must match code and id as well; other messages match on the message alone.
            if (message == WM_COMMAND && (e->code != code || e->id != id)) continue;
            return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code) {
    // Example: the OK button's BN_CLICKED (code 0) with id IDOK matches CDialog's ON_COMMAND(IDOK)
    // entry, whose code is 0.
    const AFX_MSGMAP_ENTRY* e = FindEntry(WM_COMMAND, static_cast<UINT>(code), id);
    if (!e) return FALSE;
    // Command thunks ignore wParam and lParam, so zeros are passed.
    e->handler(this, 0, 0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// CString

BOOL CString::LoadString(UINT id) { return platform::LoadStringResource(static_cast<int>(id), text_) ? TRUE : FALSE; }

void CString::Format(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // Measures the length on a copy, because a va_list that has been used cannot be read again by
    // the second pass.
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A negative count (an encoding error) leaves an empty string.
    if (n < 0) {
        text_.clear();
    } else {
        // Example: Format("%d", 42) gives n=2, a 3-byte buffer that makes room for the terminator,
        // and then resizes to "42".
        std::string out(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(out.data(), out.size(), format, args);
        out.resize(static_cast<std::size_t>(n));
        text_ = std::move(out);
    }
    va_end(args);
}

// ---------------------------------------------------------------------------------------------
// CWnd

CWnd::~CWnd() {
    if (m_hWnd) {
        // The back-pointer is cleared only when it names this object, so FromHandle does not hand
        // out a destroyed wrapper.
        if (platform::win::Window* w = platform::win::Find(m_hWnd); w && w->attached == this) w->attached = nullptr;
        m_hWnd = nullptr;
    }
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    platform::win::Window* w = platform::win::Find(hwnd);
    // Null for a handle the window layer does not know.
    if (!w) return nullptr;
    // Only CWnd::Attach attaches, and only wrappers made here are kept, so both are windows
    // objects.
    if (w->attached) {
        KOMALORE_ASSERT(dynamic_cast<CWnd*>(w->attached) != nullptr);
        return static_cast<CWnd*>(w->attached);
    }
    // A wrapper for a window no framework object owns; it lives as long as the window.
    if (!w->temporaryWrapper) {
        // Made once per window and kept in the window's record; later calls return the same
        // pointer.
        auto wrapper = std::make_unique<CWnd>();
        wrapper->m_hWnd = hwnd;
        w->temporaryWrapper = std::move(wrapper);
    }
    return static_cast<CWnd*>(w->temporaryWrapper.get());
}

BOOL CWnd::Attach(HWND hwnd) {
    platform::win::Window* w = platform::win::Find(hwnd);
    // Refuses an unknown handle, and refuses when this object already holds a window.
    if (!w || m_hWnd) return FALSE;
    m_hWnd = hwnd;
    w->attached = this;
    return TRUE;
}

HWND CWnd::Detach() {
    HWND hwnd = m_hWnd;
    // Another object's binding is left alone.
    if (platform::win::Window* w = platform::win::Find(hwnd); w && w->attached == this) w->attached = nullptr;
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hwnd) { return Attach(hwnd); }

// Called by the window layer as the window goes away; the window record is not touched here.
void CWnd::DetachFromDestroyedWindow() {
    // The application forgets its main window when that window goes.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    m_hWnd = nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

void CWnd::GetWindowText(CString& text) const {
    const int length = GetWindowTextLength();
    // One extra byte for the terminator that GetWindowTextA writes.
    std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
    const int n = ::GetWindowTextA(m_hWnd, buffer.data(), length + 1);
    // The buffer is trimmed to the count actually copied; zero or a negative count gives an empty
    // string.
    buffer.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    text = CString(std::move(buffer));
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
    HMENU menu = ::GetSystemMenu(m_hWnd, revert);
    if (!menu) return nullptr;
    // One CMenu per window is reused, and each call rewrites its handle.
    if (!systemMenu_) systemMenu_ = std::make_unique<CMenu>();
    systemMenu_->m_hMenu = menu;
    return systemMenu_.get();
}

namespace {

// Wrappers of drawing contexts taken with CWnd::GetDC, until CWnd::ReleaseDC.
std::map<HDC, std::unique_ptr<CDC>>& WindowContexts() {
    // Shared by CWnd::GetDC and CDC::FromHandle. It is a function-local static, so it is built on
    // first use.
    static std::map<HDC, std::unique_ptr<CDC>> contexts;
    return contexts;
}

}  // namespace

CDC* CWnd::GetDC() {
    HDC hdc = ::GetDC(m_hWnd);
    if (!hdc) return nullptr;
    auto dc = std::make_unique<CDC>();
    dc->m_hDC = hdc;
    CDC* raw = dc.get();
    // An HDC already in the map has its earlier wrapper replaced and destroyed by this assignment.
    WindowContexts()[hdc] = std::move(dc);
    return raw;
}

int CWnd::ReleaseDC(CDC* dc) {
    // A null wrapper returns 0 without releasing anything.
    if (!dc) return 0;
    HDC hdc = dc->m_hDC;
    const int result = ::ReleaseDC(m_hWnd, hdc);
    auto& contexts = WindowContexts();
    if (auto it = contexts.find(hdc); it != contexts.end()) {
        it->second->m_hDC = nullptr;
        // Erasing destroys the wrapper, so the caller's pointer must not be used after this call.
        contexts.erase(it);
    }
    return result;
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
    platform::win::CenterWindow(m_hWnd, alternateOwner ? alternateOwner->m_hWnd : nullptr);
}

BOOL CWnd::DestroyWindow() {
    // FALSE without a window.
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

LRESULT CWnd::DispatchFromWindowManager(UINT message, WPARAM wParam, LPARAM lParam) {
    // The message is kept on a stack so Default can replay it to the class procedure. Nested
    // messages each see their own entry.
    current_.push_back(CurrentMessage{message, wParam, lParam});
    struct Pop {
        std::vector<CurrentMessage>& stack;
        ~Pop() { stack.pop_back(); }
    } pop{current_};
    if (message != WM_PAINT) return WindowProc(message, wParam, lParam);
    // A paint handler that fails on its file or for memory loses its pass, as the framework
    // catches its own exceptions around a message: the window is validated and nothing is shown,
    // so the paint isn't retried until the window is invalidated again. Anything else thrown is a
    // fault and goes on.
    const HWND hwnd = m_hWnd;
    try {
        return WindowProc(message, wParam, lParam);
    } catch (const CFileException&) {
        ::ValidateRect(hwnd, nullptr);
    } catch (const std::bad_alloc&) {
        ::ValidateRect(hwnd, nullptr);
    }
    // Reached only after a caught exception.
    return 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // A message with no map entry goes to the class procedure through Default.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = Default();
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_COMMAND) {
        // Commands go through the virtual OnCommand, so CDialog's routing to the application
        // applies.
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    }
    const AFX_MSGMAP_ENTRY* e = FindEntry(message, 0, 0);
    if (!e) return FALSE;
    *result = e->handler(this, wParam, lParam);
    return TRUE;
}

// LOWORD is the id and HIWORD the notification code.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

LRESULT CWnd::Default() {
    // Returns 0 when called outside a dispatch or without a window.
    if (current_.empty() || !m_hWnd) return 0;
    const CurrentMessage m = current_.back();
    return platform::win::CallClassProc(m_hWnd, m.message, m.wParam, m.lParam);
}

// ---------------------------------------------------------------------------------------------
// Drawing wrappers

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    const BOOL ok = ::DeleteObject(m_hObject);
    // Cleared so a second call returns FALSE; the destructor relies on this to delete a handle
    // once.
    m_hObject = nullptr;
    return ok;
}

BOOL CGdiObject::Attach(HGDIOBJ obj) {
    // Refuses a null handle, and refuses when a handle is already held.
    if (m_hObject || !obj) return FALSE;
    m_hObject = obj;
    return TRUE;
}

// Gives up ownership, so the destructor will not delete the returned handle.
HGDIOBJ CGdiObject::Detach() { return std::exchange(m_hObject, nullptr); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCSTR faceName) {
    m_hObject = ::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                              outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
    // FALSE when creation fails, with m_hObject then null.
    return m_hObject ? TRUE : FALSE;
}

BOOL CFont::CreateFontIndirect(const LOGFONTA* logfont) {
    m_hObject = ::CreateFontIndirectA(logfont);
    return m_hObject ? TRUE : FALSE;
}

CDC::~CDC() {
    // Detached first so the font wrappers' destructors do not delete fonts this context handed
    // back but does not own.
    for (auto& t : temporaries_) t->Detach();
}

CDC* CDC::FromHandle(HDC hdc) {
    auto& contexts = WindowContexts();
    auto it = contexts.find(hdc);
    // A wrapper from CWnd::GetDC or an earlier FromHandle is reused.
    if (it != contexts.end()) return it->second.get();
    auto dc = std::make_unique<CDC>();
    dc->m_hDC = hdc;
    CDC* raw = dc.get();
    // The new wrapper stays in the map; only CWnd::ReleaseDC erases entries.
    contexts[hdc] = std::move(dc);
    return raw;
}

CFont* CDC::SelectObject(CFont* font) {
    HGDIOBJ old = ::SelectObject(m_hDC, font ? font->m_hObject : nullptr);
    // Null when the selection fails.
    if (!old) return nullptr;
    // The previous font is handed back in a wrapper that doesn't own it.
    auto wrapper = std::make_unique<CFont>();
    wrapper->m_hObject = old;
    CFont* raw = wrapper.get();
    // Each call adds a wrapper that lives until this CDC is destroyed.
    temporaries_.push_back(std::move(wrapper));
    return raw;
}

// m_hWnd is initialised before the body runs, so BeginPaint gets it. A null wnd gives a null
// handle.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // The handle ends with EndPaint, so it is cleared.
    m_hDC = nullptr;
}
