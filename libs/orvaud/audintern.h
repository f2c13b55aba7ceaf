// The audio engine's state, shared by its files.
#pragma once
#include "orvaud.h"
#include "orvaudext.h"

enum { AUD_DEFAULTRATE = 44100, AUD_MINRATE = 4000, AUD_MAXRATE = 192000 };

struct AUDINPUT {
    int nDevice;
    int nChannel;           // 0 left or mono, 1 right
    int nTrack;             // the track it records into, -1 none
};

struct AUDSTATE {
    BOOL bOpen;
    HINSTANCE hExt;
    const AUDEXTDEVICES* pDev;
    BOOL bHardware;
    int nOutDevice;         // the configured output, -1 none
    LONG lConfigRate;       // what SETSAMPLERATE(-1) returns to
    LONG lRate;
    int nStatus, nDetail;
    BOOL bChanged;
    CAUDPROGRESSADVISE* pAdvise;
    AUDINPUT* pInputs;
    int nInputs;
};
extern AUDSTATE g_aud;

void AudSetLastError(int nStatus, int nDetail);
void AudSetChanged();

// the configuration kept in ORVSEQ.INI beside the program, section "Audio"
void AudReadConfig(char* pszOutName, int cchOutName, LONG* plRate);
void AudWriteConfig(LPCSTR pszOutName, LONG lRate);
// the output device of that name, else the first; -1 without outputs
int AudFindOutput(LPCSTR pszName);
// the rate itself when the output takes it, else the nearest standard rate it takes
LONG AudRateForOutput(int nOut, LONG lRate);
extern const LONG g_alAudStdRates[];
extern const int g_nAudStdRates;
