// The staff layout engine: the notation of a window of at most 32 measures,
// rebuilt from the song's events on every change. No window or device calls:
// the glyph metrics, the text measurer and the error/close callbacks are
// handed in, so the Staff view, printing and the tests run the same code.
#pragma once
#include <stddef.h>
#include "orvtypes.h"
#include "tarvek.h"

enum {
    STAFF_MAX_ROWS = 24,
    STAFF_MAX_TRACKS = 24,
    STAFF_SLOTS = 32,
    STAFF_STEPS = 77,
};

// CNoteItem::m_bFlags
enum {
    NOTEF_PLACEMENT = 0x07,         // head placement: 0 normal, 1/2 lower/upper head of a second
    NOTEF_TIEDNEXT = 0x08,
    NOTEF_TIEDPREV = 0x10,
};
enum { SPELL_IMPLIED = 0x80 };      // CNoteItem::m_bSpelling: the key signature implies the sign

// CMeasureLayout::m_bFlags
enum {
    MEASF_TIMESIG = 0x01,
    MEASF_COMPOUND = 0x02,
    MEASF_KEYCOUNT = 0x1C,          // largest key-signature sign count over the rows, << 2
};
enum { KEYDISP_COUNT = 0x07, KEYDISP_CANCELFLATS = 0x08 };

enum { STAFFBUILD_GONE = -2, STAFFBUILD_WIDENED = -1 };
enum { IDS_STAFF_OUTOFMEMORY = 1 };     // "Out of memory."
enum { STAFF_CLEF_AUTO = 0xFF81 };

struct CNoteItem {
    CNoteItem* m_pNext;             // ascending staff step
    signed char m_nStep;
    BYTE m_bSpelling;               // ' ', '#', 'b', 'x', '"'; SPELL_IMPLIED
    CSTREAM* m_pStream;
    int m_nIndex;
    BYTE m_bFlags;
    BYTE m_bHeadCode;               // where painting put the head: 0 plain, 3..6 beside a second
};

// A segment is in tick form (m_bUnit 0, m_lTicks) while events are collected,
// in notation form (m_bUnit 32 or 48, m_nLen in that unit) afterwards.
struct CVoiceSegment {
    CVoiceSegment* m_pNext;
    LONG m_lTicks;
    short m_nLen;
    BYTE m_bUnit;
    CNoteItem* m_pNotes;            // NULL: a rest
    CVoiceSegment* m_pSharedRest;   // the other voice's rest drawn together with this one
    BYTE m_bRestCount;
    BYTE m_bRestRank;
};

struct CStaffVoice {
    CStaffVoice* m_pNext;
    CVoiceSegment* m_pFirst;        // a gapless chain covering the measure
};

struct CTextItem {
    CTextItem* m_pNext;             // ascending offset, equal offsets in arrival order
    CSTREAM* m_pStream;
    int m_nIndex;
    LONG m_lOffset;                 // ticks from the start of the measure
};

struct CStaffRow {
    int m_y;                        // the top staff line
    signed char m_nTopStep;
    int m_nNoteTop, m_nNoteBottom;  // kept by painting
    CSTREAM* m_pCarriedLyricStream;
    int m_nCarriedLyric;            // -1 none
    short m_bCarriedLyricHyphen;
    CSTREAM* m_pCarriedExprStream;
    int m_nCarriedExpr;
    short m_bCarriedExprDash;
    int m_nSpaceAbove, m_nSpaceBelow;
};

struct CMeasureLayout {
    CStaffVoice* m_apVoices[STAFF_MAX_ROWS];
    CTextItem* m_apTexts[STAFF_MAX_ROWS];
    int m_x;                        // the first beat
    int m_nLeading;
    int m_nWholeWidth;              // pixels per whole note
    signed char m_nNumerator;
    BYTE m_bBeatUnit;               // in 32nds
    BYTE m_bFlags;
    struct { signed char nKey; BYTE bDisplay; } m_aKeys[STAFF_MAX_ROWS];
};

struct StaffTrackEntry {
    short nTrack;
    BYTE bFirstRow;
    BYTE bSplit;                    // 0: one staff; else the key dividing treble and bass
};

// the music font's boxes on the device the layout is for
struct StaffGlyphMetrics {
    int nHeadWidth;                 // W
    int nStaffSpace;                // S
    int nHalfHeadWidth;
    int nWholeHeadWidth;
    int nSharpWidth;
    int nDoubleFlatWidth;
    int nBassClefWidth;
};

class IStaffTextMeasure {
public:
    virtual int TextWidth(LPCSTR psz, int cch) = 0;     // in the lyric and chord font
protected:
    ~IStaffTextMeasure() = default;
};

