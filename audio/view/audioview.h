// The Audio view ("AV.1"): the audio events of a set of tracks as waveforms on
// a time axis in samples, one row per track, with a time ruler ("AV.3"), a
// track pane ("AV.4") and the clips pane ("AV.2").
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <vector>
#include "shell/viewbase/view.h"
#include "shell/viewbase/mousetool.h"
#include "audio/view/audscale.h"

class CTRACK;
class CSTREAM;
class CAUDEVENT;
class CAudioView;
class CAudSelection;
class CAUDPROGRESSADVISE;

// child ids
enum {
    AV_ID_ZOOMIN_V = 0, AV_ID_ZOOMOUT_V = 1, AV_ID_ZOOMOUT_H = 2, AV_ID_ZOOMIN_H = 3,
    AV_ID_SELECT = 4, AV_ID_SELECTTIME = 5, AV_ID_SCISSORS = 6, AV_ID_LINE = 7, AV_ID_SCRUB = 8,
    AV_ID_SNAP = 9, AV_ID_MBT = 10, AV_ID_SAMPLES = 11, AV_ID_VSCROLL = 12, AV_ID_HSCROLL = 13,
    AV_ID_TRACKPANE = 14, AV_ID_RULER = 15, AV_ID_CLIPS = 16
};

// One record for every Audio view, read at start-up.
struct AudioViewSettings {
    int nUnits = 1;             // 0 samples, 1 musical time
    int nHZoomNumer = 1;
    LONG lHZoomDenom = 512;
    int nVZoomNumer = 1;
    LONG lVZoomDenom = 512;
    int nSnapNumer = 4;
    int nSnapDenom = 1;
    BOOL bDrawPlayingAudio = FALSE;
};
void LoadAudioViewSettings();
AudioViewSettings* GetAudioViewSettings();

// The base of the Audio view's tools: the view hands them every mouse, key
// and timer message it does not take itself, with the pane it arrived at.
class CAudTool : public CMouseTool {
public:
    explicit CAudTool(HCURSOR hCursor = NULL) : CMouseTool(hCursor) {}
    // FALSE: the tool cannot work in this view and the old one stays
    virtual BOOL Attach(CAudioView* pView) { m_pView = pView; return TRUE; }
    virtual void Detach() { m_pView = nullptr; }
    virtual void OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys) { (void)hwnd; (void)bDouble; (void)x; (void)y; (void)nKeys; }
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeys) override { (void)hwnd; (void)x; (void)y; (void)nKeys; }
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeys) override { CMouseTool::OnLButtonUp(hwnd, x, y, nKeys); }
    // Escape, WM_CANCELMODE or a lost capture: the gesture ends without a change
    virtual void Cancel(HWND hwnd) { CMouseTool::OnCancelMode(hwnd); }
    virtual void OnKey(HWND hwnd, UINT nKey, BOOL bDown, LPARAM lKeyData) { (void)hwnd; (void)nKey; (void)bDown; (void)lKeyData; }
    virtual void OnRButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys) { (void)hwnd; (void)bDouble; (void)x; (void)y; (void)nKeys; }
    // the view's timers (set on the view window) after its own
    virtual void OnTimer(HWND hwnd, UINT nId) { (void)hwnd; (void)nId; }
    CAudioView* m_pView = nullptr;

private:
    using CMouseTool::OnLButtonDown;
    using CMouseTool::OnCancelMode;
};

// One audio event of a row.
struct AudioRowItem {
    CSTREAM* pClip;
    int nIndex;                 // in the clip; checked against the clip before use
    CAUDEVENT* pAudio;
    LONG lStart, lEnd;          // samples
};

struct AudioTrackRow {
    int nTrack;
    std::vector<AudioRowItem> items;    // by start, equal starts in clip order
    CSTREAM* pActiveClip = nullptr;     // the row's current clip, null without audio
};

// The 16 whole-event pictures at the current horizontal zoom, plus a scratch one.
struct WavePictureEntry16 {
    DWORD dwId;                 // 0: free
    LONG lRefCount;
    int nColumns;
    LONG lPhase;                // the event's start within its first column
    std::vector<short> pairs;
};

struct WavePictureCache {
    enum { COUNT = 16 };
    WavePictureEntry16 entries[COUNT + 1] = {};    // 0 the scratch one
    int cxScreen = 0;
    WORD nNumer = 0;
    DWORD lDenom = 0;
};

