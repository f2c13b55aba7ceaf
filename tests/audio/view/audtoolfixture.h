// A real frame with an Audio view over tracks of generated audio: each
// track one clip, each event a piece of a sine wave imported through the
// audio engine, placed at a given sample.
#pragma once
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "support/testviews.h"
#include "support/tempdirs.h"
#include "tarvek.h"
#include "orvaud.h"
#include "core/song.h"
#include "core/undo.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "app/frame/frame.h"
#include "shell/dialogs/colors.h"
#include "audio/view/audioview.h"
#include "audio/view/audselection.h"

// What every Audio view test starts from: the view's classes (once for the
// program), the colours, a wave folder of its own, the engine's hooks, the
// view's settings without snapping, and a new song; and what ends it.
class AudioViewTestBase : public ViewsTest {
protected:
    void StartAudioViewTest(const char* pszDirName);
    void CloseAudioView();          // the view, if open, and its messages
    void EndAudioViewTest();        // after CloseAudioView: the song, the hooks, the folder

    std::string m_dir;
    HWND m_hwnd = NULL;
};

struct AudPiece {
    int nTrack;
    LONG lStart, lLength;
    const char* pszName;
};

class AudioToolsTest : public AudioViewTestBase {
protected:
    void SetUp() override;
    void TearDown() override;
    // the tracks and events, then View > Audio maximised at 1/nDenom
    void Make(const std::vector<AudPiece>& pieces, LONG lDenom = 16);
    CSTREAM* Clip(int nTrack);
    // the events of a track's clips as (start, length), by start
    std::vector<std::pair<LONG, LONG>> Starts(int nTrack);
    // the pixel of a sample and of a row's middle in the clips pane
    int X(LONG lSample) const { return SamplesToPixels(lSample, m_p->hScale); }
    int YRow(int nRow) const { return (AudioRowTop(m_p, nRow) + AudioRowTop(m_p, nRow + 1)) / 2; }
    void Send(HWND hwnd, UINT msg, UINT nKeys, int x, int y);
    void Down(int x, int y, UINT nKeys = 0) { Send(m_p->hwndClips, WM_LBUTTONDOWN, MK_LBUTTON | nKeys, x, y); }
    void Move(int x, int y, UINT nKeys = 0) { Send(m_p->hwndClips, WM_MOUSEMOVE, MK_LBUTTON | nKeys, x, y); }
    void Up(int x, int y, UINT nKeys = 0) { Send(m_p->hwndClips, WM_LBUTTONUP, nKeys, x, y); }
    // selected (track, start) pairs
    std::vector<std::pair<int, LONG>> Selected();
    BOOL PointerFree();

    std::string m_wave;
    std::vector<CTRACK*> m_tracks;
    CAudioView* m_p = nullptr;
};
