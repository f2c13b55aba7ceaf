// The level knob and its drag, renaming in place, the track pane's row toggle
// and the right-button menu of the Audio view.
#include "audio/view/audknob.h"
#include <math.h>
#include <algorithm>
#include "tarvek.h"
#include "orvaud.h"
#include "core/song.h"
#include "core/eventedit.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/services.h"
#include "shell/dialogs/values.h"
#include "app/frame/frame.h"
#include "app/commands/menus.h"
#include "resource.h"
#include "res_audedit.h"
#include "audio/view/audselection.h"

// ---- the hit event

const CEVENT* LiveAudioEvent(const CAudioView* p, CSTREAM* pClip, int nIndex, const CAUDEVENT* pAudio)
{
    // Any missing argument, or no song loaded, gives NULL, so callers need just the one test on
    // the result.
    if (!pClip || !pAudio || !g_pSeq)
        return nullptr;
    for (int n : p->shownTracks) {
        CTRACK* pTrack = nullptr;
        if (!g_pSeq->m_tracks.LOOKUP(n, &pTrack) || !pTrack)
            continue;
        for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
            // The clip pointer may be stale after an edit, so it is compared with the streams of
            // the shown tracks and dereferenced only once one of them matches.
            if (pTrack->m_streams[c] != pClip)
                continue;
            if (nIndex < 0 || nIndex >= pClip->GETCOUNT())
                return nullptr;
            const CEVENT& e = pClip->GETAT(nIndex);
            // The slot may hold another event by now, so both the kind and the audio pointer must
            // agree. pAudio is compared, not dereferenced. The result points into the clip, so
            // look it up again after any edit.
            return e.GETKIND() == EVK_AUDIO && e.GETAUDEVENT() == pAudio ? &e : nullptr;
        }
    }
    return nullptr;
}

const CEVENT* AudioHitEvent(const CAudioView* p)
{
    return p->bHit ? LiveAudioEvent(p, p->hitClip, p->nHitIndex, p->pHitAudio) : nullptr;
}

// The changed copy replaces the event as one undoable step. The view that
// names itself the sender is not told, so its row takes the new audio here.
BOOL ReplaceAudioEvent(CAudioView* p, CSTREAM* pClip, int nIndex, const CEVENT& copy, BOOL bSender)
{
    // Read before the modify call: afterwards the slot holds the replacement, and the old pointer
    // is the key for finding the row item and the hit that still name it.
    CAUDEVENT* pOld = pClip->GETAT(nIndex).GETAUDEVENT();
    if (!ModifyEventUndoable(pClip, nIndex, pClip, &copy, bSender ? p->m_hwnd : NULL, TRUE, NULL))
        return FALSE;
    if (!bSender)
        return TRUE;
    // The count is read again after the edit; with no event left at nIndex, the row item and the
    // hit take NULL.
    CAUDEVENT* pNew = nIndex < pClip->GETCOUNT() ? pClip->GETAT(nIndex).GETAUDEVENT() : nullptr;
    for (size_t r = 0; r < p->rows.size(); r++)
        for (AudioRowItem& it : p->rows[r].items)
            if (it.pClip == pClip && it.nIndex == nIndex && it.pAudio == pOld) {
                it.pAudio = pNew;
                RECT rc;
                AudioEventRect(p, &rc, it, (int)r);
                InvalidateRect(p->hwndClips, &rc, FALSE);
            }
    // The hit follows the replacement too. LiveAudioEvent matches by audio pointer, so with the
    // old one kept a second drag or rename on the same hit would find nothing.
    if (p->pHitAudio == pOld && p->hitClip == pClip && p->nHitIndex == nIndex)
        p->pHitAudio = pNew;
    return TRUE;
}

// ---- the knob

