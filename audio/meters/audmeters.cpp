// The Audio Meters view.
#include "audio/meters/audmeters.h"
#include <windowsx.h>
#include <new>
#include <algorithm>
#include <string>
#include <vector>
#include <stdio.h>
#include "orvutil.h"
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_audiofiles.h"
#include "res_instruments.h"
#include "app/hooks.h"
#include "app/frame/frame.h"
#include "app/commands/menus.h"
#include "core/transport/transport.h"
#include "shell/helpers/classrows.h"
#include "shell/helpers/helpers.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/viewproto.h"

// Shows a level bar for each audio input and a bar for the audio disk's free space in one MDI
// child window. The window procedure creates a CAudMeterWnd with its controls, and a timer then
// has DrawAudioMeters pump the engine and repaint the bars. Test borrows the shared transport:
// StartTest saves the input mapping and the track dictionary before replacing them, and StopTest
// puts them back. Closing the window, closing the song, ending the session and
// EnableAudioMeterTest therefore go through StopTest. s_hwndMeters holds the single window that
// the exported functions act on.
static const char s_szPlacement[] = "AM.1";
enum { TIMER_METERS = 1, DISK_CHECK_MS = 5000 };

// State of one meter window. During a test the transport points at m_empty inside this object, so
// StopTest has to run before the object is freed.
class CAudMeterWnd : public CView {
public:
    // Backstop for a test still running at deletion; after MetersOnDestroy has stopped it,
    // StopTest finds m_bTesting clear and returns at once.
    ~CAudMeterWnd() override;
    int m_nInputs = 0;
    // One entry per input, filled by GETINPUTMETERS; only the low word of an entry is drawn.
    std::vector<LONG> m_levels;
    // Destination track of each input before the test, by input index.
    std::vector<short> m_savedDest;
    BOOL m_bTesting = FALSE;
    // Free bytes at the last drawing, or 0 when the query failed; a timer tick with the same
    // figure skips the redraw.
    AUDLONGLONG m_llLastFree = 0;
    DWORD m_dwLastDisk = 0;
    CINTTOAUDTRACKPTRDICT m_empty{ 16 };
    // The transport's own dictionary, borrowed for the length of a test and not owned here; NULL
    // otherwise.
    CINTTOAUDTRACKPTRDICT* m_pSavedTracks = NULL;
    void StartTest();
    void StopTest();
};

// Set as the last step of a successful creation and cleared on destruction, so non-NULL means a
// fully built view.
static HWND s_hwndMeters;

static CAudMeterWnd* MetersFromHwnd(HWND hwnd)
{
    return static_cast<CAudMeterWnd*>(ViewFromHwnd(hwnd));
}

static void SetTestText(HWND hwnd, UINT id)
{
    char sz[32];
    LoadString(GetModuleHandle(NULL), id, sz, sizeof sz);
    SetDlgItemText(hwnd, IDC_METERS_TEST, sz);
}

// Starts recording with no destination tracks and an empty track dictionary, so the inputs are
// live but the song is not touched. MetersToggleTest makes sure beforehand that nothing plays,
// records or is already being tested; a second start would save the test's own settings over the
// real ones.
void CAudMeterWnd::StartTest()
{
    m_savedDest.assign((size_t)m_nInputs, -1);
    for (int i = 0; i < m_nInputs; i++) {
        // Each destination is saved before -1 overwrites it, as StopTest has no other source for
        // it.
        m_savedDest[i] = (short)CAUDIORECORDMAPPER::GETDESTINATIONTRACKFORINPUT(i);
        CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(i, -1);
    }
    m_pSavedTracks = CAUDTRANSPORT::GETTRACKS();
    CAUDTRANSPORT::SETTRACKS(&m_empty);
    // Index 0 is armed only across STARTRECORD and disarmed again before START.
    CAUDCHANNELS::ARMRECORD(0, TRUE);
    CAUDTRANSPORT::SETAUTOPUNCH(FALSE);
    CAUDTRANSPORT::SETPOSITION(0);
    CAUDTRANSPORT::STARTRECORD();
    CAUDCHANNELS::ARMRECORD(0, FALSE);
    CAUDTRANSPORT::START();
    SetTestText(m_hwnd, IDS_WAVE_STOP);
    m_bTesting = TRUE;
}

