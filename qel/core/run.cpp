// A run: the heap, the global scope and the frames set up, every top-level
// expression read and evaluated, the result text, the error report, teardown.
#include "qel/core/qelcore.h"
#include <stdlib.h>
#include <string.h>

QelSettings g_qelSettings = { 32, 4096, 4 * 1024 * 1024 };

void QelCancelRun()
{
    if (g_pQelRun)
        g_pQelRun->bCancel = TRUE;
}

short QelRun(LPCSTR pszText, LPSTR pszBuf, int cbSize, QelHost* pHost)
{
    if (g_pQelRun)
        return 0;
    QelRunState run{};
    run.pHost = pHost;
    run.nFrames = g_qelSettings.nMaxEvalStack;
    char cBase;
    run.pStackBase = &cBase;
    g_pQelRun = &run;
    {
        QelHeap heap(g_qelSettings.cbHeapLimit > g_qelSettings.cbHeapInit ? g_qelSettings.cbHeapLimit
                                                                           : g_qelSettings.cbHeapInit);
        run.pHeap = &heap;
        run.pGlobal = (QelScope*)heap.Alloc(sizeof(QelScope));
        run.aFrames = run.pGlobal ? (QelFrame*)heap.Alloc(sizeof(QelFrame) * (size_t)run.nFrames) : NULL;
        if (!run.pGlobal || !run.aFrames) {
            pHost->OutOfMemory();
        } else {
            run.bInsideCatch = TRUE;
            char* pszHeld = NULL;
            try {
                QelDefinePredefined(run.pGlobal);
                UINT uPos = 0;
                BOOL bFirst = TRUE;
                while ((pszHeld = QelReadExpr(bFirst, &uPos, pszText)) != NULL) {
                    bFirst = FALSE;
                    run.bInsideBody = FALSE;
                    QelValue v = QelEval(pszHeld, run.pGlobal);
                    if (pszBuf)
                        QelFormatValue(cbSize, v, pszBuf);
                    else
                        QelFreeValue(&v);
                    free(pszHeld);
                    pszHeld = NULL;
                }
            } catch (const QelException& e) {
                pHost->ErrorMsg(QelErrorReport(e.nCode, run.bHasErrorText ? run.sErrorText.c_str() : NULL).c_str());
                run.nDepth = 0;
                free(pszHeld);
                if (pszBuf && cbSize > 0) {
                    strncpy(pszBuf, "#ERROR#", (size_t)cbSize);
                    pszBuf[cbSize] = 0;
                }
            }
            run.bInsideCatch = FALSE;
        }
        run.pHeap = NULL;
    }
    pHost->StatusLine(NULL);
    g_pQelRun = NULL;
    return 1;
}
