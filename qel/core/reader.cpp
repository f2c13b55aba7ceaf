// The reader: a program text cut into top-level expression texts, whole lines
// at a time. Lines are joined as they stand, without a separator.
#include "qel/core/qelcore.h"
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

static BOOL IsBlank(char c)
{
    return isspace((unsigned char)c) || c == '\t' || c == '\n' || c == '\r';
}

char* QelReadExpr(BOOL bEndIsError, UINT* puPos, LPCSTR pszText)
{
    QelHost* pHost = QelCurrentHost();
    size_t cchText = strlen(pszText);
    char* pBlock = (char*)calloc(cchText + 1, 1);
    if (!pBlock) {
        pHost->OutOfMemory();
        return NULL;
    }
    size_t uPos = *puPos < cchText ? *puPos : cchText;
    while (uPos < cchText && isspace((unsigned char)pszText[uPos]))
        uPos++;
    size_t cch = 0;
    long nBalance = 0;
    BOOL bText = FALSE;
    BOOL bComplete = FALSE;
    while (uPos < cchText) {
        // one line; the quoted state starts off on every line
        BOOL bQuoted = FALSE, bComment = FALSE;
        while (uPos < cchText && pszText[uPos] != '\n') {
            char c = pszText[uPos++];
            if (c == '\r' || bComment)
                continue;
            if (c == ';' && !bQuoted) {
                bComment = TRUE;
                continue;
            }
            if (c == '"')
                bQuoted = !bQuoted;
            else if (c == '(')
                nBalance++;
            else if (c == ')')
                nBalance--;
            if (!IsBlank(c))
                bText = TRUE;
            pBlock[cch++] = c;
        }
        if (uPos < cchText) {
            uPos++;                             // the line feed, not kept
            if (bText && nBalance <= 0) {
                bComplete = TRUE;
                break;
            }
        }
    }
    *puPos = (UINT)uPos;
    if (!bComplete) {
        if (bText && nBalance > 0) {
            pHost->ErrorMsg("missing one or more closing parentheses");
            free(pBlock);
            return NULL;
        }
        if (!bText) {
            if (bEndIsError)
                pHost->ErrorMsg("Unexpected end of file");
            free(pBlock);
            return NULL;
        }
    }
    char* pShrunk = (char*)realloc(pBlock, cch + 1);
    if (!pShrunk) {
        free(pBlock);
        pHost->OutOfMemory();
        return NULL;
    }
    pShrunk[cch] = 0;
    return pShrunk;
}
