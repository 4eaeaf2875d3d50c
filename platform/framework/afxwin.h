// The application framework: the application object, windows with message maps, dialogs and
// their data exchange, drawing-context and font wrappers, message boxes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/windef.h"
#include "platform/files/afx_file.h"
#include "platform/files/winbase.h"
#include "platform/gdi/wingdi.h"
#include "platform/windows/attached_object.h"
#include "platform/windows/resources.h"
#include "platform/windows/winuser.h"

// Declared ahead because the thunks and CWnd's members use them before their definitions.
class CCmdTarget;
class CWnd;
class CDC;
class CMenu;
class CDataExchange;

// ---------------------------------------------------------------------------------------------
// Message maps

using AFX_PMSG = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
    UINT message;  // the window message, WM_COMMAND for commands
    UINT code;  // the notification code of a command
    UINT id;  // the control or command id
    // A thunk from afx_thunk; a null handler marks the end of an entries array.
    AFX_PMSG handler;
};

// base is the base class's map, null at CCmdTarget, forming the chain FindEntry walks upward.
struct AFX_MSGMAP {
    const AFX_MSGMAP* base;
    const AFX_MSGMAP_ENTRY* entries;
};

namespace afx_thunk {
// Each kind of handler signature has a thunk that unpacks the message's parameters.
template <class T, auto F>
LRESULT Void(CCmdTarget* t, WPARAM, LPARAM) {
    (static_cast<T*>(t)->*F)();
    // Void drops both parameters, and the message result is 0.
    return 0;
}
// Passes wParam as the UINT id and lParam unchanged.
template <class T, auto F>
LRESULT SysCommand(CCmdTarget* t, WPARAM wParam, LPARAM lParam) {
    (static_cast<T*>(t)->*F)(static_cast<UINT>(wParam), lParam);
    return 0;
}
// Returns the handler's handle as the message result, e.g. OnQueryDragIcon's HCURSOR.
template <class T, auto F>
LRESULT Handle(CCmdTarget* t, WPARAM, LPARAM) {
    return reinterpret_cast<LRESULT>((static_cast<T*>(t)->*F)());
}
// Defined after CWnd; it splits lParam into a CPoint.
template <class T, auto F>
LRESULT Mouse(CCmdTarget* t, WPARAM wParam, LPARAM lParam);
}  // namespace afx_thunk

// Ends in private:, so members written after the macro are private. A class using it needs a
// BEGIN_MESSAGE_MAP/END_MESSAGE_MAP pair in its source.
#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const AFX_MSGMAP* GetThisMessageMap();     \
                                                      \
public:                                               \
    const AFX_MSGMAP* GetMessageMap() const override; \
                                                      \
private:

// Defines both functions and opens the static entries array that the entry macros fill. ThisClass
// forms the member pointers, and TheBaseClass lets END_MESSAGE_MAP link the chain.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY entries[] = {
// Appends the terminator, closes the array, builds the map linked to the base class's map and
// closes the function. Only entry macros may stand between BEGIN and END.
#define END_MESSAGE_MAP()                                                       \
    { 0, 0, 0, nullptr }                                                        \
    }                                                                           \
    ;                                                                           \
    static const AFX_MSGMAP map = {TheBaseClass::GetThisMessageMap(), entries}; \
    return &map;                                                                \
    }

// Matches only a WM_COMMAND whose notification code is 0 and whose id equals id.
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, static_cast<UINT>(id), &afx_thunk::Void<ThisClass, &ThisClass::memberFxn>},
// Same as ON_COMMAND but with the BN_CLICKED code.
#define ON_BN_CLICKED(id, memberFxn) \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), &afx_thunk::Void<ThisClass, &ThisClass::memberFxn>},
#define ON_STN_CLICKED(id, memberFxn) \
    {WM_COMMAND, STN_CLICKED, static_cast<UINT>(id), &afx_thunk::Void<ThisClass, &ThisClass::memberFxn>},
// Non-command entries carry code and id 0, which FindEntry does not compare.
#define ON_WM_PAINT() {WM_PAINT, 0, 0, &afx_thunk::Void<ThisClass, &ThisClass::OnPaint>},
// Needs an OnSysCommand(UINT, LPARAM) in the class.
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, &afx_thunk::SysCommand<ThisClass, &ThisClass::OnSysCommand>},
// Needs an OnQueryDragIcon that returns a handle.
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, &afx_thunk::Handle<ThisClass, &ThisClass::OnQueryDragIcon>},
// Needs an OnLButtonDown(UINT, CPoint).
#define ON_WM_LBUTTONDOWN() {WM_LBUTTONDOWN, 0, 0, &afx_thunk::Mouse<ThisClass, &ThisClass::OnLButtonDown>},
#define ON_WM_RBUTTONDOWN() {WM_RBUTTONDOWN, 0, 0, &afx_thunk::Mouse<ThisClass, &ThisClass::OnRButtonDown>},

