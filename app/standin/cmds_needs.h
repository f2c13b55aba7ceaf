// What the dispatcher and the menus need from services not in the tree yet.
// Stand-ins that other areas already keep are reached through their headers.
#pragma once
#include <windows.h>
#include "qel/qel.h"
#include "app/standin/files_needs.h"      // solo, current track
#include "app/standin/views_needs.h"      // single-instance views
