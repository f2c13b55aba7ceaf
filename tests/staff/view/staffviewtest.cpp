/*
 * Builds a small song in the global sequence, opens a real Staff view over it and turns one paint
 * into data that tests can compare. A test fills tracks and meters first, then calls Open, since
 * the view is given only the tracks made by then. Record has the view's own paint routine draw
 * into a metafile, and RecordProc replays its records into a DrawnPaint. StepOf then turns a
 * glyph's height back into a staff step. Grab stands apart and copies real screen pixels.
 */
#include "staffviewtest.h"
#include <math.h>
#include "core/song.h"
#include "app/frame/frame.h"
#include "core/undo.h"
#include "shell/helpers/musicfont.h"
#include "shell/helpers/lockptr.h"
#include "shell/dialogs/controls.h"
#include "shell/viewbase/view.h"
#include "staff/view/staffopen.h"

std::string DrawnPaint::Music() const
{
    std::string s;
    for (const DrawnGlyph& g : glyphs)
        if (g.bMusic) s += g.ch;
    return s;
}

// Characters in a text font are skipped, so a tuplet's '3' never adds to the count of a time
// signature's '3'.
int DrawnPaint::Count(char ch) const
{
    int n = 0;
    for (const DrawnGlyph& g : glyphs)
        if (g.bMusic && g.ch == ch) n++;
    return n;
}

void StaffViewTest::SetUp()
{
    m_frame = std::make_unique<CTestFrame>(1000, 760);
    ASSERT_TRUE(m_frame->hwnd());
    static BOOL s_bClasses;
    // Window classes and the font outlast a single test, so they are set up once per process,
    // while the frame and sequence are new for each test.
    if (!s_bClasses) {
        HINSTANCE hInst = GetModuleHandle(NULL);
        MusicFontResult res;
        ASSERT_TRUE(InstallMusicFont(hInst, &res));
        RegisterChkBitClass(hInst);
        ASSERT_TRUE(RegisterStaffViewClasses(hInst));
        s_bClasses = TRUE;
    }
    g_pSeq = CSEQ::CREATE();
    ASSERT_TRUE(g_pSeq);
    g_pSeq->SETPPQ(480);
    ClearUndoHistory();
}

// Runs even when an assertion in SetUp failed, hence the checks on the window and the sequence.
// The view and frame go before the sequence whose tracks they show.
void StaffViewTest::TearDown()
{
    if (m_hwnd && IsWindow(m_hwnd))
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
    m_frame.reset();
    if (g_pSeq) {
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
    }
}

CTRACK* StaffViewTest::Track(int n)
{
    CTRACK* pTrack = nullptr;
    if (!g_pSeq->m_tracks.LOOKUP(n, &pTrack)) {
        pTrack = CTRACK::CREATE(g_pSeq, n);
        CSTREAM::CREATE(pTrack);
        m_tracks.push_back(pTrack);
    }
    return pTrack;
}

void StaffViewTest::AddNotes(int nTrack, std::initializer_list<NoteSpec> notes)
{
    CSTREAM* p = Track(nTrack)->m_streams.GETAT(0);
    for (const NoteSpec& n : notes) {
        CEVENT e(EVK_NOTE);
        e.SETTIME(n.lTime);
        e.SETKEY(n.nKey);
        e.SETVELOCITY(64);
        e.SETDURATION(n.nDur);
        p->APPEND(e);
    }
    // Sorting after the appends lets specs come in any time order and lets repeated calls add to
    // the same track.
    p->TEMPORALSORT();
}

// nBeatValue is a power of two: 6 and 3 give 6/8, 4 and 2 give 4/4.
void StaffViewTest::SetMeter(int nBeats, int nBeatValue, int nKey, int nMeasure)
{
    CMETERKEY mk = {};
    mk.m_nMeasure = (short)nMeasure;
    mk.m_bBeats = (BYTE)nBeats;
    mk.m_bBeatValue = (BYTE)nBeatValue;
    mk.m_cKey = (signed char)nKey;
    // The map already holds an entry for measure 1, so that one is replaced and keeps its time;
    // later measures are added.
    if (nMeasure == 1) {
        CMETERKEY first = g_pSeq->m_meterMap.GETAT(0);
        mk.m_lTime = first.m_lTime;
        g_pSeq->m_meterMap.SETAT(0, mk);
    } else {
        g_pSeq->m_meterMap.ADD(mk);
    }
}

HWND StaffViewTest::Open()
{
    CLockPtrSet set;
    for (CTRACK* p : m_tracks)
        set.Add(p);
    m_hwnd = OpenStaffViewOver(set);
    CTestFrame::Pump();
    return m_hwnd;
}

CStaffView* StaffViewTest::View() const
{
    return m_hwnd ? (CStaffView*)GetWindowLongPtr(m_hwnd, 0) : nullptr;
}

int StaffViewTest::StepOf(int nRow, int y) const
{
    const CStaffView* pv = View();
    const CStaffRow& r = pv->m_aRows[nRow];
    int S = pv->m_metrics.nStaffSpace;
    // the inverse of the row's step-to-y, rounded
    int d = y - (r.m_y - pv->m_nOriginY);
    // Steps count upward while y grows downward, and a step is half a staff space. With S = 8, a
    // glyph 12 pixels below the row's top gives 3, so m_nTopStep - 3; one 4 pixels above gives
    // m_nTopStep + 1.
    return r.m_nTopStep - (int)floor(2.0 * d / S + 0.5);
}

