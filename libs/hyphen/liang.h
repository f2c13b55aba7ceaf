// Word hyphenation by Liang's method: patterns of letters with digits between
// them; at each gap of a word the highest digit of the patterns found there
// decides, an odd one allowing a hyphen. The patterns come in the text form
// of a ".dic" file: a charset line, optional LEFTHYPHENMIN and RIGHTHYPHENMIN
// lines, then one pattern per line ('.' marks a word's edge, '%' a comment).
// No window calls.
#pragma once
#include <stddef.h>
#include <string>
#include <unordered_map>
#include <vector>

class CHyphenPatterns {
public:
    bool LoadText(const char* pText, size_t cb);       // false when no pattern was found
    bool LoadFile(const char* pszPath);
    // Writes in with '-' between its syllables into out (cbOut bytes, the NUL
    // included); in and out may be the same buffer. The output always ends
    // with a NUL; a result that does not fit is cut.
    void Hyphenate(const char* pszIn, char* pszOut, size_t cbOut) const;
    std::string Hyphenate(const std::string& sWord) const;
    bool IsEmpty() const { return m_patterns.empty(); }
    int m_nLeftMin = 2, m_nRightMin = 3;

private:
    std::unordered_map<std::string, std::vector<unsigned char>> m_patterns;
    size_t m_nMaxLen = 0;
};
