/*
 * Moves Now to the next event that passes the Search filter. The script entry points check their
 * arguments and call GotoFilteredEvent, which searches from Now to the end and, if the user
 * agrees, from 0 up to the starting point. The last found time is kept in a static, so that a
 * repeated search can tell whether Now still stands on its previous hit.
 */
#include "core/cmds/searchcmd.h"
#include "tarvek.h"
#include "resource.h"
#include "core/filter/eventfilter.h"
#include "core/song.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/mainwnd.h"
#include "shell/helpers/lockptr.h"
#include "qel/qel.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/view.h"

static LONG s_lLastFound = 0x7FFFFFFF;

LONG GetLastFoundTime() { return s_lLastFound; }
void ResetLastFoundTime() { s_lLastFound = 0x7FFFFFFF; }

// The earliest passing event over the tracks' clips, each clip read from lFrom
// on in its own time order only until it cannot beat the best found so far:
// the same answer as a walk over all events merged by time, without merging them.
BOOL FindNextFilteredEvent(LONG lFrom, LONG* plFound, LONG lLimit)
{
    CLockPtrSet set;
    if (!FillTrackSetFromActiveView(TRUE, &set) || set.IsEmpty())
        return FALSE;
    // The limit itself is excluded, and each hit lowers it for the clips still to come.
    LONG lBest = lLimit;
    BOOL bFound = FALSE;
    for (int i = 0; i < set.GetCount(); i++) {
        CTRACK* pTrack = (CTRACK*)set.GetAt(i);
        for (int c = 0; pTrack && c < pTrack->m_streams.GETCOUNT(); c++) {
            CSTREAM* pClip = pTrack->m_streams[c];
            for (int k = pClip->INDEXFORTIMEGE(lFrom); k < pClip->GETCOUNT(); k++) {
                const CEVENT& e = pClip->GETAT(k);
                if (e.GETTIME() >= lBest)
                    break;
                if (EventPassesFilter(FILTER_SEARCH, &e)) {
                    lBest = e.GETTIME();
                    bFound = TRUE;
                    break;
                }
            }
        }
    }
    if (bFound)
        *plFound = lBest;
    return bFound;
}

BOOL GotoFilteredEvent(BOOL bNext)
{
    if (!g_pSeq)
        return FALSE;
    LONG t = g_pSeq->m_lNow;
    // If Now has been moved since the last hit, an event at Now itself still counts. Otherwise the
    // search starts one tick later, passing over everything on that tick.
    if (bNext && t == s_lLastFound)
        t++;            // past the event Now stands on
    s_lLastFound = t;
    CTempCursor cursor;
    BeginWaitCursor(&cursor);
    BOOL bFound = FindNextFilteredEvent(t, &s_lLastFound, 0x7FFFFFFF);
    if (!bFound) {
        // The wait cursor ends before the question is shown and begins again for the second pass.
        EndTempCursor(&cursor);
        if (MsgBoxYesNo(g_hwndFrame, MAKEINTRESOURCE(IDS_SEARCH_NOT_FOUND_AGAIN), 0, 0) != IDYES) {
            ResetLastFoundTime();
            return FALSE;
        }
        BeginWaitCursor(&cursor);
        // The first pass covered t and later, so this one stops before t. After a hit at 100,
        // Search Next starts at 101 and can come back round to 100.
        bFound = FindNextFilteredEvent(0, &s_lLastFound, t);
        if (!bFound) {
            EndTempCursor(&cursor);
            ErrorMsgId(IDS_SEARCH_NOT_FOUND);
            ResetLastFoundTime();
            return FALSE;
        }
    }
    g_pSeq->SETNOW(s_lLastFound);
    EndTempCursor(&cursor);
    return TRUE;
}

static QelValue IntValue(BOOL b) { return QelValue{ QELV_INT, (DWORD)(b ? 1 : 0) }; }

// (GotoSearch 1): the present filter without a dialog
QelValue SearchCmd(int nItems, QelItem** ppItems, QelContext*)
{
    // The count includes the command's own name, so 1 means no argument and opens the filter
    // dialog.
    if (nItems <= 1) {
        if (!EventFilterDialog(g_hwndFrame, FILTER_SEARCH))
            return g_qvNil;
        // The form with an argument is reported, since running it skips the dialog.
        QelNotifyHook("(GotoSearch 1)");
    } else if (nItems > 2) {
        QelArgCountError(ppItems ? ppItems[0] : NULL);
    }
    return IntValue(GotoFilteredEvent(FALSE));
}

// (GotoSearchNext)
QelValue SearchNextCmd(int nItems, QelItem** ppItems, QelContext*)
{
    if (nItems <= 1)
        QelNotifyHook("(GotoSearchNext)");
    else
        QelArgCountError(ppItems ? ppItems[0] : NULL);
    return IntValue(GotoFilteredEvent(TRUE));
}
