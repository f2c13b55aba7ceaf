// The Lyrics view ("LV.1"): one track's lyrics as text.
#pragma once
#include <windows.h>
#include "shell/viewbase/view.h"
#include "songviews/lyrics/lyricstore.h"

enum { LV_ID_TEXT = 1, LV_ID_FONTDLG = 2, LV_ID_FONTA = 3, LV_ID_FONTB = 4, LV_ID_HYPHENATE = 5 };

struct LyricsFont {
    char szFace[32];
    short nSize;            // points
    short nWeight;
    short bItalic;
};

class CLyricsView : public CView {
public:
    explicit CLyricsView(CTRACK* pTrack);
    ~CLyricsView() override;
    CTRACK* m_pTrack;
    LyricSyllableTable m_table;
    HWND m_hwndEdit = NULL;
    HFONT m_hfont = NULL;
    LyricsFont m_fontA = {}, m_fontB = {};
    LyricsFont* m_pCurrentFont = nullptr;
    BOOL m_bStoring = FALSE;    // its own store is under way: its hints are not for reloading
};

extern WORD g_nLyricsUpdateDelay;
extern BOOL g_bHyphenatorAvailable;

typedef int (__cdecl *PFNHYPHENATEWORD)(const char* pszIn, char* pszOut, short cbOut);

BOOL OpenLyricsView();
BOOL CloseLyricsView(HWND hwnd);
LRESULT CALLBACK LyricsWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// probes the hyphenator, then registers "LV.1"; FALSE when it cannot be registered
BOOL RegisterLyricsClass(HINSTANCE hInst);
CLyricsView* LyricsViewFromHwnd(HWND hwnd);
void LyricsCreateFonts(CLyricsView* pView);
void LyricsReloadText(CLyricsView* pView);
void LyricsCommitText(CLyricsView* pView);
void LyricsSelectSyllableAtNow(CLyricsView* pView, LONG lTime);
// "HyphenDir" must name the library by its full path
BOOL LyricsHyphenPathIsUsable(LPCSTR pszPath);
BOOL LoadHyphenator(HMODULE* phLib, PFNHYPHENATEWORD* ppfn, BOOL bOpen);
void CloseHyphenator(HMODULE hLib);
void HyphenateLyrics(CLyricsView* pView);

// printing
#include <string>
struct PRINTINFO;
// the field's text as printed: each '-' goes with the blanks after it
std::string LyricsPrintText(const char* psz);
int LyricsPrintPage(CLyricsView* pView, int nAction, int nPage, HDC hdc, PRINTINFO* ppi);
LRESULT LyricsOnPrint(CLyricsView* pView, int nAction);
extern WORD g_nLyricsPagesLaidOut;
extern WORD g_nLyricsLastPage;
extern HWND g_hwndLyricsPrinting;