// The answer of GetCachedWavePicture: which kind of data it is, so the caller
// never reads pairs as samples.
struct WaveData {
    enum { NONE = 0, PENDING = 1, SAMPLES = 2, PAIRS = 3 };
    int nKind = NONE;
    const short* p = nullptr;
    int n = 0;                  // values (samples) or pairs
};

class CAudioView : public CView {
public:
    CAudioView();
    ~CAudioView() override;
    CAudioView(const CAudioView&) = delete;
    CAudioView& operator=(const CAudioView&) = delete;

    std::vector<int> shownTracks;           // track numbers, in order
    std::vector<AudioTrackRow> rows;
    AudioScale hScale, vScale;
    int nUnits = 1;
    int nSnap = 0;                          // -1 events, 0 samples, n grid ticks
    std::vector<LONG> snapTimes;            // every start and end, sorted, distinct
    LONG lNowSample = 0;
    BOOL bNowDrawn = FALSE;
    LONG lNowDrawn = 0;
    BOOL bPainting = FALSE;
    BOOL bSkipNowUpdate = FALSE;
    BOOL bRowsDirty = FALSE;
    WavePictureCache cache;
    std::vector<int> redrawRows;            // rows waiting for their pictures
    BOOL bRedrawTimer = FALSE;
    std::vector<DWORD> reportedBad;         // audio said unreadable, once each
    CAudTool* pTool = nullptr;
    CAudSelection* pSelection = nullptr;    // owned; lives as long as the window
    // the audio event under the mouse (clips pane), the last press and the level drag
    BOOL bHit = FALSE;
    CSTREAM* hitClip = nullptr;
    int nHitIndex = -1;
    CAUDEVENT* pHitAudio = nullptr;
    RECT rcHit = {};
    POINT ptClick = {};
    BOOL bLevelDrag = FALSE;
    int nDragLevel = 0;
    BOOL bScrubbing = FALSE;                // the scrub tool plays (audscrub.cpp)
    // the line tool's fade preview: gain lFadeGain at lFadeFrom changing by
    // lFadeGainDelta up to lFadeThru, 16384 unity; none while lFadeFrom < 0
    LONG lFadeFrom = -1, lFadeThru = 0, lFadeGain = 16384, lFadeGainDelta = 0;
    int nHitRow = -1, nHitZone = 0;
    HCURSOR hcurLevel = NULL;
    int nToolId = AV_ID_SELECT;             // the tool button shown pressed
    char szReadout[80] = "";                // the position read-out last drawn
    // Extract Timing's preview (pulsepreview.cpp): the pulses marked, 2 while shown
    std::vector<LONG> pulseTimes;
    int nPulseState = 0;
    HBITMAP hbmPulse = NULL;

    HWND hwndClips = NULL, hwndRuler = NULL, hwndTrackPane = NULL, hwndHScroll = NULL, hwndVScroll = NULL;
    int cxVScroll = 16, cyHScroll = 16, cxButton = 20, cyButton = 20, yButton = 2;
    int cxTrackPane = 20, yPanes = 44, cyKnob = 16;
    SIZE sizeM = { 8, 12 };
    HPEN hpenHighlight = NULL, hpenShadow = NULL;
    HBRUSH hbrFace = NULL, hbrPattern = NULL;
    HBITMAP hbmPattern = NULL;
};

extern CAudioView* g_pActiveAudioView;

// View > Audio (572): a view of the active view's tracks; FALSE when none was made.
BOOL OpenAudioView();
BOOL CloseAudioView(HWND hwnd);
CAudioView* AudioViewFromWindow(HWND hwnd);
BOOL RegisterAudioViewClasses(HINSTANCE hInst);
CAUDPROGRESSADVISE* GetProgressAdvise();
CAUDPROGRESSADVISE* GetMultiPassProgressAdvise(int nPasses);

// rows (audiorows.cpp)
BOOL RefreshAudioRows(CAudioView* p, int nTrack);
int AudioRowOfTrack(const CAudioView* p, int nTrack);
// the audio event under a clips-pane point; its row, item and zone
struct AudioHit {
    int nRow = -1;
    int nItem = -1;
    int nZone = AUDHIT_BODY;
    RECT rc = {};
};
BOOL AudioHitTest(CAudioView* p, int x, int y, AudioHit* pHit);
// bSwitch 0: the row's current clip stays
BOOL AudioHitTestEx(CAudioView* p, int x, int y, BOOL bSwitch, AudioHit* pHit);
BOOL AudioItemIsValid(const AudioRowItem& it);
void AudioEventRect(const CAudioView* p, RECT* prc, const AudioRowItem& it, int nRow);
int AudioRowTop(const CAudioView* p, int nRow);

