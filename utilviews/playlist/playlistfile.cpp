// The lines of ".SET" play-list files.
#include "utilviews/playlist/playlist.h"
#include <stdlib.h>
#include <string.h>

// Turns a play-list entry into one line of text and back, quoting a path that a split at blanks
// would misread and holding the delay to its range.
std::string FormatPlayListLine(const std::string& sPath, int nDelay)
{
    BOOL bQuote = sPath.find(' ') != std::string::npos || (!sPath.empty() && sPath[0] == '"');
    std::string s = bQuote ? "\"" + sPath + "\"" : sPath;
    return s + " " + std::to_string(nDelay) + " 0\r\n";
}

static BOOL IsFieldEnd(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == 0; }

// The outputs are written only on success, and text after the delay is ignored.
BOOL ParsePlayListLine(const std::string& sLine, std::string* psPath, int* pnDelay)
{
    const char* p = sLine.c_str();
    while (*p == ' ' || *p == '\t')
        p++;
    std::string sPath;
    if (*p == '"') {
        const char* pClose = strchr(p + 1, '"');
        if (!pClose)
            pClose = p + strlen(p);     // an unclosed quote: the rest of the line
        sPath.assign(p + 1, pClose);
        // Stays on the terminating zero when the quote was never closed.
        p = *pClose ? pClose + 1 : pClose;
    } else {
        const char* pStart = p;
        while (!IsFieldEnd(*p))
            p++;
        sPath.assign(pStart, p);
    }
    if (sPath.empty())
        return FALSE;
    while (*p == ' ' || *p == '\t')
        p++;
    // A missing delay reads as 0; -5 becomes -1 and 40000 becomes PL_MAXDELAY, 32767.
    long lDelay = strtol(p, NULL, 10);
    if (lDelay < -1)
        lDelay = -1;
    if (lDelay > PL_MAXDELAY)
        lDelay = PL_MAXDELAY;
    *psPath = sPath;
    *pnDelay = (int)lDelay;
    return TRUE;
}
