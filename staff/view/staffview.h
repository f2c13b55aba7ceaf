// The Staff view: the tracks of a track set written as music on staves, laid
// out by the staff layout engine and drawn with the music font "OrvNote".
#pragma once
#include <windows.h>
#include "tarvek.h"
#include "shell/viewbase/view.h"
#include "shell/helpers/helpers.h"      // FillPrintRect
#include "shell/dialogs/snapgrid.h"
#include "staff/layout/stafflayout.h"
#include "staff/view/staffopen.h"

// children of the "SV.1" window
enum {
    SV_ID_PANE = 0, SV_ID_RULER = 1, SV_ID_SELECT = 2, SV_ID_DRAW = 3, SV_ID_ERASE = 4, SV_ID_SCRUB = 5,
    SV_ID_DOT = 17, SV_ID_TRIPLET = 18, SV_ID_DURATION = 19,
    SV_ID_SNAP = 20, SV_ID_SNAPTICKS = 21, SV_ID_LAYOUT = 22, SV_ID_RESLABEL = 23, SV_ID_RES = 24,
    SV_ID_FILL = 25, SV_ID_TRIM = 26, SV_ID_POSITION = 27, SV_ID_HSCROLL = 28, SV_ID_VSCROLL = 29,
};

// the clef words of a track's staff attribute
enum { CLEF_TREBLE = 10, CLEF_BASS = -2, CLEF_ALTO = 4, CLEF_TENOR = 2, CLEF_OCTAVE_TREBLE = 3 };
enum { STAFF_MIDDLE_C_STEP = 35 };
enum { STAFF_X_NONE = 0x8001 };            // a time not shown in the pane         // KeyToStaffStep of key 60 without signs

// the note the Draw tool inserts
struct StaffInputNote {
    BYTE nExtra32nds;       // the position grid: a picked event's position in 32nds, else 0
    BYTE nDur32;            // the note value in 32nds
    short nLonger;
    BYTE nTupletScale;      // 32 plain, 48 triplet
    WORD nDurTicks;
    BYTE nChannel;
    BYTE nVelocity;
};

class CStaffTool;
class CEventSelection;

// a glyph's black box in logical units
struct StaffGlyphBox { int cx, cy; };

class CStaffView : public CView, public CStaffLayout, public IStaffTextMeasure, public IStaffLayoutHost {
public:
    CStaffView();
    ~CStaffView() override;
    int TextWidth(LPCSTR psz, int cch) override;
    void ReportError(int nStringId) override;
    void CloseView() override;          // posted: the caller is still inside the layout

    short m_bActive = 1;
    LONG m_lShownNow = 0;
    LONG m_lShownNowBefore = 0;         // the Now the lit heads show
    int m_nNowMarkerX = (int)0x8001;
    short m_bSnapOn = 1;
    signed char m_anRowClef[STAFF_MAX_ROWS] = {};
    HWND m_hwndPane = NULL, m_hwndRuler = NULL;
    // the tools
    short m_nDrawKind = 13;             // the kind or duration button that is on (6..16)
    StaffInputNote m_input = { 0, 8, 0, 32, 480, 0, 100 };
    SnapSetting m_snap = {};
    CStaffTool* m_pTool = nullptr;      // owned
    CEventSelection* m_pSelection = nullptr;    // owned
    short m_bScrubbing = 0;             // the Scrub tool drags: notes light up while stopped
    CSTREAM* m_pDraggedClip = nullptr;  // the event the Draw tool drags, drawn grey
    short m_nDraggedIndex = -1;
    // fonts and glyph metrics
    HFONT m_hfMusic = NULL, m_hfMeasure = NULL, m_hfTuplet = NULL, m_hfText = NULL,
          m_hfExpression = NULL, m_hfDynamic = NULL;
    StaffGlyphBox m_boxDoubleFlat = {}, m_boxHalfHead = {}, m_boxHead = {}, m_boxSharp = {},
                  m_boxBassClef = {}, m_boxWholeHead = {}, m_boxPedal = {};
    int m_anAdvance[128] = {};          // advance widths of the music font's codes
    CINTTOTRACKPTRDICT m_trackDict;
    // painting
    BOOL m_bPrinting = FALSE;
    HDC m_hdcMeasure = NULL;            // for TextWidth
};

// settings shared by every Staff view
extern BOOL g_bStaffBeamRests;
extern int g_nStaffPointSize;           // the music font's points on screen, 7..128
extern BOOL g_bStaffSuppressPaint;      // the layout dialog runs
extern BOOL g_bStaffPaintPending;
extern const char g_szStaffSection[];   // "Staff View"

CStaffView* StaffViewFromHwnd(HWND hwnd);
BOOL CloseStaffView(HWND hwnd);
class CLockPtrSet;
// a Staff view of the tracks in set (CTRACK pointers); the window, or NULL
HWND OpenStaffViewOver(const CLockPtrSet& set);
void ReadStaffSettings();
// the measure a tick lies in (1 at the least), the tick a measure starts at, and
// the latest start of any clip's last event
int StaffMeasureOfTick(const CSEQ* pSeq, LONG t);
LONG StaffMeasureStart(const CSEQ* pSeq, int m);
LONG StaffLastEventStart(const CSEQ* pSeq);
// the measure scroll range 1 .. max(last event's measure, 128, nMeasure)
void SetStaffScrollRange(HWND hwnd, int nMeasure);
// the row scroll range 0 .. last row, the position the top row
void SetStaffRowScroll(HWND hwnd, const CStaffView* pv);
int RebuildStaffView(HWND hwnd, CStaffView* pv, int nTrack);
// TRUE when the view shows nTrack; *prcBand narrowed to the pane band of its staves
BOOL FindStaffTrack(const CStaffView* pv, int nTrack, RECT* prcBand);
// the pane x (with the origin) of time t, STAFF_X_NONE when it is not shown;
// *pnIndex the slot that holds it (0 none)
int StaffNowX(const CStaffView* pv, LONG t, int* pnIndex);
// the rows' top steps from their clefs
void ApplyStaffClefs(CStaffView* pv);

