// The fader controls: geometry, drawing, the value of a pointer position and
// the MIDI each value sends.
#include "utilviews/faders/fadercontrol.h"
#include <math.h>
#include <stdio.h>
#include <string.h>
#include "core/song.h"
#include "shell/helpers/fonts.h"
#include "app/frame/frame.h"
#include "utilviews/faders/fadertakes.h"

namespace {

// Turns pointer positions into fader values, and values into MIDI events, take samples and
// drawing. The mouse handlers work out a value and hand it to SetFaderValue, which stores it,
// sends it, records it, repaints and then lets the link group follow. Knob and slider also have a
// hover preview, which writes nValue directly and repaints just the text, so that MouseLeave can
// put the saved value back and a click can commit the shown one. One control at a time holds the
// capture kept here, and knob and slider test for it before they act.
CFaderControl* s_pCaptured;
HWND s_hwndCapture;
int s_nSetDepth;            // nesting of SetFaderValue: one time per user action
LONG s_lSampleTime;

CTRACK* FindTrack(int n)
{
    CTRACK* p = NULL;
    return g_pSeq && g_pSeq->m_tracks.LOOKUP(n, &p) ? p : NULL;
}

void FillRectColor(HDC hdc, const RECT& rc, COLORREF cr)
{
    COLORREF crOld = SetBkColor(hdc, cr);
    ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
    SetBkColor(hdc, crOld);
}

void Frame3D(HDC hdc, const RECT& rc, BOOL bSunken)
{
    RECT r = rc;
    DrawEdge(hdc, &r, bSunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
}

// A line height of zero or less falls back to 16, so the geometry still works without a font
// measurement.
int LineHeight() { return g_cyLine > 0 ? g_cyLine : 16; }
// Two and a half lines: 40 pixels for a line height of 16.
int LabelHeight() { return 10 * LineHeight() / 4; }

} // namespace

// ---- capture

void CaptureFader(CFaderControl* p, HWND hwnd)
{
    // The first holder keeps the capture until it is released. A refused caller gets no error, so
    // it has to compare GetCapturedFader() with itself afterwards.
    if (s_pCaptured)
        return;
    s_pCaptured = p;
    s_hwndCapture = hwnd;
    SetCapture(hwnd);
}

CFaderControl* GetCapturedFader() { return s_pCaptured; }

void ReleaseFaderCapture()
{
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; a handler that asks
    // then already finds no captured fader.
    s_pCaptured = NULL;
    // The window may have lost the mouse to another one meanwhile, and that capture must not be
    // released.
    if (s_hwndCapture && GetCapture() == s_hwndCapture)
        ReleaseCapture();
    s_hwndCapture = NULL;
}

// ---- base

CFaderControl::CFaderControl(int nTrackIn, int nNumberIn, int nKindIn)
{
    nTrack = (short)nTrackIn;
    nKind = (short)nKindIn;
    nNumber = (short)nNumberIn;
    nMin = 0;
    nMax = 127;
    nValue = 0;
    // -1 means no link group; valid groups count from 0.
    nGroup = -1;
}

void CFaderControl::Move(int x, int y)
{
    // Each rectangle is shifted from where it stands and keeps its size. The strip lies one pixel
    // inside the frame, and the area starts one text line lower to leave room for the value text.
    OffsetRect(&rcFrame, x - rcFrame.left, y - rcFrame.top);
    OffsetRect(&rcStrip, x + 1 - rcStrip.left, y + 1 - rcStrip.top);
    OffsetRect(&rcArea, x + 1 - rcArea.left, y + LineHeight() + 1 - rcArea.top);
}

void CFaderControl::Resize(int cx, int cy)
{
    rcFrame.right = rcFrame.left + cx;
    rcFrame.bottom = rcFrame.top + cy;
    rcStrip.right = rcStrip.left + cx - 2;
    rcStrip.bottom = rcStrip.top + cy - 2;
    rcArea.right = rcArea.left + cx - 2;
    // The area ends exactly where PaintLabel starts. With a line height of 16 and cy = 200 it is
    // 200 - 40 - 16 - 2 = 142 high, so it runs from 17 to 159 below the frame top, and the label
    // from 159 to 199.
    rcArea.bottom = rcArea.top + cy - LabelHeight() - LineHeight() - 2;
}

BOOL CFaderControl::UpdateFaderActive()
{
    // A fader is active when it has a number and its track exists, holds at least one stream and
    // has a channel. An inactive one still takes values but neither sends nor records them.
    CTRACK* pTrack = nNumber != -1 ? FindTrack(nTrack) : NULL;
    BOOL b = pTrack && pTrack->m_streams.GETCOUNT() > 0 && pTrack->m_nChannel != -1;
    if (b == bActive)
        return FALSE;
    bActive = b;
    return TRUE;
}

int CFaderControl::ClampToFaderRange(int v) const
{
    // Link groups can give a range that runs backwards or past the data byte limits, so the ends
    // are sorted and then cut to 0 and 127. With nMin = 100 and nMax = 20, a v of 110 gives 100.
    int lo = nMin < nMax ? nMin : nMax, hi = nMin < nMax ? nMax : nMin;
    if (lo < 0) lo = 0;
    if (hi > 127) hi = 127;
    return v < lo ? lo : v > hi ? hi : v;
}

CEVENT CFaderControl::FillFaderEvent(int v) const
{
    if (v < 0)
        v = nValue;
    v = v < 0 ? 0 : v > 127 ? 127 : v;      // a data byte, whatever the range said
    CTRACK* pTrack = FindTrack(nTrack);
    // A missing track or a channel of -1 gives channel 0, so that the event can still be built.
    int nChannel = pTrack && pTrack->m_nChannel >= 0 ? pTrack->m_nChannel : 0;
    CEVENT e(nKind == FADERKIND_NOTE ? EVK_NOTE : EVK_CONTROL);
    e.SETCHANNEL(nChannel);
    e.m_bData1 = (BYTE)(nNumber & 0x7F);
    // A note fader carries its value as the velocity, a controller fader as the second data byte.
    if (nKind == FADERKIND_NOTE)
        e.SETVELOCITY(v);
    else
        e.m_bData2 = (BYTE)v;
    return e;
}

void CFaderControl::SendFaderEvent() const
{
    CTRACK* pTrack = FindTrack(nTrack);
    // Without this test a number of -1 would be masked to 127 in FillFaderEvent and go out as a
    // real note or controller.
    if (!pTrack || nNumber < 0)
        return;
    CEVENT e = FillFaderEvent(-1);
    CTHEOUTPORTS::RENDEREVENT(pTrack->m_nPort, e, pTrack->m_nChannel);
}

void CFaderControl::SetFaderValue(int v, BOOL bRepaint, BOOL bForce, BOOL bSend)
{
    // The group move below calls back into this method for each follower. Only the outermost call
    // reads the clock, so the samples of the mover and its followers get the same time.
    if (s_nSetDepth++ == 0)
        s_lSampleTime = g_pSeq ? g_pSeq->m_lNow : 0;
    v = v < 0 ? 0 : v > 127 ? 127 : v;
    // bForce is for committing a preview: nValue already holds the previewed value then, and
    // without it nothing would be sent or recorded.
    if (v != nValue || bForce) {
        // Stored before SendFaderEvent, which builds its event from nValue.
        nValue = (short)v;
        if (bActive) {
            if (bSend)
                SendFaderEvent();
            RecordFaderSample(this, s_lSampleTime);
            if (bRepaint)
                RepaintValue();
        }
    }
    // Runs even if this value did not change, since followers may still be out of place. For a
    // follower it returns at once, because only the group's current control drives, and so the
    // recursion ends.
    MoveFaderGroupOf(this, v, bSend);
    s_nSetDepth--;
}

void CFaderControl::RepaintValue()
{
    if (!hwndOwner)
        return;
    HDC hdc = GetDC(hwndOwner);
    PaintValueText(hdc);
    Paint(hdc);
    ReleaseDC(hwndOwner, hdc);
}

void CFaderControl::RepaintValueText()
{
    if (!hwndOwner)
        return;
    HDC hdc = GetDC(hwndOwner);
    PaintValueText(hdc);
    ReleaseDC(hwndOwner, hdc);
}

BOOL CFaderControl::StartPreview(HWND hwnd)
{
    // A preview needs a free capture and hwnd as the active MDI child, so hovering over a view in
    // the background does not grab the mouse.
    if (GetCapturedFader() || !g_hwndMDIClient
        || (HWND)SendMessage(g_hwndMDIClient, WM_MDIGETACTIVE, 0, 0) != hwnd)
        return FALSE;
    // Captured with no button down, so that moves outside the window still arrive and the end of
    // the hover is noticed.
    CaptureFader(this, hwnd);
    // MouseLeave restores this, as the preview overwrites nValue itself.
    m_nSaved = nValue;
    return TRUE;
}

void CFaderControl::MouseLeave()
{
    if (GetCapturedFader() != this)
        return;
    ReleaseFaderCapture();
    // The control was never redrawn during the preview, so only its text has to go back.
    nValue = m_nSaved;
    RepaintValueText();
}

void CFaderControl::PaintValueText(HDC hdc) const
{
    RECT rc = { rcStrip.left, rcStrip.top, rcStrip.right - 2 * g_cxChar - 1, rcArea.top };
    char sz[16];
    // For a note fader 0 reads as "ON" and anything else as "mute", which matches the green and
    // red lamp of the button.
    if (nKind == FADERKIND_NOTE)
        lstrcpy(sz, nValue == 0 ? "ON" : "mute");
    else
        wsprintf(sz, "%d", nValue);
    HFONT hOld = (HFONT)SelectObject(hdc, nKind == FADERKIND_NOTE ? g_hfontSmall : g_hfontBold);
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    ExtTextOut(hdc, rc.left, rc.top, ETO_OPAQUE | ETO_CLIPPED, &rc, sz, lstrlen(sz), NULL);
    // the group box
    RECT rcGroup;
    GetGroupBoxRect(&rcGroup);
    char szGroup[2] = { (char)('A' + nGroup), 0 };
    SelectObject(hdc, g_hfontBold);
    SetTextColor(hdc, RGB(0, 0, 128));
    // Without a group the text length is 0: the box is still filled, which wipes an old letter,
    // but the character worked out from -1 is not shown.
    ExtTextOut(hdc, rcGroup.left + 1, rcGroup.top, ETO_OPAQUE | ETO_CLIPPED, &rcGroup, szGroup,
               nGroup >= 0 && nGroup < FADER_GROUPS ? 1 : 0, NULL);
    Frame3D(hdc, rcGroup, TRUE);
    SelectObject(hdc, hOld);
}

LPCSTR CFaderControl::GetFaderNameList(int n, int nOfTrack) const
{
    if (n < 0 || n > 127)
        return "";
    CTRACK* pTrack = FindTrack(nOfTrack < 0 ? nTrack : nOfTrack);
    CINSTRUMENT* pInst = pTrack ? CTHEINSTRMAP::GET(pTrack->m_nPort, pTrack->m_nChannel) : NULL;
    // A track without an instrument of its own, or no track at all, falls back to the default
    // instrument. Note names are looked up by bank and patch, controller names are not.
    if (!pInst)
        pInst = SEQGETTHEDEFAULTINSTRUMENT();
    CNAMELIST* pList = !pInst ? NULL : nKind == FADERKIND_NOTE
        ? pInst->GETNOTENAMELIST(pTrack ? pTrack->m_nBank : -1, pTrack ? pTrack->m_nPatch : -1)
        : pInst->GETCONTROLLERNAMELIST();
    return pList ? pList->GET(n) : "";
}

void CFaderControl::GetGroupBoxRect(RECT* prc) const
{
    // Two characters wide at the right end of the value line. PaintValueText ends its text at this
    // left edge, so the two do not overwrite each other.
    SetRect(prc, rcStrip.right - 2 * g_cxChar - 1, rcStrip.top, rcStrip.right - 1, rcArea.top - 1);
}

void CFaderControl::PaintLabel(HDC hdc) const
{
    RECT rc = { rcStrip.left, rcStrip.bottom - LabelHeight(), rcStrip.right, rcStrip.bottom };
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_BTNFACE));
    CTRACK* pTrack = FindTrack(nTrack);
    LPCSTR pszName = GetFaderNameList(nNumber, -1);
    char sz[160];
    if (bActive && pTrack && *pTrack->m_strName.GETTEXT())
        _snprintf(sz, sizeof sz, "%s\n%d:%s", pszName, nTrack + 1, pTrack->m_strName.GETTEXT());
    else
        _snprintf(sz, sizeof sz, "%s\nTrack %d", pszName, nTrack + 1);
    // _snprintf writes no terminator when the text fills the buffer, and DrawText with -1 relies
    // on one.
    sz[sizeof sz - 1] = 0;
    HFONT hOld = (HFONT)SelectObject(hdc, g_hfontSmall);
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    DrawText(hdc, sz, -1, &rc, DT_NOPREFIX | DT_WORDBREAK);
    SetBkMode(hdc, OPAQUE);
    SelectObject(hdc, hOld);
}