// Undoes StartTest: the engine stops first, then any takes are destroyed, and only then do the
// song's tracks and the input mapping return. Without a running test it does nothing, so callers
// need not check.
void CAudMeterWnd::StopTest()
{
    if (!m_bTesting || g_bPlaying)
        return;
    CAUDTRANSPORT::STOPRECORD();
    CAUDTRANSPORT::STOP();
    CAUDTRANSPORT::SETPOSITION(0);
    // a take of nothing: the test writes no audio anywhere
    for (int i = CAUDTRANSPORT::GETTAKECOUNT() - 1; i >= 0; i--)
        if (CAUDEVENT* p = CAUDTRANSPORT::TAKETAKE(i, NULL))
            p->DESTROY();
    // From here on the transport no longer refers to m_empty, and the object may be deleted.
    CAUDTRANSPORT::SETTRACKS(m_pSavedTracks);
    m_pSavedTracks = NULL;
    for (int i = 0; i < m_nInputs && i < (int)m_savedDest.size(); i++)
        CAUDIORECORDMAPPER::SETDESTINATIONTRACKFORINPUT(i, m_savedDest[i]);
    // The destructor also comes here, possibly after the window has gone.
    if (IsWindow(m_hwnd))
        SetTestText(m_hwnd, IDS_METERS_TEST);
    m_bTesting = FALSE;
}

CAudMeterWnd::~CAudMeterWnd()
{
    StopTest();
}

// Thresholds are inclusive: 1 gives red, 2 to 10 yellow, 11 and up green. A failed disk query
// arrives as 0 and so shows red.
COLORREF DiskSpaceColor(int nPercent)
{
    if (nPercent <= 1)
        return RGB(255, 0, 0);
    if (nPercent <= 10)
        return RGB(255, 255, 0);
    return RGB(0, 255, 0);
}

// the control's client area in the view's coordinates, less its frame line
static RECT BarRect(HWND hwnd, int id)
{
    RECT rc = {};
    HWND hwndBar = GetDlgItem(hwnd, id);
    if (!hwndBar)
        return rc;
    GetClientRect(hwndBar, &rc);
    // Passing 2 points converts both corners of the rectangle in one call.
    MapWindowPoints(hwndBar, hwnd, (POINT*)&rc, 2);
    InflateRect(&rc, -1, -1);
    return rc;
}

// Fills by drawing an empty string with ETO_OPAQUE, which paints the rectangle in the background
// colour without creating a brush.
static void FillPart(HDC hdc, int l, int t, int r, int b, COLORREF cr)
{
    RECT rc = { l, t, r, b };
    SetBkColor(hdc, cr);
    ExtTextOut(hdc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &rc, "", 0, NULL);
}

static void DrawDiskSpace(CAudMeterWnd* p, HDC hdc, BOOL bPaint)
{
    AUDLONGLONG llTotal = -1, llFree = -1;
    int nPercent = 0;
    // The test on the total also guards the division. The percentage is cut, not rounded: 199 free
    // of 1000 gives 19.
    if (CAUDFILESYS::GETDISKFREE(&llTotal, &llFree) && llTotal > 0)
        nPercent = (int)(llFree * 100 / llTotal);
    else
        llFree = 0;
    if (!bPaint && llFree == p->m_llLastFree)
        return;
    p->m_llLastFree = llFree;
    char szFmt[64], sz[96];
    LoadString(GetModuleHandle(NULL), IDS_METERS_DISKSPACE, szFmt, sizeof szFmt);
    // Bytes become whole megabytes, cast to long for the format string.
    snprintf(sz, sizeof sz, szFmt, (long)(llFree / 1048576));
    SetDlgItemText(p->m_hwnd, IDC_METERS_DISKTEXT, sz);
    COLORREF cr = DiskSpaceColor(nPercent);
    RECT rc = BarRect(p->m_hwnd, IDC_METERS_DISKBAR);
    // The edge between the free part and the rest: 25 percent of a bar 200 pixels wide lies 50
    // pixels from its left.
    int g = rc.left + MulDiv(rc.right - rc.left, nPercent, 100);
    char szPct[16];
    int n = wsprintf(szPct, "%d%%", nPercent);
    RECT rcL = { rc.left, rc.top, g, rc.bottom }, rcR = { g, rc.top, rc.right, rc.bottom };
    SetBkColor(hdc, cr);
    SetTextColor(hdc, RGB(0, 0, 0));
    // The percentage is drawn twice at the same spot, each time clipped to one part and with the
    // colours swapped, so it stays readable where the edge runs through the digits.
    ExtTextOut(hdc, rc.left + 2, rc.top + 3, ETO_OPAQUE | ETO_CLIPPED, &rcL, szPct, n, NULL);
    SetBkColor(hdc, RGB(0, 0, 0));
    SetTextColor(hdc, cr);
    ExtTextOut(hdc, rc.left + 2, rc.top + 3, ETO_OPAQUE | ETO_CLIPPED, &rcR, szPct, n, NULL);
}

