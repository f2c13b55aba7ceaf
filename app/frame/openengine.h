// Opening and closing the sequencer engine with the song object at start-up and exit.
#pragma once
#include <windows.h>

// The extension library to open for an AudExtDLL value: the empty value means
// ORVAUDMM.DLL in pszProgramDir (which ends with a backslash); a file-name part
// (after the last backslash) of audmm.dll or auds8.dll, in any case, becomes
// ORVAUDMM.DLL or ORVAUDS8.DLL in the same directory. TRUE when the result
// should be written back to the setting (it was empty or a name was replaced).
BOOL RewriteAudExtDll(LPCSTR pszValue, LPCSTR pszProgramDir, LPSTR pszOut, int cchOut);

// the string id reporting a SEQOPEN result, 0 for success
UINT SeqOpenErrorId(int nResult);
// The message for a failed SEQOPEN of pszAudExt: its text, the library's path
// when the library is at fault, and that the program closes.
void FormatSeqOpenError(int nResult, LPCSTR pszAudExt, LPSTR pszText, int cchText);

// The engine, the audio engine and g_pSeq; FALSE after telling the user why.
BOOL OpenEngine();
// Releases them again; harmless when they are not open.
void CloseEngine();