void CFaderControl::PaintCell(HDC hdc)
{
    // The background covers the whole strip, so it has to come before the texts and the control.
    FillRect(hdc, &rcStrip, GetSysColorBrush(COLOR_BTNFACE));
    Frame3D(hdc, rcFrame, FALSE);
    PaintValueText(hdc);
    PaintLabel(hdc);
    Paint(hdc);
}

// ---- button

int CFaderButton::ToggledValue(BOOL bShift) const
{
    // Shift ignores the range and switches between the full ends.
    if (bShift)
        return nValue == 0 ? 127 : 0;
    int lo = ClampToFaderRange(nMin < nMax ? nMin : nMax), hi = ClampToFaderRange(nMin < nMax ? nMax : nMin);
    // Anything but the low end goes to the low end first: with a range of 20 to 100, a value of 60
    // gives 20 and the next click 100.
    return nValue == lo ? hi : lo;
}

void CFaderButton::Paint(HDC hdc)
{
    FillRect(hdc, &rcArea, GetSysColorBrush(COLOR_BTNFACE));
    Frame3D(hdc, rcArea, nValue != 0);
    int y = rcArea.top + (rcArea.bottom - rcArea.top) / 2;
    RECT rcLamp = { rcArea.left + 3, y, rcArea.right - 3, y + 1 };
    FillRectColor(hdc, rcLamp, !bActive ? GetSysColor(COLOR_BTNSHADOW)
                                       : nValue != 0 ? RGB(128, 0, 0) : RGB(0, 128, 0));
}

