/*
 * Links two list boxes with a three-part line between their selected items and keeps it fresh as
 * they scroll. ListBoxPairLineAttach computes the gap, subclasses the lists and stores the
 * object's address on the parent; a scrolling list finds the object there and invalidates the gap.
 * The parent's painting code is expected to call ListBoxPairLineDraw, which reads the selections
 * anew. The object is not owned here and must live as long as the properties point to it, which is
 * until one of the lists is destroyed. A parent holds one pair at a time.
 */
#include "shell/dialogs/pairline.h"
#include "shell/helpers/helpers.h"
#include <new>

// The parent keeps the object's address in two properties: the high 32 bits
// in "_this_segment", the low 32 bits in "_this_offset".
static const char s_szPropHigh[] = "CListBoxPairLine_this_segment";
static const char s_szPropLow[] = "CListBoxPairLine_this_offset";
static ATOM s_atomHigh, s_atomLow;

// Every list box shares the class procedure, so one saved procedure serves all pairs.
static WNDPROC s_pfnListProc;

CListBoxPairLine::CListBoxPairLine(int nPenStyle, int nPenWidth, COLORREF crPen, COLORREF crBack)
    : m_rcGap(), m_crPen(crPen), m_crBack(crBack), m_nPenStyle(nPenStyle), m_nPenWidth(nPenWidth)
{
}

static BOOL MakePropAtoms()
{
    // The atoms are made once and kept for later attachments; zero marks one that does not exist
    // yet.
    if (!s_atomHigh)
        s_atomHigh = GlobalAddAtom(s_szPropHigh);
    if (!s_atomLow)
        s_atomLow = GlobalAddAtom(s_szPropLow);
    return s_atomHigh && s_atomLow;
}

static void StorePairLine(HWND hwndParent, CListBoxPairLine* pLine)
{
    // Widened to 64 bits first, because shifting a 32-bit address by 32 is undefined.
    // 0x123456789AB splits into 0x123 and 0x456789AB.
    unsigned long long u = (UINT_PTR)pLine;
    SetProp(hwndParent, MAKEINTATOM(s_atomHigh), (HANDLE)(UINT_PTR)(DWORD)(u >> 32));
    SetProp(hwndParent, MAKEINTATOM(s_atomLow), (HANDLE)(UINT_PTR)(DWORD)u);
}

static CListBoxPairLine* PairLineFromParent(HWND hwndParent)
{
    if (!s_atomHigh || !s_atomLow)
        return NULL;
    // The DWORD casts drop the upper bits of the handles before the halves are joined. Missing
    // properties read as zero, so an unattached parent yields NULL.
    unsigned long long uHigh = (DWORD)(UINT_PTR)GetProp(hwndParent, MAKEINTATOM(s_atomHigh));
    unsigned long long uLow = (DWORD)(UINT_PTR)GetProp(hwndParent, MAKEINTATOM(s_atomLow));
    return (CListBoxPairLine*)(UINT_PTR)(uHigh << 32 | uLow);
}

static void PairLineListOnScroll(HWND hwnd)
{
    HWND hwndParent = GetParent(hwnd);
    // This only marks the gap for repainting. The list scrolls afterwards, in its own procedure,
    // so the later paint sees the new position; TRUE erases the old line.
    if (CListBoxPairLine* pLine = PairLineFromParent(hwndParent))
        InvalidateRect(hwndParent, &pLine->m_rcGap, TRUE);
}

static void PairLineListOnDestroy(HWND hwnd)
{
    HWND hwndParent = GetParent(hwnd);
    // Either list's end removes the link, and scrolling the remaining one then finds no object.
    if (s_atomHigh && s_atomLow) {
        RemoveProp(hwndParent, MAKEINTATOM(s_atomHigh));
        RemoveProp(hwndParent, MAKEINTATOM(s_atomLow));
    }
}

static LRESULT CALLBACK PairLineListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:     // the wheel scrolls the list without WM_VSCROLL
        PairLineListOnScroll(hwnd);
        break;
    case WM_DESTROY:
        PairLineListOnDestroy(hwnd);
        break;
    }
    return CallWindowProc(s_pfnListProc, hwnd, msg, wParam, lParam);
}

static void SubclassList(HWND hwndList)
{
    WNDPROC pfn = (WNDPROC)GetWindowLongPtr(hwndList, GWLP_WNDPROC);
    if (pfn == PairLineListProc)
        return;                 // attached before
    // Must be saved before the new procedure is installed, since PairLineListProc passes messages
    // on through it.
    if (!s_pfnListProc)
        s_pfnListProc = pfn;
    else if (pfn != s_pfnListProc)
        return;                 // someone else's procedure: left alone rather than lost
    SetWindowLongPtr(hwndList, GWLP_WNDPROC, (LONG_PTR)PairLineListProc);
}

static RECT ListRectInParent(HWND hwndList, HWND hwndParent)
{
    RECT rc = WindowRectOf(hwndList);
    // Treats the rectangle as two screen points and converts both to the parent's client
    // coordinates.
    MapWindowPoints(NULL, hwndParent, (POINT*)&rc, 2);
    return rc;
}

