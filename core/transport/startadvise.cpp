/*
 * Shows the progress of a pending start as status line text and answers its callbacks with
 * CheckEscape, so the caller learns whether Escape was pressed. The count-in, wait and poll
 * callbacks enter escape mode on demand, and the destructor ends it if it is still on. The object
 * must therefore live as long as the start does.
 */
#include "core/transport/startadvise.h"
#include "core/song.h"
#include "res_transport.h"
#include "app/frame/statusline.h"
#include <stdio.h>

static void LoadText(UINT id, char* psz, int cch)
{
    if (!LoadString(GetModuleHandle(NULL), id, psz, cch))
        psz[0] = 0;
}

static void EscapeModeOn()
{
    if (!IsEscapeMode())
        BeginEscapeMode();
}

static void EscapeText(UINT id)
{
    char sz[128];
    LoadText(id, sz, sizeof sz);
    SetEscapeText(sz);
}

CStartPlayAdvise::~CStartPlayAdvise()
{
    if (IsEscapeMode())
        EndEscapeMode();
}

BOOL CStartPlayAdvise::ONCOUNTIN(int nBeat)
{
    EscapeModeOn();
    // The text is set again only on a new beat. The initial -1 lets beat 0 through, which is shown
    // as 1.
    if (nBeat != m_nLastBeat) {
        m_nLastBeat = nBeat;
        char szWord[64], sz[96];
        LoadText(IDS_COUNT_IN, szWord, sizeof szWord);
        snprintf(sz, sizeof sz, "%s %d", szWord, nBeat + 1);
        SetEscapeText(sz);
        SetEscapeTextSteady();
    }
    return CheckEscape();
}

BOOL CStartPlayAdvise::ONWAITFORMIDISYNC()
{
    EscapeModeOn();
    EscapeText(IDS_WAIT_MIDI_SYNC);
    return CheckEscape();
}

BOOL CStartPlayAdvise::ONWAITFORSMPTE()
{
    EscapeModeOn();
    static const UINT s_aid[] = { IDS_WAIT_SMPTE_24, IDS_WAIT_SMPTE_25, IDS_WAIT_SMPTE_30DROP };
    // Without a song the format is 3, outside the table, so the plain 30 text is used.
    int nFormat = g_pSeq ? g_pSeq->m_pTempoMap->m_nSmpteFormat : 3;
    EscapeText(nFormat >= 0 && nFormat < 3 ? s_aid[nFormat] : IDS_WAIT_SMPTE_30);
    return CheckEscape();
}

BOOL CStartPlayAdvise::ONCHASETO(int nHours, int nMinutes, int nSeconds, int nFrames)
{
    char szWord[64], sz[128];
    LoadText(IDS_CHASING_TO, szWord, sizeof szWord);
    snprintf(sz, sizeof sz, "%s %02u:%02u:%02u:%02u.", szWord, (unsigned)nHours, (unsigned)nMinutes,
             (unsigned)nSeconds, (unsigned)nFrames);
    SetEscapeText(sz);
    return CheckEscape();
}

BOOL CStartPlayAdvise::ONPOLL()
{
    EscapeModeOn();
    return CheckEscape();
}
