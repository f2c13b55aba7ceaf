/*
 * Gives the undo and editing tests their footing: an allocator that can refuse one request, a
 * frame whose views log the hints they hear, a selection that observes its clips, and small songs
 * with their dumps. An edit changes a clip, the clip notifies the selection, and the selection
 * renumbers its indices in place. Hints land in one shared list, which creating or destroying the
 * test frame empties. The frame stores its windows in the program's globals, so one CTestViews
 * should live at a time. Tests start from ResetUndoTestState, which must run before anything
 * depends on the settings or the history.
 */
#include "coretest.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <climits>
#include <new>
#include "libs/tarvek_testutil.h"
#include "core/shadow.h"
#include "core/song.h"
#include "core/undo.h"
#include "app/frame/frame.h"
#include "shell/helpers/inifile.h"
#include "shell/helpers/settings.h"
#include "shell/viewbase/viewproto.h"

// ---------------------------------------------------------------------------
// Refused allocations. Only the nothrow forms count: the engine and the
// editing core allocate with them; the tests' own containers do not.

static int s_nFailCountdown = -1;
static bool s_bFailed;

// Lets n nothrow requests through and refuses the one after them: 0 refuses the very next, 2
// refuses the third. A negative n disarms it. Arming also forgets an earlier refusal.
void FailNthAllocation(int n)
{
    s_nFailCountdown = n;
    s_bFailed = false;
}

BOOL AllocationFailed()
{
    return s_bFailed;
}