void CFaderButton::LButtonDown(HWND, int, int, UINT keys)
{
    SetFaderValue(ToggledValue((keys & MK_SHIFT) != 0), TRUE, FALSE, TRUE);
}

// ---- knob

POINT CFaderKnob::Centre() const
{
    POINT pt = { rcArea.left + (rcArea.right - rcArea.left) / 2, rcArea.top + (rcArea.bottom - rcArea.top) / 2 };
    return pt;
}

int CFaderKnob::Radius() const
{
    int cx = rcArea.right - rcArea.left, cy = rcArea.bottom - rcArea.top;
    return (cx < cy ? cx : cy) / 2;
}

int CFaderKnob::ValueOfOffset(int dx, int dy)
{
    // The exact centre has no direction; it is treated as lower right, which gives 127.
    if (dx == 0 && dy == 0)
        dx = dy = 1;
    // Since y grows downwards, the angle grows clockwise from the right. The factor is slightly
    // above 180/pi, so straight down comes out just over 90 and falls to the 0 side.
    double deg = atan2((double)dy, (double)dx) * 57.3;
    // the dead zone at the bottom: left of straight down is 0, right of it 127
    if (deg > 45 && deg <= 90)
        deg = 45;
    else if (deg > 90 && deg < 135)
        deg = 135;
    // Measured from the lower left, the travel is 270 degrees clockwise, and 127 / 270 is the
    // factor below. Straight up is about 135 degrees along, which gives 63.
    deg -= 135;
    if (deg < 0)
        deg += 360;
    return (int)(deg * 0.4703703703703704);
}

