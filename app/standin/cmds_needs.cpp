// Stand-ins for what the dispatcher and the menus call, until their owners land.
#include "app/standin/cmds_needs.h"

