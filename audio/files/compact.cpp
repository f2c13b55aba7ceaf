// Compact Audio Data.
#include "audio/files/compact.h"
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_audiofiles.h"
#include "app/hooks.h"
#include "app/frame/frame.h"
#include "audio/files/bundle.h"
#include "core/song.h"
#include "shell/dialogs/msgbox.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/viewbase/viewproto.h"

short CompactAudioData()
{
    if (!g_pSeq)
        return 0;
    char szText[256];
    LoadString(GetModuleHandle(NULL), IDS_COMPACT_WARNING, szText, sizeof szText);
    if (MsgBoxOkCancel(g_hwndFrame, szText, MB_ICONEXCLAMATION, IDH_COMPACT_AUDIO) != IDOK)
        return 1;
    CTempCursor wait;
    BeginWaitCursor(&wait);
    // undo steps hold audio of their own that the compaction would keep alive
    ClearUndoHistory();
    if (g_nChanges++ == 0)
        UpdateMainTitle();
    short nResult = CAUDDATACOMPACTOR::CREATEFILE(0) && WriteAllAudio(g_pSeq, NULL);
    EndTempCursor(&wait);
    // the song's audio is as it was when the compaction failed
    if (!nResult)
        ErrorMsgId(IDS_WAVE_WRITEFAILED);
    return nResult;
}
