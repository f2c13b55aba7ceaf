// The Big Time view in a real frame, opened by its menu command: the digits
// it draws (recorded in a metafile through WM_PRINTCLIENT) at several times
// in both formats, the click that switches format and its setting, the
// colours, the font, and a cancelled font choice.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "tarvek.h"
#include "resource.h"
#include "core/song.h"
#include "shell/helpers/inifile.h"
#include "shell/viewbase/viewproto.h"
#include "app/frame/frame.h"
#include "app/commands/menus.h"
#include "utilviews/bigtime/bigtime.h"

namespace {

// what one paint drew: its texts, and the colours and font in force at the last
struct Drawn {
    // The metafile's text records land here in drawing order, one entry each, so the size tells
    // how many pieces of text the view drew in one paint.
    std::vector<std::string> texts;
    // CLR_INVALID stays in place when a paint sets no colour at all, so such a paint fails a
    // comparison with a real colour instead of passing by chance.
    COLORREF crText = CLR_INVALID, crBack = CLR_INVALID;
    std::string sFace;
    LONG lWeight = 0;
};

// EnumEnhMetaFile calls this once for each record, with the Drawn to fill in lParam. Text is
// appended, while colours and font are overwritten, so the last record of each kind wins. Record
// types without a case are passed over.
int CALLBACK CollectRecord(HDC, HANDLETABLE*, const ENHMETARECORD* pRec, int, LPARAM lParam)
{
    Drawn& d = *(Drawn*)lParam;
    switch (pRec->iType) {
    case EMR_EXTTEXTOUTW: {
        const EMREXTTEXTOUTW* p = (const EMREXTTEXTOUTW*)pRec;
        // offString counts bytes from the start of the whole record, not from emrtext, hence the
        // cast to BYTE before adding it.
        const WCHAR* pw = (const WCHAR*)((const BYTE*)p + p->emrtext.offString);
        std::string s;
        // The text in the record is bounded by nChars and need not end in a zero. Dropping the
        // high byte of each character loses nothing for digits and colons.
        for (DWORD i = 0; i < p->emrtext.nChars; i++) s += (char)pw[i];
        d.texts.push_back(s);
        break;
    }
    case EMR_EXTTEXTOUTA: {
        const EMREXTTEXTOUTA* p = (const EMREXTTEXTOUTA*)pRec;
        d.texts.push_back(std::string((const char*)p + p->emrtext.offString, p->emrtext.nChars));
        break;
    }
    case EMR_SETTEXTCOLOR: d.crText = ((const EMRSETTEXTCOLOR*)pRec)->crColor; break;
    case EMR_SETBKCOLOR: d.crBack = ((const EMRSETBKCOLOR*)pRec)->crColor; break;
    case EMR_EXTCREATEFONTINDIRECTW: {
        const LOGFONTW& lf = ((const EMREXTCREATEFONTINDIRECTW*)pRec)->elfw.elfLogFont;
        d.sFace.clear();
        // The face is cut at its zero or at LF_FACESIZE, whichever comes first, so a name that
        // fills the array is not read past its end.
        for (int i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; i++) d.sFace += (char)lf.lfFaceName[i];
        d.lWeight = lf.lfWeight;
        break;
    }
    }
    // A nonzero result keeps the enumeration going; zero would stop it and lose the records that
    // follow.
    return 1;
}

// Has the view paint itself into an in-memory metafile and reads the records back. The paint is
// asked for directly, so it does not depend on an invalid region or on what the screen shows.
Drawn Record(HWND hwnd)
{
    Drawn d;
    HDC hdc = CreateEnhMetaFile(NULL, NULL, NULL, NULL);
    // An EXPECT and a plain return are used because ASSERT macros work only in functions that
    // return void.
    EXPECT_TRUE(hdc);
    if (!hdc)
        return d;
    SendMessage(hwnd, WM_PRINTCLIENT, (WPARAM)hdc, PRF_CLIENT);
    // Closing ends the recording and gives the handle to enumerate; the metafile DC is gone after
    // this and must not be used again.
    HENHMETAFILE hemf = CloseEnhMetaFile(hdc);
    // No target DC or rectangle is needed, since the callback only reads the records and plays
    // none of them.
    EnumEnhMetaFile(NULL, hemf, CollectRecord, &d, NULL);
    DeleteEnhMetaFile(hemf);
    return d;
}

class BigTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame = std::make_unique<CTestFrame>(900, 600);
        ASSERT_TRUE(m_frame->hwnd());
        WNDCLASS wc;
        // A window class stays registered for the life of the process and a second registration
        // would fail, so only the first test to get here registers it.
        if (!GetClassInfo(GetModuleHandle(NULL), "BIGDIG.1", &wc))
            ASSERT_TRUE(RegisterBigTimeViewClass(GetModuleHandle(NULL)));
        // A NULL key removes the whole section, so each test starts from the default settings.
        // TearDown does the same to leave nothing behind for others.
        WritePrivateProfileString("Big Time", NULL, NULL, GetIniFile());
        g_pSeq = CSEQ::CREATE();
        ASSERT_TRUE(g_pSeq);
    }
    void TearDown() override
    {
        // The view goes first, then the frame, and the song last, so no window is left that could
        // still look at g_pSeq when it is destroyed.
        Close();
        m_frame.reset();
        CSEQ::DESTROY(g_pSeq);
        g_pSeq = nullptr;
        WritePrivateProfileString("Big Time", NULL, NULL, GetIniFile());
    }
    HWND Open()
    {
        SendMessage(m_frame->hwnd(), WM_COMMAND, IDM_VIEW_BIGTIME, 0);
        CTestFrame::Pump();
        return GetBigTimeViewWnd();
    }
    void Close()
    {
        // With no view open this does nothing, so TearDown may call it after a test that has
        // closed the view itself. An MDI child is destroyed through its client, which keeps the
        // client's own records right.
        if (HWND hwnd = GetBigTimeViewWnd())
            SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
        CTestFrame::Pump();
    }
    void SetNow(LONG t)
    {
        // The position moves before the views hear of it, so a view that reads the song while
        // handling the hint finds the new time.
        g_pSeq->SETNOW(t);
        NotifyViews(NULL, HINT_NOW, t);
    }
    std::unique_ptr<CTestFrame> m_frame;
};

