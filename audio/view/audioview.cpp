// The Audio view's frame "AV.1": settings, opening and closing, the children
// and their layout, the view messages and song-change hints, and the progress
// objects the audio engine reports long operations to.
#include "audio/view/audioview.h"
#include <new>
#include <algorithm>
#include <stdio.h>
#include "tarvek.h"
#include "orvaud.h"
#include "orvutil.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "app/commands/menus.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"
#include "shell/helpers/classrows.h"
#include "shell/helpers/lockptr.h"
#include "shell/dialogs/controls.h"
#include "shell/dialogs/progress.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/tempcursor.h"
#include "resource.h"
#include "res_audioview.h"
#include "audio/view/audselection.h"
#include "audio/view/audknob.h"
#include "audio/view/audtools.h"
#include "res_audedit.h"

// Runs the main window of the waveform view from creation to destruction. The window procedure
// makes one CAudioView per window on WM_CREATE, finds it again by handle for later messages, and
// deletes it on WM_DESTROY, so the object never outlives its window. Creation copies the shared
// settings, remembers tracks by number, builds the children and then fills the rows; sizing and
// painting work from the metrics computed there. Song hints either refresh one track or mark the
// rows dirty and repaint. RegisterAudioViewClasses must succeed before OpenAudioView can create a
// window.
CAudioView* g_pActiveAudioView = nullptr;

static const char s_szClass[] = "AV.1";
static const char s_szSection[] = "Audio View";

// ---- settings

static AudioViewSettings s_settings;

// Hands out the one shared record, not a copy. A view takes its values while it is being created,
// so a later change here does not reach views already open.
AudioViewSettings* GetAudioViewSettings()
{
    return &s_settings;
}

void LoadAudioViewSettings()
{
    AudioViewSettings& s = s_settings;
    // Any non-zero stored value becomes 1. The zoom and snap numbers below are kept as read and
    // are checked only when a view applies them.
    s.nUnits = GetIniInt(s_szSection, "HUnits", 1, NULL) ? 1 : 0;
    s.nHZoomNumer = GetIniInt(s_szSection, "HZoomNumer", 1, NULL);
    s.lHZoomDenom = GetIniLong(s_szSection, "HZoomDenom", 512, NULL);
    s.nVZoomNumer = GetIniInt(s_szSection, "VZoomNumer", 1, NULL);
    s.lVZoomDenom = GetIniLong(s_szSection, "VZoomDenom", 512, NULL);
    s.nSnapNumer = GetIniInt(s_szSection, "SnapNumer", 4, NULL);
    s.nSnapDenom = GetIniInt(s_szSection, "SnapDenom", 1, NULL);
    s.bDrawPlayingAudio = GetIniInt(NULL, "DrawPlayingAudio", 0, NULL) ? TRUE : FALSE;
}

// a stored zoom the scale cannot take is the default
static void ApplyZoom(AudioScale* p, int nNumer, LONG lDenom, int nDefaultDenom)
{
    if (nNumer < 1 || nNumer > p->nMaxNumer || lDenom < 1 || (nNumer > 1 && lDenom > 1)) {
        nNumer = 1;
        lDenom = nDefaultDenom;
    }
    p->nNumer = (WORD)nNumer;
    p->lDenom = (DWORD)lDenom;
}

// ---- progress

