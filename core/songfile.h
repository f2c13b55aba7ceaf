// The File commands: New from a template, Open, Merge into the clipboard
// song, Save, Save As, Extract, File Options and the automatic save, with the
// recent-files list and the reports of the engine's file results.
#pragma once
#include <windows.h>
#include <commdlg.h>
#include <string>
#include "core/song.h"
#include "qel/qel.h"
#include "audio/files/bundle.h"          // LoadBundle, SaveBundle

class CSEQ;

// The message of an engine file result; nothing for success.
void ReportFileResult(int nResult);
// The same message under the name of the file it is about.
void ReportFileResultFor(int nResult, LPCSTR pszPath);
// What a MIDI file lost on the way in (the engine's SEQLOADCHANGE_ flags), as
// the message shown after the load; empty when nothing changed.
std::string LoadChangesText(DWORD dwChanges);
// Puts a path at the top of the recent-files list; never lists a path twice.
void AddRecentFile(LPCSTR pszPath);
// Takes a path out of the recent-files list (a file that is no longer there).
void DropRecentFile(LPCSTR pszPath);

// A path (completed as a name given to Open) or, with none, the Open dialog.
// bUntitled loads the file as a new untitled song (templates). TRUE when a
// song was loaded. The current song is replaced only by a song that loaded: a
// file that cannot be opened or read is reported under its name and leaves the
// song, its title and its modified state as they were (a file that is no
// longer there also leaves the recent-files list). Only a missing default
// template gives an empty song, without a message, as File New asks for.
BOOL OpenSongFile(LPCSTR pszPath, BOOL bUntitled);
// OpenSongFile of a titled file; TRUE when it opened
BOOL OpenSong(LPCSTR pszPath);
// the song written to the auto-save file in the start folder (it stays
// modified); TRUE when written
BOOL AutoSaveSong();
// A template name (without extension) or, with none, the "NEW" dialog. TRUE
// when the template loaded.
BOOL NewSongFromTemplate(LPCSTR pszName);
// Loads a file into the internal clipboard song; TRUE when it loaded.
BOOL MergeFileToClipboard(LPCSTR pszPath);
// Writes the song: Save (bSaveAs FALSE, no path), Save As through the dialog
// (no path) or to a name. TRUE when written.
BOOL SaveSong(BOOL bSaveAs, LPCSTR pszPath);
// Writes the internal clipboard song to a file; FALSE when there is none.
BOOL ExtractClipboardToFile(LPCSTR pszPath);
// The "FILEOPTIONS" dialog; TRUE after OK.
BOOL FileOptionsDlg(HWND hwndParent);
// The "SAVE_FORMAT" question; FALSE on Cancel, else *pbNewFormat says which.
BOOL AskSaveFormat(BOOL* pbNewFormat);

// The commands as script built-ins: one item runs the dialog road, two take
// the second as the name, more are an argument-count error (result 0).
QelValue QelFileNew(int nItems, QelItem** ppItems, QelContext* pCtx);
QelValue QelFileOpen(int nItems, QelItem** ppItems, QelContext* pCtx);
QelValue QelFileSave(int nItems, QelItem** ppItems, QelContext* pCtx);
QelValue QelFileSaveAs(int nItems, QelItem** ppItems, QelContext* pCtx);
QelValue QelFileMerge(int nItems, QelItem** ppItems, QelContext* pCtx);
QelValue QelFileExtract(int nItems, QelItem** ppItems, QelContext* pCtx);

// The common file dialogs the commands run. A test puts its own function in
// their place; NULL gives back the system's.
typedef BOOL (*PFNFILEDIALOG)(OPENFILENAME* pofn, BOOL bSave);
void SetFileDialogFunc(PFNFILEDIALOG pfn);

// internal to the file commands
BOOL RunFileDialog(OPENFILENAME* pofn, BOOL bSave);
// The Open dialog over the work directory (idTitle 0: the system's title);
// FALSE on Cancel.
BOOL AskOpenFileName(LPSTR pszPath, int cchPath, UINT idTitle, LPCSTR pszInitial);
// The Save dialog with the type rows; *pnType is the row offered and then the row chosen.
BOOL AskSaveFileName(LPSTR pszPath, int cchPath, UINT idTitle, LPCSTR pszInitial, int* pnType);
// The work directory follows a chosen or given file.
void SetWorkDirFrom(LPCSTR pszPath);
// A fully qualified path, by the system's name parsing; FALSE when it does not fit.
BOOL QualifyPath(LPCSTR pszName, LPSTR pszOut, int cchOut);
UINT_PTR CALLBACK SaveAsHookProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK NewTemplateDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Writes pSeq in its format into pszPath through a temporary file beside it;
// the target is replaced only once the whole song is written. A result code.
int WriteSongFile(CSEQ* pSeq, LPCSTR pszPath);