void* operator new(size_t cb, const std::nothrow_t&) noexcept
{
    // The refusal itself takes the counter from 0 to -1, so one request fails and later ones go
    // through until the counter is armed again.
    if (s_nFailCountdown >= 0 && s_nFailCountdown-- == 0) {
        s_bFailed = true;
        return nullptr;
    }
    // The ordinary form throws when memory runs out. This one is noexcept, so an exception that
    // got out would end the program.
    try {
        return ::operator new(cb);      // paired with the ordinary delete
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](size_t cb, const std::nothrow_t& nt) noexcept
{
    // Arrays go through the same counter, so single and array requests are counted in one
    // sequence.
    return operator new(cb, nt);
}

// ---------------------------------------------------------------------------
// Hints

static std::vector<HeardHint> s_heard;

std::vector<HeardHint>& Heard()
{
    return s_heard;
}

std::vector<HeardHint> HeardBy(HWND hwnd)
{
    std::vector<HeardHint> v;
    for (const HeardHint& h : s_heard)
        if (h.hwnd == hwnd) v.push_back(h);
    return v;
}

// Two hints, 3 with value 0 and 7 with value 12, give "3:0 7:12". The window is left out, so what
// two views heard can be compared as text.
std::string HintText(const std::vector<HeardHint>& hints)
{
    std::string s;
    // A space, an int, the colon, a 64-bit number and the ending zero need at most 34 characters.
    char sz[48];
    for (const HeardHint& h : hints) {
        snprintf(sz, sizeof sz, "%s%d:%lld", s.empty() ? "" : " ", h.nHint, (long long)h.lValue);
        s += sz;
    }
    return s;
}

// ---------------------------------------------------------------------------
// The event selection

CTestEventSelection::CTestEventSelection(CSEQ* pSeq) : CSelection(pSeq)
{
}

// Letting go through Hold unregisters the sinks; a clip that outlives the selection would
// otherwise call a dead object. Hold erases the entry, so begin() is taken anew each round.
CTestEventSelection::~CTestEventSelection()
{
    while (!m_sel.empty())
        Hold(m_sel.begin()->first, {});
}

// Keeps the rule the rest depends on: a clip has an entry in m_sel exactly while both sinks are
// registered with it, and the entry's list is not empty. Replacing the list of a clip already held
// must not register a second time.
void CTestEventSelection::Hold(CSTREAM* pClip, std::vector<int> indices)
{
    // Has to be read before the assignment below, because m_sel[pClip] creates the entry.
    bool bHeld = m_sel.count(pClip) != 0;
    if (indices.empty()) {
        if (bHeld) {
            m_sel.erase(pClip);
            pClip->UNADVISE(this);
            pClip->UNADVISEEVENTS(this);
        }
        return;
    }
    // Callers may pass any order. Duplicates are not dropped here; Select checks for them itself.
    std::sort(indices.begin(), indices.end());
    m_sel[pClip] = indices;
    if (!bHeld) {
        pClip->ADVISE(this);
        pClip->ADVISEEVENTS(this);
    }
}

void CTestEventSelection::Select(CSTREAM* pClip, int nIndex)
{
    std::vector<int> v = Indices(pClip);
    if (std::find(v.begin(), v.end(), nIndex) == v.end())
        v.push_back(nIndex);
    Hold(pClip, v);
}

std::vector<int> CTestEventSelection::Indices(CSTREAM* pClip) const
{
    auto it = m_sel.find(pClip);
    return it == m_sel.end() ? std::vector<int>() : it->second;
}

// The copy starts out on the same clips as this selection, whatever song it is given; MakeSnapshot
// then moves it to the clones one by one. NULL means a refused allocation or m_bFailClone.
CSelection* CTestEventSelection::Clone(CSEQ* pSeq)
{
    if (m_bFailClone)
        return NULL;
    CTestEventSelection* p = new (std::nothrow) CTestEventSelection(pSeq);
    if (!p)
        return NULL;
    p->m_lFrom = m_lFrom;
    p->m_lThru = m_lThru;
    for (auto& [pClip, v] : m_sel)
        p->Hold(pClip, v);
    return p;
}

BOOL CTestEventSelection::IsEmpty()
{
    return m_sel.empty();
}

// A clip without events passes an empty list to Hold and so ends up not held.
void CTestEventSelection::SelectAll()
{
    for (int i = 0; i < m_pSeq->m_tracks.GETCOUNT(); i++) {
        CTRACK* t = m_pSeq->m_tracks[i];
        for (int c = 0; c < t->m_streams.GETCOUNT(); c++) {
            std::vector<int> v;
            for (int k = 0; k < t->m_streams[c]->GETCOUNT(); k++) v.push_back(k);
            Hold(t->m_streams[c], v);
        }
    }
}

void CTestEventSelection::SelectNone()
{
    while (!m_sel.empty())
        Hold(m_sel.begin()->first, {});
}

// Just stores the range for GetFrom and GetThru; the selected events stay as they are.
void CTestEventSelection::SelectByTime(long lFrom, long lThru)
{
    m_lFrom = lFrom;
    m_lThru = lThru;
}

BOOL CTestEventSelection::ForEachClip(IClipVisitor* pVisitor)
{
    // The visitor may edit clips and so erase entries of m_sel, which would break a running
    // iterator. The pointers are therefore collected first.
    std::vector<CSTREAM*> clips;
    for (auto& e : m_sel) clips.push_back(e.first);
    for (CSTREAM* p : clips)
        if (pVisitor->Visit(this, p) == VISIT_STOP) return FALSE;
    return TRUE;
}

// The times are written for SELUNITS_TICKS alone; with other units the caller's variables keep
// their values. An event at 100 lasting 50 gives 100 and 150.
BOOL CTestEventSelection::IsEventSelected(CSTREAM* pClip, int nIndex, int nUnits, long* plStart, long* plEnd)
{
    std::vector<int> v = Indices(pClip);
    if (std::find(v.begin(), v.end(), nIndex) == v.end())
        return FALSE;
    if (nUnits == SELUNITS_TICKS) {
        const CEVENT& e = pClip->GETAT(nIndex);
        if (plStart) *plStart = e.GETTIME();
        if (plEnd) *plEnd = e.GETTIME() + e.GETDURATION();
    }
    return TRUE;
}

// The list is read live: a visitor that removes its event shrinks it (through the sink).
BOOL CTestEventSelection::ForEachEvent(IEventVisitor* pVisitor)
{
    std::vector<CSTREAM*> clips;
    for (auto& e : m_sel) clips.push_back(e.first);
    for (CSTREAM* pClip : clips) {
        // k moves on only for VISIT_NEXT. With 2 and 5 selected, removing event 2 leaves the list
        // as {4}; k stays 0 and the next visit gets 4, the former 5.
        for (size_t k = 0;;) {
            // Looked up again each round, since removing the last selected event erases the entry
            // and would leave an old iterator dangling.
            auto it = m_sel.find(pClip);
            if (it == m_sel.end() || k >= it->second.size())
                break;
            int r = pVisitor->Visit(this, pClip, it->second[k]);
            if (r == VISIT_STOP) return FALSE;
            if (r == VISIT_NEXT) k++;
        }
    }
    return TRUE;
}

// Builds a shadow song and a work selection on it, then clones each held clip and moves the work
// selection to the clone. The outputs are written only on success.
BOOL CTestEventSelection::MakeSnapshot(CShadowSeq** ppShadow, CSelection** ppWork)
{
    CShadowSeq* pShadow = CreateShadowSeq(m_pSeq);
    if (!pShadow)
        return FALSE;
    CSelection* pWork = Clone(pShadow->m_pShadow);
    BOOL bOk = pWork != NULL;
    std::vector<CSTREAM*> clips;
    for (auto& e : m_sel) clips.push_back(e.first);
    for (size_t i = 0; bOk && i < clips.size(); i++) {
        CSTREAM* pClone = NULL;
        bOk = ShadowCloneStream(pShadow, clips[i], &pClone) && pClone;
        if (bOk) pWork->ReplaceClip(clips[i], pClone);
    }
    // The work selection goes before the shadow song, so its destructor unregisters its sinks
    // before the shadow is torn down. pWork may be NULL here, which delete accepts.
    if (!bOk) {
        delete pWork;
        DestroyShadowSeq(pShadow);
        return FALSE;
    }
    *ppShadow = pShadow;
    *ppWork = pWork;
    return TRUE;
}

// The indices are carried over unchanged, so the clone must hold its events in the same order as
// the old clip.
void CTestEventSelection::ReplaceClip(CSTREAM* pOld, CSTREAM* pClone)
{
    std::vector<int> v = Indices(pOld);
    if (v.empty())
        return;
    Hold(pOld, {});
    Hold(pClone, v);
}

// What this holds of the clip and what the other holds of its counterpart
// (the clone, or the clip itself when it moved) change places.
void CTestEventSelection::ExchangeClip(CSelection* pOther, CSTREAM* pClip, CSTREAM* pClone)
{
    // Unchecked cast: the other selection has to be of this class too.
    CTestEventSelection* pO = (CTestEventSelection*)pOther;
    CSTREAM* pTheirs = pClone ? pClone : pClip;
    // Both lists are copied before either is written, or the second Hold would hand back what the
    // first just stored. With {1,3} here and nothing there, this lets the clip go and the other
    // holds {1,3}.
    std::vector<int> mine = Indices(pClip), theirs = pO->Indices(pTheirs);
    Hold(pClip, theirs);
    pO->Hold(pTheirs, mine);
}

void CTestEventSelection::ONSTREAMDESTROYED(CSTREAM* pStream)
{
    m_sel.erase(pStream);           // its sinks go with it
}

// Inserting 2 events at 2 turns {1,4} into {1,6}. The new events are not selected, and the order
// stays sorted.
void CTestEventSelection::ONEVENTSINSERTED(CSTREAM* pStream, int i, int n)
{
    auto it = m_sel.find(pStream);
    if (it == m_sel.end()) return;
    for (int& k : it->second)
        if (k >= i) k += n;
}

// Removing 2 events at 3 turns {1,3,6} into {1,4}: 3 is dropped and 6 moves down by 2.
void CTestEventSelection::ONEVENTSREMOVED(CSTREAM* pStream, int i, int n)
{
    auto it = m_sel.find(pStream);
    if (it == m_sel.end()) return;
    std::vector<int> v;
    for (int k : it->second) {
        if (k >= i && k < i + n) continue;
        v.push_back(k >= i + n ? k - n : k);
    }
    // An emptied list goes through Hold, so that the sinks are released along with the entry.
    if (v.empty()) Hold(pStream, {});
    else it->second = v;
}

// The selection follows the events, not the positions. Exchanging 1 and 6 turns {1,4} into {6,4},
// which is why the list is sorted again.
void CTestEventSelection::ONEVENTSEXCHANGED(CSTREAM* pStream, int a, int b)
{
    auto it = m_sel.find(pStream);
    if (it == m_sel.end()) return;
    for (int& k : it->second) {
        if (k == a) k = b;
        else if (k == b) k = a;
    }
    std::sort(it->second.begin(), it->second.end());
}

// ---------------------------------------------------------------------------
// The test frame and its views

static LRESULT CALLBACK TestViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WMU_GETSELECTION:
        // The pointer AddView stored; 0 until it has done so.
        return GetWindowLongPtr(hwnd, GWLP_USERDATA);
    case WMU_SONGCHANGED: {
        // Counting at the moment of the hint shows whether the song had already changed when the
        // view was told.
        int nClips = 0;
        for (int i = 0; g_pSeq && i < g_pSeq->m_tracks.GETCOUNT(); i++)
            nClips += g_pSeq->m_tracks[i]->m_streams.GETCOUNT();
        s_heard.push_back({ hwnd, (int)wParam, lParam, nClips });
        return 0;
    }
    }
    return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

