// CSTRING: the empty text is a NULL pointer, every other text a malloc'd copy.
#include "orvutil.h"
#include <stdlib.h>
#include <string.h>

// Keeps a text in one malloc'd block owned by the object, with NULL standing for the empty text.
// Constructors, assignments and += go through SETTEXT or APPEND, which measure their input with
// TextLength; move assignment takes over the other object's block instead. TextLength counts NULL
// as empty, reads to the NUL when cch is negative, and otherwise stops at cch or an earlier NUL.
static size_t TextLength(LPCSTR psz, int cch)
{
    if (!psz) return 0;
    if (cch < 0) return strlen(psz);
    const void* pEnd = memchr(psz, 0, (size_t)cch);
    return pEnd ? (size_t)((LPCSTR)pEnd - psz) : (size_t)cch;
}

CSTRING::CSTRING(LPCSTR psz) : m_psz(NULL)
{
    SETTEXT(psz);
}

CSTRING::CSTRING(const CSTRING& s) : m_psz(NULL)
{
    SETTEXT(s.m_psz);
}

CSTRING::~CSTRING()
{
    free(m_psz);
}

// When memory runs out the old text stays and FALSE comes back; the operators drop that result.
BOOL CSTRING::SETTEXT(LPCSTR psz, int cch)
{
    size_t n = TextLength(psz, cch);
    if (n == 0) { EMPTY(); return TRUE; }
    LPSTR pNew = (LPSTR)malloc(n + 1);
    if (!pNew) return FALSE;
    memcpy(pNew, psz, n);        // psz may point into our own text: copy before freeing
    pNew[n] = 0;
    free(m_psz);
    m_psz = pNew;
    return TRUE;
}

// The old block is freed only after both parts are copied, so a text can be appended to itself.
BOOL CSTRING::APPEND(LPCSTR psz, int cch)
{
    size_t nAdd = TextLength(psz, cch);
    if (nAdd == 0) return TRUE;
    size_t nOld = m_psz ? strlen(m_psz) : 0;
    LPSTR pNew = (LPSTR)malloc(nOld + nAdd + 1);
    if (!pNew) return FALSE;
    if (nOld) memcpy(pNew, m_psz, nOld);
    memcpy(pNew + nOld, psz, nAdd);
    pNew[nOld + nAdd] = 0;
    free(m_psz);
    m_psz = pNew;
    return TRUE;
}

CSTRING& CSTRING::operator=(LPCSTR psz)
{
    if (psz != m_psz) SETTEXT(psz);
    return *this;
}

CSTRING& CSTRING::operator=(const CSTRING& s)
{
    if (&s != this) SETTEXT(s.m_psz);
    return *this;
}

CSTRING& CSTRING::operator=(CSTRING&& s) noexcept
{
    if (&s != this) {
        free(m_psz);
        m_psz = s.m_psz;
        s.m_psz = NULL;
    }
    return *this;
}

CSTRING& CSTRING::operator+=(LPCSTR psz)
{
    APPEND(psz);
    return *this;
}

CSTRING& CSTRING::operator+=(const CSTRING& s)
{
    APPEND(s.m_psz);
    return *this;
}

CSTRING& CSTRING::operator+=(char ch)
{
    // A NUL character measures as length 0, so it adds nothing.
    APPEND(&ch, 1);
    return *this;
}

int CSTRING::GETLENGTH() const
{
    return m_psz ? (int)strlen(m_psz) : 0;
}

void CSTRING::EMPTY()
{
    free(m_psz);
    m_psz = NULL;
}

int CSTRING::COMPARE(LPCSTR psz) const
{
    int n = strcmp(GETTEXT(), psz ? psz : "");
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}
