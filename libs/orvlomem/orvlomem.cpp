#include "orvlomem.h"

// Linked statically, the library holds no module reference of its own.
HINSTANCE ORVLOMEM::GETINSTANCE()
{
    return NULL;
}
