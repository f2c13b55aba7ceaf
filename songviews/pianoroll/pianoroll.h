// The Piano roll: one track's notes as bars on a grid of time across and key
// down, with a ruler, a keyboard, mouse tools and a velocity pane.
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "core/eventselection.h"
#include "shell/dialogs/snapgrid.h"
#include "shell/viewbase/view.h"
#include "shell/viewbase/mousetool.h"

#define PIANOROLL_CLASS     "NV.1"
#define NOTEPANE_CLASS      "NV.2"
#define PIANORULER_CLASS    "NV.3"
#define KEYBOARD_CLASS      "NV.4"
#define VELSIZEBAR_CLASS    "NV.5"
#define VELPANE_CLASS       "NV.6"
#define VELSCALE_CLASS      "NV.7"

extern const char g_szPianoRollSection[];   // "Piano-roll View"

// child ids of the frame
enum {
    PRID_VZOOMOUT = 0, PRID_VZOOMIN = 1, PRID_HZOOMOUT = 2, PRID_HZOOMIN = 3,
    PRID_SELECT = 4, PRID_PENCIL = 5, PRID_ERASER = 6, PRID_SCRUB = 7, PRID_SNAP = 8,
    PRID_NOTES = 9, PRID_RULER = 10, PRID_KEYBOARD = 11, PRID_KEYSCROLL = 12,
    PRID_SIZEBAR = 13, PRID_VELPANE = 14, PRID_VELSCALE = 15, PRID_VELSCROLL = 16,
    PRID_TIMESCROLL = 17
};

enum { NOTEEND_DELETE = -1, NOTEEND_CANCEL = -2 };

class CPianoRollView;

// The mouse tools of the notes pane.
class CNoteTool : public CMouseTool {
public:
    explicit CNoteTool(HCURSOR hCursor = NULL) : CMouseTool(hCursor) {}
    virtual void OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeyFlags) { (void)hwnd; (void)bDouble; (void)x; (void)y; (void)nKeyFlags; }
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override { (void)hwnd; (void)x; (void)y; (void)nKeyFlags; }
    // nKeyFlags may be an end code: NOTEEND_DELETE or NOTEEND_CANCEL, with (0, 0)
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override { (void)hwnd; (void)x; (void)y; (void)nKeyFlags; }
    void OnCancelMode(HWND hwnd) override { (void)hwnd; }
    void OnCtrlKey(BOOL bDown) override { (void)bDown; }
    virtual void OnTimer(HWND hwnd, UINT nId) { (void)hwnd; (void)nId; }
};

class CNoteSelectTool : public CNoteTool {
public:
    CNoteSelectTool();
    ~CNoteSelectTool() override;
    void OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND hwnd) override { OnLButtonUp(hwnd, 0, 0, (UINT)NOTEEND_CANCEL); }
    void OnCtrlKey(BOOL bDown) override;
    void OnTimer(HWND hwnd, UINT nId) override;
    WORD m_nState;          // 0 idle, 1 pressed on a note, 2 dragging, 3 band
    RECT m_rc;              // the band, or the outline of the dragged notes
    POINT m_ptGrab;         // pointer from the outline's top-left
    POINT m_ptStart;        // the outline's starting top-left
    HCURSOR m_hcurMove;
    HCURSOR m_hcurCopy;
    HWND m_hwndPane;
};

class CNotePencilTool : public CNoteTool {
public:
    CNotePencilTool();
    ~CNotePencilTool() override;
    void OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND hwnd) override { OnLButtonUp(hwnd, 0, 0, (UINT)NOTEEND_CANCEL); }
    WORD m_bMoveTime, m_bChangeKey, m_bResize;
    CEVENT m_sounding;
    CEVENT m_working;
    CEVENT m_first;
    CSTREAM* m_pClip;
    int m_nIndex;
    WORD m_bMovingExisting;
    LONG m_lGrabTicks;
    short m_xGrab, m_yGrab;
    short m_xSprite, m_ySprite, m_cxSprite, m_cySprite;
    HBITMAP m_hbmBack, m_hbmImage, m_hbmWork;
    WORD m_bSpriteShown;
