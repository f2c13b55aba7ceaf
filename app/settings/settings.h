// The Settings and Realtime commands: field dialogs over static tables whose
// values stay for the run, applied to the current song.
#pragma once
#include <windows.h>

// menu commands
void SettingsClock();
void SettingsTimebase();
void Panic();

// Metronome, as a built-in: nCount counts the name item and the arguments.
// 0 or 1 shows the dialog (SETTINGS_CANCELLED after Cancel); 11 binds the first ten fields,
// 14 all thirteen, then applies. SETTINGS_BADCOUNT for another count, the
// binding's error for a bad value (nothing applied then), else 0.
enum { SETTINGS_OK = 0, SETTINGS_CANCELLED = 1, SETTINGS_BADCOUNT = 3 };
enum { METRO_FIELDS = 13 };
int SettingsMetronome(int nCount, const LONG* alArgs);
// the 13 values in the table's order (port and channel 1-based, duration in ticks)
void ApplyMetronomeSettings(const LONG alValues[METRO_FIELDS]);
// ticks to the song's duration units and back; a unit of 0 counts as 1 tick
WORD MetroTicksToUnits(LONG lTicks, WORD wUnit);
WORD MetroUnitsToTicks(WORD wUnits, WORD wUnit);

// MIDI Echo, as a built-in: 0 or 1 shows the dialog, 7 binds all six fields
// (mode, port, channel, key offset, velocity offset, local-on port; ports and
// the channel 1-based, 0 for none); another count is SETTINGS_BADCOUNT.
enum { ECHO_FIELDS = 6 };
int SettingsMidiThru(int nCount, const LONG* alArgs);
// ports and channel 0-based, -1 for none; every value held to the dialog's limits
void ApplyMidiEchoSettings(int nMode, int nPort, int nChannel, int nKeyPlus, int nVelPlus, int nLocalOnPort);

// Channel Table, as a built-in: 0 or 1 shows the dialog (tracks 1-based there),
// 18 binds the enable switch and the 16 tracks, 0-based.
enum { CHTABLE_FIELDS = 17 };
int SettingsChannelTable(int nCount, const LONG* alArgs);
// stores the table (tracks held to 0..255) and, when enabled, makes the missing tracks
void ApplyChannelTable(BOOL bEnable, const int anTrack[16]);
// Fill from channel index k (0..15) holding nValue: the first track number filled in
int ChannelTableFillStart(int nValue, int k);

// Channel Filter, as a built-in: 17 binds the 16 channels (non-zero = recorded and echoed)
enum { MIDIIN_FIELDS = 16 };
int SettingsMidiIn(int nCount, const LONG* alArgs);
// Type Filter, as a built-in: 7 binds note, key aftertouch, controller, patch,
// channel aftertouch and pitch wheel
enum { RECFILTER_FIELDS = 6 };
int SettingsRecordFilter(int nCount, const LONG* alArgs);
void ApplyRecordFilter(const LONG al[RECFILTER_FIELDS]);

// MIDI Output, as a built-in: 7 binds the first six fields, 9 the first
// eight (the rest from the song), 10 all nine; continue allowed as given
enum { MIDIOUT_FIELDS = 9 };
int SettingsMidiOut(int nCount, const LONG* alArgs);
void ApplyMidiOutSettings(const LONG al[MIDIOUT_FIELDS]);   // the port 1-based

// Realtime > Record Mode: sound on sound, overwrite or auto punch with its times
void SettingsRecordMode();
// Realtime > Auto Shuttle: the song's stop-at, rewind-to and restart
void AutoShuttle();

// Settings > Time Format: SMPTE format and offset, one question per locked marker when it moves
void SettingsTimeFormat();

// Realtime > Update Patch Cache: the song's patches loaded into the sound card,
// when the CachePatches setting is on and the song needs it
void UpdatePatchCache();

// Settings > Auto Save: the values go to the INI file too
void SettingsAutoSave();

// Settings > Initialization Files: the keys of the program's INI section
void SettingsIniFiles();
void FillIniList(HWND hDlg);
void ShowIniEntry(HWND hDlg, BOOL bOption);
LRESULT CALLBACK IniFilesDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

// Panic's controller resets, sent after the note-offs: status without channel, data 1, data 2
struct PanicMessage { BYTE bStatus, bData1, bData2; };
extern const PanicMessage PanicResetTable[9];
class CMIDIOUTDEV;
class CMIDIOUTDEVPTRLIST;
typedef void (*PFNPANICSEND)(CMIDIOUTDEV* pDev, DWORD dwMsg);
void PanicSendShort(CMIDIOUTDEV* pDev, DWORD dwMsg);      // the device's short message
// every open device of the list gets them through pfnSend; FALSE when the progress box was cancelled
BOOL SendPanicMessages(HWND hwndOwner, const CMIDIOUTDEVPTRLIST* pDevs, PFNPANICSEND pfnSend);
