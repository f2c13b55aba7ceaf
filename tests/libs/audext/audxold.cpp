// An extension library of another interface version.
#include <windows.h>
#include "orvaudext.h"

extern "C" __declspec(dllexport) DWORD AUDEXTGETVERSION() { return AUDEXT_VERSION - 1; }
extern "C" __declspec(dllexport) const AUDEXTDEVICES* AUDEXTGETDEVICES() { return NULL; }