// ---- the Staff views' messages (staffmsgs.cpp)
enum { WMU_STAFFPLAYSTATE = WM_USER, WMU_STAFFPEDALS = WM_USER + 1 };
// posts msg to every Staff view but hwndSkip (NULL: to all)
void PostToStaffViews(HWND hwndSkip, UINT msg, WPARAM wParam, LPARAM lParam);
void StaffViewOnPedals(HWND hwnd);
class CLockPtrSet;
// bAll: every track of the view, else the first; answers TRUE
BOOL StaffViewGetTrackSet(HWND hwnd, BOOL bAll, CLockPtrSet* pSet);
// playback started (bStarted) or stopped at lNow: the sounding notes light up or go out
void StaffViewOnPlayState(HWND hwnd, BOOL bStarted, LONG lNow);

// ---- lighting the sounding notes (staffhilite.cpp)
extern int g_nStaffMinHiliteDur;        // ticks; 0: half the resolution's unit plus one
enum { STAFFHILITE_COLOURED = 2 };      // UpdateStaffHighlight's bFull: only heads not drawn black
// a note's colour at t: grey dragged, lit sounding, selected, else black
COLORREF StaffNoteColor(const CStaffView* pv, CSTREAM* pClip, int nIndex, LONG t);
COLORREF StaffNoteColorIn(BOOL bSounding, LONG lMinDur, const CStaffView* pv, CSTREAM* pClip, int nIndex, LONG t);
// hdc: the pane's, with the layout's origin; the heads whose colour differs
// between lOld and lNew drawn again (all of them with bFull)
void UpdateStaffHighlight(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull, BOOL bTextOnly);
// hdc in the pane's client coordinates: clipped as a paint is
void DrawStaffHighlight(HDC hdc, CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull);
// the same on the pane's own dc
void StaffHighlightStep(CStaffView* pv, LONG lOld, LONG lNew, BOOL bFull);
// the heads of the note under a hit (each part of a tie) again in its colour now
struct StaffHit;
void RedrawStaffNote(HWND hwndPane, CStaffView* pv, const StaffHit& hit);

// the current tool replaced by pTool (owned now), its button checked
void SetStaffTool(HWND hwnd, CStaffView* pv, CStaffTool* pTool, int idButton);

// ---- the mouse in the pane and the ruler (staffpane.cpp)
LRESULT StaffPaneOnMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT StaffRulerOnMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void PaintStaffRuler(HWND hwnd, HDC hdc, const RECT& rcPaint);

// ---- opening and the layout dialog (staffopen.cpp)
// 1 after message 1012 when a meter cannot be shown; 0 otherwise or without a song
int CheckStaffMeters();
// meters the view cannot show: 16 quarter notes or longer
BOOL IsStaffMeterTooLong(int nBeats, int nBeatValue);
DWORD ChooseStaffClef(CTRACK* pTrack);
// the automatic clef of notes lowest..highest (highest -1: none): a clef word, or a split << 16
DWORD StaffAutoAttr(int nLowest, int nHighest);
// fills the view's track list from the dictionary (24 rows at most)
void FillStaffTracks(CStaffView* pv);
BOOL StaffLayoutDialog(HWND hwnd, CStaffView* pv);
// the clef item (0..5) of the dialog for a track entry; changes the rows;
// FALSE after message 1129 when a grand staff would need a 25th row
BOOL SetStaffTrackClef(CStaffView* pv, int iEntry, int nItem);
void SetStaffTrackSplit(CStaffView* pv, int iEntry, int nKey);

// ---- fonts and drawing (stafffonts.cpp, staffdraw.cpp, staffnotes.cpp)
BOOL CreateStaffFonts(CStaffView* pv, HWND hwnd);
// the fonts with the music font at nPoints on hdc, glyphs measured there
BOOL CreateStaffFontsOn(CStaffView* pv, HDC hdc, int nPoints);
void DeleteStaffFonts(CStaffView* pv);
BOOL MeasureGlyph(char ch, HDC hdc, GLYPHMETRICS* pgm);
void MeasureGlyphBox(char ch, HDC hdc, StaffGlyphBox* pBox);
void MeasureStaffGlyphs(HDC hdc, CStaffView* pv);
int StaffStepY(const CStaffView* pv, int nRow, int nStep);
void PaintStaves(HDC hdc, HWND hwndPane, CStaffView* pv, int nFirstMeasure, int xStart, int nLength, BOOL bFinal);
void DrawStaffHeaders(int nFirstMeasure, int xStart, HDC hdc, BOOL bFinal, int nLength, CStaffView* pv);
void DrawStaffLines(int xStart, int nLength, HDC hdc, BOOL bFinal, int xHeader, CStaffView* pv);
void DrawBarLine(int x, BOOL bDouble, HDC hdc, CStaffView* pv);
void DrawClef(int x, int yTop, HDC hdc, int nClef, CStaffView* pv);
int DrawKeySignature(int x, int nKey, HDC hdc, int nSpace, int nWidth, int yTop, int nClefStep, BOOL bNaturalsAtFlats,
                     int nCount);
void DrawTimeSignature(int x, int yTop, HDC hdc, int nSpace, int nWidth, int nHeadWidth, int nDenominator,
                       int nNumerator);
void DrawStaffNotes(HDC hdc, CStaffView* pv);
BOOL StemUpForRange(int nLowest, int nHighest, int nTopStep);
int StaffFlagCount(int nDur32);
