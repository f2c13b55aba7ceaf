// Export Audio to Wave: copies of the audio events go into a left and a right
// engine track, and the engine writes the stereo file from them.
#include "audio/files/exportwave.h"
#include <commdlg.h>
#include <string.h>
#include "orvutil.h"
#include "orvaud.h"
#include "tarvek.h"
#include "resource.h"
#include "res_audiofiles.h"
#include "res_audiocmds.h"
#include "app/commands/menus.h"
#include "app/frame/frame.h"
#include "core/selection.h"
#include "core/song.h"
#include "core/songfile.h"
#include "shell/dialogs/msgbox.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/view.h"

namespace {

// Mixes audio events into one stereo wave file, from the whole song or from a selection that holds
// audio in its sample range. The export clones the wanted events into a left and a right engine
// track according to each track's output bus, works out the range, checks that it is neither empty
// nor too long, asks for a path and hands both sides to the engine. The visitor here tells whether
// a selection's clips hold such audio; if not, the export takes the whole song. Level changes are
// made on the clones, so the song's own events keep theirs.
class CAudioInRange : public IClipVisitor {
public:
    explicit CAudioInRange(CSelection* pSel) : m_lFrom(pSel->GetFromSample()), m_lThru(pSel->GetThruSample()) {}
    int Visit(CSelection*, CSTREAM* pClip) override
    {
        // The first hit settles the answer for this clip, and m_bFound stays set over the clips
        // that follow.
        for (int i = 0; i < pClip->GETCOUNT(); i++) {
            const CEVENT& e = pClip->GETAT(i);
            const CAUDEVENT* p = e.GETKIND() == EVK_AUDIO ? e.GETAUDEVENT() : NULL;
            if (p && AudEventGetStart(p) <= m_lThru && AudEventGetEnd(p) > m_lFrom) {
                m_bFound = TRUE;
                break;
            }
        }
        return 0;
    }
    LONG m_lFrom, m_lThru;
    BOOL m_bFound = FALSE;
};

// the two sides the export mixes; they own the clones added to them
struct ExportSides {
    CAUDTRACK left, right;
    // Runs on each return from the export once the sides exist, so a cancelled dialog or a failed
    // clone leaves no clones behind.
    ~ExportSides()
    {
        left.DESTROYALL();
        right.DESTROYALL();
    }
};

BOOL AddClone(CAUDTRACK* pSide, const CAUDEVENT* pSrc, int nLevelPlus)
{
    CAUDEVENT* p = pSrc->CREATECLONE();
    if (!p)
        return FALSE;
    AudEventSetLevel(p, AudEventGetLevel(pSrc) + nLevelPlus);
    // A side that did not take the clone will not destroy it later, so it is destroyed here.
    if (!pSide->ADD(p)) {
        p->DESTROY();
        return FALSE;
    }
    return TRUE;
}

// the audio of one track; FALSE without memory
BOOL GatherTrack(ExportSides* pSides, CTRACK* pTrack, CSelection* pSel, LONG lFrom, LONG lThru)
{
    // Bit 1 of the bus feeds the left side and bit 2 the right, so a bus of 3 puts the event on
    // both.
    int nBus = CAUDCHANNELS::GETOUTPUTBUS(CTHEOUTPORTS::GETAUDIOOUTCHAN(pTrack->m_nPort));
    // One step of the track's velocity offset is 256 units of audio level: an offset of 3 adds
    // 768, one of -2 takes off 512.
    int nLevelPlus = pTrack->m_nVelPlus * 256;
    for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
        CSTREAM* pClip = pTrack->m_streams.GETAT(c);
        if (pSel && !pSel->IsClipSelected(pClip))
            continue;
        for (int i = 0; i < pClip->GETCOUNT(); i++) {
            const CEVENT& e = pClip->GETAT(i);
            const CAUDEVENT* p = e.GETKIND() == EVK_AUDIO ? e.GETAUDEVENT() : NULL;
            if (!p)
                continue;
            if (pSel && !(AudEventGetStart(p) < lThru && AudEventGetEnd(p) >= lFrom))
                continue;
            // An event for both sides is cloned twice, because each side destroys what it holds.
            if ((nBus & 1) && !AddClone(&pSides->left, p, nLevelPlus))
                return FALSE;
            if ((nBus & 2) && !AddClone(&pSides->right, p, nLevelPlus))
                return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

BOOL SelectionHoldsAudioInRange(CSelection* pSel)
{
    if (!pSel)
        return FALSE;
    CAudioInRange v(pSel);
    return pSel->ForEachClip(&v) && v.m_bFound;
}

short ChooseExportFile(LPSTR pszPath, int cchPath)
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    char szFilter[64], szDefExt[8], szTitle[128];
    LOADSTRINGLIST(hInst, IDS_WAVE_FILTER, szFilter, sizeof szFilter);
    LoadString(hInst, IDS_WAVE_DEFEXT, szDefExt, sizeof szDefExt);
    lstrcpyn(szTitle, GetMenuItemText(IDM_FILE_EXPORTWAVE), sizeof szTitle);
    // The dialog takes the buffer's content as the file name to start with, so it must be ended
    // before the call.
    pszPath[0] = 0;
    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = g_hwndFrame;
    ofn.lpstrFilter = szFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = pszPath;
    ofn.nMaxFile = (DWORD)cchPath;
    ofn.lpstrInitialDir = g_szWaveDir;
    ofn.lpstrTitle = szTitle;
    ofn.lpstrDefExt = szDefExt;
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_SHOWHELP | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!RunFileDialog(&ofn, TRUE))
        return 0;
    // Keeps the folder for the next file dialog: of c:\waves\mix.wav the first 8 characters,
    // c:\waves, remain. A folder too long for the global is cut to leave room for the null.
    if (LPSTR p = strrchr(pszPath, '\\')) {
        int n = (int)(p - pszPath);
        if (n >= (int)sizeof g_szWaveDir)
            n = sizeof g_szWaveDir - 1;
        memcpy(g_szWaveDir, pszPath, n);
        g_szWaveDir[n] = 0;
    }
    return 1;
}

short ExportAudioToWave()
{
    return ExportAudioOfSelection(GetActiveSelection());
}

short ExportAudioOfSelection(CSelection* pSel)
{
    if (!g_pSeq)
        return 0;
    // A selection without audio in its range counts as none, and the whole song is exported.
    if (pSel && !SelectionHoldsAudioInRange(pSel))
        pSel = NULL;
    LONG lFrom = 0, lThru = 0;
    if (pSel) {
        lFrom = pSel->GetFromSample();
        lThru = pSel->GetThruSample();
    }
    ExportSides sides;
    for (int i = 0; i < g_pSeq->m_tracks.GETCOUNT(); i++) {
        CTRACK* pTrack = g_pSeq->m_tracks[i];
        // Audio tracks have negative ports; the others, and empty slots in the track list, have
        // nothing to give.
        if (!pTrack || (pSel && !pSel->IsTrackSelected(pTrack->m_nNumber)) || pTrack->m_nPort >= 0)
            continue;
        if (CAUDCHANNELS::GETOUTPUTBUS(CTHEOUTPORTS::GETAUDIOOUTCHAN(pTrack->m_nPort)) == 0)
            continue;
        if (!GatherTrack(&sides, pTrack, pSel, lFrom, lThru)) {
            ErrorMsgId(IDS_OUT_OF_MEMORY);
            return 0;
        }
    }
    // The whole song runs from sample 0 to the end of the longer side: with 90000 on the left and
    // 120000 on the right, lThru is 120000.
    if (!pSel) {
        LONG l = sides.left.GETDURATION(), r = sides.right.GETDURATION();
        lThru = l > r ? l : r;
    }
    if ((sides.left.GETLENGTH() == 0 && sides.right.GETLENGTH() == 0) || lFrom == lThru) {
        ErrorMsgId(IDS_WAVE_NOAUDIOSELECTED);
        return 0;
    }
    // a longer file has sizes past its header's 32 bits
    if (lThru - lFrom > CAUDEVENT::MAXDURATION) {
        ErrorMsgId(IDS_AUDIO_TOOLONG);
        return 0;
    }
    // Asked for after the checks, so that nobody picks a name for an export that cannot be made.
    char szPath[260];
    if (!ChooseExportFile(szPath, sizeof szPath))
        return 0;
    if (!CAUDTRACK::EXPORTRIFFWAVE(szPath, &sides.left, &sides.right, lFrom, lThru)) {
        ErrorMsgId(IDS_WAVE_WRITEFAILED);
        return 0;
    }
    return 1;
}
