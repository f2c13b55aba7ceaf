/*
 * Sets one property on every selected track. A command's Invoke, where it has one, asks for a
 * value and stores it in the command before Do; Apply then walks the tracks, and each Visit writes
 * the stored value or flips the track's own flag. NotifyChanged runs once after the whole walk,
 * with the hint that suits the property. The numeric commands share one Invoke and differ only in
 * a rule and a setter, both filled in by a macro.
 */
#include "core/cmds/trackcmd.h"
#include "resource.h"
#include "res_cmds.h"
#include "shell/helpers/services.h"
#include "shell/dialogs/values.h"
#include "shell/helpers/mainwnd.h"
#include "shell/viewbase/viewproto.h"

CTrackCmd::~CTrackCmd() {}

BOOL CTrackCmd::Apply(CSelection* pWork)
{
    // A walk that fails returns before the views are told, so NotifyChanged stands for a complete
    // change only.
    if (!pWork->ForEachTrack(this))
        return FALSE;
    NotifyChanged();
    return TRUE;
}

void CTrackCmd::NotifyChanged()
{
    NotifyViews(NULL, HINT_TRACKPROPS, -1);
}

// The title is the menu text of the current help context, so callers pass no command id. The type
// behind pValue must fit nType: a char buffer with its size in b for text, a LONG for the offset,
// a short for the numeric commands.
BOOL PromptTrackValue(int idPrompt, void* pValue, int nType, int a, int b)
{
    char szTitle[128];
    lstrcpyn(szTitle, GetMenuItemText((int)GetHelpContext()), sizeof szTitle);
    return PromptValue(g_hwndFrame, szTitle, MAKEINTRESOURCE(idPrompt), pValue, nType, a, b, 0);
}

// --- Name ---
CTrackNameCmd::~CTrackNameCmd() {}
int CTrackNameCmd::GetCommandId() { return IDM_TRACK_NAME; }

BOOL CTrackNameCmd::Invoke(CSelection* pSel)
{
    char szName[128] = "";
    if (!PromptTrackValue(IDS_TRACKNAME_PROMPT, szName, VT_TEXT, 0, sizeof szName))
        return FALSE;
    // If the text can't be stored, Do is not called and no track is renamed.
    return m_strValue.SETTEXT(szName) && Do(pSel);
}

int CTrackNameCmd::Visit(CSelection*, CTRACK* pTrack)
{
    // A name that can't be set stops the walk at that track.
    return pTrack->SETNAME(m_strValue.GETTEXT()) ? VISIT_NEXT : VISIT_STOP;
}

void CTrackNameCmd::NotifyChanged()
{
    // This override replaces the base version, so it must send the general hint itself besides the
    // one for names.
    NotifyViews(NULL, HINT_TRACKPROPS, -1);
    NotifyViews(NULL, HINT_TRACKNAME, -1);
}

// --- Status and Archive toggle each track's own flag ---
int CTrackStatusCmd::GetCommandId() { return IDM_TRACK_STATUS; }
int CTrackStatusCmd::Visit(CSelection*, CTRACK* pTrack)
{
    // Each track is flipped by itself: of a muted and an unmuted track, the first becomes unmuted
    // and the second muted.
    pTrack->SETISMUTE(!pTrack->m_bMute);
    return VISIT_NEXT;
}

int CTrackArchiveCmd::GetCommandId() { return IDM_TRACK_ARCHIVE; }
int CTrackArchiveCmd::Visit(CSelection*, CTRACK* pTrack)
{
    pTrack->SETISARCHIVED(!pTrack->m_bArchived);
    return VISIT_NEXT;
}

// --- Time+ ---
int CTrackTimePlusCmd::GetCommandId() { return IDM_TRACK_TIMEPLUS; }

BOOL CTrackTimePlusCmd::Invoke(CSelection* pSel)
{
    // The prompt starts from 0, not from the value of an earlier use.
    m_lValue = 0;
    if (!PromptTrackValue(IDS_TIMEPLUS_PROMPT, &m_lValue, VT_OFFSET, 0, 0))
        return FALSE;
    return Do(pSel);
}

