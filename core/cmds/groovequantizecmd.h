// Groove Quantize: the selected notes and audio events, clip by clip, towards
// the nearest point of a repeating groove pattern, with separate strengths for
// time, duration and velocity and a window around each point.
#pragma once
#include <string>
#include "core/editcmd.h"
#include "core/selection.h"
#include "core/groove/groovefile.h"

class CMETERMAP;
class CSEQ;

enum { GROOVE_OUTSIDE_KEEP = 0, GROOVE_OUTSIDE_QUANTIZE = 1, GROOVE_OUTSIDE_NEAREST = 2, GROOVE_OUTSIDE_SCALE = 3 };

class CGrooveQuantizeCmd : public CEditCmd, public IClipVisitor {
public:
    CGrooveQuantizeCmd();
    ~CGrooveQuantizeCmd() override;
    LPCSTR GetScriptName() override { return "EditGrooveQuantize"; }
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    QelValue InvokeFromScript(CSelection* pSel, int nItems, QelItem** ppItems, QelContext* pCtx) override;
    BOOL Apply(CSelection* pWork) override;
    int Visit(CSelection* pSel, CSTREAM* pClip) override;

    int m_nResolution, m_nSensitivity, m_nTimeStrength, m_nDurationStrength, m_nVelocityStrength, m_nOutsideMode;
    long m_lFrom, m_lThru;
    GroovePattern* m_pPattern;      // borrowed for the length of Do
    long m_lWindow;
};

// The groove point nearest to *plTime (a tie goes to the later one); each
// pointer given gets that point's time, duration and velocity. The pattern must
// be usable (GrooveIsUsable).
void GrooveMapTime(const CMETERMAP& meters, const GroovePattern* p, LONG* plTime, LONG* plDuration, int* pnVelocity);

// A pattern of the distinct event times of a clip of lLength ticks on a grid of
// nResolution ticks; null when it has no usable points.
GroovePattern* GrooveBuildFromClip(const CSTREAM* pClip, LONG lLength, int nTimebase, int nResolution,
                                   const char* pszName);
// the same for the clipboard's clip: the first clip with events of the lowest track that has one
GroovePattern* GrooveBuildFromClipboard(const char* pszName, int nResolution);

// The chosen groove source, program-wide: the file combo's text, the library file
// and the pattern (both empty for the clipboard).
struct GrooveChoice {
    std::string sSource, sFile, sPattern;
};
GrooveChoice& GrooveChosen();