RECT LevelKnobSquare(const CAudioView* p, const RECT& rcEvent)
{
    // The bottom left corner of the event, cyKnob on each side, which is the corner AudioHitZone
    // reports as AUDHIT_LEVEL.
    RECT rc = { rcEvent.left, rcEvent.bottom - p->cyKnob, rcEvent.left + p->cyKnob, rcEvent.bottom };
    return rc;
}

// The first two SelectObject calls return the DC's own pen and brush, which go back at the end. A
// missing face brush falls back on the stock gray one, and a missing highlight or shadow pen
// leaves the pen selected before it.
void DrawLevelKnob(CAudioView* p, int v, const RECT& S, HDC hdc)
{
    int r = p->cyKnob / 2 - 2;
    int cx = (S.left + S.right) / 2, cy = (S.top + S.bottom) / 2;
    HGDIOBJ hOldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ hOldBrush = SelectObject(hdc, p->hbrFace ? (HGDIOBJ)p->hbrFace : GetStockObject(LTGRAY_BRUSH));
    Rectangle(hdc, S.left, S.top, S.right, S.bottom);
    // arcs run counter-clockwise: the upper-left half lit, the lower-right in shadow
    SetArcDirection(hdc, AD_COUNTERCLOCKWISE);
    if (p->hpenHighlight) SelectObject(hdc, p->hpenHighlight);
    Arc(hdc, S.left + 2, S.top + 2, S.right - 2, S.bottom - 2, S.right - 2, S.top + 2, S.left + 2, S.bottom - 2);
    if (p->hpenShadow) SelectObject(hdc, p->hpenShadow);
    Arc(hdc, S.left + 2, S.top + 2, S.right - 2, S.bottom - 2, S.left + 2, S.bottom - 2, S.right - 2, S.top + 2);
    // The pointer swings 135 degrees to either side of straight up: level 64 gives 0, level 0
    // gives -135 and level 127 gives 63/64 of 135, about 133. The cosine is subtracted because y
    // grows downwards.
    double theta = (v - 64) * (3.0 * 3.14159265358979323846 / 4.0) / 64.0;
    int x = cx + (int)trunc(sin(theta) * r), y = cy - (int)trunc(cos(theta) * r);
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    MoveToEx(hdc, cx, cy, NULL);
    LineTo(hdc, x, y);
    SelectObject(hdc, hOldBrush);
    SelectObject(hdc, hOldPen);
}

// Paints nDragLevel straight onto the pane; the song's event keeps its old level until the button
// is released.
static void RedrawDragKnob(CAudioView* p, HWND hwndClips)
{
    HDC hdc = GetDC(hwndClips);
    DrawLevelKnob(p, p->nDragLevel, LevelKnobSquare(p, p->rcHit), hdc);
    ReleaseDC(hwndClips, hdc);
}

void BeginLevelDrag(CAudioView* p, HWND hwndClips)
{
    const CEVENT* pe = AudioHitEvent(p);
    if (!pe)
        return;
    POINT pt = p->ptClick, top = { 0, 0 };
    ClientToScreen(hwndClips, &pt);
    ClientToScreen(hwndClips, &top);
    // a one-pixel strip: the pointer only moves up and down
    RECT rc = { pt.x, top.y, pt.x + 1, GetSystemMetrics(SM_CYSCREEN) };
    ClipCursor(&rc);
    p->nDragLevel = pe->GETAUDEVENTVEL();
    // This flag also stands for one outstanding ShowCursor(FALSE). Windows counts those calls, so
    // EndLevelDrag has to run once for each start, and both of its callers test the flag first.
    p->bLevelDrag = TRUE;
    ShowCursor(FALSE);
    SetCapture(hwndClips);
}

// the pointer freed and shown; the flag is cleared before the capture goes,
// so the loss of capture that follows finds nothing to cancel
static void EndLevelDrag(CAudioView* p, HWND hwndClips)
{
    p->bLevelDrag = FALSE;
    if (GetCapture() == hwndClips)
        ReleaseCapture();
    ClipCursor(NULL);
    ShowCursor(TRUE);
}

