/*
 * Builds RIFF WAVE images in memory, moves whole files between disk and byte vectors, and turns
 * sample arrays into audio events. MakeEvent chains the rest: Pcm16 gives the data bytes,
 * WaveBytes wraps them in chunks, WriteBytes puts them in a temporary file, and the engine imports
 * that file, which is then removed. The file takes its rate from CAUDTRANSPORT, so a test sets the
 * sample rate before it makes events.
 */
#include "orvaud_testutil.h"
#include <stdio.h>
#include "testprocess.h"
#include <string.h>

namespace audtest {

static void Put32(std::vector<BYTE>& v, DWORD d) { for (int i = 0; i < 4; i++) v.push_back((BYTE)(d >> (8 * i))); }
static void Put16(std::vector<BYTE>& v, WORD w) { v.push_back((BYTE)w); v.push_back((BYTE)(w >> 8)); }

std::vector<BYTE> WaveBytes(const WaveSpec& w, const std::vector<BYTE>& data)
{
    std::vector<BYTE> fmt;
    Put16(fmt, w.bExtensible ? 0xFFFE : w.wTag);
    Put16(fmt, w.wChannels);
    Put32(fmt, w.dwRate);
    // Two channels of 16 bits give 4 bytes a frame; a nonzero wAlign goes in as it is, even when
    // it contradicts the other fields.
    WORD wAlign = w.wAlign ? w.wAlign : (WORD)(w.wChannels * w.wBits / 8);
    Put32(fmt, w.dwRate * wAlign);
    Put16(fmt, wAlign);
    Put16(fmt, w.wBits);
    if (w.bExtensible) {
        Put16(fmt, 22);
        Put16(fmt, w.wBits);
        Put32(fmt, w.wChannels == 2 ? 3 : 4);
        Put16(fmt, w.wSubTag);
        const BYTE tail[14] = { 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71 };
        fmt.insert(fmt.end(), tail, tail + 14);
    }
    std::vector<BYTE> v = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' };
    Put32(v, (DWORD)fmt.size());
    v.insert(v.end(), fmt.begin(), fmt.end());
    v.insert(v.end(), { 'd', 'a', 't', 'a' });
    Put32(v, (DWORD)data.size());
    v.insert(v.end(), data.begin(), data.end());
    // RIFF chunks start on even offsets. The pad byte counts in the RIFF size below but not in the
    // data chunk's own size.
    if (data.size() & 1) v.push_back(0);
    DWORD cb = (DWORD)(v.size() - 8);
    memcpy(&v[4], &cb, 4);
    return v;
}

std::vector<BYTE> Pcm16(const Samples& s)
{
    std::vector<BYTE> v;
    for (int16_t x : s) Put16(v, (WORD)x);
    return v;
}

void WriteBytes(const std::string& path, const std::vector<BYTE>& b)
{
    FILE* f = fopen(path.c_str(), "wb");
    // ASSERT_TRUE returns from this function only, so the caller goes on after a failed open.
    ASSERT_TRUE(f != NULL);
    if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
    fclose(f);
}

std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::vector<BYTE> b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back((BYTE)c);
    fclose(f);
    return b;
}

CAUDEVENT* MakeEvent(const Samples& s, LONG lStart)
{
    static int n = 0;
    // named by the process too: programs running side by side share the folder
    std::string path = (std::filesystem::temp_directory_path()
                        / ("orvaud-make-" + std::to_string(TestProcessNumber()) + "-" + std::to_string(++n) + ".wav"))
                           .string();
    WaveSpec w;
    w.dwRate = (DWORD)CAUDTRANSPORT::GETSAMPLERATE();
    WriteBytes(path, WaveBytes(w, Pcm16(s)));
    CAUDEVENT* p = CAUDEVENT::CREATE();
    EXPECT_TRUE(p->IMPORTRIFFWAVE(path.c_str(), NULL, 0));
    std::error_code ec;
    std::filesystem::remove(path, ec);
    AudEventSetStart(p, lStart);
    return p;
}

}
