/*
 * Keeps the waveform pictures of audio events for repainting, so that one already built at a given
 * width is reused instead of being asked for again. A source, picked by the hook, builds the two
 * extremes of each column; Lookup finds or stores the result by event id and full width, and
 * DrawWavePicture turns the columns into strokes. When Lookup answers that a picture is pending,
 * the row can go to MarkRowWaiting, whose timer leads to OnTimer and a repaint of the waiting
 * rows. Init has to come first, since Lookup gives null without entries.
 */
#include "songviews/track/wavecache.h"
#include <new>
#include <string.h>
#include <algorithm>
#include "songviews/track/trackview.h"
#include "tarvek.h"
#include "orvaud.h"
#include "shell/helpers/services.h"

enum { IDT_WAVEPICTURES = 1 };

namespace {

// The audio engine's own pictures of an audio event.
class CAudioPictureSource : public IWavePictureSource {
public:
    const CAUDEVENT* m_p = nullptr;
    DWORD GetId() override { return AudEventGetId(m_p); }
    LONG GetRefCount() override { return m_p->GETREFCOUNT(); }
    LONG GetDuration() override { return m_p->GETDURATION(); }
    BOOL GetWavePicture(LONG lFrom, LONG lTo, short* pPicture, int nWidth, BOOL* pbPending) override
    {
        return m_p->GETWAVEPICTURE(lFrom, lTo, pPicture, nWidth, pbPending);
    }
};

// the source is asked for and used within one paint of one event
IWavePictureSource* AudioPictureSource(const CEVENT& e)
{
    static CAudioPictureSource s_source;
    s_source.m_p = e.GETKIND() == EVK_AUDIO ? e.GETAUDEVENT() : nullptr;
    return s_source.m_p ? &s_source : nullptr;
}

} // namespace

static WAVEPICTUREHOOK s_pfnWaveSource = AudioPictureSource;

void SetWavePictureHook(WAVEPICTUREHOOK pfn)
{
    s_pfnWaveSource = pfn ? pfn : AudioPictureSource;
}

WAVEPICTUREHOOK GetWavePictureHook()
{
    return s_pfnWaveSource;
}

CWavePictureCache::~CWavePictureCache()
{
    if (!m_pEntries)
        return;
    for (int i = 0; i <= m_nEntries; i++)
        delete[] m_pEntries[i].pPicture;
    delete[] m_pEntries;
}

// The entries are zeroed before any buffer is asked for, so a failed allocation leaves null there;
// Lookup passes such entries over and the destructor frees what was had. FALSE can therefore mean
// a partly filled cache that still works, or a second call, which changes nothing.
BOOL CWavePictureCache::Init(CTrackView* pView, int cxScreen)
{
    if (m_pEntries)
        return FALSE;
    m_pView = pView;
    m_pEntries = new (std::nothrow) WavePictureEntry[m_nEntries + 1];
    if (!m_pEntries)
        return FALSE;
    memset(m_pEntries, 0, sizeof(WavePictureEntry) * (m_nEntries + 1));
    m_cxScreen = (WORD)std::max(1, cxScreen);
    BOOL bAll = TRUE;
    for (int i = 0; i <= m_nEntries; i++) {
        m_pEntries[i].pPicture = new (std::nothrow) short[(m_cxScreen + 1) * 2];
        bAll = bAll && m_pEntries[i].pPicture;
    }
    return bAll;
}