void CFaderKnob::Paint(HDC hdc)
{
    // the pens every knob shares, made once
    static HPEN s_hpenFace = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    static HPEN s_hpenActive = CreatePen(PS_SOLID, 2, RGB(0, 128, 0));
    static HPEN s_hpenInactive = CreatePen(PS_SOLID, 2, RGB(255, 128, 255));
    FillRect(hdc, &rcArea, GetSysColorBrush(COLOR_BTNFACE));
    POINT c = Centre();
    int r = Radius();
    // Returns before anything is selected into the DC, so there is nothing to restore.
    if (r < 3)
        return;
    HGDIOBJ hOldBr = SelectObject(hdc, GetSysColorBrush(bActive ? COLOR_BTNFACE : COLOR_BTNSHADOW));
    HGDIOBJ hOldPen = SelectObject(hdc, s_hpenFace);
    Ellipse(hdc, c.x - r, c.y - r, c.x + r, c.y + r);
    // The inverse of ValueOfOffset in radians: 2.36 is about 135 degrees, the lower left, and 127
    // steps add about 268 degrees. A value out of range is drawn as 0.
    double angle = 2.36 + 0.036796875 * (nValue < 0 || nValue > 127 ? 0 : nValue);
    SelectObject(hdc, bActive ? s_hpenActive : s_hpenInactive);
    MoveToEx(hdc, c.x + (int)(cos(angle) * (r - 2)), c.y + (int)(sin(angle) * (r - 2)), NULL);
    LineTo(hdc, c.x, c.y);
    SelectObject(hdc, hOldPen);
    SelectObject(hdc, hOldBr);
}

