// The editor dialog: construction, data exchange, initialisation, the system menu and ending.
#include "editor/lettering_dlg.h"

#include "app/about_box.h"
#include "res/resource.h"

// Routes the dialog's window messages and button clicks to their handlers; a click on the frame
// reaches OnFrameClicked, which does nothing.
BEGIN_MESSAGE_MAP(CLetteringDlg, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_BN_CLICKED(IDC_ZOOM_IN, OnZoomIn)
ON_BN_CLICKED(IDC_BALLOON, OnBalloon)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_TEMP_SAVE, OnTempSave)
ON_BN_CLICKED(IDC_TEMP_VIEW, OnTempView)
ON_BN_CLICKED(IDC_ZOOM_OUT, OnZoomOut)
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_STN_CLICKED(IDC_FRAME, OnFrameClicked)
END_MESSAGE_MAP()

// The state that OnInitDialog gives its first values is left as the constructor finds it.
CLetteringDlg::CLetteringDlg(CWnd* pParent)
    : CDialog(IDD_LETTERING, pParent),
      m_bTempView(FALSE),
      m_dZoomY(0.0),
      m_dZoomX(0.0),
      m_bBalloon(FALSE),
      m_hDrawDib(nullptr),
      m_pageHeader{} {
    // These stay zero until a data exchange reads the top, left and font-size boxes into them.
    m_nTop = 0;
    m_nLeft = 0;
    m_nFontSize = 0;
    m_hIcon = AfxGetApp()->LoadIcon(IDI_MAIN);
}

CLetteringDlg::~CLetteringDlg() = default;

// DDX_Control ties m_wndText and m_wndFrame to their controls; DDX_Text moves each box's number to
// or from its int, in the direction pDX asks.
void CLetteringDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TEXT, m_wndText);
    DDX_Control(pDX, IDC_FRAME, m_wndFrame);
    DDX_Text(pDX, IDC_TOP, m_nTop);
    DDX_Text(pDX, IDC_LEFT, m_nLeft);
    DDX_Text(pDX, IDC_FONT_SIZE, m_nFontSize);
}

BOOL CLetteringDlg::OnInitDialog() {
    CDialog::OnInitDialog();

    CMenu* pSysMenu = GetSystemMenu(FALSE);
    if (pSysMenu != nullptr) {
        CString strAboutMenu;
        strAboutMenu.LoadString(IDS_ABOUT_ITEM);
        // The About item is added only when its string resource loads non-empty.
        if (!strAboutMenu.IsEmpty()) {
            pSysMenu->AppendMenu(MF_SEPARATOR);
            pSysMenu->AppendMenu(MF_STRING, IDM_ABOUT, strAboutMenu);
        }
    }

    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    m_bBalloon = FALSE;
    m_bTempView = FALSE;
    SetDlgItemText(IDC_FONT_SIZE, "15");
    // The constructor left both zooms at 0.0; the page view multiplies the page size by these, so
    // they start at 1.0.
    m_dZoomY = 1.0;
    m_dZoomX = 1.0;
    // OnPaint draws every page through this handle; OnCancel closes it.
    m_hDrawDib = DrawDibOpen();
    return TRUE;
}

void CLetteringDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // Windows uses the low four bits of a system-command ID itself, so they are masked off before
    // comparing.
    if ((nID & 0xFFF0) == IDM_ABOUT) {
        CAboutBox dlgAbout;
        dlgAbout.DoModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

HCURSOR CLetteringDlg::OnQueryDragIcon() { return m_hIcon; }

void CLetteringDlg::OnCancel() {
    // Escape ends the dialog here, so the DrawDib handle is closed before the dialog goes.
    if (m_hDrawDib != nullptr) DrawDibClose(m_hDrawDib);
    CDialog::OnCancel();
}

void CLetteringDlg::OnRButtonDown(UINT nFlags, CPoint point) { CDialog::OnRButtonDown(nFlags, point); }

void CLetteringDlg::OnFrameClicked() {}