const short* CWavePictureCache::Lookup(IWavePictureSource* pEvent, int nFullWidth, LONG lFrom, LONG lTo,
                                       int nVisibleWidth)
{
    if (!m_pEntries || !pEvent || nVisibleWidth > m_cxScreen || nFullWidth <= 0)
        return nullptr;
    BOOL bPending = FALSE;
    // An event wider than the screen gets only lFrom..lTo built, in entry 0, which the next such
    // lookup overwrites. A narrower one is built over its whole length, so one picture serves
    // every scroll position.
    if (nFullWidth > m_cxScreen) {
        WavePictureEntry& e = m_pEntries[0];
        if (!e.pPicture || !pEvent->GetWavePicture(lFrom, lTo, e.pPicture, nVisibleWidth, &bPending))
            return nullptr;
        return bPending ? WAVEPICTURE_PENDING : e.pPicture;
    }
    DWORD dwId = pEvent->GetId();
    WavePictureEntry* pFound = nullptr;
    WavePictureEntry* pFree = nullptr;
    for (int i = 1; i <= m_nEntries && !pFound; i++) {
        WavePictureEntry& e = m_pEntries[i];
        if (!e.pPicture)
            continue;                   // an entry without a buffer is never used
        if (e.dwId == dwId && e.wWidth == nFullWidth)
            pFound = &e;
        else if (!e.dwId && !pFree)
            pFree = &e;
    }
    LONG lDuration = pEvent->GetDuration();
    if (!pFound) {
        WavePictureEntry* pTake = pFree;
        for (int i = 1; i <= m_nEntries && !pTake; i++)
            if (m_pEntries[i].pPicture) pTake = &m_pEntries[i];
        // With no free entry, the one whose event had the fewest references when its picture was
        // made is given up; on a tie the earlier entry is taken.
        for (int i = 1; i <= m_nEntries && !pFree; i++)
            if (m_pEntries[i].pPicture && m_pEntries[i].lRefCount < pTake->lRefCount)
                pTake = &m_pEntries[i];
        if (!pTake)
            return nullptr;
        if (!pEvent->GetWavePicture(0, lDuration, pTake->pPicture, nFullWidth, &bPending))
            return nullptr;
        if (bPending)
            return WAVEPICTURE_PENDING;
        pTake->dwId = dwId;
        pTake->wWidth = (WORD)nFullWidth;
        pTake->lRefCount = pEvent->GetRefCount();
        pFound = pTake;
    }
    // a zero-length event has only its first column
    LONG lColumn = lDuration > 0 ? (LONG)((long long)lFrom * nFullWidth / lDuration) : 0;
    // lFrom is scaled to columns: 22050 of 44100 samples at width 300 gives column 150, so the
    // result starts 300 shorts in. The clamp keeps an lFrom outside the event within the built
    // columns.
    lColumn = std::max(0L, std::min(lColumn, (LONG)nFullWidth - 1));
    return pFound->pPicture + 2 * lColumn;
}

void CWavePictureCache::MarkRowWaiting(int nRow)
{
    if (std::find(m_waitingRows.begin(), m_waitingRows.end(), (WORD)nRow) != m_waitingRows.end())
        return;
    m_waitingRows.push_back((WORD)nRow);
    if (!m_bTimerRunning && m_pView && m_pView->m_hwndClips) {
        SetTimer(m_pView->m_hwndClips, IDT_WAVEPICTURES, m_nInterval, NULL);
        m_bTimerRunning = 1;
    }
}

void CWavePictureCache::OnTimer(IWavePictureSource* pBusy)
{
    if (!m_bTimerRunning || !m_pView)
        return;
    // Both this wait and the next one return with the timer still running, so the rows are looked
    // at again at the next tick.
    if (g_bPlaying && !m_pView->m_bDrawPlayingAudio)
        return;                         // the pictures wait for the end of playback
    BOOL bPending = FALSE;
    if (pBusy && pBusy->GetWavePicture(0, 0, nullptr, 0, &bPending) && bPending)
        return;
    KillTimer(m_pView->m_hwndClips, IDT_WAVEPICTURES);
    m_bTimerRunning = 0;
    int cyRow = TrackViewRowHeight(m_pView);
    for (WORD nRow : m_waitingRows) {
        RECT rc = { 0, m_pView->m_cyRuler + nRow * cyRow, (int)m_pView->m_cxClips,
                    m_pView->m_cyRuler + (nRow + 1) * cyRow };
        InvalidateRect(m_pView->m_hwndClips, &rc, FALSE);
    }
    m_waitingRows.clear();
}

void DrawWavePicture(HDC hdc, const short* pPicture, int nColumns, const RECT& rc)
{
    int height = rc.bottom - rc.top;
    int mid = rc.top + height / 2;
    for (int i = 0; i < nColumns; i++) {
        int a = pPicture[2 * i], b = pPicture[2 * i + 1];
        // A full-scale sample reaches half the height: with height 100, 32767 lies 49 pixels above
        // mid and -32768 lies 50 below.
        int y1 = mid - (int)(((long long)a * height) >> 16);
        int y2 = mid - (int)(((long long)height * b) >> 16);
        if (i == 0)
            MoveToEx(hdc, rc.left, y1, NULL);
        else
            LineTo(hdc, rc.left + i, y1);
        LineTo(hdc, rc.left + i, y2);
    }
}