void TrackLevelDrag(CAudioView* p, BOOL bReleased, int y, HWND hwndClips)
{
    if (!p->bLevelDrag)
        return;
    if (!bReleased) {
        // Up raises the level, one step per pixel: a press at y 80 with level 100 and a pointer
        // now at y 75 gives 105, while from 125 the same move stops at 127. A move message back at
        // the press point has d 0 and ends here, so the SetCursorPos below does not feed itself.
        int d = p->ptClick.y - y;
        if (d == 0)
            return;
        p->nDragLevel = std::clamp(p->nDragLevel + d, 0, 127);
        RedrawDragKnob(p, hwndClips);
        // back to the press point: the drag has no end stop
        POINT pt = p->ptClick;
        ClientToScreen(hwndClips, &pt);
        SetCursorPos(pt.x, pt.y);
        return;
    }
    RedrawDragKnob(p, hwndClips);
    CSTREAM* pClip = p->hitClip;
    int nIndex = p->nHitIndex;
    // The release ignores y and stores the level of the last move. The event is looked up afresh;
    // if it is gone nothing is written, but the pointer is still freed below.
    if (const CEVENT* pe = AudioHitEvent(p)) {
        CEVENT copy(*pe);
        copy.SETAUDEVENTVEL(p->nDragLevel);
        ReplaceAudioEvent(p, pClip, nIndex, copy, TRUE);
    }
    EndLevelDrag(p, hwndClips);
    InvalidateRect(hwndClips, &p->rcHit, FALSE);
}

void CancelLevelDrag(CAudioView* p)
{
    // Done before the flag is tested, so the pointer is unconfined even when no drag is running.
    ClipCursor(NULL);
    if (!p->bLevelDrag)
        return;
    EndLevelDrag(p, p->hwndClips);
    InvalidateRect(p->hwndClips, &p->rcHit, FALSE);
}

// ---- renaming

void RenameAudioEvent(CAudioView* p)
{
    const CEVENT* pe = AudioHitEvent(p);
    if (!pe || !p->hwndClips)
        return;
    CAUDEVENT* pAud = pe->GETAUDEVENT();
    LPCSTR pszDesc = pAud->GETDESCRIPTION();
    int cch = (int)strlen(pszDesc);
    // The audio starts its tick offset before the event's sample time. An event that begins left
    // of the pane gets its edit box at x 0, and the row top is limited in the same way.
    LONG lStart = pe->GETSAMPLETIME(g_pSeq) - AudEventGetTickOffset(pAud);
    int x = std::max(0, SamplesToPixels(lStart, p->hScale));
    CSTREAM* pClip = p->hitClip;
    CTRACK* pTrack = pClip->GETTRACK();
    int nRow = pTrack ? AudioRowOfTrack(p, pTrack->m_nNumber) : -1;
    if (nRow < 0)
        return;
    int y = std::max(0, AudioRowTop(p, nRow));
    HDC hdc = GetDC(p->hwndClips);
    HGDIOBJ hOld = SelectObject(hdc, g_hfontNormal);
    SIZE ext = { 0, 0 };
    GetTextExtentPoint32(hdc, pszDesc, cch, &ext);
    SelectObject(hdc, hOld);
    ReleaseDC(p->hwndClips, hdc);
    // At least 20 times the width in sizeM, so an empty or short name still gets a usable box; a
    // longer name gets its measured width.
    int cx = std::max((int)(20 * p->sizeM.cx), (int)ext.cx);
    int cy = std::max((int)p->sizeM.cy, (int)ext.cy) + 4;
    // Takes up to 127 characters and a terminator. Neither pszDesc nor pe is used after the edit's
    // message loop, as the event behind them may be gone by then.
    char szName[128];
    lstrcpyn(szName, pszDesc, sizeof szName);
    // the edit runs its own message loop: what it edits is kept here
    HWND hwndFocus = GetFocus();
    int nIndex = p->nHitIndex;
    CAUDEVENT* pHitAudio = p->pHitAudio;
    // the whole buffer: a name offered at 127 characters is kept whole when confirmed
    if (InPlaceEdit(p->hwndClips, g_hfontNormal, x, y, cx, cy, VT_TEXT, szName, 0, sizeof szName, ES_AUTOHSCROLL, 0,
                    NULL)) {
        // the song may have changed meanwhile (a script, another view): then nothing is renamed
        if (const CEVENT* pNow = LiveAudioEvent(p, pClip, nIndex, pHitAudio)) {
            CEVENT copy(*pNow);
            copy.GETAUDEVENT()->SETDESCRIPTION(szName);
            ReplaceAudioEvent(p, pClip, nIndex, copy, TRUE);
        }
    }
    // The window that had the focus may have been destroyed during the edit.
    if (hwndFocus && IsWindow(hwndFocus))
        SetFocus(hwndFocus);
}

