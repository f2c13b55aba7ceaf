// The real Track view in a real frame, on a song of a few tracks.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "songviews/track/trackview.h"

class CSEQ;
class CTRACK;

class TrackViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // the view closes (saving its settings) and a new one opens on the same song
    void ReopenView();
    void OpenView();
    void CloseView();
    CTRACK* AddTrack(int n, LPCSTR pszName, BOOL bClip = TRUE);
    CTRACK* Track(int n);
    CTrackView* View() { return g_pTrackView; }
    HWND Sheet() { return g_pTrackView->m_hwndSheet; }
    // messages to the sheet, as the window system would send them
    void Key(UINT vk);
    void Char(UINT ch);
    void Click(int x, int y, UINT msgDown = WM_LBUTTONDOWN, UINT msgUp = WM_LBUTTONUP);
    // the centre of the cell of a column id and a track
    POINT CellCentre(int nColumnId, int nTrack);
    // the hints the probe view heard: (hint, value)
    std::vector<std::pair<int, int>> Hints();
    void ClearHints();
    std::unique_ptr<CTestFrame> m_frame;
    HWND m_hwndProbe = NULL;
};

