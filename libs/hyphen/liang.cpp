/*
 * Turns pattern text into a map from letter strings to gap digits and uses that map to put hyphens
 * into words. LoadFile passes the file's bytes to LoadText, which replaces the map and the longest
 * pattern length. The string form of Hyphenate looks up the pieces of a word up to that length,
 * and the buffer form wraps it for C strings. Until patterns are loaded, words come back
 * unchanged.
 */
#include "liang.h"
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

bool CHyphenPatterns::LoadText(const char* pText, size_t cb)
{
    m_patterns.clear();
    m_nMaxLen = 0;
    size_t i = 0;
    bool bFirst = true;
    while (i < cb) {
        size_t j = i;
        while (j < cb && pText[j] != '\n' && pText[j] != '\r') j++;
        std::string line(pText + i, j - i);
        i = j;
        while (i < cb && (pText[i] == '\n' || pText[i] == '\r')) i++;
        // Comments go before the blanks are trimmed, so a line with only a comment becomes empty
        // and is not taken for the charset line.
        size_t nCut = line.find('%');
        if (nCut != std::string::npos) line.resize(nCut);
        while (!line.empty() && isspace((unsigned char)line.back())) line.pop_back();
        if (line.empty()) continue;
        if (bFirst) {               // the charset
            bFirst = false;
            continue;
        }
        if (line.compare(0, 14, "LEFTHYPHENMIN ") == 0) {
            int n = atoi(line.c_str() + 14);
            // A number outside 1 to 16, or text that atoi reads as 0, leaves the former minimum in
            // place.
            if (n >= 1 && n <= 16) m_nLeftMin = n;
            continue;
        }
        if (line.compare(0, 15, "RIGHTHYPHENMIN ") == 0) {
            int n = atoi(line.c_str() + 15);
            if (n >= 1 && n <= 16) m_nRightMin = n;
            continue;
        }
        if (line.find_first_of(" /=") != std::string::npos || isupper((unsigned char)line[0]))
            continue;               // keywords and the extended forms are not ours
        std::string letters;
        // There is always one digit more than letters, 0 where none is written: "b1c" gives "bc"
        // with 0, 1, 0.
        std::vector<unsigned char> digits(1, 0);
        for (char ch : line) {
            if (ch >= '0' && ch <= '9')
                digits.back() = (unsigned char)(ch - '0');
            else {
                letters += ch;
                digits.push_back(0);
            }
        }
        if (letters.empty()) continue;
        if (letters.size() > m_nMaxLen) m_nMaxLen = letters.size();
        // A later line with the same letters replaces the earlier one.
        m_patterns[letters] = digits;
    }
    return !m_patterns.empty();
}

bool CHyphenPatterns::LoadFile(const char* pszPath)
{
    FILE* f = fopen(pszPath, "rb");
    if (!f) return false;
    std::string s;
    char buf[8192];
    size_t n;
    // Once 8 MB are held, reading stops and the text so far is still parsed.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && s.size() < (8u << 20))
        s.append(buf, n);
    fclose(f);
    return LoadText(s.data(), s.size());
}

// Lower case serves the lookup only; the output keeps the word's own letters. With minimums 2 and
// 3, words under five characters are returned as they are.
std::string CHyphenPatterns::Hyphenate(const std::string& sWord) const
{
    size_t n = sWord.size();
    if (m_patterns.empty() || n < (size_t)(m_nLeftMin + m_nRightMin))
        return sWord;
    std::string w = ".";
    for (char ch : sWord) w += (char)tolower((unsigned char)ch);
    w += '.';
    // values[k]: the gap before w[k]
    std::vector<unsigned char> values(w.size() + 1, 0);
    // For "abcde", the pattern "b1c" is found at a = 2 and sets values[3] to 1, which gives
    // "ab-cde". Adding "2c" raises that gap to 2, which is even, so the hyphen goes.
    for (size_t a = 0; a < w.size(); a++) {
        for (size_t len = 1; len <= m_nMaxLen && a + len <= w.size(); len++) {
            auto it = m_patterns.find(w.substr(a, len));
            if (it == m_patterns.end()) continue;
            const std::vector<unsigned char>& d = it->second;
            for (size_t k = 0; k < d.size(); k++)
                if (d[k] > values[a + k]) values[a + k] = d[k];
        }
    }
    std::string out;
    for (size_t i = 0; i < n; i++) {
        // the gap before sWord[i] is the gap before w[i + 1]
        if (i >= (size_t)m_nLeftMin && i + (size_t)m_nRightMin <= n && (values[i + 1] & 1))
            out += '-';
        out += sWord[i];
    }
    return out;
}

void CHyphenPatterns::Hyphenate(const char* pszIn, char* pszOut, size_t cbOut) const
{
    if (!pszOut || !cbOut) return;
    // The input is copied before anything is written, which lets both pointers name one buffer. At
    // most cbOut bytes of it are read.
    std::string sIn = pszIn ? std::string(pszIn, strnlen(pszIn, cbOut)) : std::string();
    // a word with anything but letters is left as it is
    bool bLetters = !sIn.empty();
    for (char ch : sIn)
        if (!isalpha((unsigned char)ch) && ch != '\'') bLetters = false;
    std::string s = bLetters ? Hyphenate(sIn) : sIn;
    // One byte is kept for the NUL: with cbOut 5, "ab-cde" is cut to "ab-c".
    size_t n = s.size() < cbOut - 1 ? s.size() : cbOut - 1;
    memcpy(pszOut, s.data(), n);
    pszOut[n] = 0;
}