void CFaderKnob::LButtonDown(HWND hwnd, int x, int y, UINT keys)
{
    if (GetCapturedFader() == this) {
        // the click takes the value the preview shows
        SetFaderValue(nValue, TRUE, TRUE, TRUE);
        return;
    }
    CaptureFader(this, hwnd);
    // The press is handled as a drag to the same point. If another control holds the capture,
    // MouseMove sees that and does nothing.
    MouseMove(hwnd, x, y, keys | MK_LBUTTON);
}

void CFaderKnob::MouseMove(HWND hwnd, int x, int y, UINT keys)
{
    POINT c = Centre();
    int v = ClampToFaderRange(ValueOfOffset(x - c.x, y - c.y));
    if (keys & MK_LBUTTON) {
        if (GetCapturedFader() == this && v != nValue)
            SetFaderValue(v, TRUE, FALSE, TRUE);
        return;
    }
    POINT pt = { x, y };
    if (!PtInRect(&rcArea, pt)) {
        MouseLeave();
        return;
    }
    if (GetCapturedFader() != this && !StartPreview(hwnd))
        return;
    // Shown but not sent; SetFaderValue would pass it on to the MIDI output and the group.
    nValue = (short)v;
    RepaintValueText();
}

void CFaderKnob::LButtonUp(HWND, int, int, UINT)
{
    // The capture goes without restoring m_nSaved, so the value that was set stays. The next hover
    // saves it afresh.
    if (GetCapturedFader() == this)
        ReleaseFaderCapture();
}

// ---- slider

enum { THUMB_HEIGHT = 13 };

void CFaderSlider::Move(int x, int y)
{
    CFaderControl::Move(x, y);
    // Needs the area already moved by the base class, as the slot is placed from it.
    OffsetRect(&rcSlot, rcArea.left + (rcArea.right - rcArea.left) / 2 - 2 - rcSlot.left, rcArea.top + 7 - rcSlot.top);
}

void CFaderSlider::Resize(int cx, int cy)
{
    CFaderControl::Resize(cx, cy);
    int xc = rcArea.left + (rcArea.right - rcArea.left) / 2;
    // The 7 pixels at each end hold half the thumb: at 0 its bottom edge meets the bottom of the
    // area, at 127 its top is one pixel below the area top.
    SetRect(&rcSlot, xc - 2, rcArea.top + 7, xc + 2, rcArea.bottom - 7);
}

int CFaderSlider::ValueOfY(int y) const
{
    int h = rcSlot.bottom - rcSlot.top;
    // MulDiv rounds to the nearest value: halfway up a slot of 100 pixels gives 64. An empty slot
    // gives 0 instead of MulDiv's error result of -1.
    return h > 0 ? MulDiv(rcSlot.bottom - y, 127, h) : 0;
}

int CFaderSlider::ThumbTop(int v) const
{
    // The 6 puts the middle row of the 13-pixel thumb on the value's own pixel.
    return rcSlot.bottom - MulDiv(v, rcSlot.bottom - rcSlot.top, 127) - 6;
}

