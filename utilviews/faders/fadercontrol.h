// The Faders view's own controls: a push button, a rotary knob and a
// vertical slider, drawn into the view and fed with its mouse messages.
// Every value the user sets goes to the track's MIDI output at once.
#pragma once
#include <windows.h>
#include "utilviews/faders/faderlayout.h"

class CFaderControl : public FaderCell {
public:
    CFaderControl(int nTrack, int nNumber, int nKind);
    virtual ~CFaderControl() {}
    CFaderControl(const CFaderControl&) = delete;
    CFaderControl& operator=(const CFaderControl&) = delete;

    virtual void Move(int x, int y);
    virtual void Resize(int cx, int cy);
    virtual void Paint(HDC hdc) = 0;
    virtual void LButtonDown(HWND hwnd, int x, int y, UINT keys) = 0;
    virtual void MouseMove(HWND hwnd, int x, int y, UINT keys) { (void)hwnd; (void)x; (void)y; (void)keys; }
    virtual void LButtonUp(HWND hwnd, int x, int y, UINT keys) { (void)hwnd; (void)x; (void)y; (void)keys; }
    // the pointer left a control that shows a hover preview: its own value comes back
    virtual void MouseLeave();

    void SetFaderTrack(int n) { nTrack = (short)n; UpdateFaderActive(); }
    void SetFaderNumber(int n) { nNumber = (short)n; UpdateFaderActive(); }
    // TRUE when the active state changed
    BOOL UpdateFaderActive();
    // the one way a value changes; values are limited to 0..127
    void SetFaderValue(int v, BOOL bRepaint, BOOL bForce, BOOL bSend);
    void SendFaderEvent() const;
    // the control's MIDI event for the value (-1: the current one)
    CEVENT FillFaderEvent(int v) const;
    int ClampToFaderRange(int v) const;
    // the name of number n (-1 none) as the instrument of track nTrack (-1 the own) calls it
    LPCSTR GetFaderNameList(int n, int nTrack) const;
    void GetGroupBoxRect(RECT* prc) const;
    void PaintCell(HDC hdc);            // frame, value text, label and the control

    RECT rcFrame = {}, rcStrip = {}, rcArea = {};
    BOOL bActive = FALSE;
    HWND hwndOwner = NULL;              // where value texts are repainted
protected:
    // a hover preview: the value under the pointer is shown, not sent
    BOOL StartPreview(HWND hwnd);
    short m_nSaved = 0;
    void PaintValueText(HDC hdc) const;
    void PaintLabel(HDC hdc) const;
    void RepaintValue();
    void RepaintValueText();
};

class CFaderButton : public CFaderControl {
public:
    CFaderButton(int nTrack, int nNumber) : CFaderControl(nTrack, nNumber, FADERKIND_NOTE) {}
    void Paint(HDC hdc) override;
    void LButtonDown(HWND hwnd, int x, int y, UINT keys) override;
    // the value a click gives
    int ToggledValue(BOOL bShift) const;
};

class CFaderKnob : public CFaderControl {
public:
    CFaderKnob(int nTrack, int nNumber) : CFaderControl(nTrack, nNumber, FADERKIND_CONTROLLER) {}
    void Paint(HDC hdc) override;
    void LButtonDown(HWND hwnd, int x, int y, UINT keys) override;
    void MouseMove(HWND hwnd, int x, int y, UINT keys) override;
    void LButtonUp(HWND hwnd, int x, int y, UINT keys) override;
    // the value of a pointer at (dx, dy) from the centre, before the range
    static int ValueOfOffset(int dx, int dy);
    POINT Centre() const;
    int Radius() const;
};

class CFaderSlider : public CFaderControl {
public:
    CFaderSlider(int nTrack, int nNumber) : CFaderControl(nTrack, nNumber, FADERKIND_NOTE) {}
    void Move(int x, int y) override;
    void Resize(int cx, int cy) override;
    void Paint(HDC hdc) override;
    void LButtonDown(HWND hwnd, int x, int y, UINT keys) override;
    void MouseMove(HWND hwnd, int x, int y, UINT keys) override;
    void LButtonUp(HWND hwnd, int x, int y, UINT keys) override;
    void MouseLeave() override;
    int ValueOfY(int y) const;          // before the range
    int ThumbTop(int v) const;
    RECT rcSlot = {};
private:
    int NextValue(HWND hwnd, int x, int y);
    int m_yLast = -32767;
};

// the control that holds the mouse, at most one
void CaptureFader(CFaderControl* p, HWND hwnd);
CFaderControl* GetCapturedFader();
void ReleaseFaderCapture();