TEST_F(BigTime, MenuCommandOpensOneViewThatFitsItsText)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    char szClass[32] = "", szTitle[64] = "";
    GetClassName(hwnd, szClass, sizeof szClass);
    GetWindowText(hwnd, szTitle, sizeof szTitle);
    EXPECT_STREQ("BIGDIG.1", szClass);
    EXPECT_STREQ(GetMenuItemText(IDM_VIEW_BIGTIME), szTitle);
    EXPECT_EQ(IDM_VIEW_BIGTIME, (int)SendMessage(hwnd, WMU_GETVIEWCOMMAND, 0, 0));

    // the widest text fits the client area, measured in the face the view draws with
    Drawn drawn = Record(hwnd);
    // Without a recorded face the measurement below would use some substitute font and prove
    // nothing about the view.
    ASSERT_FALSE(drawn.sFace.empty());
    HDC hdc = GetDC(hwnd);
    LOGFONT lf = {};
    // A negative height asks for the character height without internal leading. 30 points at 96
    // pixels an inch give MulDiv(30, 96, 72) = 40, so lfHeight is -40.
    lf.lfHeight = -MulDiv(30, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    lf.lfWeight = 900;
    lstrcpyn(lf.lfFaceName, drawn.sFace.c_str(), LF_FACESIZE);
    HFONT hf = CreateFontIndirect(&lf);
    HGDIOBJ hOld = SelectObject(hdc, hf);
    SIZE size;
    GetTextExtentPoint32(hdc, "10000:99:000", 12, &size);
    // The old font goes back first, because a font must not be deleted while a DC has it selected.
    SelectObject(hdc, hOld);
    DeleteObject(hf);
    ReleaseDC(hwnd, hdc);
    RECT rc;
    GetClientRect(hwnd, &rc);
    EXPECT_GE(rc.right, size.cx);
    EXPECT_GE(rc.bottom, size.cy);

    // the command again brings the same view forward
    EXPECT_EQ(hwnd, Open());
    int nViews = 0;
    for (HWND h = GetWindow(g_hwndMDIClient, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetClassName(h, szClass, sizeof szClass) && !lstrcmp(szClass, "BIGDIG.1")) nViews++;
    EXPECT_EQ(1, nViews);

    Close();
    EXPECT_FALSE(GetBigTimeViewWnd());
}

TEST_F(BigTime, DigitsFollowNowInBothFormats)
{
    // 4/4 at 120 ticks a beat, 120 beats a minute: a beat is half a second
    ASSERT_EQ(120, (int)g_pSeq->m_nTimebase);
    // A bar is 480 ticks and a second 240. 3660 ticks are 7 bars, 2 beats and 60 ticks, so
    // 8:03:060; they are also 15.25 seconds, and 0.25 * 30 frames = 7.5 is cut to 07. In the same
    // way 119 ticks give frame 14.875, shown as 14.
    static const struct { LONG t; const char* pszMbt; const char* pszSmpte; } s_aCases[] = {
        { 0, "1:01:000", "00:00:00:00" },
        { 119, "1:01:119", "00:00:00:14" },
        { 480, "2:01:000", "00:00:02:00" },
        { 7 * 480 + 2 * 120 + 60, "8:03:060", "00:00:15:07" },
        { 120 * 60 * 2, "31:01:000", "00:01:00:00" },
    };
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    for (auto& c : s_aCases) {
        SetNow(c.t);
        Drawn d = Record(hwnd);
        ASSERT_EQ(1u, d.texts.size()) << c.t;
        EXPECT_EQ(c.pszMbt, d.texts[0]) << c.t;
    }
    // a click switches to SMPTE time and keeps the choice
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    // The default passed here is 0, the opposite of what is expected, so a setting that was never
    // written fails the check.
    EXPECT_EQ(1, GetIniInt("Big Time", "SMPTE", 0, NULL));
    for (auto& c : s_aCases) {
        SetNow(c.t);
        Drawn d = Record(hwnd);
        ASSERT_EQ(1u, d.texts.size()) << c.t;
        EXPECT_EQ(c.pszSmpte, d.texts[0]) << c.t;
    }
    // the choice survives closing and opening again
    Close();
    hwnd = Open();
    ASSERT_TRUE(hwnd);
    SetNow(480);
    EXPECT_EQ("00:00:02:00", Record(hwnd).texts.at(0));
    // and a second click goes back
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    // Only the press has been sent by now, so the switch and the saved setting come with the
    // button going down, not with its release.
    EXPECT_EQ(0, GetIniInt("Big Time", "SMPTE", 1, NULL));
    EXPECT_EQ("2:01:000", Record(hwnd).texts.at(0));
}

TEST_F(BigTime, ColoursAndFontComeFromTheSettings)
{
    // The colour is a decimal COLORREF with red in the low byte: 65280 is 255 * 256, pure green.
    // Black digits are the case that turns the background white.
    static const struct { const char* pszColor; COLORREF crText, crBack; } s_aCases[] = {
        { NULL, RGB(255, 0, 0), RGB(0, 0, 0) },             // default: red on black
        { "0", RGB(0, 0, 0), RGB(255, 255, 255) },          // black digits on white
        { "65280", RGB(0, 255, 0), RGB(0, 0, 0) },
    };
    for (auto& c : s_aCases) {
        // A NULL value deletes the key, which gives the first case its default. The setting is
        // written before the view opens, and each case closes its view so that the next one opens
        // a new one.
        WritePrivateProfileString("Big Time", "FontColor", c.pszColor, GetIniFile());
        HWND hwnd = Open();
        ASSERT_TRUE(hwnd);
        Drawn d = Record(hwnd);
        EXPECT_EQ(c.crText, d.crText) << (c.pszColor ? c.pszColor : "default");
        EXPECT_EQ(c.crBack, d.crBack) << (c.pszColor ? c.pszColor : "default");
        EXPECT_EQ(900, d.lWeight);
        EXPECT_STREQ("Arial", d.sFace.c_str());
        Close();
    }
}

TEST_F(BigTime, NowHintRepaintsAndOtherHintsDoNot)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    UpdateWindow(hwnd);
    static const struct { int nHint; BOOL bRepaint; } s_aCases[] = {
        { HINT_NOW, TRUE }, { HINT_TEMPO, TRUE }, { HINT_METER, TRUE }, { HINT_TIMEBASE, TRUE },
        { HINT_MARKERS, FALSE }, { HINT_TRACKEVENTS, FALSE },
    };
    for (auto& c : s_aCases) {
        // The update region is emptied before each hint, so what GetUpdateRect finds afterwards
        // comes from that hint alone.
        ValidateRect(hwnd, NULL);
        SendMessage(hwnd, WMU_SONGCHANGED, c.nHint, 240);
        EXPECT_EQ(c.bRepaint, GetUpdateRect(hwnd, NULL, FALSE)) << c.nHint;
    }
}