static LRESULT CALLBACK TestFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefFrameProc(hwnd, g_hwndMDIClient, msg, wParam, lParam);
}

CTestViews::CTestViews()
{
    HINSTANCE hInst = GetModuleHandle(NULL);
    // A class name can be registered once per process, while tests create this object again and
    // again.
    static bool s_bRegistered;
    if (!s_bRegistered) {
        WNDCLASS wc = {};
        wc.hInstance = hInst;
        wc.lpfnWndProc = TestFrameProc;
        wc.lpszClassName = "UndoTestFrame";
        RegisterClass(&wc);
        wc.lpfnWndProc = TestViewProc;
        wc.lpszClassName = "UndoTestView";
        RegisterClass(&wc);
        s_bRegistered = true;
    }
    m_hwndFrame = CreateWindow("UndoTestFrame", "frame", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                               0, 0, 600, 400, NULL, LoadMenu(hInst, "WINMOLV"), hInst, NULL);
    // The MDI client expects this structure at creation; zeroed, it names no window menu.
    CLIENTCREATESTRUCT ccs = {};
    g_hwndMDIClient = CreateWindow("MDICLIENT", NULL, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE,
                                   0, 0, 600, 400, m_hwndFrame, NULL, hInst, &ccs);
    g_hwndFrame = m_hwndFrame;
    g_hwndActiveView = NULL;
    g_bPostRedraws = FALSE;         // every hint sent: the order heard is the order told
    s_heard.clear();
}

