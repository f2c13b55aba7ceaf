// Opening and closing the sequencer engine with its audio extension library.
#pragma once
#include "orvtypes.h"

// Results of SEQOPEN.
enum {
    SEQOPEN_OK = 0,
    SEQOPEN_ALREADYOPEN = 1,    // SEQOPEN twice without SEQCLOSE
    SEQOPEN_NOAUDEXT = 2,       // the extension library could not be loaded
    SEQOPEN_BADAUDEXT = 3,      // not an audio extension library, or another version
    SEQOPEN_AUDIONOMEM = 4,     // the audio engine is out of memory
    SEQOPEN_AUDIODEVICE = 5     // an audio device failed to open
};

// Loads the audio extension library (a path, or a name the system searches for)
// and starts the audio engine over its devices. With no audio device the engine
// starts without one. On failure nothing stays loaded.
int SEQOPEN(LPCSTR pszAudExtDll);
// Stops the audio engine and releases the extension library; harmless when not open.
void SEQCLOSE();