// ---------------------------------------------------------------------------------------------
// Small value types

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x, int y) : POINT{x, y} {}
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    // Example: CRect(10, 20, 110, 70) has Width 100 and Height 50.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    // Lets a CRect pass wherever the API takes an LPRECT.
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }
};

// A string of the program's code page.
class CString {
public:
    CString() = default;
    // A null pointer becomes an empty string.
    CString(LPCSTR s) : text_(s ? s : "") {}
    CString(std::string s) : text_(std::move(s)) {}
    BOOL LoadString(UINT id);
    BOOL IsEmpty() const { return text_.empty() ? TRUE : FALSE; }
    // Counts the bytes of text_, not characters of the code page.
    int GetLength() const { return static_cast<int>(text_.size()); }
    // The pointer stays valid until text_ changes or the CString is destroyed.
    operator LPCSTR() const { return text_.c_str(); }
    const std::string& Str() const { return text_; }
    void Format(LPCSTR format, ...);
    bool operator==(const CString& o) const { return text_ == o.text_; }

private:
    std::string text_;
};

// ---------------------------------------------------------------------------------------------
// Command targets and windows

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Virtual, so FindEntry starts at the most derived map; GetThisMessageMap is static and
    // belongs to each class.
    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }

    // Runs the handler of a command in this object's map chain; FALSE when it has none.
    virtual BOOL OnCmdMsg(UINT id, int code);

protected:
    // The root map, empty.
    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP_ENTRY* FindEntry(UINT message, UINT code, UINT id) const;
};

// Owns m_hObject and deletes it on destruction. Copying is deleted so a handle is deleted once;
// Detach gives ownership up.
class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject() { DeleteObject(); }
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ obj);
    HGDIOBJ Detach();

    // Public, so wrappers can be filled directly, as CDC::SelectObject does.
    HGDIOBJ m_hObject = nullptr;
};

class CFont : public CGdiObject {
public:
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCSTR faceName);
    BOOL CreateFontIndirect(const LOGFONTA* logfont);
    operator HFONT() const { return m_hObject; }
};

// Never releases or deletes m_hDC itself. Window contexts go back through CWnd::ReleaseDC, and
// paint contexts go back through CPaintDC.
class CDC {
public:
    CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;
    virtual ~CDC();

    static CDC* FromHandle(HDC hdc);
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    CFont* SelectObject(CFont* font);
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
    COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
    // As in Win32, a length of -1 draws up to the terminator.
    int DrawText(LPCSTR text, int length, LPRECT rect, UINT format) {
        return ::DrawTextA(m_hDC, text, length, rect, format);
    }
    BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
    BOOL TextOut(int x, int y, LPCSTR text, int length) { return ::TextOutA(m_hDC, x, y, text, length); }

    HDC m_hDC = nullptr;

private:
    std::vector<std::unique_ptr<CFont>> temporaries_;  // wrappers of fonts handed back by SelectObject
};

// Inherits AttachedObject so the window layer can hand it messages through
// DispatchFromWindowManager and tell it of destruction through DetachFromDestroyedWindow.
class CWnd : public CCmdTarget, public platform::win::AttachedObject {
public:
    CWnd() = default;
    // Not copyable, because the window record points at this object.
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;

    static CWnd* FromHandle(HWND hwnd);
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    BOOL Attach(HWND hwnd);
    HWND Detach();
    // The same as Attach; no window procedure is replaced.
    BOOL SubclassWindow(HWND hwnd);

