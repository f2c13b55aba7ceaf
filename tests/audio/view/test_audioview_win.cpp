// The Audio view on a real frame over a song with audio made here: a sine
// wave imported through the audio engine. The waveform is where the samples
// say at one pixel per sample and at many samples per pixel, the ruler sets
// Now, hints rebuild or close the view, and audio that cannot be read leaves
// an empty row and one message.
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "audtoolfixture.h"
#include "support/testviews.h"
#include "shell/helpers/settings.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "support/tempdirs.h"
#include "tarvek.h"
#include "orvaud.h"
#include "resource.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "shell/dialogs/colors.h"
#include "songviews/track/wavecache.h"
#include "audio/view/audioview.h"
#include "audio/view/audselection.h"

namespace {

const double PI = 3.14159265358979323846;
const int PERIOD = 100, AMPLITUDE = 16000, LENGTH = 4410;

short SineAt(LONG i)
{
    return (short)lround(AMPLITUDE * sin(2 * PI * (double)i / PERIOD));
}

std::string WaveFile(const std::string& path, LONG lRate, LONG n)
{
    auto u32 = [](DWORD d) { return std::string{ (char)d, (char)(d >> 8), (char)(d >> 16), (char)(d >> 24) }; };
    auto u16 = [](WORD w) { return std::string{ (char)w, (char)(w >> 8) }; };
    std::string s = "RIFF" + u32(36 + 2 * n) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32((DWORD)lRate) +
                    u32((DWORD)lRate * 2) + u16(2) + u16(16) + "data" + u32(2 * n);
    for (LONG i = 0; i < n; i++)
        s += u16((WORD)SineAt(i));
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return "";
    fwrite(s.data(), 1, s.size(), f);
    fclose(f);
    return path;
}

// the pane's pixels, read back from the screen
struct Pixels {
    int cx = 0, cy = 0;
    std::vector<DWORD> px;
    DWORD At(int x, int y) const { return px[(size_t)y * cx + x] & 0xFFFFFF; }
};

Pixels Grab(HWND hwnd)
{
    Pixels r;
    RECT rc;
    GetClientRect(hwnd, &rc);
    r.cx = rc.right;
    r.cy = rc.bottom;
    BITMAPINFOHEADER bih = { sizeof bih, r.cx, -r.cy, 1, 32, BI_RGB };
    HDC hdc = GetDC(hwnd);
    void* pBits = NULL;
    HBITMAP hbm = CreateDIBSection(hdc, (BITMAPINFO*)&bih, DIB_RGB_COLORS, &pBits, NULL, 0);
    HDC hdcMem = CreateCompatibleDC(hdc);
    HGDIOBJ hOld = SelectObject(hdcMem, hbm);
    BitBlt(hdcMem, 0, 0, r.cx, r.cy, hdc, 0, 0, SRCCOPY);
    GdiFlush();
    r.px.assign((const DWORD*)pBits, (const DWORD*)pBits + (size_t)r.cx * r.cy);
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
    DeleteObject(hbm);
    ReleaseDC(hwnd, hdc);
    return r;
}

DWORD Rgb(COLORREF cr)
{
    return (DWORD)GetRValue(cr) << 16 | (DWORD)GetGValue(cr) << 8 | GetBValue(cr);
}

// A picture source that cannot read anything, as for a missing block file.
class CUnreadable : public IWavePictureSource {
public:
    DWORD GetId() override { return 77; }
    LONG GetRefCount() override { return 1; }
    LONG GetDuration() override { return LENGTH; }
    BOOL GetWavePicture(LONG, LONG, short*, int, BOOL*) override { return FALSE; }
};
IWavePictureSource* UnreadableSource(const CEVENT&)
{
    static CUnreadable s;
    return &s;
}

// The engine's pictures, answered "not ready" the first n times.
class CLateSource : public IWavePictureSource {
public:
    IWavePictureSource* pReal = nullptr;
    int nLate = 0;
    DWORD GetId() override { return pReal->GetId(); }
    LONG GetRefCount() override { return pReal->GetRefCount(); }
    LONG GetDuration() override { return pReal->GetDuration(); }
    BOOL GetWavePicture(LONG a, LONG b, short* p, int n, BOOL* pbPending) override
    {
        if (nLate > 0) {
            nLate--;
            *pbPending = TRUE;
            return TRUE;
        }
        return pReal->GetWavePicture(a, b, p, n, pbPending);
    }
};
CLateSource s_late;
WAVEPICTUREHOOK s_pfnEngine = nullptr;
IWavePictureSource* LateSource(const CEVENT& e)
{
    s_late.pReal = s_pfnEngine(e);
    return s_late.pReal ? &s_late : nullptr;
}

class AudioView : public AudioViewTestBase {
protected:
    void SetUp() override
    {
        StartAudioViewTest("audioview");
        if (HasFatalFailure()) return;
        m_pTrack = CTRACK::CREATE(g_pSeq, 0);
        ASSERT_TRUE(m_pTrack);
        m_pTrack->SETNAME("Sine");
        m_pClip = CSTREAM::CREATE(m_pTrack);
        ASSERT_TRUE(m_pClip);
        std::string wav = WaveFile(m_dir + "\\sine.wav", CAUDTRANSPORT::GETSAMPLERATE(), LENGTH);
        ASSERT_FALSE(wav.empty());
        CAUDEVENT* pAud = CAUDEVENT::CREATE();
        ASSERT_TRUE(pAud->IMPORTRIFFWAVE(wav.c_str(), NULL, 0));
        ASSERT_EQ(pAud->GETDURATION(), LENGTH);
        pAud->SETDESCRIPTION("sine");
        ASSERT_TRUE(m_pClip->APPEND(CEVENT(pAud)));
        TestView(g_hwndTrackView)->pTrack = m_pTrack;
    }
    void TearDown() override
    {
        SetWavePictureHook(NULL);
        CloseAudioView();
        EndAudioViewTest();
    }
    // View > Audio, maximised on the frame, at a zoom of numer/denom
    void Open(int nNumer, LONG lDenom)
    {
        GetAudioViewSettings()->nHZoomNumer = nNumer;
        GetAudioViewSettings()->lHZoomDenom = lDenom;
        ASSERT_TRUE(OpenAudioView());
        m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
        ASSERT_TRUE(m_hwnd);
        char szClass[16] = "";
        GetClassName(m_hwnd, szClass, sizeof szClass);
        ASSERT_STREQ(szClass, "AV.1");
        SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)m_hwnd, 0);
        m_p = AudioViewFromWindow(m_hwnd);
        ASSERT_TRUE(m_p);
        Redraw();
    }
    void Redraw()
    {
        RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        CTestFrame::Pump();
    }
    // the row's box: its zero line and wave height as the view draws them
    void RowGeometry(int* pc, int* ph)
    {
        int top = AudioRowTop(m_p, 0), bottom = AudioRowTop(m_p, 1);
        *ph = bottom - top - 2;
        *pc = top + (*ph >> 1);
    }
    // the rows of column x drawn in the pen colour, inside the box's border
    std::vector<int> PenRows(const Pixels& px, int x, DWORD dwPen)
    {
        std::vector<int> ys;
        int top = AudioRowTop(m_p, 0) + 1, bottom = std::min(px.cy, AudioRowTop(m_p, 1) - 1);
        for (int y = top; y < bottom; y++)
            if (px.At(x, y) == dwPen) ys.push_back(y);
        return ys;
    }
    CTRACK* m_pTrack = nullptr;
    CSTREAM* m_pClip = nullptr;
    CAudioView* m_p = nullptr;
};

