// The audio commands' base: a sample range with the tempo map and rate that
// convert it, effects run on the selected audio of the shadow's clips, and the
// one place that turns the engine's failures into a message.
#pragma once
#include <windows.h>
#include "orvaud.h"
#include "core/editcmd.h"
#include "core/selection.h"

class CTEMPOMAP;

class CAudCmd : public CEditCmd, public IEventVisitor {
public:
    // the range of the view's own selection (its active part in an Audio view)
    BOOL Prepare(CSelection* pSel, CShadowSeq* pShadow) override;

    LONG lFrom = 0;                 // samples
    LONG lThru = 0;
    CTEMPOMAP* pTempoMap = nullptr;
    LONG lSampleRate = 44100;
};

// Gathers the selected audio events of the working selection into an engine
// track and hands it to ApplyEffect.
class CAudFxCmd : public CAudCmd {
public:
    BOOL Apply(CSelection* pWork) override;
    virtual BOOL ApplyEffect(CSelection* pWork) = 0;
    int Visit(CSelection* pSel, CSTREAM* pClip, int nIndex) override;

    CAUDTRACK* pGatherTrack = nullptr;   // only while Apply runs
};

// An effect that is one engine fade.
class CAudFadeFxCmd : public CAudFxCmd {
public:
    CAudFadeFxCmd(const AUDFADEPARAMS* pFade, int nMode) : fade(pFade), nApplyMode((short)nMode) {}
    BOOL ApplyEffect(CSelection*) override { return ApplyFadeFx(); }
    BOOL ApplyFadeFx();

    CAUDFXFADE fade;
    short nApplyMode;
};

// The engine's last failure as a message: "Unable to write output file..." for
// a full disk, nothing for a cancel (the status line says the audio is as it
// was), "Out of memory." for the rest. Answers 1 only when the engine records
// no failure at all.
short ReportAudioError();
// ReportAudioError after an engine call that answered FALSE: always 0, so that a
// failure the engine did not record still leaves the song as it was
BOOL AudioEngineFailed();

// the text of the Audio view's right-button menu item, "" when it has none
LPCSTR GetAudioCommandName(int idCmd);

// the command object of an Edit > Audio item; NULL for one not in the program
// (or without memory)
CEditCmd* NewAudioCmd(int idCmd);
BOOL IsAudioCmdAvailable(int idCmd);