// Serves both WM_PAINT and the timer; bPaint forces the disk bar, which otherwise is looked at
// only every few seconds.
static void DrawAudioMeters(CAudMeterWnd* p, HDC hdc, BOOL bPaint)
{
    if (CAUDTRANSPORT::ISPLAYING() || CAUDTRANSPORT::ISRECORDING()) {
        // The data is pumped before the levels are read, and also while the window is minimized,
        // since the return for that comes later.
        CAUDTRANSPORT::PUMPDATA();
        if (p->m_nInputs)
            CAUDCHANNELS::GETINPUTMETERS(p->m_levels.data());
    } else {
        std::fill(p->m_levels.begin(), p->m_levels.end(), 0);
    }
    if (IsIconic(p->m_hwnd))
        return;
    HFONT hfontOld = (HFONT)SelectObject(hdc, (HFONT)SendMessage(p->m_hwnd, WM_GETFONT, 0, 0));
    for (int i = 0; i < p->m_nInputs; i++) {
        RECT rc = BarRect(p->m_hwnd, IDC_METERS_BAR0 + i);
        int nLevel = (int)(p->m_levels[i] & 0xFFFF);
        // Full scale is 32 and higher levels are clamped: on a bar 254 pixels wide, level 16 fills
        // 127 and level 40 fills all of it.
        int g = rc.left + MulDiv(rc.right - rc.left, nLevel > 32 ? 32 : nLevel, 32);
        FillPart(hdc, rc.left, rc.top, g, rc.bottom, RGB(0, 255, 0));
        FillPart(hdc, g, rc.top, rc.right, rc.bottom, RGB(0, 0, 0));
    }
    DWORD dwNow = GetTickCount();
    // The unsigned difference stays right when the tick count wraps round to 0.
    if (bPaint || dwNow - p->m_dwLastDisk > DISK_CHECK_MS) {
        DrawDiskSpace(p, hdc, bPaint);
        p->m_dwLastDisk = dwNow;
    }
    SelectObject(hdc, hfontOld);
}

static HWND MakeChild(HWND hwnd, LPCSTR pszClass, LPCSTR pszText, DWORD dwStyle, int x, int y, int cx, int cy, int id)
{
    HWND h = CreateWindow(pszClass, pszText, WS_CHILD | WS_VISIBLE | dwStyle, x, y, cx, cy, hwnd,
                          (HMENU)(INT_PTR)id, GetModuleHandle(NULL), NULL);
    if (h)
        SendMessage(h, WM_SETFONT, SendMessage(hwnd, WM_GETFONT, 0, 0), FALSE);
    return h;
}