TEST_F(AudioView, OpensOnTheActiveViewsTracksWithItsPanes)
{
    Open(1, 8);
    EXPECT_EQ(SendMessage(m_hwnd, WMU_GETVIEWCOMMAND, 0, 0), 572);
    char sz[128] = "";
    GetWindowText(m_hwnd, sz, sizeof sz);
    EXPECT_EQ(std::string(sz), "Audio - Track 1: Sine");
    ASSERT_EQ(m_p->rows.size(), 1u);
    ASSERT_EQ(m_p->rows[0].items.size(), 1u);
    EXPECT_EQ(m_p->rows[0].items[0].lStart, 0);
    EXPECT_EQ(m_p->rows[0].items[0].lEnd, LENGTH);
    for (int id : { AV_ID_CLIPS, AV_ID_RULER, AV_ID_TRACKPANE, AV_ID_HSCROLL, AV_ID_VSCROLL, AV_ID_MBT, AV_ID_SAMPLES,
                    AV_ID_SNAP, AV_ID_SELECT, AV_ID_ZOOMIN_H })
        EXPECT_TRUE(GetDlgItem(m_hwnd, id)) << id;
    EXPECT_EQ(IsDlgButtonChecked(m_hwnd, AV_ID_MBT), BST_CHECKED);     // musical units by default
    EXPECT_EQ(g_pActiveAudioView, m_p);
    CLockPtrSet set;
    EXPECT_EQ(SendMessage(m_hwnd, WMU_GETTRACKSET, 1, (LPARAM)&set), 1);
    ASSERT_EQ(set.GetCount(), 1);
    EXPECT_EQ(set.GetAt(0), m_pTrack);
    SaveScreenshot("audioview-sine", m_hwnd);
}

