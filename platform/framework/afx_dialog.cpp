// The framework's dialogs: CDialog on the dialog manager, and the data exchange between a
// dialog's members and its controls.
#include <cstdio>

#include "platform/controls/dialog_internal.h"
#include "platform/framework/afxwin.h"

using namespace platform;
using namespace platform::controls;

// ---------------------------------------------------------------------------------------------
// CDialog

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_nIDTemplate(templateId), m_pParentWnd(parent) {}

// The window is destroyed only while the handle still names a live one; DoModal clears a handle
// whose window is already gone, so a dialog that ran modally usually skips this.
CDialog::~CDialog() {
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

// Returns -1 when no template has the id m_nIDTemplate or the dialog cannot be built; otherwise it
// returns whatever RunModalDialog reports when the modal loop ends.
INT_PTR CDialog::DoModal() {
    const DialogResource* res = FindDialogResource(static_cast<int>(m_nIDTemplate));
    if (!res) return -1;
    // A parent that has no window yet counts as no parent.
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    if (!owner) {
        // A dialog without a parent is owned by the main window, unless it is the main window.
        CWnd* main = AfxGetMainWnd();
        // The main window becomes the owner only when it is visible and is not this dialog itself;
        // otherwise owner stays null.
        if (main && main != this && main->m_hWnd && ::IsWindowVisible(main->m_hWnd)) owner = main->m_hWnd;
    }
    // The callback binds this object to the handle the dialog manager creates, through Attach,
    // which also sets m_hWnd.
    HWND dialog = CreateDialogFromResource(
        *res, owner, [this](HWND hwnd) { Attach(hwnd); }, false);
    if (!dialog) return -1;
    const INT_PTR result = RunModalDialog(dialog, owner);
    // Once the loop ends the window may already be destroyed; dropping a stale handle keeps the
    // destructor and later calls off it.
    if (m_hWnd && !::IsWindow(m_hWnd)) m_hWnd = nullptr;
    return result;
}

// Copies member values into the controls; FALSE here means a DDX routine threw CUserException.
// WindowProc returns this value as the WM_INITDIALOG result.
BOOL CDialog::OnInitDialog() {
    if (!UpdateData(FALSE)) return FALSE;
    return TRUE;
}

// Only marks the dialog manager's record as ended and stores the result; the window is not
// destroyed here. Nothing happens when m_hWnd has no dialog record.
void CDialog::EndDialog(int result) {
    if (DialogClass* dc = FindDialogClass(m_hWnd)) {
        dc->ended = true;
        dc->result = result;
    }
}

void CDialog::OnOK() {
    // A field that fails validation leaves the dialog open, with Fail having moved the focus to
    // that control.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_INITDIALOG skips the message map and goes straight to the virtual OnInitDialog.
    if (message == WM_INITDIALOG) return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The dialog's own map chain gets the first chance.
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    // Commands the dialog doesn't handle go to the application, as the framework routes them.
    const UINT id = LOWORD(wParam);
    // Example: a menu command (code 0) with ID_HELP, 0xE146, lies in [0x8000, 0xF000) and goes to
    // the application's map. IDOK (1) or any nonzero notification code is not forwarded.
    if (HIWORD(wParam) == 0 && id >= 0x8000 && id < 0xF000) {
        if (CWinApp* app = AfxGetApp(); app && app->OnCmdMsg(id, 0)) return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------------------------
// Data exchange

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    // One exchange object per call carries the direction and the last prepared control.
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        // Only CUserException, as thrown by CDataExchange::Fail, becomes FALSE; any other
        // exception propagates.
        return FALSE;
    }
    return TRUE;
}

HWND CDataExchange::PrepareCtrl(int id) {
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    // Recorded so Fail can return the focus to the control being exchanged.
    m_idLastControl = control;
    // Reset so that only controls prepared through PrepareEditCtrl get their text selected on
    // failure.
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    HWND control = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail() {
    // Focus moves only while saving; a failure while loading only throws.
    if (m_bSaveAndValidate && m_idLastControl) {
        ::SetFocus(m_idLastControl);
        if (m_bEditLastControl) ::SendMessageA(m_idLastControl, EM_SETSEL, 0, -1);
    }
    // Reached on every call, which is why the declaration is [[noreturn]].
    throw CUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    // An already-attached control is skipped, so the repeated exchanges from OnInitDialog and OnOK
    // do not attach it again.
    if (control.m_hWnd) return;
    HWND hwnd = dx->PrepareCtrl(id);
    control.SubclassWindow(hwnd);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate) {
        // The framework looks at no more than the first 31 characters of the box.
        char text[32] = {};
        ::GetWindowTextA(control, text, sizeof text);
        // Text beyond 31 characters is cut off before parsing. On failure the prompt is shown
        // first, and Fail then throws, ending the exchange.
        if (!ParseDialogInteger(text, value)) {
            AfxMessageBox(AFX_IDP_PARSE_INT);
            dx->Fail();
        }
    } else {
        // 32 bytes fit any int, e.g. "-2147483648" is 11 characters.
        char text[32];
        std::snprintf(text, sizeof text, "%d", value);
        ::SetWindowTextA(control, text);
    }
}
