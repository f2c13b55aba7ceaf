// The window classes of the Tempo, Meter/Key and Markers views.
#include "mapviews/mapclasses.h"
#include "shell/helpers/classrows.h"
#include "mapviews/meterview.h"
#include "mapviews/markersview.h"
#include "mapviews/tempoview.h"

#define ARROW CLASS_SYSCURSOR(IDC_ARROW)

BOOL RegisterTempoViewClasses(HINSTANCE hInst)
{
    // the graph pane has no cursor of its own: the tool sets it
    static const ClassRow s_aRows[] = {
        { "TEMPO.1", 0, 0, "TmpoView", ARROW, BR_FACE, TempoViewWndProc },
        { "TEMPO.2", 0, 0, NULL, NULL, FALSE, BR_NONE, TempoGraphWndProc },
        { "TEMPO.3", CS_HREDRAW, 0, NULL, ARROW, BR_FACE, TempoRulerWndProc },
        { "TEMPO.4", 0, 0, NULL, ARROW, BR_FACE, TempoScaleWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}

BOOL RegisterMeterViewClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "METER.1", 0, 0, "MetrView", ARROW, BR_FACE, MeterViewWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}

BOOL RegisterMarkersViewClass(HINSTANCE hInst)
{
    static const ClassRow s_aRows[] = {
        { "MV.1", 0, 0, "MarkView", ARROW, BR_FACE, MarkersViewWndProc },
    };
    return RegisterClassRows(hInst, s_aRows);
}