TEST_F(AudioView, NoTrackInTheActiveViewMakesNoWindow)
{
    TestView(g_hwndTrackView)->pTrack = nullptr;
    EXPECT_FALSE(OpenAudioView());
    EXPECT_EQ(CountChildrenOfClass("AV.1"), 0);
}

// many samples per pixel: each column a stroke between the extremes of its samples
TEST_F(AudioView, ColumnsShowTheExtremesOfEachColumnsSamples)
{
    Open(1, 8);
    HWND hwndClips = GetDlgItem(m_hwnd, AV_ID_CLIPS);
    Pixels px = Grab(hwndClips);
    int c, h;
    RowGeometry(&c, &h);
    ASSERT_GT(h, 40);
    DWORD dwPen = Rgb(GetRoleColor(CR_WINDOWTEXT));
    int nColumns = LENGTH / 8, nChecked = 0;
    for (int x = 40; x < std::min(nColumns - 1, px.cx); x++) {       // right of the name
        short lo = 32767, hi = -32768;
        for (LONG i = PixelsToSamples(x, m_p->hScale); i < PixelsToSamples(x + 1, m_p->hScale); i++) {
            lo = std::min(lo, SineAt(i));
            hi = std::max(hi, SineAt(i));
        }
        std::vector<int> ys = PenRows(px, x, dwPen);
        ASSERT_FALSE(ys.empty()) << "column " << x;
        // the stroke reaches this column's extremes (its neighbours' joins may add a pixel)
        EXPECT_NEAR(ys.front(), c - ((hi * h) >> 16), 2) << "column " << x;
        EXPECT_NEAR(ys.back(), c - ((lo * h) >> 16), 2) << "column " << x;
        nChecked++;
    }
    EXPECT_GT(nChecked, 350);
    // right of the event nothing is drawn in the pen colour
    for (int x = nColumns + 3; x < px.cx; x += 7)
        EXPECT_TRUE(PenRows(px, x, dwPen).empty()) << "column " << x;
}

// a pixel or more per sample: steps through the raw samples, never pairs read as samples
TEST_F(AudioView, StepsGoThroughTheRawSamples)
{
    Open(2, 1);
    HWND hwndClips = GetDlgItem(m_hwnd, AV_ID_CLIPS);
    Pixels px = Grab(hwndClips);
    int c, h;
    RowGeometry(&c, &h);
    DWORD dwPen = Rgb(GetRoleColor(CR_WINDOWTEXT));
    int nChecked = 0;
    // the level part of each step: the column just right of a sample's start
    for (LONG i = 30; i < px.cx / 2 - 1; i++) {     // right of the name
        int x = SamplesToPixels(i, m_p->hScale) + 1;
        std::vector<int> ys = PenRows(px, x, dwPen);
        int want = c - ((SineAt(i) * h) >> 16);
        ASSERT_EQ(ys.size(), 1u) << "sample " << i;
        EXPECT_EQ(ys[0], want) << "sample " << i;
        nChecked++;
    }
    EXPECT_GT(nChecked, 150);
}

TEST_F(AudioView, ZoomAndScrollKeepTheirLimits)
{
    Open(1, 512);
    // 9 zoom-ins from 1/512 reach 1/1, 5 more 32/1, then no more
    for (int i = 0; i < 14; i++)
        ASSERT_TRUE(ZoomAudioView(m_p, FALSE, TRUE, FALSE)) << i;
    EXPECT_EQ(m_p->hScale.nNumer, 32);
    EXPECT_EQ(m_p->hScale.lDenom, 1u);
    EXPECT_FALSE(ZoomAudioView(m_p, FALSE, TRUE, FALSE));
    EXPECT_EQ(GetIniInt("Audio View", "HZoomNumer", 0, NULL), 32);
    // the scroll bar moves the origin within the extent
    ASSERT_FALSE(m_p->hScale.bFits);
    SendMessage(m_hwnd, WM_HSCROLL, MAKEWPARAM(SB_BOTTOM, 0), (LPARAM)GetDlgItem(m_hwnd, AV_ID_HSCROLL));
    EXPECT_EQ(m_p->hScale.lOrigin, m_p->hScale.lMaxOrigin);
    SendMessage(m_hwnd, WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), (LPARAM)GetDlgItem(m_hwnd, AV_ID_HSCROLL));
    EXPECT_EQ(m_p->hScale.lOrigin, m_p->hScale.lMaxOrigin);
    SendMessage(m_hwnd, WM_HSCROLL, MAKEWPARAM(SB_TOP, 0), (LPARAM)GetDlgItem(m_hwnd, AV_ID_HSCROLL));
    EXPECT_EQ(m_p->hScale.lOrigin, 0);
    // out as far as it goes: the whole extent keeps at least 128 pixels
    ASSERT_TRUE(ZoomAudioView(m_p, FALSE, FALSE, TRUE));
    EXPECT_GE(SamplesToPixels(m_p->hScale.lExtent, AudioScale{ m_p->hScale.nNumer, m_p->hScale.lDenom }), 128);
    WriteIniString("Audio View", NULL, NULL, NULL);
}