CTestViews::~CTestViews()
{
    // Takes the client and the views down too, as its child windows.
    DestroyWindow(m_hwndFrame);
    g_hwndMDIClient = NULL;
    g_hwndFrame = NULL;
    MSG msg;
    // Messages still queued would otherwise reach the next test. The limit ends the loop even if
    // dispatching keeps producing more.
    for (int i = 0; i < 1000 && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE); i++)
        DispatchMessage(&msg);
    s_heard.clear();
}

HWND CTestViews::AddView(CSelection* pSel)
{
    MDICREATESTRUCT mcs = {};
    mcs.szClass = "UndoTestView";
    mcs.szTitle = "view";
    mcs.hOwner = GetModuleHandle(NULL);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    HWND hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDICREATE, 0, (LPARAM)&mcs);
    // Attached after creation, so a view asked for its selection while being created answers none.
    SetWindowLongPtr(hwnd, GWLP_USERDATA, (LONG_PTR)pSel);
    g_hwndActiveView = NULL;        // every view is told alike, after the active one
    return hwnd;
}

void CTestViews::CloseView(HWND hwnd)
{
    // Closing through the client lets it keep its own list of children right.
    SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)hwnd, 0);
}

// ---------------------------------------------------------------------------
// Songs

CEVENT Note(LONG t, int nKey, int nVel, int nDur)
{
    CEVENT e(EVK_NOTE);
    e.SETTIME(t);
    e.SETKEY(nKey);
    e.SETVELOCITY(nVel);
    e.SETDURATION(nDur);
    return e;
}