// scales (audioscroll.cpp)
void UpdateScaleScrollBar(CAudioView* p, BOOL bVertical);
void ScrollAudioScale(CAudioView* p, BOOL bVertical, int nCode, int nThumb);
void SetAudioScaleOrigin(CAudioView* p, BOOL bVertical, LONG v, BOOL bScroll);
BOOL ZoomAudioView(CAudioView* p, BOOL bVertical, BOOL bIn, BOOL bShift);
void DrawAudioNowLine(CAudioView* p, LONG lTime, BOOL bInSamples);
// a drag's point outside the clips pane scrolls a line that way and is brought back onto the pane
BOOL AudioAutoScroll(CAudioView* p, int* py, int* px);
LONG SnapSampleTime(const CAudioView* p, LONG lSample);
LONG SampleToSnappedTicks(const CAudioView* p, LONG lSample);
void SetAudioUnits(CAudioView* p, int nUnits);
void QueueRowRedraw(CAudioView* p, int nRow);
void FlushRowRedraws(CAudioView* p);

// the Snap-To dialog (snapdlg.cpp): TRUE after OK with the new snap
BOOL AudioSnapToDlg(int* pnSnap);
void AudioViewSnapCommand(CAudioView* p);

// pictures (wavepics.cpp)
void InitWavePictureCache(WavePictureCache* pCache, int cxScreen);
void FlushWavePictureCache(WavePictureCache* pCache);
class IWavePictureSource;
// a..b of the event starting at sample lStart (offsets from its first sample) for c pixel columns:
// nMode WAVE_SAMPLES the raw samples a..b, WAVE_COLUMNS c pairs (AudioWaveMode decides)
WaveData GetCachedWavePicture(WavePictureCache* pCache, const AudioScale& s, IWavePictureSource* pSource,
                              const CAUDEVENT* pAudio, LONG lStart, int nMode, LONG a, LONG b, int c);

// panes (audiopanes.cpp)
LRESULT CALLBACK AudioClipsWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AudioRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK AudioTrackPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PaintAudioClips(CAudioView* p, HDC hdc, const RECT& rcPaint);
// WM_DROPFILES on the clips pane (dropwaves.cpp): the wave files imported under the drop point
void DropWaveFiles(CAudioView* p, HDROP hDrop);

// input (audinput.cpp): the frame's and the panes' messages; hwnd the window they came to
void SetAudioHit(CAudioView* p, BOOL bFound, const AudioHit& hit);
void AudioViewOnKey(CAudioView* p, HWND hwnd, UINT nKey, BOOL bDown, LPARAM lKeyData);
void AudioViewOnChar(CAudioView* p, UINT ch);
void AudioViewOnCommand(CAudioView* p, int id, HWND hwndCtl, UINT nNotify);
void AudioViewOnButtonDown(CAudioView* p, HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys);
void AudioViewOnRButtonDown(CAudioView* p, HWND hwnd, int x, int y, UINT nKeys);
void AudioViewOnMouseMove(CAudioView* p, HWND hwnd, int x, int y, UINT nKeys);
void AudioViewOnButtonUp(CAudioView* p, HWND hwnd, int x, int y, UINT nKeys);
void AudioViewOnCancelMode(CAudioView* p, HWND hwnd);
void AudioViewOnTimer(CAudioView* p, HWND hwnd, UINT nId);
// the tool of button id (AV_ID_SELECT..AV_ID_SCRUB); FALSE when it could not be made
BOOL SetAudioTool(CAudioView* p, int id);
// the read-out's text for a point of hwnd ("" outside the panes)
void FormatAudioReadout(CAudioView* p, HWND hwnd, int x, int y, char* psz, int cch);
// makes a tool for a button; the scrub and line tools register theirs
typedef CAudTool* (*AudioToolFactory)(int id);
void RegisterAudioToolFactory(int id, AudioToolFactory pfn);

// posted to the view when an event's audio could not be read (wParam its row)
#define WMU_AUDIO_UNREADABLE (WM_APP + 41)