TEST_F(AudioView, ARulerClickSetsNowSnappedToTheGrid)
{
    Open(1, 8);
    HWND hwndRuler = GetDlgItem(m_hwnd, AV_ID_RULER);
    LONG lRate = SEQGETSAMPLERATE();
    static const struct { int nSnap, x; } s_a[] = { { 0, 100 }, { 0, 3 }, { 480, 400 }, { -1, 500 } };
    for (const auto& c : s_a) {
        m_p->nSnap = c.nSnap;
        LONG t = PixelsToSamples(c.x, m_p->hScale);
        LONG want;
        if (c.nSnap == 0)
            want = g_pSeq->m_pTempoMap->SAMPLE2TICK(t, lRate);
        else if (c.nSnap < 0)
            want = g_pSeq->m_pTempoMap->SAMPLE2TICK(t - 0 <= LENGTH - t ? 0 : LENGTH, lRate);
        else {
            LONG tick = g_pSeq->m_pTempoMap->SAMPLE2TICK(t, lRate);
            want = (tick + 240) / 480 * 480;
        }
        SendMessage(hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, 5));
        SendMessage(hwndRuler, WM_LBUTTONUP, 0, MAKELPARAM(c.x, 5));
        EXPECT_EQ(g_pSeq->m_lNow, want) << "snap " << c.nSnap << " x " << c.x;
    }
    // playing: Now stays
    g_pSeq->SETNOW(0);
    m_p->nSnap = 0;
    g_bPlaying = TRUE;
    SendMessage(hwndRuler, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 5));
    SendMessage(hwndRuler, WM_LBUTTONUP, 0, MAKELPARAM(200, 5));
    g_bPlaying = FALSE;
    EXPECT_EQ(g_pSeq->m_lNow, 0);
    // a double-click switches the units
    SendMessage(hwndRuler, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 5));
    EXPECT_EQ(m_p->nUnits, 0);
    EXPECT_EQ(IsDlgButtonChecked(m_hwnd, AV_ID_SAMPLES), BST_CHECKED);
    Redraw();
    SaveScreenshot("audioview-samples-ruler", m_hwnd);
    SendMessage(hwndRuler, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 5));
    EXPECT_EQ(m_p->nUnits, 1);
    WriteIniString("Audio View", NULL, NULL, NULL);
}

TEST_F(AudioView, HintsRebuildRowsAndCloseWithTheSong)
{
    Open(1, 8);
    // a second audio event on the shown track: its row grows
    CAUDEVENT* pAud = m_pClip->GETAT(0).GETAUDEVENT()->CREATECLONE();
    ASSERT_TRUE(pAud);
    CEVENT e(pAud);
    e.SETTIME(g_pSeq->m_nTimebase * 8);
    ASSERT_TRUE(m_pClip->APPEND(e));
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TRACKEVENTS, 0);
    ASSERT_EQ(m_p->rows[0].items.size(), 2u);
    EXPECT_GT(m_p->rows[0].items[1].lStart, m_p->rows[0].items[0].lEnd);
    // a clip of a track it does not show changes nothing
    CTRACK* pOther = CTRACK::CREATE(g_pSeq, 5);
    CSTREAM* pOtherClip = CSTREAM::CREATE(pOther);
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_CLIPREMOVING, (LPARAM)pOtherClip);
    MSG msg;
    EXPECT_FALSE(PeekMessage(&msg, m_hwnd, WMU_SONGCHANGED, WMU_SONGCHANGED, PM_NOREMOVE));
    // a tempo change rebuilds at the next paint
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TEMPO, 0);
    EXPECT_TRUE(m_p->bRowsDirty);
    Redraw();
    EXPECT_FALSE(m_p->bRowsDirty);
    EXPECT_EQ(m_p->rows[0].items.size(), 2u);
    // a deleted track that is not shown changes nothing; the shown one leaves
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TRACKDELETED, 5);
    EXPECT_EQ(m_p->shownTracks.size(), 1u);
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TRACKDELETED, 0);
    EXPECT_TRUE(m_p->shownTracks.empty());
    Redraw();
    EXPECT_TRUE(m_p->rows.empty());
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_SONGCLOSING, 0);
    EXPECT_FALSE(IsWindow(m_hwnd));
}