void CFaderSlider::Paint(HDC hdc)
{
    FillRect(hdc, &rcArea, GetSysColorBrush(COLOR_BTNFACE));
    FillRectColor(hdc, rcSlot, bActive ? RGB(0, 0, 0) : RGB(85, 85, 85));
    int yTop = ThumbTop(nValue);
    RECT rcThumb = { rcArea.left, yTop, rcArea.right, yTop + THUMB_HEIGHT };
    FillRect(hdc, &rcThumb, GetSysColorBrush(COLOR_BTNFACE));
    Frame3D(hdc, rcThumb, !bActive);
    int cx = rcArea.right - rcArea.left, x0 = cx / 8 > 2 ? cx / 8 : 2;
    RECT rcLine = { rcArea.left + x0, yTop + 6, rcArea.right - x0, yTop + 7 };
    FillRectColor(hdc, rcLine, bActive ? RGB(0, 128, 0) : GetSysColor(COLOR_BTNSHADOW));
}

void CFaderSlider::LButtonDown(HWND hwnd, int x, int y, UINT keys)
{
    if (GetCapturedFader() == this) {
        // the click takes the value the preview shows
        SetFaderValue(nValue, TRUE, TRUE, TRUE);
        return;
    }
    CaptureFader(this, hwnd);
    // -32767 means no earlier position, so the first move jumps to the pointer instead of stepping
    // from an old place.
    m_yLast = -32767;
    MouseMove(hwnd, x, y, keys | MK_LBUTTON);
}

// the value for a pointer at y: a one-pixel move steps by one, even where
// values share a pixel; -1 when nothing changes
int CFaderSlider::NextValue(HWND hwnd, int x, int y)
{
    int lo = ClampToFaderRange(0), hi = ClampToFaderRange(127);
    int nStep = m_yLast - y;
    if (m_yLast != -32767 && (nStep == 1 || nStep == -1)) {
        int cand = nValue + nStep;
        if (cand < lo || cand > hi)
            return -1;
        // The next value lies on the same pixel, so the pointer is put back and the value alone
        // steps. With a 50-pixel slot ending at y = 100, 51 and 52 both lie at 80: moving up to 79
        // gives 52 and returns the pointer to 80, and moving up again gives 53 at 79.
        if (rcSlot.bottom - MulDiv(cand, rcSlot.bottom - rcSlot.top, 127) == m_yLast) {
            POINT pt = { x, m_yLast };
            ClientToScreen(hwnd, &pt);
            SetCursorPos(pt.x, pt.y);
            return cand;
        }
    }
    int yc = y < rcSlot.top ? rcSlot.top : y > rcSlot.bottom ? rcSlot.bottom : y;
    // Also swallows the move that SetCursorPos causes, which arrives at m_yLast.
    if (yc == m_yLast)
        return -1;
    m_yLast = yc;
    return ClampToFaderRange(ValueOfY(yc));
}

void CFaderSlider::MouseMove(HWND hwnd, int x, int y, UINT keys)
{
    if (keys & MK_LBUTTON) {
        if (GetCapturedFader() != this)
            return;
        int v = NextValue(hwnd, x, y);
        if (v >= 0 && v != nValue)
            SetFaderValue(v, TRUE, FALSE, TRUE);
        return;
    }
    POINT pt = { x, y };
    // The preview works only over the narrow slot, though a click sets a value from anywhere it is
    // delivered.
    if (!PtInRect(&rcSlot, pt)) {
        MouseLeave();
        return;
    }
    if (GetCapturedFader() != this) {
        if (!StartPreview(hwnd))
            return;
        m_yLast = -32767;
    }
    int v = NextValue(hwnd, x, y);
    if (v >= 0) {
        nValue = (short)v;      // shown, not sent; the thumb stays
        RepaintValueText();
    }
}

void CFaderSlider::MouseLeave()
{
    m_yLast = -32767;
    CFaderControl::MouseLeave();
}

void CFaderSlider::LButtonUp(HWND, int, int, UINT)
{
    if (GetCapturedFader() == this) {
        ReleaseFaderCapture();
        m_yLast = -32767;
    }
}
