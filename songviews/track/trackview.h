// The Track view: the program's main view, always open while the frame lives.
// Its frame "TV.1" holds the track sheet "TV.2", the size bar "TV.3" and the
// clips time line "TV.4", with the scroll bars, zoom and select-mode buttons.
#pragma once
#include <windows.h>
#include <algorithm>
#include <initializer_list>
#include <vector>
#include "shell/viewbase/view.h"
#include "shell/dialogs/snapgrid.h"
#include "core/selection.h"
#include "songviews/track/wavecache.h"

using std::max;
using std::min;

class CClipSelection;
class CTimeSelection;
class CTRACK;
class CLockPtrSet;

// column ids of the track sheet
enum {
    TVCOL_NUMBER = 0, TVCOL_NAME = 1, TVCOL_STATUS = 2, TVCOL_SOURCE = 3, TVCOL_KEY = 4,
    TVCOL_VEL = 5, TVCOL_TIME = 6, TVCOL_PORT = 7, TVCOL_CHAN = 8, TVCOL_BANK = 9,
    TVCOL_PATCH = 10, TVCOL_VOL = 11, TVCOL_PAN = 12, TVCOL_COUNT = 13
};

// child ids of the frame
enum {
    TVID_SHEET = 1, TVID_SIZEBAR = 2, TVID_CLIPS = 3, TVID_HSCROLL = 4, TVID_VSCROLL = 5,
    TVID_ZOOMIN_X = 6, TVID_ZOOMOUT_X = 7, TVID_ZOOMIN_Y = 8, TVID_ZOOMOUT_Y = 9,
    TVID_SELECT_CLIPS = 10, TVID_SELECT_TIME = 11
};

enum { TV_TRACKS = 256, TV_ZOOMX_MAX = 20, TV_ZOOMY_MAX = 32 };

// All widths and positions in characters.
struct TrackViewColumn {
    WORD wId;
    WORD wWidth;
    WORD wX;
    WORD wHeader;           // string id
};

// The view's selection: a clip selection and a time selection on one song,
// one of them active by the mode word.
class CTrackViewSelection : public CSelection {
public:
    explicit CTrackViewSelection(CSEQ* pSeq);       // null: a clone's empty shell
    ~CTrackViewSelection() override;
    CSelection* Active() const;
    CClipSelection* Clips() const { return m_pClips; }
    CTimeSelection* Time() const { return m_pTime; }

    CSelection* Clone(CSEQ* pSeq) override;
    BOOL IsEmpty() override;
    long GetFrom() override;
    long GetThru() override;
    long GetFromSample() override;
    long GetThruSample() override;
    int GetKind() override;
    BOOL CanSelectByFilter() override;
    BOOL CanSelectByTime() override;
    void SelectAll() override;
    void SelectNone() override;
    void SelectByFilter() override;
    void SelectByTime(long lFrom, long lThru) override;
    void SetSeq(CSEQ* pSeq) override;
    void Rescale(int nOldPPQ, int nNewPPQ) override;
    BOOL HasTracks() override;
    BOOL IsTrackSelected(int nTrack) override;
    BOOL ForEachTrack(ITrackVisitor* pVisitor) override;
    BOOL HasClips() override;
    BOOL IsClipSelected(CSTREAM* pClip) override;
    BOOL ForEachClip(IClipVisitor* pVisitor) override;
    BOOL HasEvents() override;
    BOOL IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd) override;
    BOOL ForEachEvent(IEventVisitor* pVisitor) override;
    BOOL HasTempos() override;
    BOOL IsTempoSelected(int nIndex) override;
    BOOL ForEachTempo(ITempoVisitor* pVisitor) override;
    BOOL HasMeterKeys() override;
    BOOL IsMeterKeySelected(int nIndex) override;
    BOOL ForEachMeterKey(IMeterKeyVisitor* pVisitor) override;
    BOOL HasMarkers() override;
    BOOL IsMarkerSelected(int nIndex) override;
    BOOL ForEachMarker(IMarkerVisitor* pVisitor) override;
    BOOL MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork) override;
    void ReplaceClip(CSTREAM* pOld, CSTREAM* pClone) override;
    void ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone) override;

    WORD m_nMode;                   // 0 the clip selection is active, 1 the time selection
    CClipSelection* m_pClips;
    CTimeSelection* m_pTime;
};

