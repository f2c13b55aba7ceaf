// Bundles: one file holding a song and the audio of all its audio events. The
// audio engine writes a RIFF "WAVE" form; the song image follows it in a
// top-level "wrk4" chunk.
#pragma once
#include <windows.h>

class CSEQ;

// 1 written, or declined at the save question, or the audio pass cancelled
// (the file at the path is then as it was); 0 failed, the old file kept
short SaveBundle(CSEQ* pSeq, LPCSTR pszPath);
// the bundle's song into pSeq (an empty song) once the engine took its audio;
// 1 loaded, 0 not (no message)
int LoadBundle(CSEQ* pSeq, LPCSTR pszPath);

// appends the "wrk4" chunk after the file's first RIFF "WAVE" form; 1 done
short WriteBundleSongChunk(LONG lSize, const BYTE* pImage, LPCSTR pszPath);
// the "wrk4" chunk after the first RIFF "WAVE" form in a new locked global
// block; 1 with *phBlock and *plSize set (the caller frees the block), 0 with both 0
int ReadBundleSongChunk(LPCSTR pszPath, HGLOBAL* phBlock, LONG* plSize);

// every audio event's audio to the engine's open data compactor, under a
// cancellable progress display; 1 written and closed, or cancelled (then
// *pbCancelled = 1 and the compactor aborted); 0 when an event was refused
short WriteAllAudio(CSEQ* pSeq, short* pbCancelled);
// Yes or No, over hwndOwner, to saving the changed song first (saved on Yes); FALSE on No
BOOL SaveChangesFirst(HWND hwndOwner);
