// Opening a Staff view: meters it refuses with its message, the automatic
// clef of a track, the 24-row limit, and the layout dialog's refusals.
#include "staffviewtest.h"
#include "support/modaldriver.h"
#include "support/screenshot.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "res_staff.h"

namespace {
const int Q = 480;
}

class StaffOpen : public StaffViewTest {};

struct MeterCase { int nBeats, nBeatValue; BOOL bOpens; };

// 16/4 and 32/8 are 16 quarter notes: refused with the message; 15/4 opens.
TEST_F(StaffOpen, MetersOfSixteenQuartersAreRefused)
{
    static const MeterCase s_a[] = { { 16, 2, FALSE }, { 32, 3, FALSE }, { 15, 2, TRUE }, { 4, 2, TRUE },
                                     { 12, 3, TRUE }, { 17, 2, FALSE } };
    for (const MeterCase& c : s_a) {
        SCOPED_TRACE(std::to_string(c.nBeats) + "/" + std::to_string(1 << c.nBeatValue));
        SetMeter(c.nBeats, c.nBeatValue);
        AddNotes(1, { { 0, Q, 60 } });
        CModalDriver driver({ CModalDriver::Press(IDOK) });
        HWND hwnd = Open();
        if (c.bOpens) {
            EXPECT_TRUE(hwnd);
            EXPECT_TRUE(driver.seen.empty());
        } else {
            EXPECT_FALSE(hwnd);
            ASSERT_EQ(driver.seen.size(), 1u);
            EXPECT_NE(driver.seen[0].AllText().find("longer than 16 quarter notes"), std::string::npos)
                << driver.seen[0].AllText();
            // the song is untouched
            EXPECT_EQ(Track(1)->m_streams.GETAT(0)->GETCOUNT(), 1);
        }
        if (hwnd) {
            SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
            m_hwnd = NULL;
        }
        Track(1)->m_streams.GETAT(0)->REMOVEALL();
    }
}

struct ClefCase { int nLow, nHigh; int nClef; int nSplit; };

// The automatic clef from a track's lowest and highest notes.
TEST_F(StaffOpen, AutomaticClef)
{
    static const ClefCase s_a[] = {
        { 48, 72, 0, 60 },                  // spans both: a grand staff split at 60
        { 36, 60, CLEF_BASS, 0 },           // (36 + 60) = 96 < 120
        { 60, 72, CLEF_TREBLE, 0 },
        { 59, 61, CLEF_TREBLE, 0 },         // 120: treble
        { 58, 61, CLEF_BASS, 0 },           // 119 with its low bit cleared is 118
        { 128, -1, CLEF_TREBLE, 0 },        // no notes
    };
    for (const ClefCase& c : s_a) {
        SCOPED_TRACE(std::to_string(c.nLow) + ".." + std::to_string(c.nHigh));
        DWORD dw = StaffAutoAttr(c.nLow, c.nHigh);
        EXPECT_EQ(StaffAttrGetSplit(dw), c.nSplit);
        if (!c.nSplit)
            EXPECT_EQ((short)StaffAttrGetClef(dw), c.nClef);
    }
    // decided once and stored in the track
    AddNotes(1, { { 0, Q, 36 }, { Q, Q, 60 } });
    DWORD dw = ChooseStaffClef(Track(1));
    EXPECT_EQ((short)StaffAttrGetClef(dw), CLEF_BASS);
    EXPECT_EQ(TrackGetStaffAttr(Track(1)), dw);
    AddNotes(1, { { 2 * Q, Q, 84 } });
    EXPECT_EQ(ChooseStaffClef(Track(1)), dw);
}