namespace {

// A dialog owned by the frame becomes the owner of the progress display while it is active,
// because GetParent returns the owner of a popup window. In every other case, including no active
// window in this thread, the frame is used.
HWND ProgressOwner()
{
    HWND hwnd = GetActiveWindow();
    return hwnd && GetParent(hwnd) == g_hwndFrame ? hwnd : g_hwndFrame;
}

class CProgressAdvise : public CAUDPROGRESSADVISE {
public:
    BOOL OnProgress(DWORD dwDone, DWORD dwTotal, LPCSTR pszTitle, BOOL bCancellable) override
    {
        return ProgressPct(ProgressOwner(), (LONG)dwDone, (LONG)dwTotal, pszTitle, bCancellable);
    }
};

// Turns the separate 0-to-total runs of an operation with several passes into one overall figure.
// The pass counter lives in the object between calls and is advanced through the pointer given to
// MultiPassProgress.
class CMultiPassProgressAdvise : public CAUDPROGRESSADVISE {
public:
    int nPasses = 1, nPass = 0;
    BOOL OnProgress(DWORD dwDone, DWORD dwTotal, LPCSTR pszTitle, BOOL bCancellable) override
    {
        LONG lDone = 0, lTotal = 0;
        // When there is nothing to show for this call, TRUE lets the operation go on without
        // touching the display.
        if (!MultiPassProgress(nPasses, &nPass, dwDone, dwTotal, &lDone, &lTotal))
            return TRUE;
        return ProgressPct(ProgressOwner(), lDone, lTotal, pszTitle, bCancellable);
    }
};

CProgressAdvise s_progress;
CMultiPassProgressAdvise s_multiPass;

} // namespace

CAUDPROGRESSADVISE* GetProgressAdvise()
{
    return &s_progress;
}

// There is a single static object, so each call restarts its pass count and the caller must not
// delete it. Asking again while an operation is still reporting would reset that operation's
// progress. Counts below 1 are taken as 1.
CAUDPROGRESSADVISE* GetMultiPassProgressAdvise(int nPasses)
{
    s_multiPass.nPasses = std::max(1, nPasses);
    s_multiPass.nPass = 0;
    return &s_multiPass;
}

// ---- the view object

CAudioView::CAudioView()
{
    // The numerator limits must be in place before the stored zoom is applied, since ApplyZoom
    // checks against them.
    hScale.nMinExtentPx = 128;
    hScale.nMaxNumer = 32;
    vScale.nMaxNumer = 1;
    vScale.nMinExtentPx = 16;
    vScale.lDenom = 512;
    hScale.lCursor = -1;
}

CAudioView::~CAudioView()
{
    // Clears the global only if it names this view; another view may already have become active.
    if (g_pActiveAudioView == this)
        g_pActiveAudioView = nullptr;
    // The tool is detached and deleted first, while the view and its selection still exist. This
    // also runs for a view whose creation stopped halfway, so each handle and pointer may still be
    // null.
    if (pTool) {
        pTool->Detach();
        delete pTool;
    }
    delete pSelection;
    if (hbmPulse)
        DeleteObject(hbmPulse);
    for (HGDIOBJ h : { (HGDIOBJ)hpenHighlight, (HGDIOBJ)hpenShadow, (HGDIOBJ)hbrFace, (HGDIOBJ)hbrPattern,
                       (HGDIOBJ)hbmPattern })
        if (h) DeleteObject(h);
}

// Accepts the view window or one of its direct children; the search goes up one level only. The
// cast is unchecked, so the handle must not belong to another kind of view. The result is null
// when neither window has a view.
CAudioView* AudioViewFromWindow(HWND hwnd)
{
    CView* p = ViewFromHwnd(hwnd);
    if (!p && hwnd)
        p = ViewFromHwnd(GetParent(hwnd));
    return static_cast<CAudioView*>(p);
}

BOOL OpenAudioView()
{
    CTempCursor wait;
    BeginTempCursor(&wait, NULL, IDC_WAIT);
    MDICREATESTRUCT mcs = {};
    mcs.szClass = s_szClass;
    mcs.szTitle = "";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    // A new MDI child opens maximized if the active one is maximized, so that opening a view does
    // not change how the user has the windows arranged.
    BOOL bMax = FALSE;
    SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&bMax);
    mcs.style = WS_CLIPSIBLINGS | (bMax ? WS_MAXIMIZE : 0);
    HWND hwnd = CreateViewWindow(s_szClass, &mcs);
    EndTempCursor(&wait);
    return hwnd != NULL;
}

