// MIDI Ports, Assign Instruments, Define Instruments, Define Names and the
// instrument file import and export: modal dialogs over the engine's devices,
// ports, instrument map, instruments and name lists, edited live.
#pragma once
#include <windows.h>
#include "tarvek.h"

// Settings > MIDI Devices: the open inputs and the output ports in order.
// hwndOwner 0: the frame. On OK the port file is saved and the views hinted.
void MidiPortsDialog(HWND hwndOwner);
LRESULT CALLBACK MidiPortsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// The k-th selected item of a multiple-selection list box moves to position k;
// the selected and the other items each keep their order.
void MoveSelectedItemsToTop(HWND hwndList);

// Settings > Assign Instruments: the instrument of each port and channel
// (negative counts as 0), changed in the engine's map at once. TRUE on OK,
// after INSTRMAP.INI is written and the views hinted.
BOOL InstrumentAssignDialog(HWND hwndOwner, int nPort, int nChannel);
LRESULT CALLBACK InstrumentAssignDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// TRUE when every selected port/channel entry has the same instrument, not NULL
BOOL GetCommonInstrument(HWND hDlg, CINSTRUMENT** ppInstrument);
// "1: <port name> / 10" for port 0, channel 9
void FormatPortChannel(int nPort, int nChannel, LPSTR psz, int cch);

// The instrument definitions; closing writes MASTER.INS and hints the views. TRUE.
BOOL DefineInstrumentsDialog(HWND hwndOwner, CINSTRUMENT* pSelect);
LRESULT CALLBACK DefineInstrumentsDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void ShowInstrumentDefinition(HWND hDlg, BOOL bRefillBanks);
CINSTRUMENT* GetSelectedInstrument(HWND hDlg);
// the Bank box's text as a bank: -1 unless it starts with a digit, at most 16833
int ReadBankText(LPCSTR pszText);
enum { MAXBANK = 16833 };
void ImportInstruments(HWND hDlg);
void ExportInstrument(HWND hDlg);
BOOL InstrumentSelectDialog(HWND hwndOwner, LPCSTR pszPath, CSEQSTRINGSET* pTitles);
// a name not in use yet, into psz (128 characters)
enum { INSTRNAME_MAX = 128 };
BOOL PromptInstrumentName(HWND hwndOwner, UINT idTitle, LPSTR psz);

// The name lists of the three sets; TRUE.
BOOL DefineNamesDialog(HWND hwndOwner);
LRESULT CALLBACK DefineNamesDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
void UpdateNameListState(HWND hDlg);
CNAMELIST* GetSelectedNameList(HWND hDlg);
BOOL PromptListTitle(HWND hwndOwner, UINT idTitle, LPSTR psz);
// the set Define Names shows: 0 patch, 1 note, 2 controller names
int GetCurrentNameSet();

// The output ports the dialogs list: 0 when the only port is the engine's
// stand-in for none
int ListedPortCount();

// MASTER.INS in the program's folder, read at start. One that is there but
// does not read is moved aside (MASTER.BAD, MASTER1.BAD, ...) and the user told
// where; one that cannot be moved is never written over in this session.
void ReadMasterInstruments();
// every definition into MASTER.INS; FALSE, after telling the user, when not written
BOOL WriteMasterInstruments();
// a name or title the instrument file gives back as it was: not empty and no
// blanks at its ends (the reader trims them; an empty or a doubled one rejects the file)
BOOL IsStorableName(LPCSTR psz);

// The directory of the last import or export ("" at first)
LPCSTR GetInstrumentDirectory();

// The program's folder plus pszFile ("" when it does not fit)
void InstrumentFilePath(LPCSTR pszFile, LPSTR psz, int cch);
// "text with %s" from the string table, formatted with pszArg, as an error box
void ErrorMsgIdArg(UINT idText, LPCSTR pszArg);
