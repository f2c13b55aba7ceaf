// Groove patterns and the .grv library files that hold them, window-free.
// The layouts are in groovefile.cpp above their readers. Library operations
// rewrite a library through a temporary file in its own directory and replace
// it only once the new one is complete.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

enum {
    GRV_TIME2 = 0x0001,         // times in 2 bytes
    GRV_RELATIVE = 0x0008,      // times relative to the grid
    GRV_DURATIONS = 0x0010,
    GRV_DURATION2 = 0x0020,
    GRV_VELOCITIES = 0x0100,
    GRV_VELOFFSET = 0x0800,     // velocities add to an event's own
    GRV_GRID = 0x4000,          // the grid of the current version
    GRV_SETTINGS = 0x8000,      // the six settings words are stored
};

// the pending error
enum { GRVERR_NONE = 0, GRVERR_READ = 1, GRVERR_WRITE = 2, GRVERR_MEMORY = 3 };

struct GrooveStep {
    int32_t gap;                // ticks from the previous point (the first: from the pattern start)
    uint16_t duration;          // 0 = none
    uint8_t velocity;           // of the previous point; 0 = none
};

struct GroovePattern {
    uint16_t timebase = 0;
    uint16_t length = 0;        // grid units
    uint16_t unit = 0;          // grid units per whole note
    uint16_t flags = 0;
    uint16_t count = 0;
    std::vector<GrooveStep> steps;      // count steps, the last one closing
    uint16_t resolution = 0, sensitivity = 0, outsideMode = 0;
    uint16_t timeStrength = 0, durationStrength = 0, velocityStrength = 0;
    std::string name, comment;
};

// null when memory runs out (error 3 pending)
GroovePattern* GrooveCreatePattern(const char* pszComment, const char* pszName, int nCount, int nTimebase,
                                   int nLength, int nUnit);
void GrooveFreePattern(GroovePattern* p);
bool GrooveSetName(GroovePattern* p, const char* psz);
bool GrooveSetComment(GroovePattern* p, const char* psz);
bool GrooveSetSteps(GroovePattern* p, int n);
// a pattern that can be matched against: at least one point and gaps that move forward
bool GrooveIsUsable(const GroovePattern* p);

int GrooveGetError();
void GrooveSetError(int n);
int GrooveTakeError();          // the pending error, cleared
bool GrooveUpgradePending();
void GrooveSetUpgradePending(bool b);

// Reading and writing on byte buffers. The reader never reads past the end.
struct GrooveReader {
    const uint8_t* p;
    size_t cb, pos;
};
bool GrooveReadHeader(GrooveReader* r, int* pnVersion);
void GrooveWriteHeader(std::vector<uint8_t>* out);
// null at the end or on a damaged record (error 1 pending then); timebase 0 keeps the stored one
GroovePattern* GrooveReadPattern(GrooveReader* r, int nTimebase);
bool GrooveWritePattern(std::vector<uint8_t>* out, GroovePattern* p);
GroovePattern* GrooveReadLegacy(GrooveReader* r, int nTimebase);
bool GrooveWriteLegacy(std::vector<uint8_t>* out, const GroovePattern* p);
// every pattern of a library image; false when it is damaged (nothing kept)
bool GrooveReadLibrary(const std::vector<uint8_t>& bytes, int nTimebase, bool* pbCurrent, int* pnVersion,
                       std::vector<GroovePattern*>* pPatterns);
void GrooveFreePatterns(std::vector<GroovePattern*>* pPatterns);

// What the library operations ask and report, set by the window layer; the defaults
// answer yes and report nothing.
struct GrooveHooks {
    bool (*pfnOverwriteNewer)(const char* pszPath);     // a newer version wrote the file: go on?
    void (*pfnCannotModify)(const char* pszPath);       // the library could not be replaced
    void (*pfnReportError)(int nError);                 // the pending error, once per operation
    // puts the complete temporary file in the library's place; false when it cannot
    bool (*pfnReplaceFile)(const char* pszTemp, const char* pszPath);
};
GrooveHooks* GrooveGetHooks();

bool GrooveReadFile(const char* pszPath, std::vector<uint8_t>* pBytes);    // false when it cannot be opened
void GrooveReportError();       // reports and clears the pending error
int GrooveTakeReported();       // the error reported last (cleared), GRVERR_NONE when none

GroovePattern* GrooveLoadPattern(const char* pszPath, const char* pszName, int nTimebase);
bool GrooveSavePattern(const char* pszPath, GroovePattern* p, bool bCurrent);
bool GrooveDeletePattern(const char* pszPath, const char* pszName);
void GrooveQueryFile(const char* pszPath, const char* pszName, bool* pbExists, bool* pbCurrent, bool* pbHasPattern);
// the names of the file's patterns in file order, nameless ones left out
std::vector<std::string> GrooveListPatterns(const char* pszPath);
// false when the pattern does not fit the legacy record (the reason in *pbTooLarge)
bool GrooveFitsLegacy(const GroovePattern* p, bool* pbLosesDetail);

// the groove directory: set by the window layer at start, else "."
void GrooveSetDirectory(const char* pszDir);
const char* GrooveGetDirectory();
std::string GrooveForceExtension(const std::string& sFile);
std::string GrooveMakePath(const char* pszFile);
// the .grv files of the directory and its subdirectories, relative, in lower case
std::vector<std::string> GrooveEnumFiles(const char* pszDir);