private:
    void ShowSprite(HWND hwnd);
    void RestoreSprite(HWND hwnd);
    void MoveSprite(HWND hwnd, int x, int y);
    void FreeBitmaps();
};

class CNoteEraserTool : public CNoteTool {
public:
    CNoteEraserTool();
    void OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND) override {}
};

class CNoteScrubTool : public CNoteTool {
public:
    CNoteScrubTool();
    void OnLButtonDown(HWND hwnd, BOOL bDouble, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND hwnd) override { OnLButtonUp(hwnd, 0, 0, (UINT)NOTEEND_CANCEL); }
    short m_xLine;          // -32767: no line
private:
    void Update(HWND hwnd, int xOld, int xNew);
};

class CPianoRollView : public CView {
public:
    CPianoRollView(HWND hwnd, CTRACK* pTrack);
    ~CPianoRollView() override;
    BOOL IsUsable() const { return m_pTool != NULL && m_hwndNotes != NULL; }

    // coordinate rules shared by every pane
    int XOfTime(LONG t) const;
    LONG TimeOfX(int x) const;
    int RowHeight() const;
    int KeyOfY(int y) const { return m_nTopKey - y / RowHeight(); }
    int RowsShown() const;
    LONG DisplayedLength(const CEVENT& e) const;
    LONG ScanStart() const;
    LONG RightEdgeTime() const;
    int QuarterStep() const;

    CTRACK* m_pTrack;
    CEventSelection m_sel;
    CSTREAM* m_pClip;
    LONG m_lLeft;
    LONG m_lNowShown;
    WORD m_nTimebase;
    WORD m_nScanBack;
    WORD m_nTopKey;
    WORD m_bFitPending;
    WORD m_nZoomX;
    WORD m_nZoomY;
    WORD m_nNewDuration;
    WORD m_nNewVelocity;
    WORD m_nNewChannel;
    WORD m_nVelTop;
    WORD m_nVelHeight;
    SnapSetting m_snap;
    CNoteTool* m_pTool;
    WORD m_bUseAssigned;
    CNAMELIST* m_pNames;
    WORD m_bDrum;
    CFINDBANKPATCH m_finder;
    WORD m_bSuppressNotes;
    HWND m_hwndNotes, m_hwndRuler, m_hwndKeyboard, m_hwndKeyScroll, m_hwndSizeBar;
    HWND m_hwndVelPane, m_hwndVelScale, m_hwndVelScroll, m_hwndTimeScroll;
};

// the frame
// "NV.1" to "NV.7"; FALSE at the first that cannot be registered
BOOL RegisterPianoRollClasses(HINSTANCE hInst);
BOOL InitPianoRollView(HWND hwndFrame);
#include "songviews/pianoroll/pianorollopen.h"
CPianoRollView* PianoRollFromHwnd(HWND hwnd);
LRESULT CALLBACK PianoRollWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL ClosePianoRollView(HWND hwnd);
void PianoRollSaveState(HWND hwnd);
void PianoRollLayout(CPianoRollView* pView, int cx, int cy);
void PianoRollFitKeys(CPianoRollView* pView);
BOOL PianoRollOnHScroll(CPianoRollView* pView, int nCode, int nPos);
void PianoRollUpdateHScroll(CPianoRollView* pView, LONG lTime);
BOOL PianoRollScrollKeys(CPianoRollView* pView, int nCode, int nPos);
void PianoRollUpdateVScroll(CPianoRollView* pView);
void PianoRollOnCommand(CPianoRollView* pView, int nId, int nNotify);
void PianoRollOnKey(CPianoRollView* pView, UINT nKey, BOOL bDown);
void PianoRollSetCurrentClip(CPianoRollView* pView, CSTREAM* pClip);
void PianoRollStepClip(CPianoRollView* pView, BOOL bForward);
void PianoRollRedrawSelection(CPianoRollView* pView);
void PianoRollOnSongChanged(CPianoRollView* pView, int nHint, LPARAM lValue);
// the INI zoom values made usable: Z 10..100, V one of 1, 2, 4, 6 leaving rows of a pixel or more
int ValidZoomX(int n);
int ValidZoomY(int n);
int ValidScanBack(int n);

