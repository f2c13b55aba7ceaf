// Realtime > Panic: note-offs for every key and channel, then the controller
// resets, on every open MIDI output. Realtime > Update Patch Cache.
#include "app/settings/settings.h"
#include "tarvek.h"
#include "res_settings.h"
#include "app/hooks.h"
#include "shell/dialogs/progress.h"
#include "app/frame/frame.h"
#include "app/frame/statusline.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/settings.h"
#include "core/song.h"

const PanicMessage PanicResetTable[9] = {
    { 0xE0, 0x00, 0x40 },   // pitch wheel centre
    { 0xB0, 1, 0 },         // modulation
    { 0xB0, 7, 127 },       // volume
    { 0xB0, 10, 64 },       // pan centre
    { 0xB0, 64, 0 },        // sustain
    { 0xB0, 66, 0 },        // sostenuto
    { 0xB0, 67, 0 },        // soft pedal
    { 0xB0, 121, 0 },       // reset all controllers
    { 0xB0, 123, 0 },       // all notes off
};

enum { PANIC_STEPS = 128 + 9 };

void PanicSendShort(CMIDIOUTDEV* pDev, DWORD dwMsg)
{
    pDev->SENDSHORT(dwMsg);     // a failed send is not retried: the next message may get through
}

static void SendToOpenDevices(const CMIDIOUTDEVPTRLIST* pDevs, PFNPANICSEND pfnSend,
                              BYTE bStatus, BYTE bData1, BYTE bData2)
{
    for (int i = 0; pDevs && i < pDevs->GETCOUNT(); i++) {
        CMIDIOUTDEV* pDev = pDevs->GETAT(i);
        if (!pDev || !pDev->ISOPEN())
            continue;
        for (int ch = 0; ch < 16; ch++)
            pfnSend(pDev, (DWORD)(bStatus | ch) | (DWORD)bData1 << 8 | (DWORD)bData2 << 16);
    }
}

static void PanicStatusLine(UINT ids)
{
    char sz[80];
    LoadString(GetModuleHandle(NULL), ids, sz, sizeof sz);
    MsgLine("%s", sz);
}

BOOL SendPanicMessages(HWND hwndOwner, const CMIDIOUTDEVPTRLIST* pDevs, PFNPANICSEND pfnSend)
{
    char szTitle[33];
    LoadString(GetModuleHandle(NULL), IDS_PANIC_TITLE, szTitle, sizeof szTitle);
    BOOL bDone = FALSE;
    PanicStatusLine(IDS_PANIC_NOTEOFFS);
    for (int nKey = 0; nKey < 128; nKey++) {
        if (nKey % 16 == 0 && !ProgressPct(hwndOwner, nKey, PANIC_STEPS, szTitle, TRUE))
            goto done;
        SendToOpenDevices(pDevs, pfnSend, 0x80, (BYTE)nKey, 0);
    }
    PanicStatusLine(IDS_PANIC_RESETS);
    for (int i = 0; i < 9; i++) {
        if (!ProgressPct(hwndOwner, 128 + i, PANIC_STEPS, szTitle, TRUE))
            goto done;
        const PanicMessage& m = PanicResetTable[i];
        SendToOpenDevices(pDevs, pfnSend, m.bStatus, m.bData1, m.bData2);
    }
    ProgressPct(hwndOwner, 0, 0, szTitle, TRUE);
    bDone = TRUE;
done:   // a cancelled progress box is closed already
    MsgLine(NULL);
    return bDone;
}

void Panic()
{
    if (g_bPlaying)
        StopTransport();
    SendPanicMessages(g_hwndFrame, SEQGETTHEMIDIOUTDEVICES(), PanicSendShort);
}

void UpdatePatchCache()
{
    if (g_bNoPatchCache || !g_pSeq || !g_pSeq->REQUIRESPATCHCACHING())
        return;
    HCURSOR hcurOld = SetCursor(LoadCursor(NULL, IDC_WAIT));
    PanicStatusLine(IDS_PATCHCACHE_UPDATING);
    BOOL bCached = g_pSeq->CACHEPATCHES();
    SetCursor(hcurOld);
    if (!bCached)
        ErrorMsgId(IDS_PATCHCACHE_NOMEMORY);
    MsgLine(NULL);
}
