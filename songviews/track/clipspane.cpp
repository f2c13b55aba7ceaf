// The clips time line of the Track view: its scrolling, shared with the sheet.
#include "songviews/track/trackview.h"
#include "tarvek.h"
#include "core/song.h"
#include "shell/dialogs/colors.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/helpers.h"

void ClipsPaneOnVScroll(CTrackView* pView, int nCode, int nPos)
{
    int P = max(1, TrackViewPageRows(pView, GetClientHeight(pView->m_hwndSheet)));
    int nMax = TrackViewMaxTopRow(pView, GetClientHeight(pView->m_hwndSheet));
    int n = pView->m_nTopRow;
    switch (nCode) {
    case SB_LINEUP: n--; break;
    case SB_LINEDOWN: n++; break;
    case SB_PAGEUP: n -= P; break;
    case SB_PAGEDOWN: n += P; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: n = nPos; break;
    case SB_TOP: n = 0; break;
    case SB_BOTTOM: n = nMax; break;
    default: return;
    }
    TrackViewSetTopRow(pView, n);
}

void ClipsPaneOnHScroll(CTrackView* pView, int nCode, int nPos)
{
    LONG lQuarter = max(1, (int)pView->m_nTimebase);
    LONG lPage = max(1L, (LONG)pView->m_cxClips / max(1, (int)pView->m_nZoomX)) * lQuarter;
    LONG l = pView->m_lTimeOrigin;
    switch (nCode) {
    case SB_LINELEFT: l -= lQuarter; break;
    case SB_LINERIGHT: l += lQuarter; break;
    case SB_PAGELEFT: l -= lPage; break;
    case SB_PAGERIGHT: l += lPage; break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: l = (LONG)nPos * lQuarter; break;
    case SB_LEFT: l = 0; break;
    default: return;
    }
    l = max(0L, l);
    if (l != pView->m_lTimeOrigin) {
        pView->m_lTimeOrigin = l;
        InvalidateRect(pView->m_hwndClips, NULL, TRUE);
    }
}

void ClipsPaneInvalidateSelection(CTrackView* pView)
{
    if (pView->m_hwndClips)
        InvalidateRect(pView->m_hwndClips, NULL, TRUE);
}

LRESULT CALLBACK ClipsPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CTrackView* pView = TrackViewFromHwnd(hwnd);
    switch (msg) {
    case WM_SIZE:
        if (pView && pView->m_hwndClips == hwnd) {
            pView->m_cxClips = LOWORD(lParam);
            pView->m_cyClips = HIWORD(lParam);
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        int cyRuler = pView ? pView->m_cyRuler : 2 * g_cyLine;
        RECT rcRuler = { rc.left, 0, rc.right, cyRuler };
        FillRect(hdc, &rcRuler, GetSysColorBrush(COLOR_BTNFACE));
        RECT rcRows = { rc.left, cyRuler, rc.right, rc.bottom };
        HBRUSH hbr = CreateSolidBrush(GetRoleColor(CR_WINDOWBKGND));
        FillRect(hdc, &rcRows, hbr);
        DeleteObject(hbr);
        if (pView) {
            HGDIOBJ hOld = SelectObject(hdc, GetRulesPen());
            int cyRow = TrackViewRowHeight(pView);
            for (int y = cyRuler, n = pView->m_nTopRow; y < rc.bottom && n <= TV_TRACKS; y += cyRow, n++) {
                MoveToEx(hdc, rc.left, y, NULL);
                LineTo(hdc, rc.right, y);
            }
            SelectObject(hdc, hOld);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WMU_SONGCHANGED:
        if (wParam != HINT_NOW && wParam != HINT_SONGCLOSING)
            InvalidateRect(hwnd, NULL, TRUE);
        return 0;
    case WM_RBUTTONDOWN:
        if (pView)
            TrackViewContextMenu(hwnd, POINT{ (short)LOWORD(lParam), (short)HIWORD(lParam) }, pView);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
