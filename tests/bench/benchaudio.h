// What the Audio view benchmarks share: an INI file and a wave folder of their
// own in the temporary folder, the frame's and the view's classes, a view
// class whose track set is the song's first tracks, and the audio engine tied
// to the song at the given rate.
#pragma once
#include <windows.h>
#include <stdio.h>
#include <string>
#include "tarvek.h"
#include "orvaud.h"
#include "core/song.h"
#include "shell/dialogs/controls.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "shell/viewbase/viewproto.h"
#include "app/frame/frame.h"
#include "app/controlbar/controlbar.h"
#include "audio/view/audioview.h"

// the number of tracks "BenchTrackSet" answers for
inline int& BenchTrackCount()
{
    static int s_n = 0;
    return s_n;
}

inline LRESULT CALLBACK BenchTrackSetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WMU_GETTRACKSET) {
        for (int n = 0; n < BenchTrackCount(); n++)
            ((CLockPtrSet*)lParam)->Add(g_pSeq->m_tracks[n]);
        return 1;
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

// pszName names the folder and, in capitals, the INI file; the folder's path
// comes back in dir
inline BOOL SetUpAudioBench(const char* pszName, int nTracks, LONG lRate, std::string* pDir)
{
    char szDir[MAX_PATH];
    GetTempPath(sizeof szDir, szDir);
    *pDir = std::string(szDir) + pszName;
    CreateDirectory(pDir->c_str(), NULL);
    std::string ini = pszName;
    for (char& ch : ini) ch = (char)toupper((unsigned char)ch);
    ini += ".INI";
    DeleteFile((std::string(szDir) + ini).c_str());
    SetIniFile(szDir, ini.c_str());
    HINSTANCE hInst = GetModuleHandle(NULL);
    BenchTrackCount() = nTracks;
    WNDCLASS wc = {};
    wc.lpfnWndProc = BenchTrackSetProc;
    wc.hInstance = hInst;
    wc.lpszClassName = "BenchTrackSet";
    if (!CreateFonts() || !RegisterFrameClass(hInst) || !RegisterControlClasses(hInst) || !RegisterControlBarClass(hInst)
        || !RegisterAudioViewClasses(hInst) || !RegisterClass(&wc)) {
        printf("set-up failed\n");
        return FALSE;
    }
    AUDSETWAVEFILEDIR(pDir->c_str());
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    CAUDTRANSPORT::SETSAMPLERATE(lRate);
    return TRUE;
}