// FALSE makes WM_CREATE return -1, which cancels the window. The layout is worked out from the
// measured input names, so the window fits its contents.
static BOOL MetersOnCreate(HWND hwnd)
{
    CAudMeterWnd* p = new (std::nothrow) CAudMeterWnd;
    if (!p)
        return FALSE;
    RegisterView(p, hwnd);
    p->m_nInputs = CAUDCHANNELS::GETINPUTCOUNT();
    // A negative count would turn into a huge size in the assign calls below.
    if (p->m_nInputs < 0)
        p->m_nInputs = 0;
    try {
        p->m_levels.assign((size_t)p->m_nInputs, 0);
        p->m_savedDest.assign((size_t)p->m_nInputs, -1);
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    HFONT hfont = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    SendMessage(hwnd, WM_SETFONT, (WPARAM)hfont, FALSE);
    std::vector<std::string> labels;
    HDC hdc = GetDC(hwnd);
    HFONT hfontOld = (HFONT)SelectObject(hdc, hfont);
    int cxLabel = 0, cyLabel = 0;
    for (int i = 0; i < p->m_nInputs; i++) {
        char sz[128] = "";
        CAUDCHANNELS::GETINPUTDESCRIPTION(i, sz, sizeof sz);
        labels.push_back(sz);
        SIZE s;
        GetTextExtentPoint32(hdc, sz, lstrlen(sz), &s);
        cxLabel = std::max(cxLabel, (int)s.cx);
        cyLabel = std::max(cyLabel, (int)s.cy);
    }
    TEXTMETRIC tm;
    GetTextMetrics(hdc, &tm);
    // Without inputs no label was measured, but the disk text and bar still need a height.
    if (!cyLabel)
        cyLabel = tm.tmHeight;
    SelectObject(hdc, hfontOld);
    ReleaseDC(hwnd, hdc);
    // With labels 13 pixels high, a bar is 19 high and the rows are 23 apart.
    int y = 8, cyBar = cyLabel + 6, xBar = cxLabel + 24;
    for (int i = 0; i < p->m_nInputs; i++) {
        MakeChild(hwnd, "STATIC", labels[i].c_str(), SS_LEFT | SS_NOPREFIX, 12, y + 3, cxLabel + 4, cyLabel, -1);
        MakeChild(hwnd, "STATIC", "", SS_BLACKFRAME, xBar, y, 256, cyBar, IDC_METERS_BAR0 + i);
        y += cyBar + 4;
    }
    // Starting at 12, this width ends at cxLabel + 280, exactly where the level bars end (xBar +
    // 256); the buttons begin 12 pixels further right.
    int cxWide = cxLabel + 268;
    MakeChild(hwnd, "STATIC", "", SS_ETCHEDHORZ, 12, y, cxWide, 2, -1);
    y += 6;
    MakeChild(hwnd, "STATIC", "", SS_LEFT | SS_NOPREFIX, 12, y, cxWide, cyLabel, IDC_METERS_DISKTEXT);
    y += cyLabel + 2;
    MakeChild(hwnd, "STATIC", "", SS_BLACKFRAME, 12, y, cxWide, cyBar, IDC_METERS_DISKBAR);
    y += cyBar;
    int cyScroll = GetSystemMetrics(SM_CYHSCROLL);
    int cxButton = 3 * cyScroll + 18, cyButton = cyScroll + 6, xButton = cxLabel + 292;
    char szTest[32], szClose[32];
    LoadString(GetModuleHandle(NULL), IDS_METERS_TEST, szTest, sizeof szTest);
    LoadString(GetModuleHandle(NULL), IDS_ASSIGN_CLOSE, szClose, sizeof szClose);
    MakeChild(hwnd, "BUTTON", szTest, BS_PUSHBUTTON | WS_TABSTOP, xButton, 8, cxButton, cyButton, IDC_METERS_TEST);
    MakeChild(hwnd, "BUTTON", szClose, BS_PUSHBUTTON | WS_TABSTOP, xButton, 8 + cyButton + 4, cxButton, cyButton, IDOK);
    EnableWindow(GetDlgItem(hwnd, IDC_METERS_TEST), !g_bPlaying);
    // the frame around the lowest child and the buttons
    RECT rc = { 0, 0, xButton + cxButton + 12, std::max(y + 4, 8 + 2 * cyButton + 4 + 12) };
    // The size so far is that of the client area; this adds the frame and caption for the window's
    // own styles.
    AdjustWindowRectEx(&rc, GetWindowLong(hwnd, GWL_STYLE), FALSE, GetWindowLong(hwnd, GWL_EXSTYLE));
    SetWindowPos(hwnd, NULL, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The zero interval brings the first tick quickly; the WM_TIMER handler then sets the steady
    // pace.
    SetTimer(hwnd, TIMER_METERS, 0, NULL);
    s_hwndMeters = hwnd;
    return TRUE;
}

static void MetersOnDestroy(HWND hwnd)
{
    // The placement is read while the window still exists, and the test stops while its button can
    // still take the new caption; the object is unregistered before it is deleted.
    SaveViewPlacement(hwnd, s_szPlacement);
    KillTimer(hwnd, TIMER_METERS);
    if (CAudMeterWnd* p = MetersFromHwnd(hwnd)) {
        p->StopTest();
        UnregisterView(p);
        delete p;
    }
    if (s_hwndMeters == hwnd)
        s_hwndMeters = NULL;
}

static void MetersToggleTest(HWND hwnd)
{
    CAudMeterWnd* p = MetersFromHwnd(hwnd);
    if (!p)
        return;
    // Playback has priority: the button is disabled instead of acting. A recording that is not the
    // test's own also keeps a test from starting.
    if (g_bPlaying)
        EnableWindow(GetDlgItem(hwnd, IDC_METERS_TEST), FALSE);
    else if (p->m_bTesting)
        p->StopTest();
    else if (!CAUDTRANSPORT::ISRECORDING())
        p->StartTest();
}

static void MetersOnCommand(HWND hwnd, int id, HWND hwndCtl, UINT nNotify)
{
    if (id == IDCANCEL || id == IDOK)
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    else if (id == IDC_METERS_TEST && nNotify == BN_CLICKED)
        MetersToggleTest(hwnd);
    else if (id != IDC_METERS_TEST)
        SendMessage(g_hwndFrame, WM_COMMAND, MAKEWPARAM(id, nNotify), (LPARAM)hwndCtl);
}

static void MetersOnChar(HWND hwnd, UINT ch)
{
    // Both letters press the one button, whose caption changes while a test runs.
    static const DlgKeyButton s_aKeys[] = { { 'T', IDC_METERS_TEST }, { 'S', IDC_METERS_TEST }, { 0, 0 } };
    // With a zero high word CharUpper treats the argument as a single character and returns it
    // converted, not as a string pointer.
    UINT chUp = (UINT)(UINT_PTR)CharUpper((LPSTR)(UINT_PTR)(BYTE)ch);
    if (!DlgKeyTableToButton(hwnd, chUp, s_aKeys))
        DlgMnemonicToButton(hwnd, chUp);
}

LRESULT CALLBACK AudioMetersWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE: return MetersOnCreate(hwnd) ? 0 : -1;
    case WM_DESTROY: MetersOnDestroy(hwnd); break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        if (CAudMeterWnd* p = MetersFromHwnd(hwnd))
            DrawAudioMeters(p, hdc, TRUE);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wParam == TIMER_METERS) {
            if (CAudMeterWnd* p = MetersFromHwnd(hwnd)) {
                HDC hdc = GetDC(hwnd);
                DrawAudioMeters(p, hdc, FALSE);
                ReleaseDC(hwnd, hdc);
            }
            // Setting the same timer id again replaces the earlier interval, so ticks follow 100
            // ms after each drawing.
            SetTimer(hwnd, TIMER_METERS, 100, NULL);
            return 0;
        }
        break;
    case WM_COMMAND: MetersOnCommand(hwnd, LOWORD(wParam), (HWND)lParam, HIWORD(wParam)); return 0;
    case WM_CHAR: MetersOnChar(hwnd, (UINT)wParam); return 0;
    case WM_QUERYENDSESSION:
        if (CAudMeterWnd* p = MetersFromHwnd(hwnd))
            p->StopTest();
        return 1;
    case WMU_SONGCHANGED:
        // The song's tracks go back to the transport before the song closes, so the saved pointer
        // is not used after that.
        if ((int)wParam == HINT_SONGCLOSING)
            if (CAudMeterWnd* p = MetersFromHwnd(hwnd))
                p->StopTest();
        return 0;
    case WMU_GETVIEWCOMMAND: return IDM_VIEW_AUDIOMETERS;
    case WMU_SAVEVIEWSTATE: SaveViewPlacement(hwnd, s_szPlacement); return 0;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterAudioMeterClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "AM.1", CS_DBLCLKS, 0, "AudMeter", CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, AudioMetersWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}