class IStaffLayoutHost {
public:
    virtual void ReportError(int nStringId) = 0;
    virtual void CloseView() = 0;
protected:
    ~IStaffLayoutHost() = default;
};

// The per-view arena of the layout nodes: released as a whole with the view.
// Exhaustion throws StaffOutOfMemory, caught only by BuildStaffLayout.
struct StaffOutOfMemory {};
class CStaffArena {
public:
    explicit CStaffArena(size_t cbCap = 16u << 20) : m_cbCap(cbCap) {}
    ~CStaffArena();
    CStaffArena(const CStaffArena&) = delete;
    CStaffArena& operator=(const CStaffArena&) = delete;
    void* Alloc(size_t cb);             // zero-filled
    void Free(void* p, size_t cb);
    void SetCap(size_t cb) { m_cbCap = cb; }
    size_t GetUsed() const { return m_cbUsed; }
    BOOL Owns(const void* p) const;
private:
    enum { CHUNK = 64 * 1024, CLASSES = 8 };
    struct Chunk { Chunk* pNext; size_t cbUsed; };
    static int ClassOf(size_t cb) { return (int)((cb + 7) / 8) - 1; }
    Chunk* m_pChunks = nullptr;
    void* m_apFree[CLASSES] = {};
    size_t m_cbCap;
    size_t m_cbUsed = 0;
};

// The layout fields of a Staff view record and the frame fields the layout
// reads and writes; the Staff view's record extends it.
struct CStaffLayout {
    CStaffLayout();
    ~CStaffLayout() = default;
    CStaffLayout(const CStaffLayout&) = delete;
    CStaffLayout& operator=(const CStaffLayout&) = delete;

    // frame fields
    CSEQ* m_pSeq = nullptr;
    LONG m_lFirstTick = 0;
    short m_bWithHeader = 1;
    int m_nOriginX = 0, m_nOriginY = 0;
    signed char m_nResolution = 2;      // 0 quarter .. 3 32nd
    short m_bFill = 1, m_bTrim = 1;
    short m_nTrackCount = 0;
    StaffTrackEntry m_aTracks[STAFF_MAX_TRACKS] = {};
    // layout fields
    BYTE m_nRowCount = 0;
    CStaffRow m_aRows[STAFF_MAX_ROWS];
    short m_nLastSlot = 0;
    CMeasureLayout m_aSlots[STAFF_SLOTS];
    signed char m_nTopRow = 0;
    CStaffArena m_heap;
    // what the layout is measured with
    StaffGlyphMetrics m_metrics = {};
    IStaffTextMeasure* m_pTextMeasure = nullptr;
    IStaffLayoutHost* m_pHost = nullptr;
    BOOL m_bGone = FALSE;               // closed after running out of memory
};

// shared by all Staff views
extern int g_nStaffPpq;
extern BOOL g_bStaffViewsClosing;
extern BOOL g_bStaffShowPedalEvents;
extern BOOL g_bStaffShowChordGrids;
extern int g_nStaffPreScanMeasures;     // 1..1024

// ---- the model (stafflayout.cpp)
// first rows and the row count from the entries' split keys
void AssignStaffRows(CStaffLayout* pv);
CStaffVoice* NewStaffVoice(CStaffLayout* pv, int nNumerator, int nBeatUnit, BOOL bTickForm);
CVoiceSegment* NewVoiceSegment(CStaffLayout* pv);
CNoteItem* NewNoteItem(CStaffLayout* pv, const CNoteItem& src);
void FreeNoteItems(CStaffLayout* pv, CNoteItem* p);
void FreeVoiceSegment(CStaffLayout* pv, CVoiceSegment* pSeg);
void FreeStaffVoice(CStaffLayout* pv, CStaffVoice* pVoice);
void FreeVoiceList(CStaffLayout* pv, CStaffVoice* pVoice);
void FreeTextItems(CStaffLayout* pv, CTextItem* p);
void ResetMeasureRow(CStaffLayout* pv, int nSlot, int nRow, BOOL bTickForm);
CTextItem* AddTextItem(CStaffLayout* pv, int nRow, int nSlot, LONG lOffset, int nIndex, CSTREAM* pStream);
void MergeNoteItems(CVoiceSegment* pFrom, CVoiceSegment* pTo);
void InsertNoteItem(CVoiceSegment* pSeg, CNoteItem* pItem);
inline int MeasureLen32(const CMeasureLayout& m) { return m.m_nNumerator * m.m_bBeatUnit; }
LONG MeasureTicks(const CMeasureLayout& m);
inline int SegLen96(const CVoiceSegment* p) { return p->m_bUnit == 48 ? p->m_nLen * 2 : p->m_nLen * 3; }
int StaffMulDiv(int a, int b, int c);   // rounded to nearest, 0 for c == 0

