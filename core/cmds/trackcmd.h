// The commands on whole selected tracks: a base that visits each track and
// tells the views, and the twelve property commands of the Track menu.
#pragma once
#include "tarvek.h"
#include "core/editcmd.h"
#include "core/selection.h"

class CTrackCmd : public CEditCmd, public ITrackVisitor {
public:
    ~CTrackCmd() override;
    int GetCommandId() override = 0;
    int Visit(CSelection* pSel, CTRACK* pTrack) override = 0;
    BOOL Apply(CSelection* pWork) override;
protected:
    // after a complete walk; HINT_TRACKPROPS unless a command says otherwise
    virtual void NotifyChanged();
};

// The prompt of a property command: title the command's menu text, the value
// typed by nType and held to a..b. FALSE on Cancel.
BOOL PromptTrackValue(int idPrompt, void* pValue, int nType, int a, int b);

class CTrackNameCmd : public CTrackCmd {
public:
    ~CTrackNameCmd() override;
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    int Visit(CSelection* pSel, CTRACK* pTrack) override;
    CSTRING m_strValue;
protected:
    void NotifyChanged() override;
};

class CTrackStatusCmd : public CTrackCmd {
public:
    int GetCommandId() override;
    int Visit(CSelection* pSel, CTRACK* pTrack) override;
};

class CTrackArchiveCmd : public CTrackCmd {
public:
    int GetCommandId() override;
    int Visit(CSelection* pSel, CTRACK* pTrack) override;
};

class CTrackTimePlusCmd : public CTrackCmd {
public:
    int GetCommandId() override;
    BOOL Invoke(CSelection* pSel) override;
    int Visit(CSelection* pSel, CTRACK* pTrack) override;
    LONG m_lValue = 0;
};

// The property commands with a 16-bit value: its preset, its limits, its prompt and its hint.
class CTrackIntCmd : public CTrackCmd {
public:
    BOOL Invoke(CSelection* pSel) override;
    short m_nValue = 0;
protected:
    struct ValueRule { int idPrompt, nType, nMin, nMax, nPreset, nHint; };
    virtual const ValueRule& GetRule() = 0;
    void NotifyChanged() override;
};

#define MOLV_TRACK_INT_CMD(Name)                                        \
    class Name : public CTrackIntCmd {                                  \
    public:                                                             \
        int GetCommandId() override;                                    \
        int Visit(CSelection* pSel, CTRACK* pTrack) override;           \
    protected:                                                          \
        const ValueRule& GetRule() override;                                 \
    }
MOLV_TRACK_INT_CMD(CTrackKeyPlusCmd);
MOLV_TRACK_INT_CMD(CTrackVelPlusCmd);
MOLV_TRACK_INT_CMD(CTrackBankCmd);
MOLV_TRACK_INT_CMD(CTrackPatchCmd);
MOLV_TRACK_INT_CMD(CTrackVolumeCmd);
MOLV_TRACK_INT_CMD(CTrackPanCmd);
// the value is stored as entered minus 1: 0 becomes -1, no forced channel
MOLV_TRACK_INT_CMD(CTrackChannelCmd);
#undef MOLV_TRACK_INT_CMD
