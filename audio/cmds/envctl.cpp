// The "EnvCtl" window: paints the curve of its CEnvelope and routes the mouse
// to it. The envelope pointer lives in the window's extra bytes.
#include "audio/cmds/envelope.h"
#include <windowsx.h>
#include <new>
#include "shell/dialogs/colors.h"
#include "shell/helpers/classrows.h"

// NULL until WM_CREATE has stored the pointer; window creation sends earlier messages, which then
// go to the default procedure.
static CEnvelope* EnvFromHwnd(HWND hwnd)
{
    return (CEnvelope*)GetWindowLongPtr(hwnd, 0);
}

static void SetPlotRect(CEnvelope* p)
{
    // The 3 pixel margin leaves room for the point boxes, which reach 2 pixels to each side of a
    // point on the edge.
    GetClientRect(p->hwnd, &p->rcPlot);
    InflateRect(&p->rcPlot, -3, -3);
}

static void RepaintSpan(HWND hwnd, int nLeft, int nRight)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    if (nLeft > rc.left) rc.left = nLeft;
    if (nRight < rc.right) rc.right = nRight;
    InvalidateRect(hwnd, &rc, TRUE);
}

static void PolylineOf(HDC hdc, const CEnvelope* p, BOOL bMirror, BOOL bBoxes)
{
    int n = p->Count();
    POINT* pts = new (std::nothrow) POINT[n > 0 ? n : 1];
    if (!pts)
        return;
    for (int i = 0; i < n; i++) {
        // Reflects a value about the middle of the range: with 0 to 10000, 2500 is drawn at 7500.
        int y = bMirror ? p->yMin + p->yMax - p->At(i).y : p->At(i).y;
        pts[i].x = p->PixelX(p->At(i).x);
        pts[i].y = p->PixelY(y);
    }
    Polyline(hdc, pts, n);
    if (bBoxes)
        for (int i = 0; i < n; i++)
            Rectangle(hdc, pts[i].x - 2, pts[i].y - 2, pts[i].x + 3, pts[i].y + 3);
    delete[] pts;
}

static void EnvOnPaint(HWND hwnd, CEnvelope* p)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    HGDIOBJ hOldBrush = SelectObject(hdc, GetStockObject(HOLLOW_BRUSH));
    // the mirror first, so the curve's boxes stay on top
    if (p->bMirror) {
        HPEN hpen = CreatePen(PS_SOLID, 1, GetRoleColor(CR_RULES));
        HGDIOBJ hOld = SelectObject(hdc, hpen);
        PolylineOf(hdc, p, TRUE, FALSE);
        // A pen must be out of the DC before it is deleted.
        SelectObject(hdc, hOld);
        DeleteObject(hpen);
    }
    HPEN hpen = CreatePen(PS_SOLID, 1, GetRoleColor(CR_DRAWING));
    HGDIOBJ hOld = SelectObject(hdc, hpen);
    PolylineOf(hdc, p, FALSE, TRUE);
    SelectObject(hdc, hOld);
    DeleteObject(hpen);
    SelectObject(hdc, hOldBrush);
    EndPaint(hwnd, &ps);
}

static BOOL EnvOnNcPaint(HWND hwnd)
{
    if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_BORDER))
        return FALSE;
    HDC hdc = GetWindowDC(hwnd);
    RECT rc;
    GetWindowRect(hwnd, &rc);
    // A window DC has its origin at the window's corner, so the screen rectangle moves to 0, 0.
    OffsetRect(&rc, -rc.left, -rc.top);
    DRAW3DRECTINSET(hdc, &rc);
    ReleaseDC(hwnd, hdc);
    return TRUE;
}

static void EnvOnMouseMove(HWND hwnd, CEnvelope* p, int x, int y)
{
    if (GetCapture() == hwnd) {
        int nLeft, nRight;
        p->DragTo(x, y, &nLeft, &nRight);
        RepaintSpan(hwnd, nLeft, nRight);
        SetCursor(p->hcurPencil);
        return;
    }
    SetCursor(p->Hover(x, y) && p->hcurPencil ? p->hcurPencil : LoadCursor(NULL, IDC_ARROW));
}

static void EnvOnLButtonDown(HWND hwnd, CEnvelope* p, int x, int y)
{
    // Read before Press, which sets nDragPoint for an inserted point as well.
    BOOL bInsert = p->nHoverSeg >= 0 && p->nDragPoint < 0;
    RECT rc;
    // Press works on what the last Hover left, so the mouse move before the click decides what is
    // taken.
    if (!p->Press(x, y, &rc))
        return;
    if (bInsert)
        RepaintSpan(hwnd, p->x1 - 3, p->x2 + 3);
    POINT a = { rc.left, rc.top }, b = { rc.right, rc.bottom };
    ClientToScreen(hwnd, &a);
    ClientToScreen(hwnd, &b);
    RECT rcScreen = { a.x, a.y, b.x, b.y };
    // Holds the cursor, in screen coordinates, where the point may go; EndDrag must lift this or
    // the mouse stays confined after the drag.
    ClipCursor(&rcScreen);
    SetCursor(p->hcurPencil);
    SetCapture(hwnd);
    SetFocus(hwnd);         // Escape ends the drag
}

