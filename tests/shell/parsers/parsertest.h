// Helpers of the parser tests: input copied into a heap block of exactly its
// size, so that a read or write one byte past the end is caught by the
// address sanitizer in the native build.
#pragma once
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

class ExactBlock {
public:
    explicit ExactBlock(size_t cb, const void* pFrom = nullptr) : m_cb(cb)
    {
        m_pb = (unsigned char*)malloc(cb ? cb : 1);
        if (pFrom)
            memcpy(m_pb, pFrom, cb);
        else
            memset(m_pb, 0x5A, cb);
    }
    explicit ExactBlock(const std::vector<unsigned char>& ab) : ExactBlock(ab.size(), ab.data()) {}
    explicit ExactBlock(const std::string& s) : ExactBlock(s.size() + 1, s.c_str()) {}
    ~ExactBlock() { free(m_pb); }
    ExactBlock(const ExactBlock&) = delete;
    ExactBlock& operator=(const ExactBlock&) = delete;
    unsigned char* Bytes() const { return m_pb; }
    char* Text() const { return (char*)m_pb; }
    size_t Size() const { return m_cb; }
private:
    unsigned char* m_pb;
    size_t m_cb;
};
