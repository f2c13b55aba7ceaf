// The Lyrics view: a track's lyrics as editable text, stored as lyric events
// a moment after the last change, following Now during playback, with two
// display fonts and the hyphenation library's Hyphenate command.
#include "songviews/lyrics/lyricsview.h"
#include <stdio.h>
#include <string.h>
#include <commdlg.h>
#include <new>
#include "resource.h"
#include "res_lyrics.h"
#include "core/song.h"
#include "app/frame/frame.h"
#include "app/frame/msgloop.h"
#include "shell/helpers/fonts.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/lockptr.h"
#include "app/commands/menus.h"
#include "shell/viewbase/tempcursor.h"
#include "shell/dialogs/msgbox.h"
#include "shell/dialogs/progress.h"
#include "shell/helpers/classrows.h"

// Milliseconds from the last change to the store. The view's constructor reads it from the
// settings and keeps it within 1 to 60000, which fits a WORD.
WORD g_nLyricsUpdateDelay = 1000;
// Set once by ProbeHyphenator when the class is registered; a view creates its Hyphenate button
// only when this is TRUE.
BOOL g_bHyphenatorAvailable;

// Must equal the name in RegisterLyricsClass, since views are opened and their placement saved
// under it.
static const char s_szClass[] = "LV.1";
static const char s_szSection[] = "Lyrics view";

// A string that cannot be loaded is replaced by the built-in text, cut to the buffer and
// terminated.
static void LoadText(UINT id, LPSTR psz, int cch, LPCSTR pszDefault)
{
    if (!LoadString(GetModuleHandle(NULL), id, psz, cch))
        lstrcpyn(psz, pszDefault, cch);
}

// The keys are built from n, so font 2 reads Font2Name, Font2Size and so on. nSize is the default
// and also replaces a stored size outside 1 to 200.
static void ReadFont(int n, LyricsFont* pf, int nSize)
{
    char szKey[16], szDefault[32];
    LoadText(IDS_LYRICS_ARIAL, szDefault, sizeof szDefault, "Arial");
    snprintf(szKey, sizeof szKey, "Font%dName", n);
    GetIniString(s_szSection, szKey, szDefault, pf->szFace, sizeof pf->szFace, NULL);
    snprintf(szKey, sizeof szKey, "Font%dSize", n);
    pf->nSize = (short)GetIniInt(s_szSection, szKey, nSize, NULL);
    if (pf->nSize < 1 || pf->nSize > 200) pf->nSize = (short)nSize;
    snprintf(szKey, sizeof szKey, "Font%dWeight", n);
    pf->nWeight = (short)GetIniInt(s_szSection, szKey, 400, NULL);
    snprintf(szKey, sizeof szKey, "Font%dItalic", n);
    pf->bItalic = (short)(GetIniInt(s_szSection, szKey, 0, NULL) != 0);
}