TEST_F(AudioView, UnreadableAudioDrawsAnEmptyRowAndSaysSoOnce)
{
    SetWavePictureHook(UnreadableSource);
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    Open(1, 8);
    for (int i = 0; i < 3; i++) {
        InvalidateRect(GetDlgItem(m_hwnd, AV_ID_CLIPS), NULL, TRUE);
        Redraw();
    }
    ASSERT_EQ(driver.seen.size(), 1u);
    EXPECT_NE(driver.seen[0].AllText().find("\"sine\" on track 1 cannot be read"), std::string::npos)
        << driver.seen[0].AllText();
    EXPECT_FALSE(driver.bWatchdogFired);
    ASSERT_TRUE(IsWindow(m_hwnd));
    // the box and its name are there, no waveform inside it
    Pixels px = Grab(GetDlgItem(m_hwnd, AV_ID_CLIPS));
    DWORD dwPen = Rgb(GetRoleColor(CR_WINDOWTEXT));
    int nInside = 0;
    for (int x = 40; x < LENGTH / 8 - 2; x++)
        nInside += (int)PenRows(px, x, dwPen).size();
    EXPECT_EQ(nInside, 0);
    // the song's event is untouched
    EXPECT_EQ(m_pClip->GETAT(0).GETAUDEVENT()->GETDURATION(), LENGTH);
}

// the Snap-To dialog: a text typed in its box, then OK
TEST_F(AudioView, SnapToDialogTakesNoteValuesAndTicks)
{
    Open(1, 8);
    int tb = g_pSeq->m_nTimebase;
    static const struct { const char* psz; int nFrom; BOOL bOk; int want; } s_a[] = {
        { "0", 5, TRUE, 0 }, { "-1", 5, TRUE, -1 }, { "77", 5, TRUE, 77 }, { "Quarter", 5, TRUE, -1000 },
        { "Events", 5, TRUE, -1 }, { "32768", 5, FALSE, 5 }, { "-2", 5, FALSE, 5 }, { "abc", 5, FALSE, 5 },
    };
    for (const auto& c : s_a) {
        SCOPED_TRACE(c.psz);
        HWND hSnap = NULL;
        std::vector<CModalDriver::Action> actions = {
            [&](HWND h, const SeenDialog&) {
                hSnap = h;
                SetDlgItemText(h, 5776, c.psz);
                PostMessage(h, WM_COMMAND, IDOK, 0);
            },
            // the field error: its OK, then the dialog is cancelled
            [&](HWND h, const SeenDialog&) {
                PostMessage(h, WM_COMMAND, IDOK, 0);
                PostMessage(hSnap, WM_COMMAND, IDCANCEL, 0);
            },
        };
        CModalDriver driver(actions);
        int nSnap = c.nFrom;
        BOOL bOk = AudioSnapToDlg(&nSnap);
        EXPECT_EQ(bOk, c.bOk);
        EXPECT_EQ(nSnap, c.want == -1000 ? tb : c.want);
        ASSERT_GE(driver.seen.size(), 1u);
        EXPECT_EQ(driver.seen[0].sCaption, "Snap-To");
        EXPECT_EQ(driver.seen.size(), c.bOk ? 1u : 2u);
        EXPECT_FALSE(driver.bWatchdogFired);
    }
    // the dialog opens showing the snap: a note value by its name, else the ticks
    for (int nSnap : { tb, 0, 77 }) {
        std::string shown;
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            char sz[64] = "";
            GetDlgItemText(h, 5776, sz, sizeof sz);
            shown = sz;
            PostMessage(h, WM_COMMAND, IDCANCEL, 0);
        } });
        int n = nSnap;
        EXPECT_FALSE(AudioSnapToDlg(&n));
        EXPECT_EQ(n, nSnap);
        EXPECT_EQ(shown, nSnap == tb ? "Quarter" : nSnap == 0 ? "Samples" : "77") << nSnap;
    }
    // the view's button: the snap is the view's and is kept for the next view
    {
        CModalDriver driver({ [&](HWND h, const SeenDialog&) {
            SetDlgItemText(h, 5776, "240");
            PostMessage(h, WM_COMMAND, IDOK, 0);
        } });
        SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(AV_ID_SNAP, BN_CLICKED), (LPARAM)GetDlgItem(m_hwnd, AV_ID_SNAP));
    }
    EXPECT_EQ(m_p->nSnap, 240);
    EXPECT_EQ(GetIniInt("Audio View", "SnapNumer", 0, NULL), 240);
    EXPECT_EQ(GetIniInt("Audio View", "SnapDenom", 0, NULL), tb);
    WriteIniString("Audio View", NULL, NULL, NULL);
}

