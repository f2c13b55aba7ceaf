// The Staff view's Select tool: click, Shift-click and rubber-band selection,
// and dragging the selection in time, across tracks and in pitch.
#pragma once
#include "staff/view/stafftool.h"
#include "staff/view/staffhit.h"

// where an event sits on its staff, from the bottom of the screen up
enum {
    STAFFLINE_EXPRESSION = -3, STAFFLINE_PEDAL = -2, STAFFLINE_LYRIC = -1,
    STAFFLINE_CHORD = 128, STAFFLINE_CHORDGRID = 129,
    STAFFLINE_LOWEST_NONE = 0x7FFF, STAFFLINE_HIGHEST_NONE = -32767,
};

// the event's code, FALSE for a kind the staff does not show
BOOL StaffLineCode(const CEVENT& e, int* pnCode);
// the index in the view's track list of the clip's track, 0 when not shown
int StaffTrackIndexOfClip(const CStaffView* pv, const CSTREAM* pClip);

class CStaffSelectTool : public CStaffTool {
public:
    CStaffSelectTool();
    ~CStaffSelectTool() override;
    void OnLButtonDown(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnMouseMove(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnLButtonUp(HWND hwnd, int x, int y, UINT nKeyFlags) override;
    void OnCancelMode(HWND hwnd) override { OnLButtonUp(hwnd, 0, 0, STAFFTOOL_END_CANCEL); }
    BOOL IsSelectTool() const override { return TRUE; }
    BOOL Toggle(HWND hwndPane, int x, int y) override;
    void OnKey(CStaffView* pv, BOOL bCtrlDown) override;
    void OnTimer(HWND hwndPane, UINT nId) override;

    enum { IDLE = 0, PRESSED = 1, DRAGGING = 2, BAND = 3 };
    int m_nState = IDLE;
    BOOL m_bChromatic = FALSE;
    BOOL m_bDropAllowed = FALSE;
    // the band or the outline, in pane coordinates plus the scroll origin
    const RECT& GetFeedbackRect() const { return m_rc; }
    BOOL IsOutlineShown() const { return m_bOutline; }

private:
    enum { CAT_NOTES, CAT_TEXTS, CAT_PEDALS, CATS };
    void StartDrag(HWND hwnd, UINT nKeyFlags);
    void ComputeExtents(CStaffView* pv);
    void ComputeOutline(CStaffView* pv);
    void DrawOutline(HWND hwnd, CStaffView* pv);
    void DrawBand(HWND hwnd, CStaffView* pv);
    void MoveDrag(HWND hwnd, CStaffView* pv, int x, int y, UINT nKeyFlags);
    void MoveBand(HWND hwnd, CStaffView* pv, int x, int y);
    BOOL AutoScroll(HWND hwnd, CStaffView* pv, int* px, int* py);
    void SelectBand(CStaffView* pv);
    void Drop(CStaffView* pv, UINT nKeyFlags);
    void SetDragCursor(UINT nKeyFlags);

    int m_nHitCode = 0;
    StaffHit m_hit = {};
    POINT m_ptPress = {};
    int m_dxAnchor = 0, m_dyAnchor = 0;
    LONG m_lAnchorTime = 0;
    int m_nAnchorTrack = 0, m_nAnchorRow = 0, m_nAnchorCode = 0, m_nAnchorStep = 0;
    LONG m_lCurTime = 0;
    int m_nCurTrack = 0, m_nCurRow = 0, m_nCurCode = 0, m_nCurStep = 0;
    // the dragged events' extents
    LONG m_lEarliest = 0, m_lLatest = 0;
    int m_nMinTrack = 0, m_nMaxTrack = 0;
    int m_anLow[CATS] = {}, m_anHigh[CATS] = {};    // on the bottommost and the topmost track
    RECT m_rc = {};                                 // pane coordinates plus the scroll origin
    BOOL m_bOutline = FALSE;
    HCURSOR m_hcurMove = NULL, m_hcurCopy = NULL, m_hcurNoDrop = NULL;
};