static HFONT MakeFont(const LyricsFont& f)
{
    LOGFONT lf = {};
    HDC hdc = CreateDC("DISPLAY", NULL, NULL, NULL);
    // A 12 point font at 96 dots per inch becomes a height of -16. 96 is assumed when no display
    // context is to be had.
    lf.lfHeight = -MulDiv(f.nSize, hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96, 72);
    if (hdc) DeleteDC(hdc);
    lf.lfWeight = f.nWeight;
    lf.lfItalic = (BYTE)(f.bItalic ? 1 : 0);
    lstrcpyn(lf.lfFaceName, f.szFace, LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

// Deletes the old font first, so once the edit field exists the caller must send it WM_SETFONT
// right after, or it would go on using a deleted handle.
void LyricsCreateFonts(CLyricsView* pView)
{
    if (pView->m_hfont) DeleteObject(pView->m_hfont);
    pView->m_hfont = MakeFont(*pView->m_pCurrentFont);
    if (!pView->m_hfont) {
        // The fallback overwrites the current font's settings, not just the handle, so printing,
        // which reads the same settings, follows it.
        LyricsFont& f = *pView->m_pCurrentFont;
        LoadText(IDS_LYRICS_SANSSERIF, f.szFace, sizeof f.szFace, "MS Sans Serif");
        f.nSize = 8;
        f.nWeight = 0;
        f.bItalic = 0;
        pView->m_hfont = MakeFont(f);
    }
}

CLyricsView::CLyricsView(CTRACK* pTrack) : m_pTrack(pTrack)
{
    int n = GetIniInt(s_szSection, "UpdateDelayMS", 1000, NULL);
    g_nLyricsUpdateDelay = (WORD)(n < 1 ? 1 : n > 60000 ? 60000 : n);
    ReadFont(1, &m_fontA, 12);
    ReadFont(2, &m_fontB, 24);
    // Has to point at a font before LyricsCreateFonts, which reads the settings through it.
    m_pCurrentFont = &m_fontA;
    LyricsCreateFonts(this);
}

CLyricsView::~CLyricsView()
{
    if (m_hfont) DeleteObject(m_hfont);
}

CLyricsView* LyricsViewFromHwnd(HWND hwnd)
{
    // NULL when the window has no view or its view is of another kind, so callers must test the
    // result.
    return dynamic_cast<CLyricsView*>(ViewFromHwnd(hwnd));
}

// ---- opening and closing

BOOL OpenLyricsView()
{
    return OpenViewOverActiveTrack(s_szClass);
}

BOOL CloseLyricsView(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // The view object is deleted while this call runs, through WM_DESTROY, so a caller must not
    // use it afterwards. WM_CLOSE is not sent on this path, and the commit made there does not
    // happen.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
    return TRUE;
}

// ---- the text

void LyricsReloadText(CLyricsView* pView)
{
    char* psz = new (std::nothrow) char[LYRIC_TEXTMAX];
    if (!psz) return;
    // Fills m_table along with the text. The table's offsets fit exactly this text, so the two
    // have to be renewed together.
    if (LyricsEventsToText(pView->m_pTrack, &pView->m_table, psz)) {
        HWND hwndEdit = pView->m_hwndEdit;
        DWORD dwStart = 0, dwEnd = 0;
        // WM_SETTEXT resets the selection and the scroll position, so both are saved first and put
        // back after it.
        SendMessage(hwndEdit, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
        int nFirst = (int)SendMessage(hwndEdit, EM_GETFIRSTVISIBLELINE, 0, 0);
        SendMessage(hwndEdit, WM_SETREDRAW, FALSE, 0);
        // A multiline edit field sends no EN_CHANGE for WM_SETTEXT, so a reload does not start the
        // store timer.
        SendMessage(hwndEdit, WM_SETTEXT, 0, (LPARAM)psz);
        SendMessage(hwndEdit, EM_LINESCROLL, 0, nFirst);
        size_t cch = strlen(psz);
        // A saved offset can now fall between CR and LF. In "ab\r\ncd" offset 3 is moved back to
        // 2, in front of the pair.
        if (dwStart < cch && psz[dwStart] == '\n') dwStart--;
        if (dwEnd < cch && psz[dwEnd] == '\n') dwEnd--;
        SendMessage(hwndEdit, EM_SETSEL, dwStart, dwEnd);
        SendMessage(hwndEdit, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(hwndEdit, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    delete[] psz;
}

void LyricsCommitText(CLyricsView* pView)
{
    // Nothing is stored during playback; the reload below then puts the track's own lyrics back
    // into the field.
    if (!g_bPlaying) {
        char* psz = new (std::nothrow) char[LYRIC_TEXTMAX];
        if (psz) {
            GetWindowText(pView->m_hwndEdit, psz, LYRIC_TEXTMAX);
            // cleared first: the store's own hint must not store again
            SendMessage(pView->m_hwndEdit, EM_SETMODIFY, FALSE, 0);
            // the store tells the views before its clips are swapped in: this view
            // reloads once, after it, where the caret stays
            pView->m_bStoring = TRUE;
            BOOL bStored = LyricsTextToEvents(pView->m_pTrack, psz, pView->m_hwnd);
            pView->m_bStoring = FALSE;
            delete[] psz;
            if (!bStored) {
                // not stored: the text stays in the field, to be stored again
                SendMessage(pView->m_hwndEdit, EM_SETMODIFY, TRUE, 0);
                return;
            }
        }
    }
    LyricsReloadText(pView);
}

static BOOL HasPendingText(CLyricsView* pView)
{
    // The edit field's modify flag is the only record of text not yet stored: typing sets it, a
    // commit clears it and a failed store sets it again.
    return SendMessage(pView->m_hwndEdit, EM_GETMODIFY, 0, 0) != 0;
}

// The text typed since the last store, stored now. Called before another
// command runs (the field losing the focus, the dispatcher, a save, a close),
// never from a hint sent from inside one.
static void CommitPending(CLyricsView* pView)
{
    if (!g_bPlaying && !pView->m_bStoring && HasPendingText(pView)) {
        // The text is stored right now, so the waiting timer must not store it a second time.
        KillTimer(pView->m_hwnd, 1);
        LyricsCommitText(pView);
    }
}

// Selects the last syllable that starts at or before lTime and scrolls its line to the top. With
// starts at 0, 480 and 960, time 500 selects the second. A time before the first start selects the
// first, and the search relies on the table being in time order.
void LyricsSelectSyllableAtNow(CLyricsView* pView, LONG lTime)
{
    HWND hwndEdit = pView->m_hwndEdit;
    const LyricSyllableTable& t = pView->m_table;
    if (!t.nCount) {
        SendMessage(hwndEdit, EM_SETSEL, 0, 0);
        return;
    }
    int i = 0;
    while (i + 1 < t.nCount && t.pEntries[i + 1].lTime <= lTime) i++;
    SendMessage(hwndEdit, EM_SETSEL, t.pEntries[i].nStart, t.pEntries[i].nEnd);
    int nLine = (int)SendMessage(hwndEdit, EM_LINEFROMCHAR, t.pEntries[i].nStart, 0);
    int nFirst = (int)SendMessage(hwndEdit, EM_GETFIRSTVISIBLELINE, 0, 0);
    if (nLine != nFirst)
        SendMessage(hwndEdit, EM_LINESCROLL, 0, nLine - nFirst);
}

// ---- hyphenation

typedef int (__cdecl *PFNHYPHENGETVERSION)(short*, short*, short*);
// The library's functions use the C calling convention, and 0 from opening it counts as success.
typedef int (__cdecl *PFNHYPHENOPEN)();
typedef int (__cdecl *PFNHYPHENCLOSE)();

// Accepts "C:\dir\x.dll" and paths that start with two backslashes; "x.dll", "C:x.dll" and
// "\x.dll" are refused. OR with 0x20 folds capitals, so one range covers both cases. The tests
// stop at the first mismatch and do not read past a short string's end.
BOOL LyricsHyphenPathIsUsable(LPCSTR pszPath)
{
    // only a full path: a bare name would be searched for along the PATH
    if (!pszPath || !*pszPath) return FALSE;
    BOOL bDrive = ((pszPath[0] | 0x20) >= 'a' && (pszPath[0] | 0x20) <= 'z') && pszPath[1] == ':'
        && (pszPath[2] == '\\' || pszPath[2] == '/');
    BOOL bUnc = (pszPath[0] == '\\' && pszPath[1] == '\\');
    return bDrive || bUnc;
}

// With bOpen FALSE the library is loaded and its version checked, but it is not opened. On success
// the caller owns the handle: CloseHyphenator ends an opened one, FreeLibrary is enough for a
// probe. On failure the library has been unloaded and the two outputs are not set.
BOOL LoadHyphenator(HMODULE* phLib, PFNHYPHENATEWORD* ppfn, BOOL bOpen)
{
    char szPath[129];
    GetIniString(NULL, "HyphenDir", "", szPath, sizeof szPath, NULL);
    if (!LyricsHyphenPathIsUsable(szPath))
        return FALSE;
    // Keeps Windows from showing its own error box when the file or drive is missing. The mode is
    // shared by the process, so it is put back right after the load.
    UINT nOld = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    // With this flag the DLLs the library itself needs are looked for in its own folder. The flag
    // calls for a full path, which the check above ensures.
    HMODULE hLib = LoadLibraryEx(szPath, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(nOld);
    if (!hLib) return FALSE;
    auto pfnVersion = (PFNHYPHENGETVERSION)(void*)GetProcAddress(hLib, "_HyphenGetVersion");
    // The starting values fail the test below, so a version call that returns 0 without filling
    // them in is rejected.
    short a = 0, b = -1, c = -1;
    BOOL bOk = pfnVersion && pfnVersion(&a, &b, &c) == 0 && a >= 1 && b >= 0 && c >= 0;
    if (bOk && bOpen) {
        auto pfnOpen = (PFNHYPHENOPEN)(void*)GetProcAddress(hLib, "_HyphenOpen");
        bOk = pfnOpen && pfnOpen() == 0;
    }
    PFNHYPHENATEWORD pfnWord = bOk ? (PFNHYPHENATEWORD)(void*)GetProcAddress(hLib, "_HyphenateWord") : NULL;
    if (!pfnWord) {
        FreeLibrary(hLib);
        return FALSE;
    }
    *phLib = hLib;
    *ppfn = pfnWord;
    return TRUE;
}

void CloseHyphenator(HMODULE hLib)
{
    // Closing comes before unloading because the function lives in the library. A library without
    // this function is simply unloaded.
    if (auto pfnClose = (PFNHYPHENCLOSE)(void*)GetProcAddress(hLib, "_HyphenClose"))
        pfnClose();
    FreeLibrary(hLib);
}

void ProbeHyphenator()
{
    HMODULE hLib;
    PFNHYPHENATEWORD pfn;
    // Not opened, so FreeLibrary alone undoes it.
    g_bHyphenatorAvailable = LoadHyphenator(&hLib, &pfn, FALSE);
    if (g_bHyphenatorAvailable)
        FreeLibrary(hLib);
}

static BOOL IsWordSeparator(char ch)
{
    // A hyphen is not a separator, so a word that already has hyphens goes to the library in one
    // piece.
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '.' || ch == ',';
}

// Hyphenates the selection, or the whole text when nothing is selected. The result is built in a
// second buffer and replaces the selection in one go, so running out of space leaves the field as
// it was. The new text is then stored at once, without the usual delay.
void HyphenateLyrics(CLyricsView* pView)
{
    if (g_bPlaying) return;
    // Stores typed text first. That may reload the field, so text and selection are read only
    // afterwards.
    CommitPending(pView);
    CTempCursor wait;
    BeginWaitCursor(&wait);
    HMODULE hLib;
    PFNHYPHENATEWORD pfnWord;
    if (!LoadHyphenator(&hLib, &pfnWord, TRUE)) {
        EndTempCursor(&wait);
        return;
    }
    char* pszText = new (std::nothrow) char[LYRIC_TEXTMAX];
    char* pszOut = new (std::nothrow) char[LYRIC_TEXTMAX];
    if (pszText && pszOut) {
        HWND hwndEdit = pView->m_hwndEdit;
        int cch = GetWindowText(hwndEdit, pszText, LYRIC_TEXTMAX);
        DWORD dwStart = 0, dwEnd = 0;
        SendMessage(hwndEdit, EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
        if (dwStart == dwEnd) {
            dwStart = 0;
            dwEnd = (DWORD)cch;
            // EM_REPLACESEL below acts on the field's selection, so that has to match the range
            // worked on.
            SendMessage(hwndEdit, EM_SETSEL, 0, -1);
        }
        if (dwEnd > (DWORD)cch) dwEnd = (DWORD)cch;
        size_t nOut = 0;
        BOOL bOverflow = FALSE;
        char szTitle[64];
        LoadText(IDS_LYRICS_HYPHENATE, szTitle, sizeof szTitle, "Hyphenate");
        int nWords = 0;
        for (DWORD i = dwStart; i < dwEnd && !bOverflow;) {
            char szWord[128] = {};
            int n = 0;
            // A word is taken 64 characters at a time, which leaves the rest of the 128 byte
            // buffer for what the library adds. A run of 70 letters is passed as 64 and then 6,
            // with nothing dropped between them.
            while (i < dwEnd && n < 64 && !IsWordSeparator(pszText[i]))
                szWord[n++] = pszText[i++];
            if (n) {
                pfnWord(szWord, szWord, sizeof szWord);
                szWord[sizeof szWord - 1] = 0;      // whatever the library left
                size_t cw = strlen(szWord);
                // The extra 1 keeps room for the terminator. A word that does not fit abandons the
                // whole command instead of being cut.
                if (nOut + cw + 1 >= LYRIC_TEXTMAX) { bOverflow = TRUE; break; }
                memcpy(pszOut + nOut, szWord, cw);
                nOut += cw;
                if (++nWords % 32 == 0)
                    ProgressPct(g_hwndFrame, (LONG)(i - dwStart), (LONG)(dwEnd - dwStart), szTitle, FALSE);
            }
            // Separators are copied unchanged, so spacing and line breaks survive. After a full 64
            // character piece the separator waits for the next pass, which finds no word and
            // copies it then.
            if (i < dwEnd && IsWordSeparator(pszText[i]) && n < 64) {
                if (nOut + 2 >= LYRIC_TEXTMAX) { bOverflow = TRUE; break; }
                pszOut[nOut++] = pszText[i++];
            }
        }
        pszOut[nOut] = 0;
        // The loop first reports progress at word 32, so shorter texts have nothing to finish
        // here.
        if (nWords >= 32)
            ProgressPct(g_hwndFrame, 0, 0, szTitle, FALSE);
        // the field keeps what is outside the selection: the whole must fit, or it would be cut
        if (!bOverflow && (size_t)cch - (dwEnd - dwStart) + nOut >= LYRIC_TEXTMAX)
            bOverflow = TRUE;
        if (bOverflow)
            ErrorMsgId(IDS_LYRICS_NOSPACE);
        else {
            SendMessage(hwndEdit, EM_REPLACESEL, TRUE, (LPARAM)pszOut);
            // The replacement sends EN_CHANGE, which starts the store timer again. It is stopped
            // because the store follows directly.
            KillTimer(pView->m_hwnd, 1);
            LyricsCommitText(pView);
        }
    }
    delete[] pszText;
    delete[] pszOut;
    // Reached with or without the buffers, so an opened library is closed in both cases.
    CloseHyphenator(hLib);
    EndTempCursor(&wait);
}

// ---- the window

static BOOL LyricsOnCreate(HWND hwnd, const CREATESTRUCT* pcs)
{
    const MDICREATESTRUCT* pmcs = (const MDICREATESTRUCT*)pcs->lpCreateParams;
    // The track arrives in the MDI create structure's lParam. Without a track or a song the window
    // is refused.
    CTRACK* pTrack = pmcs ? (CTRACK*)pmcs->lParam : NULL;
    if (!pTrack || !g_pSeq) return FALSE;
    CLyricsView* pView = new (std::nothrow) CLyricsView(pTrack);
    if (!pView) return FALSE;
    // Registered before any child is made, so that when a later step fails LyricsWndProc can find
    // the view and delete it.
    RegisterView(pView, hwnd);
    HINSTANCE hInst = GetModuleHandle(NULL);
    // Buttons are one and a half lines high: 24 for a line of 16.
    int cx = g_cxChar, h = 3 * g_cyLine / 2;
    struct { int id; LPCSTR pszClass; DWORD dwStyle; int x, y, w; UINT idText; LPCSTR pszDefault; } a[] = {
        { LV_ID_FONTA, "BUTTON", BS_RADIOBUTTON, cx, 0, 10 * cx, IDS_LYRICS_FONTA, "Font A" },
        { LV_ID_FONTB, "BUTTON", BS_RADIOBUTTON, 12 * cx, 0, 10 * cx, IDS_LYRICS_FONTB, "Font B" },
        { LV_ID_FONTDLG, "BUTTON", BS_PUSHBUTTON, 24 * cx, 1, 12 * cx, IDS_LYRICS_FONTDLG, "Font..." },
        { LV_ID_HYPHENATE, "BUTTON", BS_PUSHBUTTON, 40 * cx, 1, 14 * cx, IDS_LYRICS_HYPHENATE, "Hyphenate" },
    };
    for (auto& c : a) {
        if (c.id == LV_ID_HYPHENATE && !g_bHyphenatorAvailable) continue;
        char sz[64];
        LoadText(c.idText, sz, sizeof sz, c.pszDefault);
        HWND h1 = CreateWindow(c.pszClass, sz, WS_CHILD | WS_VISIBLE | c.dwStyle, c.x, c.y, c.w, h, hwnd,
                               (HMENU)(INT_PTR)c.id, hInst, NULL);
        if (!h1) return FALSE;
        SendMessage(h1, WM_SETFONT, (WPARAM)g_hfontNormal, FALSE);
    }
    CheckDlgButton(hwnd, LV_ID_FONTA, BST_CHECKED);
    // ES_NOHIDESEL keeps the syllable at Now highlighted while another window has the focus. The
    // field starts with no size; WM_SIZE gives it its place.
    pView->m_hwndEdit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | ES_MULTILINE
                                     | ES_NOHIDESEL | ES_AUTOVSCROLL, 0, 0, 0, 0, hwnd, (HMENU)LV_ID_TEXT, hInst, NULL);
    if (!pView->m_hwndEdit) return FALSE;
    if (pView->m_hfont) SendMessage(pView->m_hwndEdit, WM_SETFONT, (WPARAM)pView->m_hfont, FALSE);
    // one less than the buffers: the text read back for a store is never cut
    SendMessage(pView->m_hwndEdit, EM_LIMITTEXT, LYRIC_TEXTMAX - 1, 0);
    LyricsReloadText(pView);
    SetViewCaption(hwnd, GetMenuItemText(IDM_VIEW_LYRICS), pTrack->m_nNumber);
    return TRUE;
}

static void LyricsOnDestroy(HWND hwnd)
{
    // An iconic window is skipped, so the placement saved earlier stays.
    if (!IsIconic(hwnd))
        SaveViewPlacement(hwnd, s_szClass);
    if (CLyricsView* pView = LyricsViewFromHwnd(hwnd)) {
        // The field goes while the view is still registered, since it may send notifications on
        // its way out and those look the view up.
        if (pView->m_hwndEdit) DestroyWindow(pView->m_hwndEdit);
        UnregisterView(pView);
        delete pView;
    }
}

static void LyricsSetFont(CLyricsView* pView, int id)
{
    pView->m_pCurrentFont = id == LV_ID_FONTB ? &pView->m_fontB : &pView->m_fontA;
    CheckRadioButton(pView->m_hwnd, LV_ID_FONTA, LV_ID_FONTB, id);
    // Deletes the font the field is using, hence the WM_SETFONT straight after it.
    LyricsCreateFonts(pView);
    SendMessage(pView->m_hwndEdit, WM_SETFONT, (WPARAM)pView->m_hfont, TRUE);
    // Scrolls far enough left to bring the start of the lines into view; the next call sets the
    // vertical position.
    SendMessage(pView->m_hwndEdit, EM_LINESCROLL, (WPARAM)-1000, 0);
    LyricsSelectSyllableAtNow(pView, g_pSeq ? g_pSeq->m_lNow : 0);
    SetFocus(pView->m_hwndEdit);
}

static void LyricsFontDialog(CLyricsView* pView)
{
    LyricsFont& f = *pView->m_pCurrentFont;
    LOGFONT lf = {};
    HDC hdc = GetDC(pView->m_hwnd);
    // Turns the size into a height at the window's resolution, so the dialog opens at the current
    // size.
    lf.lfHeight = -MulDiv(f.nSize, GetDeviceCaps(hdc, LOGPIXELSY), 72);
    ReleaseDC(pView->m_hwnd, hdc);
    lstrcpyn(lf.lfFaceName, f.szFace, LF_FACESIZE);
    CHOOSEFONT cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = pView->m_hwnd;
    cf.lpLogFont = &lf;
    cf.Flags = 0x10C41;
    cf.nFontType = SCREEN_FONTTYPE;
    if (ChooseFont(&cf)) {
        lstrcpyn(f.szFace, lf.lfFaceName, sizeof f.szFace);
        // iPointSize counts tenths of a point: 120 is stored as 12.
        f.nSize = (short)(cf.iPointSize / 10);
        f.nWeight = (short)lf.lfWeight;
        f.bItalic = (short)(lf.lfItalic != 0);
        // Picks the group of keys that ReadFont will read for this same font.
        int n = pView->m_pCurrentFont == &pView->m_fontB ? 2 : 1;
        char szKey[16];
        snprintf(szKey, sizeof szKey, "Font%dName", n);
        WriteIniString(s_szSection, szKey, f.szFace, NULL);
        snprintf(szKey, sizeof szKey, "Font%dSize", n);
        WriteIniInt(s_szSection, szKey, f.nSize, NULL);
        snprintf(szKey, sizeof szKey, "Font%dWeight", n);
        WriteIniInt(s_szSection, szKey, f.nWeight, NULL);
        snprintf(szKey, sizeof szKey, "Font%dItalic", n);
        WriteIniInt(s_szSection, szKey, f.bItalic, NULL);
        // Comes after the settings are written, because the fallback in LyricsCreateFonts would
        // overwrite them; the file keeps what was chosen.
        LyricsCreateFonts(pView);
        SendMessage(pView->m_hwndEdit, WM_SETFONT, (WPARAM)pView->m_hfont, TRUE);
    }
    SetFocus(pView->m_hwndEdit);
}

static void LyricsOnCommand(CLyricsView* pView, int id, UINT nNotify)
{
    switch (id) {
    case LV_ID_TEXT:
        if (nNotify == EN_KILLFOCUS) {
            CommitPending(pView);       // before whatever the focus went to does anything
            return;
        }
        if (nNotify != EN_CHANGE) return;
        // A change made during playback is taken back by reloading from the track.
        if (g_bPlaying) {
            LyricsReloadText(pView);
            return;
        }
        // Each change restarts the wait, so the text is stored only after a pause in typing. If no
        // timer can be set it is stored at once.
        KillTimer(pView->m_hwnd, 1);
        if (!SetTimer(pView->m_hwnd, 1, g_nLyricsUpdateDelay, NULL))
            LyricsCommitText(pView);
        return;
    case LV_ID_FONTA: case LV_ID_FONTB:
        if (nNotify == BN_CLICKED) LyricsSetFont(pView, id);
        return;
    case LV_ID_FONTDLG:
        if (nNotify == BN_CLICKED) LyricsFontDialog(pView);
        return;
    case LV_ID_HYPHENATE:
        if (nNotify == BN_CLICKED) HyphenateLyrics(pView);
        return;
    }
}

// What lValue holds depends on the hint: a track number with -1 for all, a time for HINT_NOW, or a
// clip for HINT_CLIPREMOVING. bThis therefore has a meaning only in the cases that carry a track
// number. Reloads are held back while this view is storing and, except when a clip is removed,
// while typed text is pending.
static void LyricsOnSongChanged(CLyricsView* pView, int nHint, LPARAM lValue)
{
    HWND hwnd = pView->m_hwnd;
    BOOL bThis = (LONG)lValue == -1 || (LONG)lValue == pView->m_pTrack->m_nNumber;
    switch (nHint) {
    case HINT_TEMPO: case HINT_INSTRUMENTS: case HINT_TRACKPORT: case HINT_TRACKBANK: case HINT_TRACKPATCH:
    // None of these changes the lyrics or the caption, so the field is left alone.
    case HINT_TRACKMIX: case HINT_TRACKKEY:
        return;
    case HINT_TRACKNAME:
        if (bThis) SetViewCaption(hwnd, GetMenuItemText(IDM_VIEW_LYRICS), pView->m_pTrack->m_nNumber);
        return;
    case HINT_TRACKSSHIFTED: case HINT_TRACKSREORDERED:
        SetViewCaption(hwnd, GetMenuItemText(IDM_VIEW_LYRICS), pView->m_pTrack->m_nNumber);
        return;
    case HINT_NOW:
        LyricsSelectSyllableAtNow(pView, (LONG)lValue);
        return;
    case HINT_TRACKEVENTS:
        if (!bThis || pView->m_bStoring) return;
        // typed and not stored yet: kept in the field, stored after the command
        if (!HasPendingText(pView))
            LyricsReloadText(pView);
        return;
    case HINT_CLIPREMOVING: {
        CSTREAM* pClip = (CSTREAM*)lValue;
        if (!pClip || pClip->GETTRACK() != pView->m_pTrack || pView->m_bStoring) return;
        // With a single clip in the track, the one being removed is the last and the view closes.
        if (pView->m_pTrack->m_streams.GETCOUNT() <= 1)
            CloseLyricsView(hwnd);
        else
            LyricsReloadText(pView);
        return;
    }
    case HINT_TRACKDELETED:
        if (bThis) CloseLyricsView(hwnd);
        return;
    case HINT_SONGCLOSING:
        // The view is gone after this call, so nothing may follow but the return.
        CloseLyricsView(hwnd);
        return;
    default:
        // A hint without a case of its own may have touched the lyrics, so it reloads.
        if (!pView->m_bStoring && !HasPendingText(pView))
            LyricsReloadText(pView);
    }
}

LRESULT CALLBACK LyricsWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        // Creation can fail after the view was registered. It is removed here, so a WM_DESTROY
        // that follows finds no view and cannot delete it twice.
        if (!LyricsOnCreate(hwnd, (const CREATESTRUCT*)lParam)) {
            if (CLyricsView* p = LyricsViewFromHwnd(hwnd)) {
                UnregisterView(p);
                delete p;
            }
            return -1;
        }
        return DefViewProc(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_DESTROY) {
        LyricsOnDestroy(hwnd);
        return DefViewProc(hwnd, msg, wParam, lParam);
    }
    // Messages can come before the view is registered or after it is gone; those get default
    // handling.
    CLyricsView* pView = LyricsViewFromHwnd(hwnd);
    if (!pView)
        return DefViewProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SIZE:
        // The field starts two lines down, below the buttons, and ends one line above the bottom.
        // With a line of 16 and a height of 400 it is 352 high from 32.
        if (wParam != SIZE_MINIMIZED && pView->m_hwndEdit) {
            HDWP hdwp = BeginDeferWindowPos(1);
            int W = LOWORD(lParam), H = HIWORD(lParam);
            if (hdwp) hdwp = DeferWindowPos(hdwp, pView->m_hwndEdit, NULL, g_cxChar, 2 * g_cyLine,
                                            W - 2 * g_cxChar, H - 3 * g_cyLine, SWP_NOZORDER | SWP_NOACTIVATE);
            if (hdwp) EndDeferWindowPos(hdwp);
        }
        break;
    case WM_SETFOCUS:
        SetFocus(pView->m_hwndEdit);
        break;
    case WM_CLOSE:
        CommitPending(pView);           // closed within the delay: the typed text is kept
        break;
    case WM_COMMAND:
        LyricsOnCommand(pView, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        // Ticks during playback are ignored but the timer keeps running, so text still waiting is
        // stored at the first tick after playback stops.
        if (wParam == 1 && !g_bPlaying) {
            KillTimer(hwnd, 1);
            LyricsCommitText(pView);
        }
        return 0;
    case WM_MDIACTIVATE:
        // lParam is the window being activated. Text entry mode is on only while this view is the
        // active one, so it is switched off again on leaving.
        if ((HWND)lParam == hwnd) {
            SetTextEntryMode(TRUE);
            SetFocus(pView->m_hwndEdit);
        } else {
            SetTextEntryMode(FALSE);
        }
        break;
    case WMU_SONGCHANGED:
        LyricsOnSongChanged(pView, (int)wParam, lParam);
        return 0;
    case WMU_GETVIEWCOMMAND:
        return IDM_VIEW_LYRICS;
    case WMU_SAVEVIEWSTATE:
        if (!IsIconic(hwnd)) SaveViewPlacement(hwnd, s_szClass);
        return 0;
    case WMU_PRINT:
        return LyricsOnPrint(pView, (int)wParam);
    // Lets other code have pending text stored before it acts on the song.
    case WMU_COMMITEDITS:
        CommitPending(pView);
        return 0;
    case WMU_GETSELECTION:
        return 0;
    case WMU_GETTRACKSET:
        return lParam ? ((CLockPtrSet*)lParam)->Add(pView->m_pTrack) : FALSE;
    }
    return DefViewProc(hwnd, msg, wParam, lParam);
}

BOOL RegisterLyricsClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "LV.1", 0, 0, "LyrcView", CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, LyricsWndProc },
    };
    // Runs before any view can exist, because LyricsOnCreate decides on the Hyphenate button by
    // the result.
    ProbeHyphenator();
    return RegisterClassRows(hInst, s_aRows);
}
