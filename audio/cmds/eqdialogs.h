// The dialogs of the equalisers and Remove Silence, and the field tables they
// share with their commands and script entries for the whole run.
#pragma once
#include <windows.h>
#include "audio/cmds/eqbands.h"

struct DlgField;

// Graphic EQ: the command's gains (a script fills these, the dialog does not
// show them) and the dialog's own, copied over on OK.
enum { GEQ_FIELDS = GEQ_BANDS };
extern DlgField g_aGraphEqFields[GEQ_FIELDS];
extern int g_anGraphEqDlgGains[GEQ_BANDS];
// TRUE on OK; Cancel leaves both gain sets as they were
BOOL GraphicEqDialog(HWND hwndOwner);

// Parametric EQ: F1, F2, quality, filter type, gain, cut
enum { PEQ_F1, PEQ_F2, PEQ_QUALITY, PEQ_TYPE, PEQ_GAIN, PEQ_CUT, PEQ_FIELDS };
extern DlgField g_aParamEqFields[PEQ_FIELDS];
// F1 and F2 up to half the current sample rate
void SetParamEqBounds();
BOOL ParamEqDialog(HWND hwndOwner);

// Remove Silence: open and close levels (%), attack, hold, release, granularity (ms), split
enum { RS_OPEN, RS_CLOSE, RS_ATTACK, RS_HOLD, RS_RELEASE, RS_GRANULARITY, RS_SPLIT, RS_FIELDS };
extern DlgField g_aRemSilenceFields[RS_FIELDS];
// the first dialog of a run starts from the engine's stock gate
BOOL RemoveSilenceDialog(HWND hwndOwner);
// the next dialog starts from the stock gate again, as at the start of a run
void ForgetRemoveSilenceFields();
// the gate and split flag the fields say
void RemSilenceFieldsToGate(AUDGATEPARAMS* pGate, BOOL* pbSplit);
