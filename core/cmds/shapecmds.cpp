/*
 * Maps an Edit command id to a newly allocated command object, which the caller owns. NULL means
 * either an id outside the switch or a failed allocation, so the caller has to test the result
 * before using it.
 */
#include "core/cmds/shapecmds.h"
#include <new>
#include "resource.h"
#include "core/cmds/fitcmds.h"
#include "core/cmds/groovequantizecmd.h"
#include "core/cmds/interpolatecmd.h"
#include "core/cmds/lengthcmd.h"
#include "core/cmds/quantizecmd.h"
#include "core/cmds/retrogradecmd.h"
#include "core/cmds/slidecmd.h"
#include "core/cmds/transposecmd.h"
#include "core/cmds/velocityscalecmd.h"

CEditCmd* NewShapeCmd(int id)
{
    switch (id) {
    // A new object holds only its constructor's values; CQuantizeCmd, for one, gets its real
    // settings later in Invoke or InvokeFromScript.
    case IDM_EDIT_QUANTIZE:      return new (std::nothrow) CQuantizeCmd;
    case IDM_EDIT_INTERPOLATE:   return new (std::nothrow) CInterpolateCmd;
    case IDM_EDIT_FITTOTIME:     return new (std::nothrow) CFitToTimeCmd;
    case IDM_EDIT_FITIMPROV:     return new (std::nothrow) CFitImprovisationCmd;
    case IDM_EDIT_SLIDE:         return new (std::nothrow) CSlideCmd;
    case IDM_EDIT_TRANSPOSE:     return new (std::nothrow) CTransposeCmd;
    case IDM_EDIT_LENGTH:        return new (std::nothrow) CLengthCmd;
    case IDM_EDIT_RETROGRADE:    return new (std::nothrow) CRetrogradeCmd;
    case IDM_EDIT_SCALEVELOCITY: return new (std::nothrow) CVelocityScaleCmd;
    case IDM_EDIT_GROOVEQUANTIZE: return new (std::nothrow) CGrooveQuantizeCmd;
    }
    return NULL;
}
