// Stand-ins for what the dispatcher and the menus call, until their owners land.
#include "shell/standin/cmds_needs.h"