TEST_F(BigTime, CancelledFontChoiceChangesNothing)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    RECT rcBefore;
    GetWindowRect(hwnd, &rcBefore);
    {
        // The driver has to exist before the click: SendMessage returns only after the modal
        // dialog has closed, so nothing after it could press Cancel.
        CModalDriver driver({ CModalDriver::Press(IDCANCEL) });
        SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
        ASSERT_EQ(1u, driver.seen.size());
        EXPECT_FALSE(driver.bWatchdogFired);
    }
    char sz[32];
    EXPECT_EQ(0, GetIniString("Big Time", "FontName", "", sz, sizeof sz, NULL));
    RECT rcAfter;
    GetWindowRect(hwnd, &rcAfter);
    // Sizes are compared, not positions, since a changed font would show in the window's width.
    EXPECT_EQ(rcBefore.right - rcBefore.left, rcAfter.right - rcAfter.left);
    Drawn d = Record(hwnd);
    EXPECT_STREQ("Arial", d.sFace.c_str());
    EXPECT_EQ(RGB(255, 0, 0), d.crText);
}

TEST_F(BigTime, ChosenFontIsKeptAndTheViewResized)
{
    HWND hwnd = Open();
    ASSERT_TRUE(hwnd);
    RECT rcBefore;
    GetWindowRect(hwnd, &rcBefore);
    // a scalable face every prefix has (the default face may be missing, and
    // the dialog then says so), 48 points, then OK
    CModalDriver driver({ [](HWND hDlg, const SeenDialog&) {
        HWND hwndFace = GetDlgItem(hDlg, 0x470);      // the face combo box
        int iFace = (int)SendMessage(hwndFace, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"Tahoma");
        SendMessage(hwndFace, CB_SETCURSEL, iFace < 0 ? 0 : iFace, 0);
        // CB_SETCURSEL sends no notification, so the dialog is told of the new choice by hand;
        // otherwise it would keep working with the old face.
        SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELCHANGE), (LPARAM)hwndFace);
        HWND hwndSize = GetDlgItem(hDlg, 0x472);      // the size combo box
        int i = (int)SendMessage(hwndSize, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"48");
        if (i >= 0) {
            SendMessage(hwndSize, CB_SETCURSEL, i, 0);
            SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(0x472, CBN_SELCHANGE), (LPARAM)hwndSize);
        } else {
            SetWindowText(hwndSize, "48");
        }
        // OK is posted, not sent, so this step returns before the dialog starts to close.
        PostMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(hDlg, IDOK));
    } });
    SendMessage(hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
    ASSERT_EQ(1u, driver.seen.size());
    EXPECT_EQ(48, GetIniInt("Big Time", "FontSize", 0, NULL));
    char sz[32] = "";
    GetIniString("Big Time", "FontColor", "", sz, sizeof sz, NULL);
    // 255 is RGB(255, 0, 0) in decimal: the untouched default colour is saved along with the
    // chosen font.
    EXPECT_STREQ("255", sz);
    RECT rcAfter;
    GetWindowRect(hwnd, &rcAfter);
    EXPECT_GT(rcAfter.right - rcAfter.left, rcBefore.right - rcBefore.left);
    EXPECT_GT(rcAfter.bottom - rcAfter.top, rcBefore.bottom - rcBefore.top);
}

} // namespace
