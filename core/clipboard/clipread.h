// Reading another program's clipboard data into a song. The data is foreign:
// every length is bounded by the block we were given, never by what the data
// says of itself, and nothing here calls a window function, so the reader
// builds and is fuzzed natively.
#pragma once
#include "orvtypes.h"

class CSEQ;

// the largest clipboard image read (a bigger one is refused)
enum { CLIP_MAXIMAGE = 64 * 1024 * 1024 };

// The bytes of the image that belong to its file: a MIDI file ends after its
// last whole chunk (a block is often larger than what was written into it);
// any other image is taken whole. 0 when a MIDI file's header does not fit.
DWORD ClipImageLength(const BYTE* pData, DWORD cbBlock);
// Loads the image into pSeq through a private copy: the engine's load result
// (SEQRES_), SEQRES_NOMEMORY when no copy can be made, SEQRES_READERROR for
// an image past CLIP_MAXIMAGE or one with nothing in it.
int LoadClipImage(CSEQ* pSeq, const BYTE* pData, DWORD cbBlock);
