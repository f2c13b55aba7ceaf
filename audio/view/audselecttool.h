// The Audio view's Select, Time-select and Scissors tools, and the drag
// command that moves or copies the selected audio events by samples and rows.
#pragma once
#include <windows.h>
#include <map>
#include "core/editcmd.h"
#include "audio/view/audioview.h"

class CAudSelectTool : public CAudTool {
public:
    explicit CAudSelectTool(BOOL bScissors);
    ~CAudSelectTool() override;
    BOOL Attach(CAudioView* pView) override;
    void OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeys) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeys) override;
    void Cancel(HWND hwnd) override;
    void OnKey(HWND hwnd, UINT nKey, BOOL bDown, LPARAM lKeyData) override;
    // selects as the left button does, but never bands or confines the pointer
    void OnRButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeys) override;

    BOOL IsBanding() const { return bBand; }
    BOOL IsDragging() const { return bDragging; }
    LONG GetDropSample() const { return lDropSample; }
    // the outlines' place in the clips pane (shifted to the snapped drop)
    RECT GetDragOutline() const;

private:
    BOOL TimeMode() const;
    LONG SnapIf(LONG l) const;
    void DrawBand(HDC hdc);
    void DrawOutlines(HDC hdc);
    void EraseDrawn();
    void EndBand(UINT nKeys);
    void EndDrag(UINT nKeys);
    void ScissorsCut(int nFirst, int nEnd);
    void SelectInBand(int nFirst, int nEnd, UINT nKeys);

    RECT rcDrag = {}, rcClip = {};
    RECT rcDragDown = {};                   // rcDrag at the press
    LONG lDownOrigin = 0;                   // the horizontal origin at the press
    int nDownOffset = 0;                    // rcDrag's left edge from the From's pixel (clamped far off the pane)
    BOOL bBand = FALSE, bDragging = FALSE, bScissors;
    BOOL bPressed = FALSE;                  // the mouse is held for this tool
    POINT ptDown = {}, ptLast = {};
    LONG lAnchorSample = 0, lAnchorV = 0, lCurSample = 0, lCurV = 0, lSelFrom = 0, lDropSample = 0;
    HCURSOR hcurMove = NULL, hcurCopy = NULL;
};

CAudTool* NewAudioSelectTool(BOOL bScissors);

// the clips pane's rectangles of the selected audio events, and their union
BOOL AudioSelectionBounds(CAudioView* p, RECT* prc);
void InvalidateAudioSelection(CAudioView* p);
// y of the clips pane in vertical units, rows counted down from 0 (negative above the first)
int AudioRowOfUnits(LONG v);

class CAudDragCmd : public CEditCmd {
public:
    CAudDragCmd(CAudioView* pView, LONG lDelta, int nRowDelta, BOOL bCopy);
    ~CAudDragCmd() override;
    LPCSTR GetName() override;
    LPCSTR GetScriptName() override { return ""; }
    int GetCommandId() override { return -1; }
    BOOL Prepare(CSelection* pSel, CShadowSeq* pShadow) override;
    BOOL Apply(CSelection* pWork) override;

    LONG lDelta;
    short nRowDelta;
    WORD bCopy;

private:
    CAudioView* m_pView;
    std::map<int, CSTREAM*> m_dest;     // source track -> destination clip in the shadow
};