class CTrackView : public CView {
public:
    explicit CTrackView(HWND hwnd);
    ~CTrackView() override;

    HWND m_hwndSheet;
    HWND m_hwndSizeBar;
    HWND m_hwndClips;
    HWND m_hwndHScroll;
    HWND m_hwndVScroll;
    HWND m_ahwndZoom[4];            // ids 6..9
    HWND m_ahwndSelect[2];          // ids 10, 11
    short m_nTopRow;
    short m_nCurrentTrack;
    CTrackViewSelection m_sel;
    HCURSOR m_ahCursor[5];          // TABLETOP, SIZEBARH, DRAGMOVE, DRAGCOPY, NODROP
    HBITMAP m_hbmPattern;
    HBRUSH m_hbrPattern;
    TrackViewColumn m_aCol[TVCOL_COUNT];
    WORD m_nPaneCX;                 // ParamCX
    WORD m_nFirstCol;
    WORD m_nCursorCol;
    HBITMAP m_hbmCheck;
    BITMAP m_bmCheck;
    HBITMAP m_hbmMidi;
    BITMAP m_bmMidi;
    HBITMAP m_hbmAudio;
    BITMAP m_bmAudio;
    HFONT m_hfont;
    // sheet drags
    short m_nMoveCol;               // column being moved, -1 none
    short m_nSizeCol;               // column being resized, -1 none
    WORD m_bSelDrag;
    HBITMAP m_hbmMoveImage;
    HBITMAP m_hbmMoveBack;
    RECT m_rcMove;                  // x, y, width, height of the moved strip
    short m_nGrabX;
    short m_nDragY;                 // last y of a value drag, -1 none
    short m_nSizeX;                 // x of the resize line, -1 while hidden
    WORD m_bWantSelected;           // the state a number-column drag gives each row
    WORD m_bCursorHidden;           // the cell cursor is off the screen for a while
    WORD m_cyFont;
    LONG m_lTimeOrigin;
    LONG m_lNowDrawn;
    WORD m_cxClips;
    WORD m_cyClips;
    WORD m_cyRuler;
    WORD m_nDragState;
    RECT m_rcDrag;
    POINT m_ptDragStart;
    POINT m_ptGrab;
    POINT m_ptDown;                 // where the button went down on a clip
    WORD m_bNowHidden;              // the Now line is off the screen for a while
    SnapSetting m_snap;
    WORD m_bVerticalRules;
    WORD m_bDrawClipNames;
    WORD m_bDrawClipContents;
    WORD m_bDrawPlayingAudio;
    CWavePictureCache m_waveCache;
    WORD m_nTimebase;
    WORD m_nZoomX;
    WORD m_nZoomY;
    WORD m_cxSizeBar;
    WORD m_nSavedPaneCX;
    short m_nSizeBarDrag;           // characters from the drag's start
    short m_nSizeBarX;              // x of the inverted strip, -1 none
};

extern CTrackView* g_pTrackView;

BOOL RegisterTrackViewClasses(HINSTANCE hInst);
BOOL OpenTrackView();
LRESULT CALLBACK TrackViewWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
CTrackView* TrackViewFromHwnd(HWND hwnd);
int SetTrackViewCurrentTrack(CTrackView* pView, int nTrack);
int SetCurrentTrackIfOpen(int nTrack);
int GetTrackViewCurrentTrack();
void InvalidateTrackRow(CTrackView* pView, HWND hwndPane, int nTrack);
void TrackViewRecalcLayout(CTrackView* pView);
void TrackViewLayout(CTrackView* pView, UINT nType, int cx, int cy);
void TrackViewContextMenu(HWND hwndPane, POINT pt, CTrackView* pView);
BOOL TrackViewOptionsDialog(CTrackView* pView);
BOOL TrackViewGetTrackSet(CTrackView* pView, BOOL bAll, CLockPtrSet* pSet);
void TrackViewOnCommand(CTrackView* pView, int id, UINT nNotify);

