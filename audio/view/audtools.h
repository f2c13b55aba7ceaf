// The Audio view's scrub tool and line tool.
#pragma once
#include <windows.h>
#include "orvaud.h"
#include "audio/view/audioview.h"

class CAudScrubTool : public CAudTool {
public:
    CAudScrubTool();
    ~CAudScrubTool() override;
    BOOL Attach(CAudioView* p) override;
    void Detach() override;
    void OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeys) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeys) override;
    void Cancel(HWND hwnd) override;
    void OnTimer(HWND hwnd, UINT nId) override;

    CINTTOAUDTRACKPTRDICT scrubTracks;          // by row
    CINTTOAUDTRACKPTRDICT* pSavedTracks = nullptr;
    int nSoloRow = -1;                          // the row heard alone, -1 none
    BOOL bInRuler = FALSE;                      // every row is heard
    BOOL bScrubbing = FALSE;
    HWND hwndPane = NULL;                       // where the scrub began

private:
    BOOL EndScrubbing();                        // FALSE when not scrubbing
    void FreeTracks();
    void MuteAll(BOOL bMute);
    CAUDTRACK* TrackOfRow(int nRow) const;
};

class CAudLineTool : public CAudTool {
public:
    CAudLineTool();
    void OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeys) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeys) override;
    void Cancel(HWND hwnd) override;
    void OnKey(HWND hwnd, UINT nKey, BOOL bDown, LPARAM lKeyData) override;

    int nRow = -1;
    POINT ptStart = {}, ptEnd = {};
    LONG lStartSample = 0, lEndSample = 0;
    int yCentre = 0;
    BOOL bLineDrawn = FALSE;
    BOOL bTrackMode = FALSE;                    // the whole track, from the track pane
    BOOL bDrawing = FALSE;
    HWND hwndPane = NULL;

    // the levels of the two ends, 0 at the row's centre line to 16384 at its edge
    LONG LevelAt(int y) const;

private:
    void Constrain(POINT* pt, UINT nKeys) const;
    void DrawLine();                            // XOR: twice erases
    RECT AffectedRect(LONG lNewEnd) const;
    void ClearPreview();
};

// the scrub and line tools for their buttons
void RegisterAudioScrubAndLineTools();

// the line tool's fade preview off
inline void ClearAudioFadePreview(CAudioView* p) { p->lFadeFrom = -1; }
