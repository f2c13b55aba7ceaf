// Opening the engine: the audio extension library and the audio engine over it.
#include <windows.h>
#include "tarvek.h"
#include "orvaud.h"
#include "orvaudext.h"

static HMODULE s_hAudExt = NULL;

// the extension's device table, or NULL when it is not one of ours
static const AUDEXTDEVICES* GetExtDevices(HMODULE h)
{
    PFNAUDEXTGETVERSION pfnVersion = (PFNAUDEXTGETVERSION)(void*)GetProcAddress(h, AUDEXT_EXPORT_VERSION);
    PFNAUDEXTGETDEVICES pfnDevices = (PFNAUDEXTGETDEVICES)(void*)GetProcAddress(h, AUDEXT_EXPORT_DEVICES);
    if (!pfnVersion || !pfnDevices || pfnVersion() != AUDEXT_VERSION) return NULL;
    const AUDEXTDEVICES* p = pfnDevices();
    if (!p || p->cbSize < AUDEXT_MINSIZE) return NULL;
    return p;
}

int SEQOPEN(LPCSTR pszAudExtDll)
{
    if (s_hAudExt) return SEQOPEN_ALREADYOPEN;
    if (!pszAudExtDll || !*pszAudExtDll) return SEQOPEN_NOAUDEXT;
    // a missing or broken file is our answer to give, not a system box
    UINT uMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE h = LoadLibraryA(pszAudExtDll);
    SetErrorMode(uMode);
    if (!h) return SEQOPEN_NOAUDEXT;
    const AUDEXTDEVICES* pDevices = GetExtDevices(h);
    if (!pDevices) {
        FreeLibrary(h);
        return SEQOPEN_BADAUDEXT;
    }
    int n = AUDINIT(h, pDevices);
    if (n != AUDINIT_OK) {
        FreeLibrary(h);
        return n == AUDINIT_NOMEMORY ? SEQOPEN_AUDIONOMEM : SEQOPEN_AUDIODEVICE;
    }
    // audio events are the audio engine's; sample positions follow its rate
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    CTHEOUTPORTS::SETAUDIOPORTCOUNT(CTHEOUTPORTS::AUDIOCHANNELS);
    s_hAudExt = h;
    return SEQOPEN_OK;
}

void SEQCLOSE()
{
    if (!s_hAudExt) return;
    SEQSETAUDIOHOOKS(NULL);
    CTHEOUTPORTS::SETAUDIOPORTCOUNT(0);
    AUDTERM();
    FreeLibrary(s_hAudExt);
    s_hAudExt = NULL;
}