void ListBoxPairLineAttach(CListBoxPairLine* pLine, HWND hwndParent, HWND hwndList1, HWND hwndList2)
{
    if (!pLine)
        return;
    RECT rc1 = ListRectInParent(hwndList1, hwndParent);
    RECT rc2 = ListRectInParent(hwndList2, hwndParent);
    // The first list is taken to be the left one. Lists at x 10..110, y 20..120 and x 150..250, y
    // 30..140 give a gap of x 110..150, y 20..140.
    pLine->m_rcGap.left = rc1.right;
    pLine->m_rcGap.top = rc1.top < rc2.top ? rc1.top : rc2.top;
    pLine->m_rcGap.right = rc2.left;
    pLine->m_rcGap.bottom = rc1.bottom > rc2.bottom ? rc1.bottom : rc2.bottom;

    SubclassList(hwndList1);
    SubclassList(hwndList2);
    // Without the atoms only the repaint on scrolling is lost; drawing gets the object from its
    // caller.
    if (MakePropAtoms())
        StorePairLine(hwndParent, pLine);
}

// A multiple-selection list: the first selected item not above the list's
// top; when every selected item is above it, the last of them.
static int FirstSelectedInView(HWND hwndList)
{
    int nCount = (int)SendMessage(hwndList, LB_GETSELCOUNT, 0, 0);
    if (nCount <= 0)
        return LB_ERR;
    int* pnItems = new (std::nothrow) int[nCount];
    // Without memory for the list of selections, the item with the focus stands in.
    if (!pnItems)
        return (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    nCount = (int)SendMessage(hwndList, LB_GETSELITEMS, nCount, (LPARAM)pnItems);
    int nItem = nCount > 0 ? pnItems[nCount - 1] : LB_ERR;
    for (int i = 0; i < nCount; i++) {
        RECT rcItem;
        // Item rectangles are relative to the list's client area, so items scrolled off the top
        // have a negative top. With items 2, 5 and 9 selected, item 4 at the top and 16-pixel
        // rows, the tops are -32, 16 and 80, and item 5 is chosen.
        if (SendMessage(hwndList, LB_GETITEMRECT, pnItems[i], (LPARAM)&rcItem) != LB_ERR
            && rcItem.top >= 0) {
            nItem = pnItems[i];
            break;
        }
    }
    delete[] pnItems;
    return nItem;
}

// The y of the middle of the list's selected item in the parent, clamped to
// the list's extent; FALSE when nothing is selected.
static BOOL SelectedItemY(HWND hwndList, HWND hwndParent, int* py, BOOL* pbVisible)
{
    int nItem;
    if (GetWindowLong(hwndList, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))
        nItem = FirstSelectedInView(hwndList);
    else
        nItem = (int)SendMessage(hwndList, LB_GETCURSEL, 0, 0);
    RECT rcItem;
    if (nItem < 0 || SendMessage(hwndList, LB_GETITEMRECT, nItem, (LPARAM)&rcItem) == LB_ERR)
        return FALSE;

    POINT pt = { 0, (rcItem.top + rcItem.bottom) / 2 };
    MapWindowPoints(hwndList, hwndParent, &pt, 1);
    // The bottom edge itself counts as outside. In a list spanning 20..120, a middle at 150
    // becomes y 120 and not visible.
    RECT rcList = ListRectInParent(hwndList, hwndParent);
    *pbVisible = pt.y >= rcList.top && pt.y < rcList.bottom;
    *py = pt.y < rcList.top ? rcList.top : pt.y >= rcList.bottom ? rcList.bottom : pt.y;
    return TRUE;
}

void ListBoxPairLineDraw(CListBoxPairLine* pLine, HDC hdc, HWND hwndList1, HWND hwndList2)
{
    if (!pLine)
        return;
    HWND hwndParent = GetParent(hwndList1);
    int y1, y2;
    BOOL bVisible1, bVisible2;
    // Both lists need a selection, and at least one selected item must be in view.
    if (!SelectedItemY(hwndList1, hwndParent, &y1, &bVisible1)
        || !SelectedItemY(hwndList2, hwndParent, &y2, &bVisible2)
        || (!bVisible1 && !bVisible2))
        return;

    const RECT& rc = pLine->m_rcGap;
    int xMid = (rc.left + rc.right) / 2;
    HPEN hpen = CreatePen(pLine->m_nPenStyle, pLine->m_nPenWidth, pLine->m_crPen);
    HGDIOBJ hpenOld = SelectObject(hdc, hpen);
    // The background colour fills the breaks of a dashed or dotted pen when the DC's background
    // mode is opaque.
    COLORREF crBackOld = SetBkColor(hdc, pLine->m_crBack);
    // An item out of view gets no horizontal leg; the line then starts or ends at mid-gap, at the
    // list's clamped edge.
    if (bVisible1) {
        MoveToEx(hdc, rc.left, y1, NULL);
        LineTo(hdc, xMid, y1);
    } else
        MoveToEx(hdc, xMid, y1, NULL);
    LineTo(hdc, xMid, y2);
    if (bVisible2)
        LineTo(hdc, rc.right, y2);
    SetBkColor(hdc, crBackOld);
    // The pen must leave the DC before it can be deleted.
    SelectObject(hdc, hpenOld);
    DeleteObject(hpen);
}
