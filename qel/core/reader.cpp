// The reader: a program text cut into top-level expression texts, whole lines
// at a time. Lines are joined as they stand, without a separator.
#include "qel/core/qelcore.h"
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <new>
#include <string>

static BOOL IsBlank(char c)
{
    return isspace((unsigned char)c) || c == '\t' || c == '\n' || c == '\r';
}

// expr-text = { line } ; lines until one ends with the parentheses balanced
// Reads from *puPos (a position this function answered before, or 0) only as far
// as the expression goes: a long text is read in one pass over all its expressions.
char* QelReadExpr(BOOL bEndIsError, UINT* puPos, LPCSTR pszText)
{
    QelHost* pHost = QelCurrentHost();
    size_t uPos = *puPos;
    while (pszText[uPos] && isspace((unsigned char)pszText[uPos]))
        uPos++;
    std::string block;
    long nBalance = 0;
    BOOL bText = FALSE;
    BOOL bComplete = FALSE;
    try {
        while (pszText[uPos]) {
            // one line; the quoted state starts off on every line
            BOOL bQuoted = FALSE, bComment = FALSE;
            size_t uLine = uPos;
            while (pszText[uPos] && pszText[uPos] != '\n')
                uPos++;
            for (size_t i = uLine; i < uPos; i++) {
                char c = pszText[i];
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
                block += c;
            }
            if (pszText[uPos]) {
                uPos++;                         // the line feed, not kept
                if (bText && nBalance <= 0) {
                    bComplete = TRUE;
                    break;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        *puPos = (UINT)uPos;
        pHost->OutOfMemory();
        return NULL;
    }
    *puPos = (UINT)uPos;
    if (!bComplete) {
        if (bText && nBalance > 0) {
            pHost->ErrorMsg("missing one or more closing parentheses");
            return NULL;
        }
        if (!bText) {
            if (bEndIsError)
                pHost->ErrorMsg("Unexpected end of file");
            return NULL;
        }
    }
    char* pExpr = (char*)malloc(block.size() + 1);
    if (!pExpr) {
        pHost->OutOfMemory();
        return NULL;
    }
    memcpy(pExpr, block.c_str(), block.size() + 1);
    return pExpr;
}
