// The Staff view's Scrub tool: the notes under the pointer sound while it is
// dragged, each starting when the pointer reaches it and stopping when it leaves.
#include "staff/edit/staffedit.h"
#include <new>
#include <algorithm>
#include "tarvek.h"
#include "core/song.h"
#include "staff/view/staffview.h"
#include "staff/view/staffhit.h"
#include "staff/view/stafftool.h"

enum { SCRUB_NONE = -32767 };
static const LONG SCRUB_NOTIME = 0x7FFFFFFF;

// shared by every Staff view: the last line drawn, the time it stood for, the scan's start
static int s_xLast = SCRUB_NONE;
static LONG s_lLast = SCRUB_NOTIME;
static LONG s_lScanStart = SCRUB_NOTIME;

static BOOL Sounds(LONG lStart, LONG d, LONG t)
{
    return t != SCRUB_NOTIME && lStart <= t && t < lStart + d;
}

static void InvertScrubLine(HWND hwndPane, int x)
{
    RECT rc;
    GetClientRect(hwndPane, &rc);
    RECT line = { x, 0, x + 1, rc.bottom };
    HDC hdc = GetDC(hwndPane);
    InvertRect(hdc, &line);
    ReleaseDC(hwndPane, hdc);
}

// x SCRUB_NONE stops: everything still sounding goes off
void ScrubStaffTo(HWND hwndPane, int x, BOOL bReset)
{
    CStaffView* pv = StaffViewFromHwnd(GetParent(hwndPane));
    if (!pv || !g_pSeq) return;
    BOOL bStop = x == SCRUB_NONE;
    LONG T = bStop ? SCRUB_NOTIME : StaffXToTime(x, hwndPane);
    LONG lStart = SCRUB_NOTIME;
    if (!bStop) {
        int m = StaffFirstMeasure(pv) - g_nStaffPreScanMeasures;
        lStart = g_pSeq->m_meterMap.MBT2TICK(m < 1 ? 1 : m, 1, 0);
    }
    LONG lFrom = std::min(lStart, s_lScanStart);
    LONG lTo = s_xLast == SCRUB_NONE ? T : bStop ? s_lLast : std::max(T, s_lLast);
    int nChanged = 0;
    // the notes that stop go first, then those that start: a key struck again
    // is not cut by its own release
    for (int nPass = 0; nPass < 2 && T != s_lLast && lFrom != SCRUB_NOTIME; nPass++) {
        int nPpq = g_pSeq->m_nTimebase;
        LONG lMin = (LONG)(nPpq >> (pv->m_nResolution + 1)) + 1;
        for (int i = 0; i < pv->m_trackDict.GETCOUNT(); i++) {
            CTRACK* pTrack = pv->m_trackDict[i];
            if (!pTrack) continue;
            for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
                CSTREAM* pClip = pTrack->m_streams.GETAT(c);
                for (int k = pClip->INDEXFORTIMEGE(lFrom); k < pClip->GETCOUNT(); k++) {
                    const CEVENT& e = pClip->GETAT(k);
                    if (e.GETTIME() > lTo) break;
                    if (e.GETKIND() != EVK_NOTE) continue;
                    LONG d = std::max((LONG)e.GETDURATION(), lMin);
                    BOOL bWas = Sounds(e.GETTIME(), d, s_lLast), bIs = Sounds(e.GETTIME(), d, T);
                    if (bWas == bIs || bIs != (nPass == 1)) continue;
                    CEVENT n(e);
                    if (!bIs) n.SETVELOCITY(0);
                    CTHEOUTPORTS::RENDEREVENT(pTrack->m_nPort, n, pTrack->m_nChannel, 0, 0, 0, 0);
                    nChanged++;
                }
            }
        }
    }
    if (bReset) s_xLast = SCRUB_NONE;
    else if (s_xLast != SCRUB_NONE) InvertScrubLine(hwndPane, s_xLast);
    // the notes light up and go out with the line off the pane; after a
    // repaint from nothing lit
    if (HDC hdc = GetDC(hwndPane)) {
        int nSaved = SaveDC(hdc);
        SetWindowOrgEx(hdc, pv->m_nOriginX, pv->m_nOriginY, NULL);
        UpdateStaffHighlight(hdc, pv, bReset ? SCRUB_NOTIME : s_lLast, T, FALSE, nChanged == 0 && !bReset);
        RestoreDC(hdc, nSaved);
        ReleaseDC(hwndPane, hdc);
    }
    if (!bStop) InvertScrubLine(hwndPane, x);
    s_xLast = bStop ? SCRUB_NONE : x;
    s_lLast = T;
    s_lScanStart = lStart;
}

class CStaffScrubTool : public CStaffTool {
public:
    CStaffScrubTool() : CStaffTool(LoadCursor(GetModuleHandle(NULL), "SCRUB")) {}
    BOOL IsScrubTool() const override { return TRUE; }
    void OnLButtonDown(HWND hwnd, int x, int, UINT) override
    {
        CStaffView* pv = StaffViewFromHwnd(GetParent(hwnd));
        if (!pv) return;
        SetCapture(hwnd);
        pv->m_bScrubbing = 1;
        ScrubStaffTo(hwnd, x, FALSE);
    }
    void OnMouseMove(HWND hwnd, int x, int y, UINT) override
    {
        SetToolCursor(this);
        CStaffView* pv = StaffViewFromHwnd(GetParent(hwnd));
        if (GetCapture() != hwnd || !pv) return;
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT pt = { x, y };
        if (!PtInRect(&rc, pt) && StaffToolAutoScroll(hwnd, pv, &x, &y)) {
            // the pane was painted again: no line of the last place to take off
            ScrubStaffTo(hwnd, x, TRUE);
            return;
        }
        ScrubStaffTo(hwnd, std::max(0, std::min(x, (int)rc.right - 1)), FALSE);
        ShowStaffPosition(0, NULL, -1, NULL);
        SetDlgItemText(GetParent(hwnd), SV_ID_POSITION, "");
    }
    void OnLButtonUp(HWND hwnd, int, int, UINT) override
    {
        if (GetCapture() != hwnd) return;
        ScrubStaffTo(hwnd, SCRUB_NONE, FALSE);
        if (CStaffView* pv = StaffViewFromHwnd(GetParent(hwnd))) pv->m_bScrubbing = 0;
        ReleaseCapture();
    }
    void OnCancelMode(HWND hwnd) override { OnLButtonUp(hwnd, 0, 0, STAFFTOOL_END_CANCEL); }
};

CStaffTool* NewStaffScrubTool()
{
    return new (std::nothrow) CStaffScrubTool;
}
