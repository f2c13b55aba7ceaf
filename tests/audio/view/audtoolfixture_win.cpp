// The Audio view tools' fixture: generated audio on a real frame.
#include "audtoolfixture.h"
#include <algorithm>

namespace {

// Builds and tears down the world an Audio view test runs in, then drives and reads the view.
// Start sets up process-wide state (window class, wave folder, engine hooks, settings, song) and
// End undoes the song, hooks and folder, so the two must be paired around each test. In between,
// one sine file is written, Make clones and trims it into events on tracks and opens the view. The
// helpers then send mouse messages to its panes and read back events, selection and pointer state.
const int PERIOD = 100, AMPLITUDE = 16000, WAVE_LENGTH = 20000;

// Writes n samples of 16-bit mono PCM behind a 44-byte header. For n = 20000 the data chunk is
// 40000 bytes and the RIFF size 40036. An empty result means the file could not be opened.
std::string WriteSine(const std::string& path, LONG lRate, LONG n)
{
    auto u32 = [](DWORD d) { return std::string{ (char)d, (char)(d >> 8), (char)(d >> 16), (char)(d >> 24) }; };
    auto u16 = [](WORD w) { return std::string{ (char)w, (char)(w >> 8) }; };
    std::string s = "RIFF" + u32(36 + 2 * n) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32((DWORD)lRate) +
                    u32((DWORD)lRate * 2) + u16(2) + u16(16) + "data" + u32(2 * n);
    for (LONG i = 0; i < n; i++)
        s += u16((WORD)(short)lround(AMPLITUDE * sin(2 * 3.14159265358979 * (double)i / PERIOD)));
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return "";
    fwrite(s.data(), 1, s.size(), f);
    fclose(f);
    return path;
}

} // namespace

void AudioViewTestBase::StartAudioViewTest(const char* pszDirName)
{
    ViewsTest::SetUp();
    WNDCLASS wc;
    // A window class stays registered for the whole process, so a later test must not register it
    // again.
    if (!GetClassInfo(GetModuleHandle(NULL), "AV.1", &wc)) {
        ASSERT_TRUE(RegisterAudioViewClasses(GetModuleHandle(NULL)));
    }
    LoadColorAssignments();
    m_dir = TempTestDir(pszDirName);
    ASSERT_TRUE(AUDSETWAVEFILEDIR(m_dir.c_str()));
    SEQSETAUDIOHOOKS(AUDGETSEQHOOKS());
    g_bRememberWindows = FALSE;
    *GetAudioViewSettings() = AudioViewSettings();
    GetAudioViewSettings()->nSnapNumer = 0;         // no snapping unless a test asks
    g_pSeq = CSEQ::CREATE();
    ASSERT_TRUE(g_pSeq);
}

void AudioViewTestBase::CloseAudioView()
{
    // A test may already have closed the view, which leaves m_hwnd set but no longer a window.
    if (m_hwnd && IsWindow(m_hwnd))
        SendMessage(g_hwndMDIClient, WM_MDIDESTROY, (WPARAM)m_hwnd, 0);
    CTestFrame::Pump();
}

void AudioViewTestBase::EndAudioViewTest()
{
    // The frame goes down while the song still exists, and the hooks stay installed until the song
    // is destroyed.
    ViewsTest::TearDown();
    CSEQ::DESTROY(g_pSeq);
    g_pSeq = nullptr;
    SEQSETAUDIOHOOKS(NULL);
    AUDSETWAVEFILEDIR(NULL);
    RemoveTestTree(m_dir);
}

void AudioToolsTest::SetUp()
{
    StartAudioViewTest("audtools");
    // A failed ASSERT returns only from the function it stands in, so the caller has to stop by
    // itself.
    if (HasFatalFailure()) return;
    ClearUndoHistory();
    m_wave = WriteSine(m_dir + "\\sine.wav", CAUDTRANSPORT::GETSAMPLERATE(), WAVE_LENGTH);
    ASSERT_FALSE(m_wave.empty());
}

void AudioToolsTest::TearDown()
{
    CloseAudioView();
    // Pointer confinement is shared by the whole desktop and would outlive a test that stopped in
    // mid-drag.
    ClipCursor(NULL);
    ClearUndoHistory();
    EndAudioViewTest();
}

