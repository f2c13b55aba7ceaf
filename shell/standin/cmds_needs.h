// What the dispatcher and the menus need from services not in the tree yet.
// Stand-ins that other areas already keep are reached through their headers.
#pragma once
#include <windows.h>
#include "shell/standin/undo_needs.h"       // QelValue, QelItem, QelContext
#include "shell/standin/files_needs.h"      // ChannelTrackTable, solo, current track, QelNotifyHook
#include "shell/standin/views_needs.h"      // single-instance views, UpdateFromThruDisplay
