// The audio engine: its devices, sample rate, audio inputs, progress reports,
// stock fades and error state. The sequencer engine starts and stops it (SEQOPEN,
// SEQCLOSE); every call is harmless while it is closed or has no device.
#pragma once
#include <windows.h>

struct AUDEXTDEVICES;

// Long operations report through the object handed to AUDSETPROGRESSADVISE.
class CAUDPROGRESSADVISE {
public:
    // FALSE asks the engine to stop; a total of 0 means the operation has ended
    virtual BOOL OnProgress(DWORD dwDone, DWORD dwTotal, LPCSTR pszTitle, BOOL bCancellable) = 0;
};
void AUDSETPROGRESSADVISE(CAUDPROGRESSADVISE* pAdvise);
CAUDPROGRESSADVISE* AUDGETPROGRESSADVISE();

// TRUE while the engine is open over at least one wave device
BOOL AUDISHARDWAREINSTALLED();
// The engine's configuration dialog (output device, sample rate), owned by
// hwndOwner. TRUE when the user confirmed it; FALSE without a device.
BOOL AUDUSERCONFIGURE(HWND hwndOwner);

// A fade: segments sharing the range in proportion to their lengths, the gain
// moving from lStartLevel / lFullScale to lEndLevel / lFullScale across each.
// A segment of length 0 ends the array.
struct AUDFADEPARAMS {
    LONG lLength;
    LONG lStartLevel;
    LONG lEndLevel;
    LONG lFullScale;
};
static_assert(sizeof(AUDFADEPARAMS) == 16, "a fade segment is 16 bytes");

enum {
    AUDFADE_LOUDER3DB = 0, AUDFADE_QUIETER3DB = 1,
    AUDFADE_LINEARIN = 2, AUDFADE_LINEAROUT = 3,
    AUDFADE_EXPIN = 4, AUDFADE_EXPOUT = 5,
    AUDFADE_INVEXPIN = 6, AUDFADE_INVEXPOUT = 7,
    AUDFADE_COUNT = 8
};
// NULL for a number the engine does not offer
const AUDFADEPARAMS* AUDGETSTOCKFADE(int nFade);

// The last error: a status and a detail code (status 0: none).
enum {
    AUDST_OK = 0,
    AUDST_NOMEMORY = 1,
    AUDST_DEVICE = 2,           // detail: the wave API's code
    AUDST_WRITEFAULT = 17       // detail AUDDET_DISKFULL: the audio disk is full
};
enum { AUDDET_DISKFULL = 262 };
void AUDGETLASTERROR(int* pnStatus, int* pnDetail);

// TRUE once after the engine's audio data changed; asking clears it
BOOL AUDISCHANGED();

class CAUDTRANSPORT {
public:
    // lRate in samples per second, 4000..192000; -1 returns to the configured
    // rate. FALSE leaves the rate as it was.
    static BOOL SETSAMPLERATE(LONG lRate);
    static LONG GETSAMPLERATE();
    // feeds the devices while audio plays; nothing to do otherwise
    static void PUMPDATA();
};

// Which track each audio input records into (-1: none).
class CAUDIORECORDMAPPER {
public:
    static void CLEARALL();
    static int GETDESTINATIONTRACKFORINPUT(int nInput);       // -1 also for a bad input
    static BOOL SETDESTINATIONTRACKFORINPUT(int nInput, int nTrack);
};

// The audio inputs: every channel of every wave input device.
class CAUDCHANNELS {
public:
    static int GETINPUTCOUNT();
    static BOOL GETINPUTDESCRIPTION(int nInput, LPSTR pszText, int cchText);
};

// Started by the sequencer engine over a loaded extension library.
enum { AUDINIT_OK = 0, AUDINIT_NOMEMORY = 4, AUDINIT_DEVICE = 5 };
int AUDINIT(HINSTANCE hExtension, const AUDEXTDEVICES* pDevices);
void AUDTERM();
