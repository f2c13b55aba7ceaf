// A connector line drawn in the gap between two list boxes, from the selected
// item of the first to the selected item of the second.
#pragma once
#include <windows.h>

class CListBoxPairLine {
public:
    CListBoxPairLine(int nPenStyle, int nPenWidth, COLORREF crPen, COLORREF crBack);

    RECT m_rcGap;          // between the lists, in the parent's client coordinates
    COLORREF m_crPen;
    COLORREF m_crBack;
    int m_nPenStyle;
    int m_nPenWidth;
};

// Computes the gap, subclasses both lists (they then repaint the gap when they
// scroll) and makes the object findable from the parent.
void ListBoxPairLineAttach(CListBoxPairLine* pLine, HWND hwndParent, HWND hwndList1, HWND hwndList2);

// Draws the connector into the parent's DC; nothing when no item is visible.
void ListBoxPairLineDraw(CListBoxPairLine* pLine, HDC hdc, HWND hwndList1, HWND hwndList2);