// ---- the row toggle

void ToggleRowSelection(CAudioView* p, int nRow)
{
    CAudSelection* pSel = p->pSelection;
    if (!pSel || nRow < 0 || nRow >= (int)p->rows.size())
        return;
    const AudioTrackRow& row = p->rows[nRow];
    // With a time selection the whole track is toggled in it; otherwise the row's events are
    // toggled one by one.
    if (pSel->bTimeSelect) {
        int n = row.nTrack;
        InvalidateRect(p->hwndClips, NULL, FALSE);
        pSel->pTime->SelectTrack(n, !pSel->pTime->IsTrackSelected(n));
        InvalidateRect(p->hwndClips, NULL, FALSE);
    } else {
        // A partly selected row is cleared first: with one of three events selected, the first
        // press deselects it and the next press selects all three.
        BOOL bAny = FALSE;
        for (const AudioRowItem& it : row.items)
            if (AudioItemIsValid(it) && pSel->pEvents->IsEventSelected(it.pClip, it.nIndex, 0, NULL, NULL)) {
                bAny = TRUE;
                pSel->pEvents->DeselectRange(it.pClip, it.nIndex);
            }
        if (!bAny)
            for (const AudioRowItem& it : row.items)
                if (AudioItemIsValid(it))
                    pSel->pEvents->SelectRange(it.pClip, it.nIndex);
        RECT rc;
        GetClientRect(p->hwndClips, &rc);
        // Only this row's band is repainted, down to the top of the row after it.
        rc.top = AudioRowTop(p, nRow);
        rc.bottom = AudioRowTop(p, nRow + 1);
        InvalidateRect(p->hwndClips, &rc, FALSE);
        UpdateFromThruDisplay();
    }
    InvalidateRect(p->hwndTrackPane, NULL, FALSE);
}

// ---- the right-button menu

void AudioRightButtonMenu(CAudioView* p, HWND hwnd, int x, int y)
{
    HMENU hMenu = LoadMenu(GetModuleHandle(NULL), IDR_AV_RBUTTON);
    if (!hMenu)
        return;
    HMENU hPopup = GetSubMenu(hMenu, 0);
    if (hPopup) {
        // The general enabling comes first, so that the hit decides the final state of Event
        // Properties.
        EnableMenuItems(hPopup);
        EnableMenuItem(hPopup, IDM_AUDIO_EVENTPROPS, MF_BYCOMMAND | (p->bHit ? MF_ENABLED : MF_GRAYED));
        POINT pt = { x, y };
        ClientToScreen(hwnd, &pt);
        // TrackPopupMenu wants screen coordinates. The chosen command goes to the view's window
        // p->m_hwnd, whichever pane hwnd is.
        TrackPopupMenu(hPopup, TPM_RIGHTBUTTON, pt.x, pt.y, 0, p->m_hwnd, NULL);
    }
    // Destroying the loaded menu destroys its popup as well, so hPopup needs no call of its own.
    DestroyMenu(hMenu);
}