    // The usual window operations on m_hWnd.
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    // May return a temporary wrapper owned by the window's record.
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
    int GetWindowText(LPSTR buffer, int size) const { return ::GetWindowTextA(m_hWnd, buffer, size); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    // Returns the previous icon that WM_SETICON reports.
    HICON SetIcon(HICON icon, BOOL bigIcon) {
        return reinterpret_cast<HICON>(
            SendMessage(WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
    }
    CMenu* GetSystemMenu(BOOL revert);
    CDC* GetDC();
    int ReleaseDC(CDC* dc);
    // Returns the window that held the focus before, possibly a temporary wrapper, or null.
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    void CenterWindow(CWnd* alternateOwner = nullptr);
    BOOL DestroyWindow();

    // The default TRUE reads controls into members.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    // The framework's entry for messages of the window this object handles.
    LRESULT DispatchFromWindowManager(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Clears m_hWnd and, for the main window, the application's pointer.
    void DetachFromDestroyedWindow() override;

    HWND m_hWnd = nullptr;

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    // Empty by default, so UpdateData succeeds with nothing exchanged.
    virtual void DoDataExchange(CDataExchange* dx) {}
    // Handles the current message the way the window would without this object.
    LRESULT Default();

    // Handlers with the default behaviour, for the maps of derived classes to name.
    void OnPaint() { Default(); }
    // The parameters are unused, because Default replays the current message's own wParam and
    // lParam.
    void OnSysCommand(UINT id, LPARAM lParam) { Default(); }
    void OnLButtonDown(UINT flags, CPoint point) { Default(); }
    void OnRButtonDown(UINT flags, CPoint point) { Default(); }
    // Passes the class procedure's result on as the cursor.
    HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }

private:
    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Messages being dispatched, innermost at the back; Default reads the top.
    std::vector<CurrentMessage> current_;
    // Reused by GetSystemMenu for every call on this window.
    std::unique_ptr<CMenu> systemMenu_;

    friend class CDialog;
};

template <class T, auto F>
LRESULT afx_thunk::Mouse(CCmdTarget* t, WPARAM wParam, LPARAM lParam) {
    (static_cast<T*>(t)->*F)(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    return 0;
}

class CEdit : public CWnd {
public:
    // SetSel(0, -1) selects all the text, as Fail does through EM_SETSEL.
    void SetSel(int start, int end) { SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end); }
};

// No behaviour of its own; a typed wrapper to bind with DDX_Control.
class CStatic : public CWnd {};

class CButton : public CWnd {};

// Does not own m_hMenu and never destroys it.
class CMenu {
public:
    explicit CMenu(HMENU menu = nullptr) : m_hMenu(menu) {}
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) {
        return ::AppendMenuA(m_hMenu, flags, id, text);
    }
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    HMENU m_hMenu = nullptr;
};

// BeginPaint in the constructor and EndPaint in the destructor, so its lifetime must span the
// painting inside a WM_PAINT handler.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

protected:
    // Separate from CWnd's m_hWnd; null when built from a null window.
    HWND m_hWnd = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Dialogs

class CDataExchange {
public:
    // UpdateData makes one per call; TRUE moves values from controls to members.
    CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id);
    // Puts the focus back on the control that failed, selects its text and ends the exchange.
    [[noreturn]] void Fail();

    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
    // The handle of the control last prepared, null before any.
    HWND m_idLastControl = nullptr;
    // TRUE only when the last prepare was PrepareEditCtrl.
    BOOL m_bEditLastControl = FALSE;
};

// Thrown by a failed exchange; the framework catches it where it started the exchange.
class CUserException {};

void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// While saving, it shows AFX_IDP_PARSE_INT and fails when the text is not a valid integer.
void DDX_Text(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd {
public:
    // m_nIDHelp starts as the template id.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    // Only marks the dialog ended; the modal loop in DoModal returns afterwards.
    void EndDialog(int result);

    UINT m_nIDHelp = 0;

protected:
    virtual void OnOK();
    virtual void OnCancel();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    // Maps IDOK to OnOK and IDCANCEL to OnCancel.
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------------------------
// The application

constexpr UINT ID_HELP = 0xE146;
constexpr UINT AFX_IDP_FAILED_TO_LAUNCH_HELP = 0xF107;  // 61703
constexpr UINT AFX_IDP_PARSE_INT = 0xF110;  // 61712
constexpr DWORD HID_BASE_RESOURCE = 0x00020000;
constexpr UINT HELP_CONTEXT = 0x0001;

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int DoMessageBox(LPCSTR prompt, UINT type, UINT helpId);
    virtual void WinHelp(DWORD data, UINT command = HELP_CONTEXT);

    HICON LoadIcon(UINT id) const { return ::LoadIconA(m_hInstance, static_cast<int>(id)); }
    BOOL Enable3dControlsStatic();

    // Called by the entry point before InitInstance, with the executable's path.
    void StartUp(const std::string& executablePath);

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszHelpFilePath = nullptr;
    LPCSTR m_pszExeName = nullptr;
    // CWnd::DetachFromDestroyedWindow resets this when the main window goes.
    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;

    void OnHelp();

private:
    std::string appName_;
    std::string exeName_;
    std::string helpPath_;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
void AfxEnableControlContainer();
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
// The id form is the one DDX_Text uses for its parse prompt.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));

// The framework's own prompts, in code page 932.
std::string AfxFrameworkString(UINT id);

// ---------------------------------------------------------------------------------------------
// The help engine. The platform has none, so the installed engine reports failure; tests put in
// one that records what it was asked.

namespace platform {

class HelpEngine {
public:
    virtual ~HelpEngine() = default;
    // Returns false when the topic could not be shown.
    virtual bool ShowContext(const std::string& helpFile, DWORD context) = 0;
};

// Takes ownership of the engine it is given.
void InstallHelpEngine(std::unique_ptr<HelpEngine> engine);
HelpEngine& CurrentHelpEngine();

// The entry point's body: installs the program's resources, opens the display, runs the
// application object and returns the exit status.
int RunApplication(int argc, char** argv, const ResourceSet& resources);

// The page file the program shows ("C:\img001.BMP"). A start that finds no such file in the
// drive folder says on stderr where it goes, and a drive folder the start makes receives the demo
// page shipped with the program under that name.
void DeclareStartPage(std::string programPath);

}  // namespace platform
