// What the current song and the file commands need from services not in the
// tree yet: the patch cache and system-exclusive auto send.
#pragma once
#include <windows.h>
#include "qel/qel.h"
#include "core/transport/transport.h"     // ChannelTrackTable, punch, SetEchoFromTrack

class CSEQ;
class CTRACK;

void UpdatePatchCache();
#include "utilviews/sysx/sysxview.h"    // SendAutoSysxBanks