// the notes pane
LRESULT CALLBACK NotePaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
RECT GetNoteRect(CPianoRollView* pView, CSTREAM* pClip, int nIndex);
void InvalidateNote(CPianoRollView* pView, CSTREAM* pClip, int nIndex);
// 0 none, 1 first third (half in drum mode), 2 middle third (second half), 3 last third
int NoteHitTest(CPianoRollView* pView, int x, int y, CSTREAM** ppClip, int* pnIndex, LONG* plTime);
BOOL ModifyNoteKeepSelection(CPianoRollView* pView, CSTREAM* pClip, int nIndex, CSTREAM* pNewClip,
                             const CEVENT& eNote, HWND hwndSender, BOOL bAfterEqual);
void NoteParamsDialog(CPianoRollView* pView, int x, int y);
void NotePaneOnLButtonUp(CPianoRollView* pView, int nEndCode);

struct NotePainter {
    CPianoRollView* pView;
    HDC hdc;
    HPEN hpenHigh, hpenShadow;
    HGDIOBJ hpenOld, hbrOld;
};
void BeginNotePainter(NotePainter* p, CPianoRollView* pView, HDC hdc);
void EndNotePainter(NotePainter* p);
void DrawNote(NotePainter* p, const RECT& rc, BOOL bSelected);

// the drag commands
class CDragNotesCmd;
CDragNotesCmd* NewDragNotesCmd(BOOL bCopy, LONG lTimeOffset, int nKeyOffset, HWND hwndSender);
// Invoke on the selection and into the undo history; FALSE (deleted) when refused
BOOL RunDragNotesCmd(CDragNotesCmd* pCmd, CSelection* pSel);

// note names, drum mode, snap, scan-back
void UpdateNoteNames(CPianoRollView* pView, LONG lTime, BOOL bRefresh, BOOL* pbNamesChanged, BOOL* pbDrumChanged);
int DefaultScanBack();
int GetSnapTicks();
int GetSnapTicksFor(int nTimebase);
void PianoRollSnapDialog(CPianoRollView* pView);
BOOL NoteNamesDialog(CPianoRollView* pView);
int KeySignatureAt(CPianoRollView* pView, LONG lTime);
// the name of a key as the view's list gives it (into a buffer of 32 or more)
void GetKeyName(CPianoRollView* pView, int nKey, LONG lTime, LPSTR psz);

// the ruler and the keyboard
LRESULT CALLBACK PianoRulerWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK KeyboardPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PianoRulerSetNow(CPianoRollView* pView, LONG lNow);
void ShowNoteStatus(CPianoRollView* pView, int nKey, LONG lTime);
void ShowVelocityStatus(CPianoRollView* pView, int nValue, LONG lTime);
void ShowTimeStatus(CPianoRollView* pView, LONG lDuration, BOOL bShow);
void InvertKeyRow(CPianoRollView* pView, int nKey);
void ResetNoteStatusCache();
// sends a note at once through the track's port and channel
void AuditionNote(CPianoRollView* pView, const CEVENT& e, BOOL bOn);

// the pencil's resized duration: snapped less a tick, never past 16 bits
int PencilResizeDuration(LONG lDuration, int nSnap);

// the velocity pane, its scale and its size bar
LRESULT CALLBACK VelSizeBarWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK VelocityPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK VelocityScaleWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void VelocityScroll(CPianoRollView* pView, int nCode, int nPos);
void UpdateVelocityScroll(CPianoRollView* pView);
// a straight stroke's value at column c; sy where the line is flat or one column wide
int VelocityLineValue(int c, int sx, int sy, int ex, int ey);
// the velocity a stroke writes for the pane row y: 1..127, never a note-off
int StrokeVelocity(int nVelTop, int y);
