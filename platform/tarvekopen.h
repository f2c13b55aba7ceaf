// Opening and closing the sequencer engine with its audio extension library.
#pragma once
#include "orvtypes.h"