// Thirteen grand staves need 26 rows: only the first twelve are shown.
TEST_F(StaffOpen, ThirteenGrandStavesShowTwelve)
{
    for (int t = 0; t < 13; t++)
        AddNotes(t, { { 0, Q, 48 }, { Q, Q, 72 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    EXPECT_EQ(pv->m_nTrackCount, 12);
    EXPECT_EQ(pv->m_nRowCount, 24);
    EXPECT_EQ(pv->m_trackDict.GETCOUNT(), 12);
}

// With 24 rows in use, Treble/Bass for a single staff shows message 1129
// with 24 and changes nothing; a split pitch of 0 is stored as 1.
TEST_F(StaffOpen, LayoutDialogRefusesAStaffPastTwentyFour)
{
    for (int t = 0; t < 11; t++)
        AddNotes(t, { { 0, Q, 48 }, { Q, Q, 72 } });
    AddNotes(11, { { 0, Q, 67 } });
    AddNotes(12, { { 0, Q, 69 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    ASSERT_EQ(pv->m_nRowCount, 24);
    DWORD dwBefore = TrackGetStaffAttr(Track(11));
    HWND hLayout = NULL;
    CModalDriver driver({
        [&](HWND hDlg, const SeenDialog&) {
            hLayout = hDlg;
            SendDlgItemMessage(hDlg, IDC_STAFF_TRACKS, LB_SETCURSEL, 11, 0);
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_STAFF_TRACKS, LBN_SELCHANGE),
                        (LPARAM)GetDlgItem(hDlg, IDC_STAFF_TRACKS));
            SendDlgItemMessage(hDlg, IDC_STAFF_CLEF, CB_SETCURSEL, 2, 0);
            PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDC_STAFF_CLEF, CBN_SELCHANGE),
                        (LPARAM)GetDlgItem(hDlg, IDC_STAFF_CLEF));
        },
        [&](HWND hBox, const SeenDialog&) {
            PostMessage(hBox, WM_COMMAND, IDOK, 0);
            PostMessage(hLayout, WM_COMMAND, IDOK, 0);
        },
    });
    SendMessage(m_hwnd, WM_COMMAND, MAKEWPARAM(SV_ID_LAYOUT, BN_CLICKED), (LPARAM)GetDlgItem(m_hwnd, SV_ID_LAYOUT));
    ASSERT_EQ(driver.seen.size(), 2u);
    EXPECT_EQ(driver.seen[0].sCaption, "Staff View Layout");
    EXPECT_NE(driver.seen[1].AllText().find("maximum of 24 already in use"), std::string::npos)
        << driver.seen[1].AllText();
    EXPECT_EQ(pv->m_nRowCount, 24);
    EXPECT_EQ(pv->m_aTracks[11].bSplit, 0);
    EXPECT_EQ(TrackGetStaffAttr(Track(11)), dwBefore);

    SetStaffTrackSplit(pv, 0, 0);
    EXPECT_EQ(pv->m_aTracks[0].bSplit, 1);
    EXPECT_EQ(StaffAttrGetSplit(TrackGetStaffAttr(Track(0))), 1);
}

// Bass for a grand staff removes its second row; later tracks move up.
TEST_F(StaffOpen, ClefChangesMoveTheRows)
{
    AddNotes(0, { { 0, Q, 48 }, { Q, Q, 72 } });
    AddNotes(1, { { 0, Q, 67 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    ASSERT_EQ(pv->m_nRowCount, 3);
    EXPECT_EQ(pv->m_aTracks[1].bFirstRow, 2);
    ASSERT_TRUE(SetStaffTrackClef(pv, 0, 1));
    EXPECT_EQ(pv->m_nRowCount, 2);
    EXPECT_EQ(pv->m_aTracks[0].bSplit, 0);
    EXPECT_EQ(pv->m_aTracks[1].bFirstRow, 1);
    EXPECT_EQ(pv->m_anRowClef[0], CLEF_BASS);
    EXPECT_EQ(pv->m_anRowClef[1], CLEF_TREBLE);
    ASSERT_TRUE(SetStaffTrackClef(pv, 1, 2));
    EXPECT_EQ(pv->m_nRowCount, 3);
    EXPECT_EQ(pv->m_aTracks[1].bSplit, 60);
    EXPECT_EQ(pv->m_anRowClef[1], CLEF_TREBLE);
    EXPECT_EQ(pv->m_anRowClef[2], CLEF_BASS);
    EXPECT_NE(RebuildStaffView(m_hwnd, pv, -1), STAFFBUILD_GONE);
}

// An edit of one shown track repaints only that track's band of the pane; an
// edit of a track the view does not show repaints nothing.
TEST_F(StaffOpen, TrackEditRepaintsItsBand)
{
    AddNotes(1, { { 0, Q, 67 } });
    AddNotes(2, { { 0, Q, 69 } });
    AddNotes(3, { { 0, Q, 71 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    UpdateWindow(pv->m_hwndPane);
    RECT rcPane;
    GetClientRect(pv->m_hwndPane, &rcPane);
    struct { int nTrack; BOOL bAny, bBand; } s_a[] = { { 2, TRUE, TRUE }, { 7, FALSE, FALSE }, { -1, TRUE, FALSE } };
    for (auto& c : s_a) {
        SCOPED_TRACE(c.nTrack);
        ValidateRect(pv->m_hwndPane, NULL);
        SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_TRACKEVENTS, c.nTrack);
        RECT rc = {};
        BOOL bAny = GetUpdateRect(pv->m_hwndPane, &rc, FALSE);
        EXPECT_EQ(bAny, c.bAny);
        if (!bAny) continue;
        if (c.bBand) {
            // between the bottom line of the row above and the top line of the row below
            EXPECT_EQ(rc.top, pv->m_aRows[0].m_y + 4 * pv->m_metrics.nStaffSpace);
            EXPECT_EQ(rc.bottom, pv->m_aRows[2].m_y);
        } else {
            EXPECT_EQ(rc.top, 0);
            EXPECT_EQ(rc.bottom, rcPane.bottom);
        }
    }
}

// Now inside the laid-out measures moves only the Now line; Now beyond them
// turns the page to Now (with the header after a jump of more than a beat),
// unless Scroll Lock is on.
TEST_F(StaffOpen, NowFollowsOffThePage)
{
    for (int i = 0; i < 400; i++)
        AddNotes(1, { { (LONG)i * 480, 470, 60 + i % 12 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    UpdateWindow(pv->m_hwndPane);
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_NOW, 960);
    EXPECT_EQ(pv->m_lFirstTick, 0);
    EXPECT_NE(pv->m_nNowMarkerX, (int)STAFF_X_NONE);
    int xAt960 = pv->m_nNowMarkerX;
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_NOW, 1440);
    EXPECT_GT(pv->m_nNowMarkerX, xAt960);
    LONG lFar = 1920L * 150;
    if (GetKeyState(VK_SCROLL) & 1) GTEST_SKIP() << "Scroll Lock is on on this display";
    SendMessage(m_hwnd, WMU_SONGCHANGED, HINT_NOW, lFar);
    EXPECT_EQ(pv->m_lFirstTick, lFar);
    EXPECT_EQ(pv->m_bWithHeader, 1);
    EXPECT_EQ(GetScrollPos(GetDlgItem(m_hwnd, SV_ID_HSCROLL), SB_CTL), 151);
}

// The layout running out of memory reports "Out of memory." once and closes
// the view after the build has returned; the song keeps its events.
TEST_F(StaffOpen, OutOfMemoryClosesTheViewSafely)
{
    AddNotes(1, { { 0, 230, 60 } });
    // from measure 90 on, eight tracks of chords of ten in sixteenths: far more nodes than the first page took
    const LONG lDense = 1920L * 89;
    for (int t = 1; t <= 8; t++)
        for (int i = 0; i < 16 * 30; i++)
            for (int k = 0; k < 10; k++)
                AddNotes(t, { { lDense + (LONG)i * 120, 110, 50 + k * 3 + i % 5 } });
    int nEvents = Track(1)->m_streams.GETAT(0)->GETCOUNT();
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    pv->m_heap.SetCap(pv->m_heap.GetUsed());
    CModalDriver driver({ CModalDriver::Press(IDOK) });
    size_t cbBefore = pv->m_heap.GetUsed();
    SendMessage(m_hwnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 100), 0);
    ASSERT_EQ(driver.seen.size(), 1u) << cbBefore << " " << pv->m_heap.GetUsed() << " " << pv->m_lFirstTick << " " << pv->m_nLastSlot;
    EXPECT_NE(driver.seen[0].AllText().find("Out of memory."), std::string::npos) << driver.seen[0].AllText();
    EXPECT_TRUE(IsWindow(m_hwnd));       // still there while the handler runs
    for (int i = 0; i < 50 && IsWindow(m_hwnd); i++) {
        CTestFrame::Pump();
        Sleep(10);
    }
    EXPECT_FALSE(IsWindow(m_hwnd));
    m_hwnd = NULL;
    EXPECT_EQ(Track(1)->m_streams.GETAT(0)->GETCOUNT(), nEvents);
}

namespace {
RECT RectIn(HWND hwndParent, HWND hwnd)
{
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    MapWindowPoints(NULL, hwndParent, (POINT*)&rc, 2);
    return rc;
}

// a click of the left button at (x, y) of a scroll bar: its tracking loop ends at the queued release
void ClickBar(HWND hwndBar, int x, int y)
{
    PostMessage(hwndBar, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    SendMessage(hwndBar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    CTestFrame::Pump();
}
} // namespace

// The view's scroll bars are child bars beside the pane, not the window's own:
// across the measures (1 .. 128 for a short song), down the staff rows; their
// arrows step a beat or a row, the trough pages a measure.
TEST_F(StaffOpen, ScrollBarsBesideThePane)
{
    for (int t = 1; t <= 3; t++)
        AddNotes(t, { { 0, Q, 60 }, { 4 * Q, Q, 62 } });
    ASSERT_TRUE(Open());
    CStaffView* pv = View();
    EXPECT_FALSE(GetWindowLong(m_hwnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL));
    HWND hwndH = GetDlgItem(m_hwnd, SV_ID_HSCROLL), hwndV = GetDlgItem(m_hwnd, SV_ID_VSCROLL);
    ASSERT_TRUE(hwndH && hwndV);
    ASSERT_EQ(pv->m_nRowCount, 3);
    int nMin = -1, nMax = -1;
    GetScrollRange(hwndH, SB_CTL, &nMin, &nMax);
    EXPECT_EQ(nMin, 1);
    EXPECT_EQ(nMax, 128);
    EXPECT_EQ(GetScrollPos(hwndH, SB_CTL), 1);
    GetScrollRange(hwndV, SB_CTL, &nMin, &nMax);
    EXPECT_EQ(nMin, 0);
    EXPECT_EQ(nMax, 2);
    EXPECT_EQ(GetScrollPos(hwndV, SB_CTL), 0);

    // laid out beside the pane and the ruler, inside the client area
    RECT rcClient, rcPane = RectIn(m_hwnd, pv->m_hwndPane), rcRuler = RectIn(m_hwnd, pv->m_hwndRuler);
    RECT rcH = RectIn(m_hwnd, hwndH), rcV = RectIn(m_hwnd, hwndV);
    GetClientRect(m_hwnd, &rcClient);
    EXPECT_EQ(rcV.left, rcPane.right);
    EXPECT_EQ(rcV.right, rcClient.right);
    EXPECT_EQ(rcV.top, rcRuler.top);
    EXPECT_EQ(rcH.top, rcPane.bottom);
    EXPECT_EQ(rcH.bottom, rcClient.bottom);
    EXPECT_EQ(rcH.right, rcPane.right);
    EXPECT_EQ(rcRuler.right, rcPane.right);
    UpdateWindow(m_hwnd);
    SaveScreenshot("staff-scrollbars");

    // clicks on the bars: right arrow a beat, trough right of the thumb a measure
    int cxArrow = GetSystemMetrics(SM_CXHSCROLL), cyArrow = GetSystemMetrics(SM_CYVSCROLL);
    int cxH = rcH.right - rcH.left, cyH = rcH.bottom - rcH.top, cyV = rcV.bottom - rcV.top;
    ClickBar(hwndH, cxH - cxArrow / 2, cyH / 2);
    EXPECT_EQ(pv->m_lFirstTick, Q);
    ClickBar(hwndH, cxH - 2 * cxArrow, cyH / 2);
    EXPECT_EQ(pv->m_lFirstTick, 4 * Q);
    EXPECT_EQ(pv->m_bWithHeader, 1);
    EXPECT_EQ(GetScrollPos(hwndH, SB_CTL), 2);
    ClickBar(hwndV, (rcV.right - rcV.left) / 2, cyV - cyArrow / 2);
    EXPECT_EQ(pv->m_nTopRow, 1);
    EXPECT_EQ(GetScrollPos(hwndV, SB_CTL), 1);
    // the keys move the bars too
    SendMessage(m_hwnd, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(pv->m_lFirstTick, 0);
    EXPECT_EQ(GetScrollPos(hwndH, SB_CTL), 1);
    SendMessage(m_hwnd, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(pv->m_nTopRow, 0);
    EXPECT_EQ(GetScrollPos(hwndV, SB_CTL), 0);
}

// The glyph metrics of a size measured once serve the next view of that size;
// another size is measured for itself, and a printer-like mapping never shares them.
TEST_F(StaffOpen, GlyphMetricsByFontSize)
{
    HDC hdcScreen = GetDC(NULL);
    HDC hdc = CreateCompatibleDC(hdcScreen);
    ReleaseDC(NULL, hdcScreen);
    ASSERT_TRUE(hdc);
    struct Seen { int nSpace, nHead, nAdvanceQ; };
    auto measure = [&](int nPoints) {
        CStaffView v;
        EXPECT_TRUE(CreateStaffFontsOn(&v, hdc, nPoints));
        return Seen{ v.m_metrics.nStaffSpace, v.m_metrics.nHeadWidth, v.m_anAdvance['q'] };
    };
    Seen a = measure(26), b = measure(26), c = measure(52), d = measure(52);
    EXPECT_EQ(a.nSpace, b.nSpace);
    EXPECT_EQ(a.nHead, b.nHead);
    EXPECT_EQ(a.nAdvanceQ, b.nAdvanceQ);
    EXPECT_GT(a.nSpace, 1);
    EXPECT_GT(c.nSpace, a.nSpace);
    EXPECT_GT(c.nHead, a.nHead);
    EXPECT_EQ(c.nSpace, d.nSpace);
    // in a scaled mapping the boxes are measured in its units
    SetMapMode(hdc, MM_ANISOTROPIC);
    SetWindowExtEx(hdc, 2, 2, NULL);
    SetViewportExtEx(hdc, 1, 1, NULL);
    Seen e = measure(26);
    EXPECT_GT(e.nHead, a.nHead);
    DeleteDC(hdc);
}

// The toolbar's Res label shows its whole text, the Res box its items as the
// note pictures they name, whole and centred, and the boxes after them do not
// overlap them.
TEST_F(StaffOpen, ResolutionBoxShowsItsNotePictures)
{
    AddNotes(0, { { 0, Q, 67 } });
    ASSERT_TRUE(Open());
    HWND hLabel = GetDlgItem(m_hwnd, SV_ID_RESLABEL), hRes = GetDlgItem(m_hwnd, SV_ID_RES);
    ASSERT_TRUE(hLabel && hRes);
    char sz[64] = "";
    GetWindowTextA(hLabel, sz, sizeof sz);
    RECT rcLabel;
    GetClientRect(hLabel, &rcLabel);
    HDC hdcLabel = GetDC(hLabel);
    HGDIOBJ hOldFont = SelectObject(hdcLabel, (HFONT)SendMessage(hLabel, WM_GETFONT, 0, 0));
    SIZE sizeText = { 0, 0 };
    GetTextExtentPoint32A(hdcLabel, sz, (int)strlen(sz), &sizeText);
    SelectObject(hdcLabel, hOldFont);
    ReleaseDC(hLabel, hdcLabel);
    EXPECT_GE(rcLabel.right, sizeText.cx) << sz;

    static const char* const s_apszItems[] = { "Note04", "Note08", "Note16", "Note32" };
    ASSERT_EQ((int)SendMessage(hRes, CB_GETCOUNT, 0, 0), 4);
    for (int i = 0; i < 4; i++) {
        SendMessageA(hRes, CB_GETLBTEXT, i, (LPARAM)sz);
        EXPECT_STREQ(sz, s_apszItems[i]);
    }
    HBITMAP hbm32 = LoadBitmap(GetModuleHandle(NULL), "Note32");
    ASSERT_TRUE(hbm32);
    BITMAP bm;
    GetObject(hbm32, sizeof bm, &bm);
    DeleteObject(hbm32);
    EXPECT_EQ((int)SendMessage(hRes, CB_GETITEMHEIGHT, 0, 0), bm.bmHeight) << "the item is as high as Note32";
    COMBOBOXINFO cbi = { sizeof cbi };
    ASSERT_TRUE(GetComboBoxInfo(hRes, &cbi));
    ASSERT_GE(cbi.rcItem.right - cbi.rcItem.left, bm.bmWidth);

    // each choice shows its own picture: as many ink pixels as the picture has
    for (int r = 0; r < 4; r++) {
        SCOPED_TRACE(s_apszItems[r]);
        SendMessage(hRes, CB_SETCURSEL, r, 0);
        SetFocus(g_hwndFrame);          // drawn unselected: the ink in the window text colour
        InvalidateRect(hRes, NULL, TRUE);
        UpdateWindow(hRes);
        HBITMAP hbm = LoadBitmap(GetModuleHandle(NULL), s_apszItems[r]);
        ASSERT_TRUE(hbm);
        GetObject(hbm, sizeof bm, &bm);
        HDC hdcPic = CreateCompatibleDC(NULL);
        HGDIOBJ hOld = SelectObject(hdcPic, hbm);
        int nInk = 0;
        for (int y = 0; y < bm.bmHeight; y++)
            for (int x = 0; x < bm.bmWidth; x++)
                nInk += GetPixel(hdcPic, x, y) == RGB(0, 0, 0);
        SelectObject(hdcPic, hOld);
        DeleteDC(hdcPic);
        DeleteObject(hbm);
        HDC hdc = GetDC(hRes);
        int nShown = 0, xMin = 9999, xMax = -1;
        for (int y = cbi.rcItem.top; y < cbi.rcItem.bottom; y++)
            for (int x = cbi.rcItem.left; x < cbi.rcItem.right; x++)
                if (GetPixel(hdc, x, y) == GetSysColor(COLOR_WINDOWTEXT)) {
                    nShown++;
                    xMin = std::min(xMin, x);
                    xMax = std::max(xMax, x);
                }
        ReleaseDC(hRes, hdc);
        EXPECT_GT(nInk, 0);
        EXPECT_EQ(nShown, nInk);
        int nLeft = xMin - cbi.rcItem.left, nRight = cbi.rcItem.right - 1 - xMax;
        EXPECT_LE(std::abs(nLeft - nRight), bm.bmWidth) << "centred in the item";
    }
    SendMessage(hRes, CB_SETCURSEL, 2, 0);
    // left to right without overlap: label, box, Fill, Trim, position
    int aid[] = { SV_ID_RESLABEL, SV_ID_RES, SV_ID_FILL, SV_ID_TRIM, SV_ID_POSITION };
    for (int i = 0; i + 1 < 5; i++) {
        RECT a, b;
        GetWindowRect(GetDlgItem(m_hwnd, aid[i]), &a);
        GetWindowRect(GetDlgItem(m_hwnd, aid[i + 1]), &b);
        EXPECT_LE(a.right, b.left) << aid[i] << " overlaps " << aid[i + 1];
    }
}
