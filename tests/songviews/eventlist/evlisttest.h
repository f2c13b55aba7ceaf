// A real Event list in a real frame, over a song made by the test.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <utility>
#include <vector>
#include "support/framefixture.h"
#include "support/modaldriver.h"
#include "songviews/eventlist/eventlist.h"

class EventListTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    CTRACK* AddTrack(int n, int nEvents, LONG lStep = 120);
    // opens a list over the tracks, sized to show nRows rows below the header
    HWND Open(std::vector<int> tracks, int nRows = 12);
    CEventListView* View() { return EventListFromHwnd(m_hwnd); }
    void Key(UINT vk);
    void Char(UINT ch);
    // the text of a cell of a merged index
    std::string Cell(int nRow, int nColumn);
    std::unique_ptr<CTestFrame> m_frame;
    HWND m_hwnd = NULL;
};