void AudioToolsTest::Make(const std::vector<AudPiece>& pieces, LONG lDenom)
{
    int nTracks = 0;
    // The highest track number decides the count: pieces on tracks 0 and 2 make three tracks, with
    // track 1 left empty. At least one piece is needed, since m_tracks[0] is used below.
    for (const AudPiece& a : pieces)
        nTracks = std::max(nTracks, a.nTrack + 1);
    CAUDEVENT* pWave = CAUDEVENT::CREATE();
    ASSERT_TRUE(pWave && pWave->IMPORTRIFFWAVE(m_wave.c_str(), NULL, 0));
    for (int t = 0; t < nTracks; t++) {
        CTRACK* pTrack = CTRACK::CREATE(g_pSeq, t);
        ASSERT_TRUE(pTrack);
        ASSERT_TRUE(CSTREAM::CREATE(pTrack));
        m_tracks.push_back(pTrack);
    }
    LONG lRate = SEQGETSAMPLERATE();
    for (const AudPiece& a : pieces) {
        CAUDEVENT* pAud = pWave->CREATECLONE();
        ASSERT_TRUE(pAud);
        ASSERT_LE(a.lLength, WAVE_LENGTH);
        // Only the head of the wave is kept, so every piece begins at the sine's zero crossing.
        if (a.lLength < WAVE_LENGTH) {
            ASSERT_TRUE(pAud->DELETE(a.lLength, WAVE_LENGTH));
        }
        pAud->SETDESCRIPTION(a.pszName ? a.pszName : "");
        AudEventSetStart(pAud, a.lStart);
        CEVENT e(pAud);
        // Ticks are coarser than samples, so the offset keeps what rounding loses. If start 1600
        // falls on a tick at sample 1590, the offset is -10, and 1590 - (-10) gives 1600 again.
        LONG lTick = g_pSeq->m_pTempoMap->SAMPLE2TICK(a.lStart, lRate);
        e.SETTIME(lTick);
        AudEventSetTickOffset(pAud, g_pSeq->m_pTempoMap->TICK2SAMPLE(lTick, lRate) - a.lStart);
        CSTREAM* pClip = Clip(a.nTrack);
        // Inserting by time keeps the clip ordered even when the pieces are listed out of order.
        ASSERT_TRUE(pClip->INSERTAT(pClip->INDEXFORTIMEGE(lTick), e));
    }
    pWave->DESTROY();
    TestView(g_hwndTrackView)->pTrack = m_tracks[0];
    // The zoom must be set before the view opens. At 1/16, with the view scrolled to the start,
    // sample 1600 lies at pixel 100.
    GetAudioViewSettings()->nHZoomNumer = 1;
    GetAudioViewSettings()->lHZoomDenom = lDenom;
    ASSERT_TRUE(OpenAudioView());
    m_hwnd = (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0);
    ASSERT_TRUE(m_hwnd);
    SendMessage(g_hwndMDIClient, WM_MDIMAXIMIZE, (WPARAM)m_hwnd, 0);
    m_p = AudioViewFromWindow(m_hwnd);
    ASSERT_TRUE(m_p);
    // the test view answers one track: the others are shown as a view of them all would
    m_p->shownTracks.clear();
    for (int t = 0; t < nTracks; t++)
        m_p->shownTracks.push_back(t);
    ASSERT_TRUE(RefreshAudioRows(m_p, -1));
    UpdateScaleScrollBar(m_p, TRUE);
    ASSERT_EQ(m_p->rows.size(), (size_t)nTracks);
    RedrawWindow(m_hwnd, NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    CTestFrame::Pump();
}

// Gives the track's first clip, or null if the track is unknown or has no clips.
CSTREAM* AudioToolsTest::Clip(int nTrack)
{
    CTRACK* pTrack = nullptr;
    if (!g_pSeq->m_tracks.LOOKUP(nTrack, &pTrack) || !pTrack || pTrack->m_streams.GETCOUNT() == 0)
        return nullptr;
    return pTrack->m_streams[0];
}

std::vector<std::pair<LONG, LONG>> AudioToolsTest::Starts(int nTrack)
{
    std::vector<std::pair<LONG, LONG>> v;
    CTRACK* pTrack = nullptr;
    if (!g_pSeq->m_tracks.LOOKUP(nTrack, &pTrack) || !pTrack)
        return v;
    for (int c = 0; c < pTrack->m_streams.GETCOUNT(); c++) {
        CSTREAM* pClip = pTrack->m_streams[c];
        for (int i = 0; i < pClip->GETCOUNT(); i++) {
            const CEVENT& e = pClip->GETAT(i);
            if (e.GETKIND() != EVK_AUDIO)
                continue;
            const CAUDEVENT* pAud = e.GETAUDEVENT();
            // the exact start is what the tick and its offset give back
            EXPECT_EQ(e.GETSAMPLETIME(g_pSeq) - AudEventGetTickOffset(pAud), AudEventGetStart(pAud));
            v.emplace_back(AudEventGetStart(pAud), pAud->GETDURATION());
        }
    }
    // Events are gathered clip by clip, so overlapping clips need this sort; equal starts are
    // ordered by length.
    std::sort(v.begin(), v.end());
    return v;
}

// The menu's own message loop dispatches this timer, which is how it can end a menu that is still
// blocking SendMessage.
static void CALLBACK EndMenuSoon(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(NULL, id);
    EndMenu();
}

// a right press may open the view's menu: it is closed again unchosen
void AudioToolsTest::Send(HWND hwnd, UINT msg, UINT nKeys, int x, int y)
{
    // Without a window, SetTimer ignores the id passed and returns a new one, so that value must
    // be kept for KillTimer.
    UINT_PTR idTimer = msg == WM_RBUTTONDOWN ? SetTimer(NULL, 0, 30, EndMenuSoon) : 0;
    // The casts keep negative positions: -5 travels as 0xFFFB and reads back as -5 when taken as a
    // signed word.
    SendMessage(hwnd, msg, nKeys, MAKELPARAM((WORD)(short)x, (WORD)(short)y));
    if (idTimer)
        KillTimer(NULL, idTimer);
}

// Rows can be older than the clips, so each item is checked for validity before its index is used.
// Starts come from the rows, not from the events.
std::vector<std::pair<int, LONG>> AudioToolsTest::Selected()
{
    std::vector<std::pair<int, LONG>> v;
    for (const AudioTrackRow& row : m_p->rows)
        for (const AudioRowItem& it : row.items)
            if (AudioItemIsValid(it) && m_p->pSelection->pEvents->IsEventSelected(it.pClip, it.nIndex, 0, NULL, NULL))
                v.emplace_back(row.nTrack, it.lStart);
    std::sort(v.begin(), v.end());
    return v;
}

BOOL AudioToolsTest::PointerFree()
{
    RECT rc;
    GetClipCursor(&rc);
    // An unconfined pointer has the whole desktop as its rectangle, which with several monitors
    // can be larger than the primary screen, hence >= and not ==.
    return rc.right - rc.left >= GetSystemMetrics(SM_CXSCREEN) && rc.bottom - rc.top >= GetSystemMetrics(SM_CYSCREEN);
}