// MakeSong(1, 2, 3) gives clip 1 the keys 60, 61 and 62 at 1000, 1100 and 1200. From 11 events on,
// a clip's notes reach the start of the next.
CSEQ* MakeSong(int nTracks, int nClips, int nEvents)
{
    CSEQ* s = CSEQ::CREATE();
    for (int n = 0; n < nTracks; n++) {
        CTRACK* t = CTRACK::CREATE(s, n);
        char sz[16];
        snprintf(sz, sizeof sz, "T%d", n);
        t->SETNAME(sz);
        for (int c = 0; c < nClips; c++) {
            CSTREAM* p = CSTREAM::CREATE(t);
            p->SETSTARTTIME(1000 * c);
            for (int i = 0; i < nEvents; i++)
                p->APPEND(Note(1000 * c + 100 * i, 60 + i, 64));
        }
    }
    return s;
}

// nTrack is a track number to look up, iClip a position in that track's list, which must exist. An
// unknown track gives NULL.
CSTREAM* Clip(CSEQ* pSeq, int nTrack, int iClip)
{
    CTRACK* t = NULL;
    if (!pSeq->m_tracks.LOOKUP(nTrack, &t) || !t) return NULL;
    return t->m_streams.GETAT(iClip);
}

std::string SongText(CSEQ* pSeq)
{
    return DumpSong(pSeq, true);
}

// Prints object addresses, so two dumps match only if the same tracks and clips stand in the same
// order. SongText cannot tell a clip from an equal copy.
std::string SongIdentity(CSEQ* pSeq)
{
    std::string s;
    char sz[64];
    for (int i = 0; i < pSeq->m_tracks.GETCOUNT(); i++) {
        CTRACK* t = pSeq->m_tracks[i];
        snprintf(sz, sizeof sz, "track %d %p:", t->m_nNumber, (void*)t);
        s += sz;
        for (int c = 0; c < t->m_streams.GETCOUNT(); c++) {
            snprintf(sz, sizeof sz, " %p", (void*)t->m_streams[c]);
            s += sz;
        }
        s += "\n";
    }
    return s;
}

// ---------------------------------------------------------------------------

void ResetUndoTestState()
{
    static bool s_bIni;
    if (!s_bIni) {
        char szTemp[MAX_PATH];
        GetTempPath(sizeof szTemp, szTemp);
        // GetTempPath ends its answer with a backslash, so the folder name follows directly.
        std::string dir = std::string(szTemp) + "molv_core_ini\\";
        CreateDirectory(dir.c_str(), NULL);
        SetIniFile(dir.c_str(), "WINMOLV.INI");
        s_bIni = true;
    }
    SetMaxUndoSteps(INT_MIN);
    ClearUndoHistory();
    // Disarms a refusal that an earlier test armed but never reached.
    FailNthAllocation(-1);
}

void SetMaxUndoSteps(int n)
{
    // INT_MIN serves as the marker so that 0 and other negative limits can still be written. A
    // NULL value makes Windows delete the key.
    if (n == INT_MIN)
        WritePrivateProfileString("WinMolv", "MaxUndoSteps", NULL, GetIniFile());
    else
        WriteIniInt(NULL, "MaxUndoSteps", n, NULL);
}