HWND GetAudioMetersWindow()
{
    return s_hwndMeters;
}

HWND ShowAudioMeters()
{
    if (s_hwndMeters) {
        SendMessage(g_hwndMDIClient, IsIconic(s_hwndMeters) ? WM_MDIRESTORE : WM_MDIACTIVATE, (WPARAM)s_hwndMeters, 0);
        return s_hwndMeters;
    }
    BOOL bMax = FALSE;
    // A new view opens maximized when the active MDI child is.
    SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMax);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "AM.1";
    mcs.szTitle = GetMenuItemText(IDM_VIEW_AUDIOMETERS);
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    mcs.style = bMax ? WS_MAXIMIZE : 0;
    return CreateViewWindow(s_szPlacement, &mcs);
}

BOOL CloseAudioMeters()
{
    if (!s_hwndMeters)
        return FALSE;
    // Sent, not posted, so MetersOnDestroy has run and s_hwndMeters is cleared on return.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)s_hwndMeters, 0);
    return TRUE;
}

BOOL EnableAudioMeterTest(BOOL bEnable)
{
    CAudMeterWnd* p = s_hwndMeters ? MetersFromHwnd(s_hwndMeters) : NULL;
    if (!p)
        return FALSE;
    // A running test is stopped whichever way the button is then set.
    p->StopTest();
    EnableWindow(GetDlgItem(s_hwndMeters, IDC_METERS_TEST), bEnable);
    return TRUE;
}

BOOL IsAudioMeterTestRunning()
{
    CAudMeterWnd* p = s_hwndMeters ? MetersFromHwnd(s_hwndMeters) : NULL;
    return p && p->m_bTesting;
}