// Now moving off the pane pages the view; the line is drawn where Now is
TEST_F(AudioView, NowLinePagesTheViewAndIsDrawn)
{
    Open(1, 1);
    LONG lRate = SEQGETSAMPLERATE();
    HWND hwndClips = GetDlgItem(m_hwnd, AV_ID_CLIPS);
    RECT rc;
    GetClientRect(hwndClips, &rc);
    LONG lSpan = rc.right;                      // one pixel per sample
    ASSERT_FALSE(m_p->hScale.bFits);
    auto Now = [&](LONG lSample) {
        LONG t = g_pSeq->m_pTempoMap->SAMPLE2TICK(lSample, lRate);
        SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_NOW, t);
        Redraw();
        return g_pSeq->m_pTempoMap->TICK2SAMPLE(t, lRate);
    };
    // inside the pane: no scrolling
    LONG l = Now(lSpan / 2);
    EXPECT_EQ(m_p->hScale.lOrigin, 0);
    // past the right edge: Now lands at the left edge
    l = Now(3 * lSpan / 2);
    EXPECT_EQ(m_p->hScale.lOrigin, std::min(l, m_p->hScale.lMaxOrigin));
    // left of the pane: Now lands at the right edge, never before 0
    LONG l2 = Now(l - lSpan / 2 - 10);
    EXPECT_EQ(m_p->hScale.lOrigin, std::max(0L, l2 - lSpan));
    // the line: the column at Now inverted below the row (white there otherwise)
    Pixels px = Grab(hwndClips);
    int x = SamplesToPixels(l2, m_p->hScale), y = AudioRowTop(m_p, 1) + 20;
    ASSERT_GE(x, 0);
    ASSERT_LT(y, px.cy);
    EXPECT_EQ(px.At(x, y), 0u) << "x " << x;
    EXPECT_EQ(px.At(x + 3 < px.cx ? x + 3 : x - 3, y), 0xFFFFFFu);
    // a scroll step moves the line with the audio, and the view stays where it was scrolled to
    LONG lOrigin = m_p->hScale.lOrigin;
    SendMessage(m_hwnd, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), (LPARAM)GetDlgItem(m_hwnd, AV_ID_HSCROLL));
    Redraw();
    EXPECT_EQ(m_p->hScale.lOrigin, lOrigin + m_p->hScale.lLine);
    px = Grab(hwndClips);
    x = SamplesToPixels(l2, m_p->hScale);
    if (x >= 0 && x < px.cx) {
        EXPECT_EQ(px.At(x, y), 0u) << "x " << x;
    }
    // zooming keeps the line
    ASSERT_TRUE(ZoomAudioView(m_p, FALSE, FALSE, FALSE));
    Redraw();
    px = Grab(hwndClips);
    x = SamplesToPixels(m_p->lNowSample, m_p->hScale);
    if (x >= 0 && x < px.cx)
        EXPECT_EQ(px.At(x, y), 0u);
    WriteIniString("Audio View", NULL, NULL, NULL);
}

TEST_F(AudioView, StoredUnitsAndTheActiveViewsStateAreTaken)
{
    WriteIniInt("Audio View", "HUnits", 2, NULL);       // an old setting: musical time
    WriteIniInt("Audio View", "HZoomNumer", 7, NULL);   // no zoom the view takes: the default
    WriteIniLong("Audio View", "HZoomDenom", 3, NULL);
    LoadAudioViewSettings();
    GetAudioViewSettings()->nSnapNumer = 0;
    EXPECT_EQ(GetAudioViewSettings()->nUnits, 1);
    SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)g_hwndTrackView, 0);
    ASSERT_TRUE(OpenAudioView());
    m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
    m_p = AudioViewFromWindow(m_hwnd);
    ASSERT_TRUE(m_p);
    EXPECT_TRUE(IsZoomed(m_hwnd));
    EXPECT_EQ(IsDlgButtonChecked(m_hwnd, AV_ID_MBT), BST_CHECKED);
    EXPECT_EQ(m_p->hScale.nNumer, 1);
    EXPECT_EQ(m_p->hScale.lDenom, 512u);
    WriteIniString("Audio View", NULL, NULL, NULL);
}

