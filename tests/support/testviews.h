// Small views for the framework's tests: MDI children of a real frame, each
// with a CView object, answering the private messages as each test sets.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "shell/viewbase/view.h"
#include "framefixture.h"

// Window classes: the placement names of the views that open more than once.
#define TV_EVENTLIST    "EV.1"          // answers WMU_ISVIEWKIND 1
#define TV_PIANOROLL    "NV.1"          // answers WMU_ISVIEWKIND 2
#define TV_CONTROLLERS  "CV.1"
#define TV_TRACK        "TestTrackView" // placement "Track View"

class CTestView : public CView {
public:
    std::string sPlacement;
    int nKind = 0;
    BOOL bRefuseClose = FALSE;          // WM_CLOSE is ignored
    BOOL bRefuseEnd = FALSE;            // WM_QUERYENDSESSION answers 0
    CSelection* pSel = nullptr;         // WMU_GETSELECTION answers it
    void* pTrack = nullptr;             // WMU_GETTRACKSET adds it when set
    BOOL bCloseOnHint = FALSE;          // closes itself while it handles WMU_SONGCHANGED
};

struct ViewEvent { HWND hwnd; UINT msg; WPARAM wParam; LPARAM lParam; };
extern std::vector<ViewEvent> g_viewLog;   // the messages the test views heard, in order

// Opens a test view through CreateViewWindow; placement defaults to the class name.
HWND OpenTestView(LPCSTR pszClass, LPCSTR pszPlacement = nullptr, DWORD dwStyle = 0,
                  int x = CW_USEDEFAULT, int y = CW_USEDEFAULT,
                  int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
CTestView* TestView(HWND hwnd);
int CountChildrenOfClass(LPCSTR pszClass);
int CountLogged(HWND hwnd, UINT msg);
// the MDI client's children in z-order
std::vector<HWND> ClientZOrder();
// the frame's active MDI child
HWND ActiveChild(BOOL* pbMaximized = nullptr);

// A frame with its MDI client and a Track view, remembered layout on and an
// empty [Window Placements] and [Open Views] to start from.
class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Restart();             // the frame closes (saving what it saves) and a new one opens
    void MakeFrame();
    void CloseFrame();
    std::unique_ptr<CTestFrame> m_frame;
};

std::string ReadIni(LPCSTR pszSection, LPCSTR pszKey);