namespace {

struct RecordState {
    DrawnPaint* pOut;
    std::vector<std::pair<DWORD, BOOL>> fonts;     // object index, is the music font
    BOOL bMusic = FALSE;
};

int CALLBACK RecordProc(HDC, HANDLETABLE*, const ENHMETARECORD* pRec, int, LPARAM lParam)
{
    RecordState& st = *(RecordState*)lParam;
    switch (pRec->iType) {
    case EMR_EXTCREATEFONTINDIRECTW: {
        const EMREXTCREATEFONTINDIRECTW* p = (const EMREXTCREATEFONTINDIRECTW*)pRec;
        BOOL bMusic = lstrcmpiW(p->elfw.elfLogFont.lfFaceName, L"OrvNote") == 0;
        st.fonts.push_back({ p->ihFont, bMusic });
        break;
    }
    case EMR_SELECTOBJECT: {
        DWORD ih = ((const EMRSELECTOBJECT*)pRec)->ihObject;
        // There is no early exit: handle indexes are reused after a deletion, so the latest font
        // with this index must win. Pens and brushes match nothing and leave bMusic alone.
        for (auto& f : st.fonts)
            if (f.first == ih) st.bMusic = f.second;
        break;
    }
    case EMR_EXTTEXTOUTW: {
        const EMREXTTEXTOUTW* p = (const EMREXTTEXTOUTW*)pRec;
        const WCHAR* pwsz = (const WCHAR*)((const BYTE*)p + p->emrtext.offString);
        // Each character of a run gets the run's reference point, not its own position. The mask
        // brings symbol-font codes back to plain characters: 0xF071 becomes 'q'.
        for (DWORD i = 0; i < p->emrtext.nChars; i++)
            st.pOut->glyphs.push_back({ (char)(pwsz[i] & 0xFF), (int)p->emrtext.ptlReference.x,
                                        (int)p->emrtext.ptlReference.y, st.bMusic });
        break;
    }
    case EMR_EXTTEXTOUTA: {
        const EMREXTTEXTOUTA* p = (const EMREXTTEXTOUTA*)pRec;
        const char* psz = (const char*)((const BYTE*)p + p->emrtext.offString);
        for (DWORD i = 0; i < p->emrtext.nChars; i++)
            st.pOut->glyphs.push_back({ psz[i], (int)p->emrtext.ptlReference.x, (int)p->emrtext.ptlReference.y,
                                        st.bMusic });
        break;
    }
    // PatBlt is recorded as this record type, so solid fills arrive here; width and height become
    // right and bottom edges.
    case EMR_BITBLT: {
        const EMRBITBLT* p = (const EMRBITBLT*)pRec;
        st.pOut->rects.push_back({ p->xDest, p->yDest, p->xDest + p->cxDest, p->yDest + p->cyDest });
        break;
    }
    case EMR_ARC: st.pOut->nArcs++; break;
    case EMR_ELLIPSE: st.pOut->nEllipses++; break;
    }
    // A zero would stop the enumeration.
    return 1;
}

} // namespace

// Returns an empty paint when no view is open. Glyph positions come back relative to the pane's
// origin, as StepOf expects.
DrawnPaint StaffViewTest::Record()
{
    DrawnPaint out;
    CStaffView* pv = View();
    if (!pv) return out;
    HDC hdcRef = GetDC(pv->m_hwndPane);
    HDC hdc = CreateEnhMetaFile(hdcRef, NULL, NULL, NULL);
    RECT rc;
    GetClientRect(pv->m_hwndPane, &rc);
    int nMeasure = 1, b, k;
    g_pSeq->m_meterMap.TICK2MBT(pv->m_lFirstTick, &nMeasure, &b, &k);
    PaintStaves(hdc, pv->m_hwndPane, pv, nMeasure, pv->m_nOriginX, rc.right, FALSE);
    HENHMETAFILE hemf = CloseEnhMetaFile(hdc);
    ReleaseDC(pv->m_hwndPane, hdcRef);
    RecordState st;
    st.pOut = &out;
    EnumEnhMetaFile(NULL, hemf, RecordProc, &st, NULL);
    DeleteEnhMetaFile(hemf);
    // positions relative to the pane as shown
    for (DrawnGlyph& g : out.glyphs) { g.x -= pv->m_nOriginX; g.y -= pv->m_nOriginY; }
    return out;
}

// the pane's pixels as they are on the screen
Picture Grab(HWND hwnd)
{
    Picture p;
    RECT rc;
    GetClientRect(hwnd, &rc);
    p.cx = rc.right;
    p.cy = rc.bottom;
    p.px.resize((size_t)p.cx * p.cy);
    HDC hdc = GetDC(hwnd);
    HDC hdcMem = CreateCompatibleDC(hdc);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.cx;
    // A negative height makes the rows run top down, matching the y * cx + x index in Picture::At.
    bi.bmiHeader.biHeight = -p.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* pBits = NULL;
    HBITMAP hbm = CreateDIBSection(hdc, &bi, DIB_RGB_COLORS, &pBits, NULL, 0);
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    BitBlt(hdcMem, 0, 0, p.cx, p.cy, hdc, 0, 0, SRCCOPY);
    // GDI may batch the blit, so it must be flushed before the bits are read directly.
    GdiFlush();
    memcpy(p.px.data(), pBits, p.px.size() * 4);
    SelectObject(hdcMem, hOld);
    DeleteObject(hbm);
    DeleteDC(hdcMem);
    ReleaseDC(hwnd, hdc);
    return p;
}