// WM_MDIDESTROY is sent, not posted: by the time this returns TRUE the view object has been
// deleted, and a caller holding a pointer to it must not use it again.
BOOL CloseAudioView(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    return TRUE;
}

static void ComputeMetrics(CAudioView* p)
{
    p->cxVScroll = GetSystemMetrics(SM_CXVSCROLL);
    p->cyHScroll = GetSystemMetrics(SM_CYHSCROLL);
    // Tool buttons are a quarter larger than the scroll bar is thick, and yPanes leaves room for
    // two rows of them: with 16-pixel scroll bars a button is 16 + 4 = 20 and the panes start at
    // (20 + 2) * 2 = 44. The button sizes must therefore be computed before yPanes.
    p->cxButton = p->cxVScroll + p->cxVScroll / 4;
    p->cyButton = p->cyHScroll + p->cyHScroll / 4;
    p->yButton = 2;
    p->cxTrackPane = p->cxButton;
    p->yPanes = (p->cyButton + 2) * 2;
    p->cyKnob = p->cyHScroll;
}

// Any failure returns at once without destroying the children made so far; they go with the parent
// window when WM_CREATE fails.
static BOOL CreateAudioChildren(CAudioView* p, HWND hwnd)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    int cx = p->cxButton, y = p->yButton, cy = p->cyButton;
    // The order must follow the ids from AV_ID_SELECT to AV_ID_SCRUB, because each button's id is
    // its index added to AV_ID_SELECT.
    static const LPCSTR s_apszTools[] = { "SELECT", "SELECT_TIME", "SCISSORS", "LINEDRAW", "SCRUB" };
    for (int i = 0; i < 5; i++)
        if (!CreateWindow(g_szChkBitClass, s_apszTools[i], WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, (i + 1) * cx, y, cx, cy,
                          hwnd, (HMENU)(INT_PTR)(AV_ID_SELECT + i), hInst, NULL))
            return FALSE;
    // Positions and widths count in button widths. The five tools fill slots 1 to 5, slot 6 stays
    // empty as a gap, and the texts follow at 7, 12 and 16 without overlapping. WS_GROUP on the
    // first radio button starts the group.
    struct { int id; UINT idText; LPCSTR pszDefault; DWORD dwStyle; int x, w; } aText[] = {
        { AV_ID_MBT, IDS_AV_MBT, "&Meas:Beat:Tick", WS_GROUP | BS_AUTORADIOBUTTON, 7, 5 },
        { AV_ID_SAMPLES, IDS_AV_SAMPLES, "S&amples", BS_AUTORADIOBUTTON, 12, 4 },
        { AV_ID_SNAP, IDS_AV_SNAP, "S&nap..", BS_PUSHBUTTON, 16, 2 },
    };
    for (auto& t : aText) {
        char sz[64];
        // A missing string resource does not stop the view; the built-in English text is used.
        if (!LoadString(hInst, t.idText, sz, sizeof sz))
            lstrcpyn(sz, t.pszDefault, sizeof sz);
        HWND h = CreateWindow("BUTTON", sz, WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE | t.dwStyle, t.x * cx, y, t.w * cx, cy,
                              hwnd, (HMENU)(INT_PTR)t.id, hInst, NULL);
        if (!h)
            return FALSE;
        SendMessage(h, WM_SETFONT, (WPARAM)g_hfontNormal, FALSE);
    }
    CheckRadioButton(hwnd, AV_ID_MBT, AV_ID_SAMPLES, p->nUnits ? AV_ID_MBT : AV_ID_SAMPLES);
    // drawn the plain way, as every scroll bar of the program: a themed one
    // repaints several times slower under Wine
    p->hwndHScroll = SetPlainLook(CreateWindow("SCROLLBAR", "", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE | SBS_HORZ,
                                               0, 0, 0, 0, hwnd, (HMENU)AV_ID_HSCROLL, hInst, NULL));
    p->hwndVScroll = SetPlainLook(CreateWindow("SCROLLBAR", "", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE | SBS_VERT,
                                               0, 0, 0, 0, hwnd, (HMENU)AV_ID_VSCROLL, hInst, NULL));
    // The scroll bars, panes and zoom buttons start with no size; AudioViewOnSize gives them their
    // places.
    p->hwndRuler = CreateWindow("AV.3", "", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                                (HMENU)AV_ID_RULER, hInst, NULL);
    p->hwndTrackPane = CreateWindow("AV.4", "", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE, 0, 0, 0, 0, hwnd,
                                    (HMENU)AV_ID_TRACKPANE, hInst, NULL);
    if (!p->hwndHScroll || !p->hwndVScroll || !p->hwndRuler || !p->hwndTrackPane)
        return FALSE;
    // These four ids run from 0 to 3 without a gap, which WM_DRAWITEM relies on when it uses the
    // id as an array index.
    for (int id = AV_ID_ZOOMIN_V; id <= AV_ID_ZOOMIN_H; id++)
        if (!CreateWindow("BUTTON", "", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwnd,
                          (HMENU)(INT_PTR)id, hInst, NULL))
            return FALSE;
    // The only child made without WS_VISIBLE: it is shown at the end of creation, once there are
    // rows and a scroll origin to paint.
    p->hwndClips = CreateWindow("AV.2", "", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, 0, 0, 0, 0, hwnd,
                                (HMENU)AV_ID_CLIPS, hInst, NULL);
    if (p->hwndClips)
        DragAcceptFiles(p->hwndClips, TRUE);
    return p->hwndClips != NULL;
}

