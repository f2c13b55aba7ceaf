// What the Staff view's Win32 benchmarks share: the set-up of the music font,
// the shell's fonts and the view's classes, and a song of runs of sixteenths
// and eighths over two octaves and a half on each track.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "core/song.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/musicfont.h"
#include "staff/view/staffopen.h"
#include "staff/view/staffview.h"
#include <new>

// FALSE at the first step that fails; the INI file lands in the temporary folder
inline bool SetUpStaffBench(HINSTANCE hInst, LPCSTR pszIni)
{
    char szDir[MAX_PATH];
    GetTempPath(sizeof szDir, szDir);
    SetIniFile(szDir, pszIni);
    MusicFontResult res;
    return InstallMusicFont(hInst, &res) && RegisterControlClasses(hInst) && CreateFonts()
        && RegisterStaffViewClasses(hInst);
}

// nTracks tracks of nNotes notes each, at 480 ticks a quarter; the song is g_pSeq
inline CSEQ* MakeStaffBenchSong(int nTracks, int nNotes)
{
    CSEQ* pSeq = CSEQ::CREATE();
    g_pSeq = pSeq;
    pSeq->SETPPQ(480);
    for (int n = 0; n < nTracks; n++) {
        CTRACK* t = CTRACK::CREATE(pSeq, n);
        CSTREAM* s = CSTREAM::CREATE(t);
        s->RESERVE(nNotes);
        LONG lTime = 0;
        for (int i = 0; i < nNotes; i++) {
            int nDur = (i % 3) ? 120 : 240;
            CEVENT e(EVK_NOTE);
            e.SETTIME(lTime);
            e.SETKEY(60 + (i * 5 + n) % 19);
            e.SETVELOCITY(64);
            e.SETDURATION(nDur - 10);
            s->APPENDRAW(std::move(e));
            lTime += nDur;
        }
    }
    return pSeq;
}

// a Staff view of tracks 0 to nTracks - 1 as a window of its own, 1280 x 1000
inline HWND OpenStaffBenchView(CSEQ* pSeq, HINSTANCE hInst, int nTracks)
{
    CStaffView* pv = new (std::nothrow) CStaffView;
    if (!pv) return NULL;
    for (int n = 0; n < nTracks; n++) {
        CTRACK* t = NULL;
        pSeq->m_tracks.LOOKUP(n, &t);
        pv->m_trackDict.ADD(n, t);
    }
    FillStaffTracks(pv);
    MDICREATESTRUCT mcs = {};
    mcs.lParam = (LPARAM)pv;
    return CreateWindow("SV.1", "Staff", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 1280,
                        1000, NULL, NULL, hInst, &mcs);
}