TEST_F(AudioView, RowsLeftBehindByAnEditAreNotDrawnOrHit)
{
    Open(1, 8);
    ASSERT_EQ(m_p->rows[0].items.size(), 1u);
    // the event goes before the view hears of it (hints may come posted)
    ASSERT_TRUE(m_pClip->REMOVEAT(0));
    InvalidateRect(GetDlgItem(m_hwnd, AV_ID_CLIPS), NULL, TRUE);
    Redraw();
    AudioHit hit;
    EXPECT_FALSE(AudioHitTest(m_p, 20, AudioRowTop(m_p, 0) + 10, &hit));
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TRACKEVENTS, 0);
    EXPECT_TRUE(m_p->rows[0].items.empty());
    EXPECT_TRUE(IsWindow(m_hwnd));
}

TEST_F(AudioView, HitTestFindsTheEventAndItsZones)
{
    Open(1, 8);
    int top = AudioRowTop(m_p, 0), bottom = AudioRowTop(m_p, 1);
    static const struct { int dx, dy; BOOL bHit; int nZone; } s_a[] = {
        { 2, 2, TRUE, AUDHIT_NAME }, { 200, 20, TRUE, AUDHIT_BODY }, { 2, -3, TRUE, AUDHIT_LEVEL },
        { 600, 20, FALSE, 0 }, { 200, 70, FALSE, 0 },
    };
    for (const auto& c : s_a) {
        AudioHit hit;
        int y = c.dy < 0 ? bottom + c.dy : top + c.dy;
        EXPECT_EQ(AudioHitTest(m_p, c.dx, y, &hit), c.bHit) << c.dx << "," << c.dy;
        if (c.bHit) {
            EXPECT_EQ(hit.nRow, 0);
            EXPECT_EQ(hit.nItem, 0);
            EXPECT_EQ(hit.nZone, c.nZone) << c.dx << "," << c.dy;
        }
    }
}

TEST_F(AudioView, ADragOffThePaneScrollsALine)
{
    Open(2, 1);
    HWND hwndClips = GetDlgItem(m_hwnd, AV_ID_CLIPS);
    RECT rc;
    GetClientRect(hwndClips, &rc);
    int x = rc.right + 30, y = 10;
    EXPECT_TRUE(AudioAutoScroll(m_p, &y, &x));
    EXPECT_EQ(x, rc.right - 1);
    EXPECT_EQ(m_p->hScale.lOrigin, m_p->hScale.lLine);
    x = -5;
    EXPECT_TRUE(AudioAutoScroll(m_p, &y, &x));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(m_p->hScale.lOrigin, 0);
    x = -5;                                 // at the start: nothing to scroll
    EXPECT_FALSE(AudioAutoScroll(m_p, &y, &x));
    EXPECT_EQ(x, -5);
    WriteIniString("Audio View", NULL, NULL, NULL);
}

// a picture not ready, or playback without "DrawPlayingAudio": the row comes
// back at the next timer tick once it can be drawn
TEST_F(AudioView, RowsWaitingForPicturesAreRepaintedLater)
{
    DWORD dwPen = Rgb(GetRoleColor(CR_WINDOWTEXT));
    auto WaveColumns = [&]() {
        Pixels px = Grab(GetDlgItem(m_hwnd, AV_ID_CLIPS));
        int n = 0;
        for (int x = 40; x < LENGTH / 8 - 2; x++) n += !PenRows(px, x, dwPen).empty();
        return n;
    };
    s_pfnEngine = GetWavePictureHook();
    SetWavePictureHook(LateSource);
    s_late.nLate = 1000;
    Open(1, 8);
    EXPECT_EQ(WaveColumns(), 0);
    EXPECT_TRUE(m_p->bRedrawTimer);
    EXPECT_EQ(m_p->redrawRows, std::vector<int>{ 0 });
    s_late.nLate = 0;
    SendMessage(m_hwnd, WM_TIMER, 1, 0);
    Redraw();
    EXPECT_FALSE(m_p->bRedrawTimer);
    EXPECT_TRUE(m_p->redrawRows.empty());
    EXPECT_GT(WaveColumns(), 400);
    // playing: a dithered band instead, the row waits for the end of playback
    g_bPlaying = TRUE;
    InvalidateRect(GetDlgItem(m_hwnd, AV_ID_CLIPS), NULL, TRUE);
    Redraw();
    EXPECT_TRUE(m_p->bRedrawTimer);
    SendMessage(m_hwnd, WM_TIMER, 1, 0);
    EXPECT_TRUE(m_p->bRedrawTimer);             // still playing
    g_bPlaying = FALSE;
    SendMessage(m_hwnd, WM_TIMER, 1, 0);
    Redraw();
    EXPECT_FALSE(m_p->bRedrawTimer);
    EXPECT_GT(WaveColumns(), 400);
}

