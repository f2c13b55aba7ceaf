// The clips pane's cache of waveform pictures: for each audio event drawn at
// some pixel width, the lowest and highest sample of every pixel column.
#pragma once
#include <windows.h>
#include <vector>

class CTrackView;
struct CEVENT;

// What the cache needs of an audio event.
class IWavePictureSource {
public:
    virtual DWORD GetId() = 0;                      // the event's identity word, never 0
    virtual LONG GetRefCount() = 0;
    virtual LONG GetDuration() = 0;                 // samples
    // nWidth columns of two values (-32768..32767) for samples lFrom..lTo; FALSE when it
    // cannot; *pbPending when the picture is still being built
    virtual BOOL GetWavePicture(LONG lFrom, LONG lTo, short* pPicture, int nWidth, BOOL* pbPending) = 0;
};

struct WavePictureEntry {
    DWORD dwId;             // 0: free
    WORD wWidth;
    LONG lRefCount;         // the event's reference count when the picture was made
    short* pPicture;        // (screen width + 1) columns of two values; null when it could not be had
};

// Lookup's answer while the picture is not ready
#define WAVEPICTURE_PENDING ((const short*)-1)

class CWavePictureCache {
public:
    CWavePictureCache() = default;
    ~CWavePictureCache();
    CWavePictureCache(const CWavePictureCache&) = delete;
    CWavePictureCache& operator=(const CWavePictureCache&) = delete;

    BOOL Init(CTrackView* pView, int cxScreen);
    // the picture from the column of lFrom, WAVEPICTURE_PENDING, or null
    const short* Lookup(IWavePictureSource* pEvent, int nFullWidth, LONG lFrom, LONG lTo, int nVisibleWidth);
    void MarkRowWaiting(int nRow);
    // pBusy: asked whether the audio engine still builds pictures (null: it does not)
    void OnTimer(IWavePictureSource* pBusy);

    WORD m_nEntries = 32;
    WavePictureEntry* m_pEntries = nullptr;        // m_nEntries + 1; entry 0 the scratch one
    WORD m_cxScreen = 0;
    CTrackView* m_pView = nullptr;
    std::vector<WORD> m_waitingRows;
    WORD m_nInterval = 200;
    WORD m_bTimerRunning = 0;
};

// The picture source of an audio event: the audio engine's, unless a hook takes
// its place (NULL puts the engine's back).
typedef IWavePictureSource* (*WAVEPICTUREHOOK)(const CEVENT& e);
void SetWavePictureHook(WAVEPICTUREHOOK pfn);
WAVEPICTUREHOOK GetWavePictureHook();

// One stroke per column between its two extremes, in rc around its middle.
void DrawWavePicture(HDC hdc, const short* pPicture, int nColumns, const RECT& rc);
