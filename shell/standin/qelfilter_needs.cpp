#include "shell/standin/qelfilter_needs.h"
#include "shell/standin/files_needs.h"      // QelArgCountError

// TODO: the interpreter's evaluation replaces these; without it every argument is 0
int QelEvalInt(QelItem*, QelContext*, int nMin, int nMax) { return 0 < nMin ? nMin : 0 > nMax ? nMax : 0; }
WORD QelEvalWord(QelItem*, QelContext*, WORD wMin, WORD) { return wMin; }

LPCSTR QelKindName(int nKind)
{
    static const struct { int n; LPCSTR psz; } s_aNames[] = {
        { 0, "SYSX" }, { 1, "TEXT" }, { 2, "LYRIC" }, { 3, "WAVE" }, { 4, "MCI" }, { 144, "NOTE" },
        { 160, "KEYAFT" }, { 176, "CONTROL" }, { 192, "PATCH" }, { 208, "CHANAFT" }, { 224, "WHEEL" },
    };
    for (const auto& k : s_aNames)
        if (k.n == nKind)
            return k.psz;
    return "Unknown!";
}

// TODO: the interpreter evaluates each argument into its field; this stand-in only checks the count
BOOL QelBindCommandArgs(int nItems, QelItem** ppItems, QelContext*, int nFields, DlgField*)
{
    if (nItems != nFields + 1) {
        QelArgCountError(ppItems ? ppItems[0] : NULL);
        return FALSE;
    }
    return TRUE;
}