// the track's staff attribute: clef word (low) and split pitch (high)
DWORD TrackGetStaffAttr(const CTRACK* pTrack);
void TrackSetStaffAttr(CTRACK* pTrack, DWORD dwAttr);
DWORD StaffAttrSetAuto(DWORD dwAttr);
int StaffAttrGetClef(DWORD dwAttr);
DWORD StaffAttrSetClef(DWORD dwAttr, int nClef);
int StaffAttrGetSplit(DWORD dwAttr);
DWORD StaffAttrSetSplit(DWORD dwAttr, int nSplit);

// x of the three kinds of things in a measure: notes by position in 32nds,
// events by ticks, text items by ticks (centred on a head)
int StaffBodyWidth(const CMeasureLayout& m);
int StaffNoteX(const CMeasureLayout& m, int nPos32);
int StaffNoteX96(const CMeasureLayout& m, int nPos96);     // a position in 96ths (triplets)
int StaffEventX(const CMeasureLayout& m, LONG lTicks, int nPpq);
int StaffTextX(const CMeasureLayout& m, LONG lTicks, int nPpq, int nHeadWidth);

// ---- building (staffbuild.cpp)
// the track built (-1 all), STAFFBUILD_WIDENED or STAFFBUILD_GONE
int BuildStaffLayout(CStaffLayout* pv, int nTrack, int nFirstMeasure, int nPaneWidth);
void SetupLayoutMeasures(CStaffLayout* pv, int nTrack, int nFirstSlotMeasure);
void AddEventToLayout(CStaffLayout* pv, int nHalfRes, int nRes, int nIndex, LONG lMeasureStart, int nSlot,
                      int nRow, CSTREAM* pStream, const CEVENT& ev);
void AddNoteToRow(CStaffLayout* pv, int nRow, int nSlot, LONG lStart, const CNoteItem& item, int nRes,
                  int nHalfRes, LONG lLength);
BOOL PlaceNoteInVoice(CStaffLayout* pv, LONG lStart, LONG lLength, int nHalfRes, CNoteItem* pItem, int nRes,
                      CStaffVoice* pVoice);

// ---- measure rows (measurerow.cpp)
void LayoutMeasureRow(CStaffLayout* pv, int nRow, int nSlot);
void QuantizeMeasureRow(CStaffLayout* pv, int nRow, int nSlot);
void RepackVoices(CStaffLayout* pv, int nRow, int nSlot);
void AddSegmentToRow(CStaffLayout* pv, int nRow, int nSlot, int nPos, CVoiceSegment* pSeg, BOOL bGroupStart);
BOOL PlaceSegmentInVoice(CStaffLayout* pv, int nPos, CVoiceSegment* pSeg, BOOL bGroupStart, CStaffVoice* pVoice);
void FillMeasureRow(CStaffLayout* pv, int nRow, int nSlot);
void SplitNotatableDurations(CStaffLayout* pv, int nRow, int nSlot, BOOL bNotes);
int NotatableDuration(int nPos, int nLen, int nGroups, BOOL bNote, int nUnit, BOOL bGrouped);
void ExchangeVoices(CStaffLayout* pv, int nRow, int nSlot);
int StaffQ32(const CStaffLayout* pv, const CMeasureLayout& m, LONG x);
int StaffQ48(const CStaffLayout* pv, const CMeasureLayout& m, LONG x);

// ---- rests, accidentals, spacing, heights (staffspace.cpp)
void ShareRests(CStaffLayout* pv, int nRow, int nSlot);
void MarkAccidentals(CStaffLayout* pv, int nRow, int nSlot);
// FALSE when the measure starts beyond the pane; sets *pbChanged when widths grew
BOOL SpaceMeasure(CStaffLayout* pv, int nSlot, int nFirstMeasure, BOOL* pbChanged, int nPaneWidth);
enum { ROWTEXT_LYRICS = 1, ROWTEXT_EXPRESSIONS = 2, ROWTEXT_CHORDS = 4, ROWTEXT_GRIDS = 8, ROWTEXT_PEDALS = 16 };
int ScanRowTextKinds(const CStaffLayout* pv, int nRow);
// pbChanged NULL: the base heights (a reset)
void ComputeRowHeights(CStaffLayout* pv, BOOL* pbChanged);

// the events a Staff view shows and selects: notes, lyrics, expressions,
// hairpins, chords, and sustain-pedal controllers while pedals are shown
BOOL IsStaffEvent(const CEVENT& ev);

// The Draw tool's template events, made on first use: a chord "C", a hairpin,
// a pedal down, and the last pedal event picked (kind 0 until one is stored;
// the Draw tool uses the pedal-down template while it is).
CEVENT& StaffChordTemplate();
CEVENT& StaffHairpinTemplate();
CEVENT& StaffPedalDownTemplate();
CEVENT& StaffLastPickedPedal();
