// Settings > Time Format: the SMPTE frame rate and start offset of the tempo
// map, and whether times show as SMPTE.
#include "app/settings/settings.h"
#include <stdio.h>
#include "tarvek.h"
#include "res_settings.h"
#include "core/song.h"
#include "shell/dialogs/dlgfield.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "shell/viewbase/viewproto.h"

enum { SMPTE_TEXTMAX = 12 };    // "hh:mm:ss:ff" and its terminator

static char s_szOffset[SMPTE_TEXTMAX];
static DlgField s_aTimeFormatFields[] = {
    { IDC_TIMEFMT_24, FK_RADIO, 0, IDC_TIMEFMT_24, IDC_TIMEFMT_30ND },
    { IDC_TIMEFMT_OFFSET, VT_TEXT, (LONG_PTR)s_szOffset, 0, SMPTE_TEXTMAX },
    { IDC_TIMEFMT_SMPTE, FK_CHECK, 0, 0, 0 },
};

// one question per locked marker; FALSE at the first Cancel
static BOOL ConfirmLockedMarkersMove(const CMARKERMAP& markers)
{
    for (int i = 0; i < markers.GETCOUNT(); i++) {
        const CMARKER* pMarker = markers.ELEMENTAT(i);
        if (pMarker && pMarker->m_wLocked &&
            MsgBoxOkCancel(g_hwndFrame, MAKEINTRESOURCE(IDS_SMPTE_LOCKED_MARKERS), MB_ICONEXCLAMATION,
                           HELP_SMPTE_LOCKED_MARKERS) != IDOK)
            return FALSE;
    }
    return TRUE;
}

void SettingsTimeFormat()
{
    if (!g_pSeq || !g_pSeq->m_pTempoMap)
        return;
    CTEMPOMAP* pMap = g_pSeq->m_pTempoMap;
    int nOldFps = pMap->GETFPS100();
    LONG lOldOffset = pMap->m_lFrameOffset;
    if (pMap->m_nSmpteFormat >= 0 && pMap->m_nSmpteFormat <= 3)
        s_aTimeFormatFields[0].lValue = pMap->m_nSmpteFormat;
    HMSF hmsf;
    pMap->FRAME2HMSF(lOldOffset, &hmsf);
    snprintf(s_szOffset, sizeof s_szOffset, "%02d:%02d:%02d:%02d", hmsf.h, hmsf.m, hmsf.s, hmsf.f);
    s_aTimeFormatFields[2].lValue = GetTimeFormat() != 0;
    for (;;) {
        if (!DoFieldDialog(g_hwndFrame, "TimeFormat", s_aTimeFormatFields, 3, NULL))
            return;
        // an offset that is no time goes back to the dialog rather than to 0
        if (!pMap->HMSFSTR2HMSF(s_szOffset, &hmsf)) {
            MessageBeep(0);
            continue;
        }
        if (pMap->HMSF2FRAME(hmsf) == lOldOffset || ConfirmLockedMarkersMove(g_pSeq->m_markerMap))
            break;
    }
    pMap->SETSMPTEFORMAT((int)s_aTimeFormatFields[0].lValue);
    int nNewFps = pMap->GETFPS100();
    LONG lNewOffset = pMap->HMSF2FRAME(hmsf);
    BOOL bOffsetChanged = lNewOffset != lOldOffset;
    if (bOffsetChanged) {
        pMap->SETFRAMEOFFSET(lNewOffset);
        if (g_pSeq->m_markerMap.RECALCLOCKEDMARKERTIMES(nOldFps, nNewFps, lOldOffset, lNewOffset)) {
            g_pSeq->m_markerMap.SORT(0);
            NotifyViews(NULL, HINT_MARKERS, -1);
        }
    }
    SetTimeFormat((int)s_aTimeFormatFields[2].lValue);
    BOOL bWasUnmodified = g_nChanges == 0;
    int nTimebase = g_pSeq->m_nTimebase;
    NotifyViews(NULL, HINT_TIMEBASE, MAKELONG(nTimebase, nTimebase));
    // a format change alone leaves an unmodified song unmodified
    if (!bOffsetChanged && bWasUnmodified) {
        g_nChanges = 0;
        UpdateMainTitle();
    }
}
