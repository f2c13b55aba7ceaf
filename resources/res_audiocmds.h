// The audio commands: effects, fades, range edits, the envelope control.
#pragma once

// Numbers the audio commands' messages, the fade envelope dialog with its controls, and the names
// of the fade and crossfade curves.
#define IDS_AUDCMD_CANCELLED        1480
#define IDS_AUDIO_TOOLONG           1462

#define IDD_FADEENVELOPE            "FadeEnvelope"
#define IDC_FADE_NAME               702
#define IDC_FADE_ENVELOPE           1034
#define IDC_FADE_RESET              1036

// The curve names are not one run: 1474 to 1476 belong to audio Split and 1491 and 1492 to the
// Audio view.
#define IDS_FADE_EXPIN              1468
#define IDS_FADE_EXPOUT             1469
#define IDS_FADE_INVEXPIN           1472
#define IDS_FADE_INVEXPOUT          1473
#define IDS_FADE_LININ              1477
#define IDS_FADE_LINOUT             1478
#define IDS_FADE_CROSSFADE          1479
#define IDS_FADE_NOOVERLAP          1490
#define IDS_FADE_LINCROSS           1493
#define IDS_FADE_EXPCROSS           1494
#define IDS_FADE_INVEXPCROSS        1495
