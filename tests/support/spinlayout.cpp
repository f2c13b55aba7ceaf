/*
 * Checks a dialog's layout from the recorded rectangles of its controls. Each visible spin is held
 * against the client area and then against the other visible controls: a group box may surround
 * it, anything else must not overlap it. The failures are non-fatal, so one call reports all the
 * collisions it finds.
 */
#include "spinlayout.h"
#include <gtest/gtest.h>
#include "shell/dialogs/controls.h"

static bool Overlap(const RECT& a, const RECT& b)
{
    RECT r;
    // Rectangles that only share an edge don't intersect: a spin from x 100 to 110 may stand right
    // beside an edit that ends at 100.
    return IntersectRect(&r, &a, &b) != 0;
}

static bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

static bool IsGroupBox(const SeenControl& c)
{
    // The low four bits are one number for the button type, not separate flags, so they are
    // compared as a whole.
    return !lstrcmpi(c.sClass.c_str(), "Button") && (c.dwStyle & 0x0F) == BS_GROUPBOX;
}

void ExpectSpinsClear(const SeenDialog& d, int nMinSpins)
{
    int nSpins = 0;
    for (const SeenControl& spin : d.controls) {
        if (lstrcmpi(spin.sClass.c_str(), g_szSpinCtrlClass) || !(spin.dwStyle & WS_VISIBLE))
            continue;
        nSpins++;
        EXPECT_TRUE(Inside(spin.rc, d.rcClient)) << d.sCaption << ": a spin button leaves the dialog";
        for (const SeenControl& c : d.controls) {
            if (&c == &spin || !(c.dwStyle & WS_VISIBLE))
                continue;
            if (IsGroupBox(c)) {
                // a spin in a group stays wholly in it
                if (Overlap(spin.rc, c.rc)) {
                    EXPECT_TRUE(Inside(spin.rc, c.rc)) << d.sCaption << ": the spin at x " << spin.rc.left
                                                       << " crosses the group \"" << c.sText << "\"";
                }
                continue;
            }
            EXPECT_FALSE(Overlap(spin.rc, c.rc)) << d.sCaption << ": the spin at x " << spin.rc.left << ".."
                                                 << spin.rc.right << " covers " << c.sClass << " \"" << c.sText
                                                 << "\" at x " << c.rc.left << ".." << c.rc.right;
        }
    }
    EXPECT_GE(nSpins, nMinSpins) << d.sCaption << " has too few spin buttons";
}

bool EnsureSpinClass()
{
    WNDCLASS wc;
    HINSTANCE hInst = GetModuleHandle(NULL);
    return GetClassInfo(hInst, g_szSpinCtrlClass, &wc) || RegisterSpinCtrlClass(hInst);
}