// Returning FALSE makes the window procedure delete the view and refuse the window, so nothing
// needs undoing here. A view is refused when there is no song or when the active view yields no
// tracks.
static BOOL AudioViewOnCreate(HWND hwnd, CAudioView* p)
{
    if (!g_pSeq)
        return FALSE;
    p->pSelection = new (std::nothrow) CAudSelection(g_pSeq);
    // A selection object can exist while its parts could not be made; the destructor frees it in
    // that case.
    if (!p->pSelection || !p->pSelection->pEvents || !p->pSelection->pTime)
        return FALSE;
    CLockPtrSet set(16);
    if (!FillTrackSetFromActiveView(TRUE, &set) || set.IsEmpty())
        return FALSE;
    // Numbers are kept, not track pointers, so the list cannot dangle when a track goes away. It
    // is then sorted and stripped of duplicates, which lets HINT_TRACKDELETED erase a single
    // entry.
    for (int i = 0; i < set.GetCount(); i++)
        if (CTRACK* pTrack = (CTRACK*)set.GetAt(i))
            p->shownTracks.push_back(pTrack->m_nNumber);
    std::sort(p->shownTracks.begin(), p->shownTracks.end());
    p->shownTracks.erase(std::unique(p->shownTracks.begin(), p->shownTracks.end()), p->shownTracks.end());
    const AudioViewSettings& s = *GetAudioViewSettings();
    p->nUnits = s.nUnits;
    ApplyZoom(&p->hScale, s.nHZoomNumer, s.lHZoomDenom, 512);
    ApplyZoom(&p->vScale, s.nVZoomNumer, s.lVZoomDenom, 512);
    // The snap fraction is turned into ticks: with a timebase of 96, 4/1 gives 384. A zero
    // denominator gives 0, which means samples, and -1 is let through because it stands for
    // snapping to events; anything lower becomes 0.
    p->nSnap = s.nSnapDenom ? MulDiv(g_pSeq->m_nTimebase, s.nSnapNumer, s.nSnapDenom) : 0;
    if (p->nSnap < -1) p->nSnap = 0;
    ComputeMetrics(p);
    p->hpenHighlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    p->hpenShadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    p->hbrFace = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    static const WORD s_awPattern[8] = { 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33 };
    // The bitmap is kept beside the brush made from it, and both are deleted with the view.
    p->hbmPattern = CreateBitmap(8, 8, 1, 1, s_awPattern);
    p->hbrPattern = p->hbmPattern ? CreatePatternBrush(p->hbmPattern) : NULL;
    if (!CreateAudioChildren(p, hwnd))
        return FALSE;
    if (!SetAudioTool(p, AV_ID_SELECT))
        return FALSE;
    HDC hdc = GetDC(p->hwndClips);
    HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal);
    GetTextExtentPoint32(hdc, "M", 1, &p->sizeM);
    SelectObject(hdc, hOld);
    ReleaseDC(p->hwndClips, hdc);
    InitWavePictureCache(&p->cache, GetSystemMetrics(SM_CXSCREEN));
    // The song's position is held in ticks while this view's axis is in samples, so it goes
    // through the tempo map. It has to be known before the origin is set from it below.
    p->lNowSample = g_pSeq->m_pTempoMap->TICK2SAMPLE(g_pSeq->m_lNow, SEQGETSAMPLERATE());
    RefreshAudioRows(p, -1);
    SetAudioScaleOrigin(p, FALSE, p->lNowSample, TRUE);
    ShowWindow(p->hwndClips, SW_SHOW);
    return TRUE;
}

