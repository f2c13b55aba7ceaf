// A run: the heap, the global scope and the frames set up, every top-level
// expression read and evaluated, the result text, the error report, teardown.
#include "qel/core/qelcore.h"
#include <stdlib.h>
#include <string.h>
#include <new>

QelSettings g_qelSettings = { 32, 4096, 4 * 1024 * 1024 };

void QelCancelRun()
{
    if (g_pQelRun)
        g_pQelRun->bCancel = TRUE;
}

namespace {

// the run's pointer goes on every way out of QelRun, or the program stays busy for good
class CRunGuard {
public:
    ~CRunGuard() { g_pQelRun = NULL; }
};

// a top-level expression's text from the reader
class CHeldText {
public:
    ~CHeldText() { free(m_p); }
    char* m_p = NULL;
};

void EndWithError(QelRunState& run, int nCode, LPSTR pszBuf, int cbSize)
{
    run.nDepth = 0;
    try {
        run.pHost->ErrorMsg(QelErrorReport(nCode, run.bHasErrorText ? run.sErrorText.c_str() : NULL).c_str());
    } catch (...) {
        // the report itself failed: the run still ends
    }
    if (pszBuf && cbSize > 0) {
        strncpy(pszBuf, "#ERROR#", (size_t)cbSize);
        pszBuf[cbSize] = 0;
    }
}

void EvaluateAll(QelRunState& run, LPCSTR pszText, LPSTR pszBuf, int cbSize)
{
    QelDefinePredefined(run.pGlobal);
    UINT uPos = 0;
    BOOL bFirst = TRUE;
    CHeldText held;
    while ((held.m_p = QelReadExpr(bFirst, &uPos, pszText)) != NULL) {
        bFirst = FALSE;
        run.bInsideBody = FALSE;
        QelValue v = QelEval(held.m_p, run.pGlobal);
        if (pszBuf)
            QelFormatValue(cbSize, v, pszBuf);
        else
            QelFreeValue(&v);
        free(held.m_p);
        held.m_p = NULL;
    }
}

}  // namespace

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
    CRunGuard guard;
    try {
        QelHeap heap(g_qelSettings.cbHeapLimit > g_qelSettings.cbHeapInit ? g_qelSettings.cbHeapLimit
                                                                           : g_qelSettings.cbHeapInit);
        run.pHeap = &heap;
        run.pGlobal = (QelScope*)heap.Alloc(sizeof(QelScope));
        run.aFrames = run.pGlobal ? (QelFrame*)heap.Alloc(sizeof(QelFrame) * (size_t)run.nFrames) : NULL;
        if (!run.pGlobal || !run.aFrames) {
            pHost->OutOfMemory();
        } else {
            run.bInsideCatch = TRUE;
            try {
                EvaluateAll(run, pszText, pszBuf, cbSize);
            } catch (const QelException& e) {
                EndWithError(run, e.nCode, pszBuf, cbSize);
            }
            run.bInsideCatch = FALSE;
        }
        run.pHeap = NULL;
    } catch (const std::bad_alloc&) {
        // no exception of the program's own leaves a run: it ends as a run that failed
        run.pHeap = NULL;
        run.bHasErrorText = FALSE;
        EndWithError(run, QELE_MEMORY, pszBuf, cbSize);
    } catch (...) {
        run.pHeap = NULL;
        run.bHasErrorText = FALSE;
        EndWithError(run, QELE_MISC, pszBuf, cbSize);
    }
    try {
        pHost->StatusLine(NULL);
    } catch (...) {
    }
    return 1;
}
