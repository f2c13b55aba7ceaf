// A Staff view in a real frame over a small song built in code, and what one
// of its paints draws, recorded in an enhanced metafile: the glyphs of the
// music font with their staff steps, the tuplet numbers and the filled rectangles.
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "support/framefixture.h"
#include "tarvek.h"
#include "staff/view/staffview.h"

struct NoteSpec { LONG lTime; int nDur; int nKey; };

struct DrawnGlyph {
    char ch;
    int x, y;
    BOOL bMusic;            // in the music font (else a text font)
};

struct DrawnPaint {
    std::vector<DrawnGlyph> glyphs;
    std::vector<RECT> rects;
    int nArcs = 0;
    int nEllipses = 0;
    // the glyphs of the music font as a string, in drawing order
    std::string Music() const;
    int Count(char ch) const;
};

// a window's client pixels as they are on the screen, 0x00RRGGBB as the
// 32-bit DIB holds them (blue in the low byte)
struct Picture {
    int cx = 0, cy = 0;
    std::vector<DWORD> px;
    DWORD At(int x, int y) const { return px[(size_t)y * cx + x] & 0xFFFFFF; }
};
Picture Grab(HWND hwnd);

class StaffViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CTRACK* Track(int n);
    void AddNotes(int nTrack, std::initializer_list<NoteSpec> notes);
    void SetMeter(int nBeats, int nBeatValue, int nKey = 0, int nMeasure = 1);
    // opens the view over the tracks made so far
    HWND Open();
    CStaffView* View() const;
    DrawnPaint Record();
    // the staff step of a glyph's baseline on row nRow
    int StepOf(int nRow, int y) const;

    std::unique_ptr<CTestFrame> m_frame;
    std::vector<CTRACK*> m_tracks;
    HWND m_hwnd = NULL;
};
