// What an audio extension library offers the audio engine: its interface
// version and its device layer, exported by name. The engine loads the library
// (SEQOPEN) and reaches the devices only through this table.
#pragma once
#include "orvtypes.h"
#include <stddef.h>

// the interface version an extension library must answer from AUDEXTGETVERSION
#define AUDEXT_VERSION      0x0100

#define AUDEXT_EXPORT_VERSION   "AUDEXTGETVERSION"
#define AUDEXT_EXPORT_DEVICES   "AUDEXTGETDEVICES"

// device directions
enum { AUDDIR_OUT = 0, AUDDIR_IN = 1 };

// A device is a wave output or input of the system, by index 0..count-1.
// Results of pfnOpen and pfnClose are the system's wave-API codes (0 success).
struct AUDEXTDEVICES {
    DWORD cbSize;                                               // sizeof(AUDEXTDEVICES)
    int (*pfnGetCount)(int nDir);
    BOOL (*pfnGetName)(int nDir, int i, LPSTR pszName, int cchName);
    int (*pfnGetChannels)(int nDir, int i);                     // 1 or 2; 0 for a bad index
    BOOL (*pfnSupportsRate)(int nDir, int i, LONG lRate);       // 16-bit PCM, the device's channels
    UINT (*pfnOpen)(int nDir, int i, LONG lRate, int nChannels, HANDLE* phDevice);
    UINT (*pfnClose)(int nDir, HANDLE hDevice);
    // streaming, in tables that are long enough (cbSize): an output takes
    // interleaved 16-bit frames while it has a free buffer (WAVERR_STILLPLAYING
    // when full) and answers the frames played since it was opened
    UINT (*pfnWrite)(HANDLE hDevice, const short* pFrames, int nFrames);
    DWORD (*pfnGetPlayed)(HANDLE hDevice);
    // an input hands out what it recorded since the last call: at most nMax frames
    // of its channels, interleaved; the count of frames
    int (*pfnRead)(HANDLE hDevice, short* pFrames, int nMax);
};
// the size of a table without streaming
#define AUDEXT_MINSIZE  (offsetof(AUDEXTDEVICES, pfnWrite))
#define AUDEXT_HASSTREAMING(p)  ((p)->cbSize >= sizeof(AUDEXTDEVICES) && (p)->pfnWrite && (p)->pfnGetPlayed)
#define AUDEXT_HASINPUT(p)      ((p)->cbSize >= sizeof(AUDEXTDEVICES) && (p)->pfnRead)

typedef DWORD (*PFNAUDEXTGETVERSION)();
typedef const AUDEXTDEVICES* (*PFNAUDEXTGETDEVICES)();

// The engine's configuration dialog is a template of the extension library,
// so each library words it for its own devices; a library without one has none.
#define AUDEXT_DLG_CONFIG       "AUDIOCONFIG"
#define AUDEXT_IDC_OUTPUT       101     // combo box: the output device
#define AUDEXT_IDC_RATE         102     // combo box: the sample rate
#define AUDEXT_IDC_INPUTS       103     // static: the input devices
