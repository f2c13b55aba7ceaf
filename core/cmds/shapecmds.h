// The event-shaping Edit commands for the dispatcher.
#pragma once
#include <windows.h>

class CEditCmd;

// Quantize, Slide, Transpose, Length, Retrograde or Scale Velocities by command id; NULL otherwise
CEditCmd* NewShapeCmd(int id);