static void AudioViewOnSize(CAudioView* p, int W, int H)
{
    HWND hwnd = p->m_hwnd;
    HDWP hdwp = BeginDeferWindowPos(10);
    // DeferWindowPos may return NULL, after which the batch is lost: the later moves and the final
    // EndDeferWindowPos are then skipped. Negative sizes from a very small window are raised to 0.
    auto Move = [&](int id, int x, int y, int w, int h) {
        HWND hChild = GetDlgItem(hwnd, id);
        if (hdwp && hChild)
            hdwp = DeferWindowPos(hdwp, hChild, NULL, x, y, std::max(0, w), std::max(0, h), SWP_NOZORDER | SWP_NOACTIVATE);
    };
    int cxv = p->cxVScroll, cyh = p->cyHScroll;
    // Example for a 400 by 300 client area with the 16, 20 and 44 pixel metrics: the clips pane
    // lies at 20,44 and measures 364 by 240, the ruler runs from 24 to 44 just above it, and the
    // horizontal scroll bar is 352 wide, with its two zoom buttons at 352 and 368.
    Move(AV_ID_TRACKPANE, 0, p->yPanes, p->cxTrackPane, H - p->yPanes - cyh);
    Move(AV_ID_RULER, p->cxTrackPane, 2 * p->yButton + p->cyButton, W - p->cxTrackPane - cxv, p->cyButton);
    Move(AV_ID_CLIPS, p->cxTrackPane, p->yPanes, W - p->cxTrackPane - cxv, H - p->yPanes - cyh);
    Move(AV_ID_ZOOMIN_V, W - cxv, H - 3 * cyh, cxv, cyh);
    Move(AV_ID_ZOOMOUT_V, W - cxv, H - 2 * cyh, cxv, cyh);
    Move(AV_ID_ZOOMOUT_H, W - 3 * cxv, H - cyh, cxv, cyh);
    Move(AV_ID_ZOOMIN_H, W - 2 * cxv, H - cyh, cxv, cyh);
    Move(AV_ID_HSCROLL, 0, H - cyh, W - 3 * cxv, cyh);
    // Raised to the top of the z-order, unlike the others, because it starts at y 0 beside the
    // tool row and the fixed-width buttons reach under it when the window is narrow.
    if (hdwp && p->hwndVScroll)
        hdwp = DeferWindowPos(hdwp, p->hwndVScroll, HWND_TOP, W - cxv, 0, cxv, std::max(0, H - 3 * cyh), SWP_NOACTIVATE);
    if (hdwp)
        EndDeferWindowPos(hdwp);
    UpdateScaleScrollBar(p, FALSE);
    UpdateScaleScrollBar(p, TRUE);
}

