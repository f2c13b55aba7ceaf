/*
 * Draws pulse marks over the top two button heights of the clips pane and takes them off again by
 * copying back a saved bitmap. The first show paints the strip into that bitmap off screen and
 * sets nPulseState to 2; later shows copy it back before drawing the new marks. Hiding restores
 * the strip, frees the bitmap and returns the state to 0, so the next show takes a new picture.
 */
#include "audio/view/pulsepreview.h"
#include "orvaud.h"
#include "audio/view/audioview.h"
#include "shell/dialogs/colors.h"

void RestorePulseStrip(CAudioView* p, HDC hdc)
{
    if (!p->hbmPulse)
        return;
    BITMAP bm;
    GetObject(p->hbmPulse, sizeof bm, &bm);
    HDC hdcMem = CreateCompatibleDC(hdc);
    HGDIOBJ hOld = SelectObject(hdcMem, p->hbmPulse);
    BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
    SelectObject(hdcMem, hOld);
    DeleteDC(hdcMem);
}

void DrawPulseMarkers(CAudioView* p, HDC hdc)
{
    if (p->nPulseState != 2)
        return;
    // With buttons 24 wide and 22 high, Y is 44, q is 6 and h is 12: the head spans 12 pixels each
    // way around the pulse, and the stem rises at x + 6.
    int Y = 2 * p->cyButton, q = p->cxButton / 4, h = p->cxButton / 2;
    HPEN hpen = CreatePen(PS_SOLID, 1, GetRoleColor(CR_NOTEON));
    HGDIOBJ hOld = SelectObject(hdc, hpen);
    for (LONG u : p->pulseTimes) {
        int x = SamplesToPixels(u, p->hScale);
        // a crossed head at the bottom of the strip, a stem and a flag
        MoveToEx(hdc, x - q, Y - h, NULL);
        LineTo(hdc, x + q, Y);
        MoveToEx(hdc, x - q, Y - 1, NULL);
        LineTo(hdc, x + q, Y - h);
        LineTo(hdc, x + q, 2);
        // Three parallel lines, each one pixel lower, make the flag thicker than the one-pixel
        // pen.
        for (int r = 0; r < 3; r++) {
            MoveToEx(hdc, x + q, r, NULL);
            LineTo(hdc, x + q + h, h + r);
        }
    }
    // A pen must be out of the DC before it is deleted.
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    (void)hOld;
    DeleteObject(hpen);
}

void ShowPulsePreview(CAudioView* p, const CAUDLONGARRAY& pulses)
{
    // States other than 0 and 2 leave the pane untouched.
    if ((p->nPulseState != 0 && p->nPulseState != 2) || !p->hwndClips)
        return;
    HDC hdc = GetDC(p->hwndClips);
    if (!hdc)
        return;
    if (p->nPulseState == 0) {
        RECT rc;
        GetClientRect(p->hwndClips, &rc);
        int cy = 2 * p->cyButton;
        HBITMAP hbm = CreateCompatibleBitmap(hdc, rc.right, cy);
        HDC hdcMem = hbm ? CreateCompatibleDC(hdc) : NULL;
        if (!hdcMem) {
            if (hbm)
                DeleteObject(hbm);
            ReleaseDC(p->hwndClips, hdc);
            return;
        }
        HGDIOBJ hOld = SelectObject(hdcMem, hbm);
        HBRUSH hbr = CreateSolidBrush(GetRoleColor(CR_WINDOWBKGND));
        RECT rcStrip = { 0, 0, rc.right, cy };
        FillRect(hdcMem, &rcStrip, hbr);
        DeleteObject(hbr);
        // The state is still 0 here, so DrawPulseMarkers would add no marks to the saved picture.
        // Whatever is painted below the strip falls outside the bitmap.
        PaintAudioClips(p, hdcMem, rc);
        // A bitmap can be selected into only one DC at a time, so it is released for
        // RestorePulseStrip to use.
        SelectObject(hdcMem, hOld);
        DeleteDC(hdcMem);
        p->hbmPulse = hbm;
        p->nPulseState = 2;
    } else {
        RestorePulseStrip(p, hdc);
    }
    p->pulseTimes.clear();
    // Only the positions are kept. A last value without a partner is ignored: five values give two
    // marks.
    for (int i = 0; i + 1 < pulses.GETLENGTH(); i += 2)
        p->pulseTimes.push_back(pulses.GETAT(i));
    DrawPulseMarkers(p, hdc);
    ReleaseDC(p->hwndClips, hdc);
}

void HidePulsePreview(CAudioView* p)
{
    if (p->nPulseState == 2) {
        // Without a pane there is nothing to restore, but the bitmap is still freed.
        if (HDC hdc = p->hwndClips ? GetDC(p->hwndClips) : NULL) {
            RestorePulseStrip(p, hdc);
            ReleaseDC(p->hwndClips, hdc);
        }
        if (p->hbmPulse)
            DeleteObject(p->hbmPulse);
        p->hbmPulse = NULL;
        p->pulseTimes.clear();
    }
    p->nPulseState = 0;
}