static void EndDrag(HWND hwnd)
{
    ClipCursor(NULL);
    if (GetCapture() == hwnd)
        ReleaseCapture();
}

static void EnvOnLButtonUp(HWND hwnd, CEnvelope* p, int x, int y)
{
    // Without the capture no drag is running here, so the button's release is ignored.
    if (GetCapture() != hwnd)
        return;
    if (p->Release(x, y))
        UpdateEnvelopeCtl(p);
    EndDrag(hwnd);
}

static void EnvOnCancelMode(HWND hwnd, CEnvelope* p)
{
    // A cancel does not put the point back: it stays where DragTo last left it, and the drop test
    // of Release is skipped.
    p->nDragPoint = -1;
    EndDrag(hwnd);
}

LRESULT CALLBACK EnvCtlWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        LPCREATESTRUCT pcs = (LPCREATESTRUCT)lParam;
        // -1 makes CreateWindow fail, so the control does not exist without a curve.
        if (!pcs->lpCreateParams)
            return -1;
        SetWindowLongPtr(hwnd, 0, (LONG_PTR)pcs->lpCreateParams);
        return 0;
    }
    CEnvelope* p = EnvFromHwnd(hwnd);
    if (!p)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_PAINT: EnvOnPaint(hwnd, p); return 0;
    case WM_NCPAINT: if (EnvOnNcPaint(hwnd)) return 0; break;
    case WM_MOUSEMOVE: EnvOnMouseMove(hwnd, p, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_LBUTTONDOWN: EnvOnLButtonDown(hwnd, p, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_LBUTTONUP: EnvOnLButtonUp(hwnd, p, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_CANCELMODE: EnvOnCancelMode(hwnd, p); return 0;
    // every key while dragging (Escape ends the drag, not the dialog); else the dialog's keys stay its own
    case WM_GETDLGCODE: return GetCapture() == hwnd ? DLGC_WANTALLKEYS : 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && GetCapture())
            SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) return TRUE;    // the mouse moves set it
        break;
    case WM_DESTROY:
        if (GetCapture() == hwnd) EndDrag(hwnd);
        // The curve belongs to the dialog and may outlive the window; with hwnd cleared,
        // UpdateEnvelopeCtl skips the repaint.
        p->hwnd = NULL;
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND CreateEnvelopeCtl(HWND hDlg, int idCtl, CEnvelope* pEnv)
{
    int n = pEnv->Count();
    if (n < 2)
        return NULL;
    // Equal x values are allowed and make a step in level; a decrease would break the
    // left-to-right search in Hover.
    for (int i = 1; i < n; i++)
        if (pEnv->At(i).x < pEnv->At(i - 1).x)
            return NULL;
    if (pEnv->At(n - 1).x == pEnv->At(0).x)
        return NULL;
    pEnv->UpdateRange();
    HWND hwndHolder = GetDlgItem(hDlg, idCtl);
    if (!hwndHolder)
        return NULL;
    RECT rc;
    GetWindowRect(hwndHolder, &rc);
    MapWindowPoints(NULL, hDlg, (POINT*)&rc, 2);
    // The curve is checked before this, so a refused one leaves the placeholder in place. From
    // here its id and rectangle pass to the new control.
    DestroyWindow(hwndHolder);
    HWND hwnd = CreateWindow("EnvCtl", "", WS_CHILD | WS_VISIBLE | WS_BORDER, rc.left, rc.top, rc.right - rc.left,
                             rc.bottom - rc.top, hDlg, (HMENU)(INT_PTR)idCtl, GetModuleHandle(NULL), pEnv);
    if (!hwnd)
        return NULL;
    // SetPlotRect reads the client area through pEnv->hwnd, so this must be set first.
    pEnv->hwnd = hwnd;
    SetPlotRect(pEnv);
    return hwnd;
}

void UpdateEnvelopeCtl(CEnvelope* pEnv)
{
    // The x range follows the end points, so it is renewed before the repaint uses it.
    pEnv->UpdateRange();
    if (pEnv->hwnd)
        InvalidateRect(pEnv->hwnd, NULL, TRUE);
}

BOOL RegisterEnvelopeClass(HINSTANCE hInst)
{
    // The extra bytes must hold a whole pointer, since EnvCtlWndProc stores the curve at offset 0.
    static const ClassRow s_aRows[] = {
        { "EnvCtl", 0, (int)sizeof(LONG_PTR), NULL, CLASS_SYSCURSOR(IDC_ARROW), BR_FACE, EnvCtlWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}