// one row count for both panes and the vertical scroll bar
int TrackViewRowHeight(const CTrackView* pView);
int TrackViewHeaderHeight();
int TrackViewPageRows(const CTrackView* pView, int cyPane);
int TrackViewMaxTopRow(const CTrackView* pView, int cyPane);
void TrackViewSetTopRow(CTrackView* pView, int nTop);

// the sheet (tracksheet.cpp)
LRESULT CALLBACK TrackPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void TrackPaneDefaultColumns(CTrackView* pView);
void TrackPaneLoadSettings(CTrackView* pView);
void TrackPaneSaveSettings(CTrackView* pView);
void TrackPaneRecalcColumns(CTrackView* pView);
int TrackPaneFullWidth(const CTrackView* pView);
int TrackPaneMaxFirstColumn(CTrackView* pView);
void TrackPaneSetCell(CTrackView* pView, int x, int nRow);
void TrackPaneHideCursor(CTrackView* pView, BOOL bHide);
void TrackPaneMoveCursor(CTrackView* pView, int nKey);
void TrackPaneSelectTrack(CTrackView* pView, int nRow, BOOL bToggle);
void TrackPaneEditCell(CTrackView* pView, int nKey, int ch);
RECT GetCellRect(CTrackView* pView, int nColumnId, int nTrack);
void RedrawCurrentTrackCell(CTrackView* pView, int nColumnId);
void InvalidateNumberCell(CTrackView* pView, int nTrack);
void InvalidateNumberColumn(CTrackView* pView);
int HitColumnDivider(CTrackView* pView, int x);
// the text a cell shows (without its icon); FALSE for an empty cell
BOOL FormatTrackCell(CTrackView* pView, int nColumnId, int nTrack, LPSTR psz, int cch);

// the clips time line (clipspane.cpp)
LRESULT CALLBACK ClipsPaneWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void ClipsPaneOnVScroll(CTrackView* pView, int nCode, int nPos);
void ClipsPaneSetScrollRanges(CTrackView* pView);
void ClipsPaneSetNow(CTrackView* pView, LONG lNow);
void ClipsPaneOnCancelMode(CTrackView* pView);
int ClipsTimeToX(const CTrackView* pView, LONG t);
LONG ClipsXToTime(const CTrackView* pView, int x);
RECT GetClipRect(const CTrackView* pView, CSTREAM* pClip);
void InvalidateClip(CTrackView* pView, CSTREAM* pClip);
BOOL ClipFromPoint(CTrackView* pView, int x, int y, int* pnTrack, CSTREAM** ppClip);
void RepaintSelectionDisplay(CTrackView* pView);
void DrawNowMarker(CTrackView* pView, HDC hdc, LONG t);
// measures between two labels of the ruler
int ClipsRulerLabelStep(int nZoomX, int cxLabel);
// moves or copies the selected clips by the offsets; TRUE when it went into the undo history
BOOL ClipsPaneDropClips(CTrackView* pView, LONG lOffset, int nTrackOffset, BOOL bCopy);
void ClipsPaneOnHScroll(CTrackView* pView, int nCode, int nPos);
void ClipsPaneInvalidateSelection(CTrackView* pView);

// track properties, audio inputs, insert and delete (trackedit.cpp)
BOOL TrackParamsDialog(CTrackView* pView, int nColumnId);
BOOL CreateMissingTrack(int nTrack, BOOL* pbCreated);
int GetAudioInputOfTrack(int nTrack);
int SetAudioInputOfTrack(int nTrack, int nInput);
void RouteAudioInputToCurrentTrack(CTrackView* pView, int nInput);
void UseAudioClock();
BOOL SetTrackNumbers(int nFirst, int nShift);       // FALSE, nothing moved, when a track is in the way
// the first track in the way of that renumbering, or -1
int RenumberBlockedBy(int nFirst, int nShift);
void InsertTrackCmd(CTrackView* pView);
void DeleteTrackCmd(CTrackView* pView);
int GetBankFromText(LPCSTR psz);