int CTrackTimePlusCmd::Visit(CSelection*, CTRACK* pTrack)
{
    pTrack->SETTIMEPLUS(m_lValue);
    return VISIT_NEXT;
}

// --- the 16-bit values ---
BOOL CTrackIntCmd::Invoke(CSelection* pSel)
{
    // the prompt never shows the tracks' present values
    const ValueRule& s = GetRule();
    // The prompt writes through a pointer to this short, so a rule's limits must fit 16 bits; the
    // highest, 16833, does.
    m_nValue = (short)s.nPreset;
    if (!PromptTrackValue(s.idPrompt, &m_nValue, s.nType, s.nMin, s.nMax))
        return FALSE;
    // Done after the prompt, so the limits 0 to 16 hold for the number as typed: 1 to 16 become 0
    // to 15. The test is by id because all numeric commands share this Invoke.
    if (GetCommandId() == IDM_TRACK_CHANNEL)
        m_nValue = (short)(m_nValue - 1);
    return Do(pSel);
}

void CTrackIntCmd::NotifyChanged()
{
    NotifyViews(NULL, GetRule().nHint, -1);
}

// The last argument is the name of the CTRACK setter that Visit calls. The rule is a static
// constant, so the reference GetRule returns stays valid after the call.
#define MOLV_TRACK_INT_DEFS(Name, idm, idPrompt, nType, nMin, nMax, nPreset, nHint, visit) \
    int Name::GetCommandId() { return idm; }                                           \
    const CTrackIntCmd::ValueRule& Name::GetRule()                                          \
    {                                                                                  \
        static const ValueRule s = { idPrompt, nType, nMin, nMax, nPreset, nHint };         \
        return s;                                                                      \
    }                                                                                  \
    int Name::Visit(CSelection*, CTRACK* pTrack)                                       \
    {                                                                                  \
        pTrack->visit(m_nValue);                                                       \
        return VISIT_NEXT;                                                             \
    }
// Read a row as prompt, value type, lowest, highest, preset, hint and setter. Here the value may
// run from -127 to 127, the prompt starts at 0, and SETKEYPLUS stores it.
MOLV_TRACK_INT_DEFS(CTrackKeyPlusCmd, IDM_TRACK_KEYPLUS, IDS_KEYPLUS_PROMPT, VT_INTERVAL, -127, 127, 0, HINT_TRACKKEY, SETKEYPLUS)
MOLV_TRACK_INT_DEFS(CTrackVelPlusCmd, IDM_TRACK_VELPLUS, IDS_VELPLUS_PROMPT, VT_INTERVAL, -127, 127, 0, HINT_TRACKPROPS, SETVELPLUS)
MOLV_TRACK_INT_DEFS(CTrackChannelCmd, IDM_TRACK_CHANNEL, IDS_CHANNEL_PROMPT, VT_INT, 0, 16, 0, HINT_TRACKPORT, SETCHAN)
// bank numbers run to 16833 in this program, not 16383
MOLV_TRACK_INT_DEFS(CTrackBankCmd, IDM_TRACK_BANK, IDS_BANK_PROMPT, VT_INT, -1, 16833, -1, HINT_TRACKBANK, SETBANK)
MOLV_TRACK_INT_DEFS(CTrackPatchCmd, IDM_TRACK_PATCH, IDS_PATCH_PROMPT, VT_INT, -1, 127, -1, HINT_TRACKPATCH, SETPATCH)
MOLV_TRACK_INT_DEFS(CTrackVolumeCmd, IDM_TRACK_VOLUME, IDS_VOLUME_PROMPT, VT_INT, -1, 127, -1, HINT_TRACKMIX, SETVOLUME)
MOLV_TRACK_INT_DEFS(CTrackPanCmd, IDM_TRACK_PAN, IDS_PAN_PROMPT, VT_INT, -1, 127, -1, HINT_TRACKMIX, SETPAN)
#undef MOLV_TRACK_INT_DEFS
