// Stand-ins until the transport glue exists.
#include "shell/hooks.h"

BOOL g_bPlaying;
void TransportIdle() {}
void ChangeRecordTrack(int) {}
void StopTransport() {}
void PlayFromNow() {}