struct CountingClips : IClipVisitor {
    int n = 0;
    int Visit(CSelection*, CSTREAM*) override { n++; return 1; }
};

// the view's selection: one part active, the other kept
TEST_F(AudioView, SelectionGoesToItsActivePart)
{
    Open(1, 8);
    CAudSelection* pSel = (CAudSelection*)(CSelection*)SendMessage(m_hwnd, WMU_GETSELECTION, 0, 0);
    ASSERT_TRUE(pSel);
    ASSERT_EQ(pSel, m_p->pSelection);
    ASSERT_TRUE(pSel->pEvents && pSel->pTime);
    EXPECT_GE(pSel->pEvents->FindStream(m_pClip), 0);          // every shown clip can be selected in
    EXPECT_TRUE(pSel->IsEmpty());
    ASSERT_TRUE(pSel->pEvents->SelectRange(m_pClip, 0));
    EXPECT_FALSE(pSel->IsEmpty());
    EXPECT_TRUE(pSel->IsTrackSelected(0));
    // Thru covers the end of the audio, not the event's start
    EXPECT_EQ(pSel->GetThru(), SelSampleToTick(g_pSeq, LENGTH));
    EXPECT_EQ(pSel->GetThruSample(), pSel->pEvents->GetThruSample());
    // the time part is active: its empty range, the events kept aside
    pSel->bTimeSelect = 1;
    pSel->pTime->SetSelFrom(100);
    pSel->pTime->SetSelThru(200);
    EXPECT_EQ(pSel->GetFromSample(), 100);
    EXPECT_EQ(pSel->GetThruSample(), 200);
    EXPECT_FALSE(pSel->pEvents->IsEmpty());
    // never by filter, nothing by clips
    for (WORD bTime : { 0, 1 }) {
        pSel->bTimeSelect = bTime;
        EXPECT_FALSE(pSel->CanSelectByFilter());
        pSel->SelectByFilter();
        pSel->Rescale(120, 480);
        CountingClips v;
        EXPECT_TRUE(pSel->ForEachClip(&v));
        EXPECT_EQ(v.n, 0);
    }
    EXPECT_EQ(pSel->pTime->GetFromSample(), 100);
    EXPECT_FALSE(pSel->pEvents->IsEmpty());
    // a clone has both parts and the mode
    CSelection* pClone = pSel->Clone(g_pSeq);
    ASSERT_TRUE(pClone);
    CAudSelection* pC = dynamic_cast<CAudSelection*>(pClone);
    ASSERT_TRUE(pC);
    EXPECT_EQ(pC->bTimeSelect, 1);
    EXPECT_EQ(pC->GetThruSample(), 200);
    pC->bTimeSelect = 0;
    EXPECT_FALSE(pC->IsEmpty());
    delete pClone;
    pSel->bTimeSelect = 0;
}

// a selected event shows inverted in the active view, its track number too
TEST_F(AudioView, SelectedAudioIsDrawnInverted)
{
    Open(1, 8);
    DWORD dwC1 = Rgb(GetRoleColor(CR_WINDOWTEXT));
    HWND hwndClips = GetDlgItem(m_hwnd, AV_ID_CLIPS), hwndTracks = GetDlgItem(m_hwnd, AV_ID_TRACKPANE);
    auto Count = [&](HWND h) {
        Pixels px = Grab(h);
        int n = 0;
        for (DWORD d : px.px) n += (d & 0xFFFFFF) == dwC1;
        return n;
    };
    int nClips = Count(hwndClips), nTracks = Count(hwndTracks);
    ASSERT_TRUE(m_p->pSelection->pEvents->SelectRange(m_pClip, 0));
    Redraw();
    int h = AudioRowTop(m_p, 1) - AudioRowTop(m_p, 0);
    EXPECT_GT(Count(hwndClips), nClips + (LENGTH / 8) * h / 2);
    EXPECT_GT(Count(hwndTracks), nTracks + 100);
    SaveScreenshot("audioview-selected", m_hwnd);
}

} // namespace
