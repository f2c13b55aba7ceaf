// Stand-in until the staff notation draws the meter and key on a staff: the
// meter as a fraction and the key as a count of sharps or flats, in text.
#include "app/standin/staff_needs.h"
#include "tarvek.h"
#include "shell/helpers/fonts.h"

BOOL DrawMeterKeyPreview(HDC hdc, const RECT* prc, const CMETERKEY* pmk)
{
    if (!hdc || !prc || !pmk)
        return FALSE;
    char sz[32];
    int nKey = pmk->m_cKey;
    int nLen = wsprintf(sz, "%d/%d", pmk->m_bBeats, 1 << (pmk->m_bBeatValue & 7));
    if (nKey)
        wsprintf(sz + nLen, "  %d%c", nKey < 0 ? -nKey : nKey, nKey < 0 ? 'b' : '#');
    HGDIOBJ hOld = g_hfontBold ? SelectObject(hdc, g_hfontBold) : NULL;
    int nOldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF crOld = SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    RECT rc = *prc;
    DrawText(hdc, sz, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(hdc, crOld);
    SetBkMode(hdc, nOldMode);
    if (hOld) SelectObject(hdc, hOld);
    return TRUE;
}