static void AudioViewOnPaint(CAudioView* p, HWND hwnd)
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run for an iconic window too; otherwise the update region would stay
    // invalid and WM_PAINT would keep coming.
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!IsIconic(hwnd)) {
        RECT rcRuler = { 0, 0, 0, 0 };
        if (p->hwndRuler)
            GetClientRect(p->hwndRuler, &rcRuler);
        RECT a = { 0, 0, p->cxTrackPane + 1, p->yPanes - 1 };
        RECT b = { p->cxTrackPane, 0, p->cxTrackPane + rcRuler.right, 2 * p->yButton + p->cyButton };
        FillRect(hdc, &a, p->hbrFace);
        FillRect(hdc, &b, p->hbrFace);
        SelectObject(hdc, p->hpenHighlight);
        MoveToEx(hdc, p->cxTrackPane - 1, p->cyButton, NULL);
        LineTo(hdc, p->cxTrackPane - 1, p->yPanes - 1);
        LineTo(hdc, 0, p->yPanes - 1);
        // Takes the view's own pen out of the device context, since a pen still selected somewhere
        // cannot be deleted.
        SelectObject(hdc, GetStockObject(BLACK_PEN));
    }
    EndPaint(hwnd, &ps);
}

static void RepaintAll(HWND hwnd)
{
    RedrawWindow(hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Leaves the rebuilding for later, so several hints in a row only set the same flag and add to one
// pending repaint.
static void MarkRowsDirty(CAudioView* p)
{
    p->bRowsDirty = TRUE;
    RepaintAll(p->m_hwnd);
}

static BOOL IsShown(const CAudioView* p, int nTrack)
{
    return std::find(p->shownTracks.begin(), p->shownTracks.end(), nTrack) != p->shownTracks.end();
}

static void AudioViewOnSongChanged(CAudioView* p, int nHint, LPARAM lValue)
{
    HWND hwnd = p->m_hwnd;
    switch (nHint) {
    // Rows hold event starts and ends in samples, which shift when the tempo changes although the
    // ticks stay the same.
    case HINT_TEMPO:
        InvalidateRect(p->hwndRuler, NULL, TRUE);
        MarkRowsDirty(p);
        return;
    case HINT_NOW:
        DrawAudioNowLine(p, (LONG)lValue, FALSE);
        return;
    case HINT_TRACKEVENTS:
        // A negative value names no single track, so all rows count as changed. Changes to tracks
        // this view does not show are ignored.
        if ((LONG)lValue < 0)
            MarkRowsDirty(p);
        else if (IsShown(p, (int)lValue)) {
            RefreshAudioRows(p, (int)lValue);
            InvalidateRect(p->hwndTrackPane, NULL, TRUE);
        }
        return;
    // The clip is still in its track at this point, so refreshing now would pick it up again. The
    // refresh is posted instead and carries the track number, because the clip pointer may be
    // invalid by the time it arrives.
    case HINT_CLIPREMOVING: {
        CSTREAM* pClip = (CSTREAM*)lValue;
        CTRACK* pTrack = pClip ? pClip->GETTRACK() : nullptr;
        if (pTrack && IsShown(p, pTrack->m_nNumber))
            PostMessage(hwnd, WMU_SONGCHANGED, HINT_TRACKEVENTS, pTrack->m_nNumber);
        return;
    }
    case HINT_TRACKDELETED:
        if (IsShown(p, (int)lValue)) {
            p->shownTracks.erase(std::find(p->shownTracks.begin(), p->shownTracks.end(), (int)lValue));
            // nothing may point into the deleted track until the rebuild
            for (auto& row : p->rows)
                if (row.nTrack == (int)lValue) { row.items.clear(); row.pActiveClip = nullptr; }
            MarkRowsDirty(p);
        }
        return;
    case HINT_TRACKSSHIFTED: case HINT_TRACKSREORDERED:
        InvalidateRect(p->hwndTrackPane, NULL, TRUE);
        return;
    case HINT_SONGCLOSING:
        // The view p is deleted inside this call; nothing after it may use p.
        CloseAudioView(hwnd);
        return;
    // Listed so that they do not reach the default case, which repaints the whole window for any
    // hint it does not know.
    case HINT_MARKERS: case HINT_KEYSIG: case HINT_INSTRUMENTS: case HINT_TRACKNAME: case HINT_TRACKPROPS:
    case HINT_TRACKPORT: case HINT_TRACKBANK: case HINT_TRACKPATCH: case HINT_TRACKMIX: case HINT_TRACKKEY:
    case HINT_IDLE: case 12: case 20:
        return;
    default:
        RepaintAll(hwnd);
    }
}

// The report arrives by posted message, so the rows may have changed since. The row number is
// checked, and the event is found by its audio id among items that are still valid; if it is gone,
// the message shows an empty name.
static void AudioViewOnUnreadable(CAudioView* p, int nRow, DWORD dwId)
{
    if (nRow < 0 || nRow >= (int)p->rows.size())
        return;
    LPCSTR pszName = "";
    for (const auto& it : p->rows[nRow].items)
        if (AudioItemIsValid(it) && AudEventGetId(it.pAudio) == dwId)
            pszName = it.pAudio->GETDESCRIPTION();
    char szFormat[160], sz[480];
    if (!LoadString(GetModuleHandle(NULL), IDS_AV_NOWAVE, szFormat, sizeof szFormat))
        lstrcpyn(szFormat, "The audio of \"%s\" on track %d cannot be read; its row stays empty.", sizeof szFormat);
    // A translated format must keep the string before the number. Track numbers count from 0
    // inside the program and from 1 for the user, so track 0 is reported as 1.
    snprintf(sz, sizeof sz, szFormat, pszName, p->rows[nRow].nTrack + 1);
    ErrorMsg(sz);
}

// Looks each number up afresh and passes over those the song no longer has. Without bAll it stops
// at the first track found. The answer is 1 even if no track was added, so the caller has to check
// the set.
static LRESULT AudioViewOnTrackSet(CAudioView* p, BOOL bAll, CLockPtrSet* pSet)
{
    if (!pSet || !g_pSeq)
        return 0;
    for (int n : p->shownTracks) {
        CTRACK* pTrack = nullptr;
        if (g_pSeq->m_tracks.LOOKUP(n, &pTrack) && pTrack) {
            pSet->Add(pTrack);
            if (!bAll)
                break;
        }
    }
    return 1;
}

static LRESULT CALLBACK AudioViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        CAudioView* p = new (std::nothrow) CAudioView;
        if (!p)
            return -1;
        // Registered before the children are made, so that messages arriving during creation can
        // find the view. After a failure it is unregistered before being deleted, and the
        // WM_DESTROY that follows then finds no view and cannot delete it twice.
        RegisterView(p, hwnd);
        if (!AudioViewOnCreate(hwnd, p)) {
            UnregisterView(p);
            delete p;
            return -1;
        }
        return DefViewProc(hwnd, msg, wParam, lParam);
    }
    CAudioView* p = static_cast<CAudioView*>(ViewFromHwnd(hwnd));
    if (msg == WM_DESTROY) {
        if (p) {
            // The placement has to be read while the window still exists; an iconic window is left
            // out so that its minimized state is not stored.
            if (!IsIconic(hwnd))
                SaveViewPlacement(hwnd, s_szClass);
            UnregisterView(p);
            delete p;
        }
        return DefViewProc(hwnd, msg, wParam, lParam);
    }
    // Messages sent before WM_CREATE or after WM_DESTROY have no view and get the default
    // handling.
    if (!p)
        return DefViewProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED)
            AudioViewOnSize(p, LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_PAINT:
        AudioViewOnPaint(p, hwnd);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;                    // the selection lives until the window goes
    case WM_DRAWITEM: {
        static const LPCSTR s_apsz[] = { "SMLMAG", "BIGMAG", "SMLMAG", "BIGMAG" };
        const DRAWITEMSTRUCT* pdis = (const DRAWITEMSTRUCT*)lParam;
        if (pdis && pdis->CtlID <= AV_ID_ZOOMIN_H)
            DRAWBITMAPBUTTON(GetModuleHandle(NULL), s_apsz[pdis->CtlID], pdis);
        return TRUE;
    }
    case WM_COMMAND:
        AudioViewOnCommand(p, LOWORD(wParam), (HWND)lParam, HIWORD(wParam));
        return 0;
    case WM_TIMER:
        AudioViewOnTimer(p, hwnd, (UINT)wParam);
        return 0;
    case WM_KEYDOWN: case WM_KEYUP:
        AudioViewOnKey(p, hwnd, (UINT)wParam, msg == WM_KEYDOWN, lParam);
        return 0;
    case WM_CHAR:
        AudioViewOnChar(p, (UINT)wParam);
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
        // The casts to short keep coordinates signed, since they can be negative when the mouse is
        // left of or above the client area. The message then goes on to the default handling as
        // well.
        AudioViewOnButtonDown(p, hwnd, msg == WM_LBUTTONDBLCLK, (short)LOWORD(lParam), (short)HIWORD(lParam), (UINT)wParam);
        break;
    case WM_RBUTTONDOWN:
        AudioViewOnRButtonDown(p, hwnd, (short)LOWORD(lParam), (short)HIWORD(lParam), (UINT)wParam);
        break;
    case WM_HSCROLL: case WM_VSCROLL:
        ScrollAudioScale(p, msg == WM_VSCROLL, LOWORD(wParam), (short)HIWORD(wParam));
        return 0;
    case WM_MDIACTIVATE:
        // lParam is the window being activated. A view losing activation clears the global only if
        // it still points to itself, so the result is right whichever of the two views hears of
        // the switch first.
        g_pActiveAudioView = (HWND)lParam == hwnd ? p : (g_pActiveAudioView == p ? nullptr : g_pActiveAudioView);
        InvalidateRect(p->hwndClips, NULL, FALSE);      // the selection shows in the active view only
        break;
    case WMU_SONGCHANGED:
        AudioViewOnSongChanged(p, (int)wParam, lParam);
        return 0;
    case WMU_AUDIO_UNREADABLE:
        AudioViewOnUnreadable(p, (int)wParam, (DWORD)lParam);
        return 0;
    case WMU_GETVIEWCOMMAND:
        return 572;
    case WMU_SAVEVIEWSTATE:
        if (!IsIconic(hwnd)) SaveViewPlacement(hwnd, s_szClass);
        return 0;
    case WMU_GETSELECTION:
        // Converted to CSelection* before becoming an integer, because the receiver casts it back
        // to that type. The view keeps ownership, so the pointer is good only while the window
        // lives.
        return (LRESULT)(CSelection*)p->pSelection;
    case WMU_GETTRACKSET:
        return AudioViewOnTrackSet(p, (BOOL)wParam, (CLockPtrSet*)lParam);
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

// then the audio engine gets the audio editing's progress object
BOOL RegisterAudioViewClasses(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "AV.1", CS_DBLCLKS, 0, "AudView", CLASS_SYSCURSOR(IDC_ARROW), BR_NONE, AudioViewWndProc },
        // the panes paint their own backgrounds; the tools set the cursor
        { "AV.2", CS_DBLCLKS, 0, NULL, NULL, FALSE, BR_NONE, AudioClipsWndProc },
        { "AV.3", CS_DBLCLKS, 0, NULL, NULL, FALSE, BR_NONE, AudioRulerWndProc },
        { "AV.4", CS_DBLCLKS, 0, NULL, NULL, FALSE, BR_NONE, AudioTrackPaneWndProc },
    };
    if (!RegisterClassRows(hInst, s_aRows))
        return FALSE;
    // Reached only when all the classes were registered. The object is static, so the engine may
    // keep the pointer for the life of the program.
    AUDSETPROGRESSADVISE(GetProgressAdvise());
    RegisterAudioScrubAndLineTools();
    return TRUE;
}
