// Stand-ins for what the file commands call, until their owners land.
#include "app/standin/files_needs.h"
#include "tarvek.h"
#include "core/song.h"
#include "resource.h"
#include "app/frame/frame.h"
#include "shell/dialogs/msgbox.h"



