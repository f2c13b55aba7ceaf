// The General MIDI name lists, the built-in fallback instrument.
#include "tvinstr.h"

// Holds the General MIDI names as constant tables that SEQLOADGENERALMIDI hands to name lists by
// number. In two of them the position gives the number: entry 0 here is program 0 as sent in a
// MIDI message, which printed General MIDI lists count as 1, and drum entry i belongs to key 35 +
// i, so entry 3, Acoustic Snare, is key 38. The controller table has gaps in its numbers and so
// stores each number beside its name. Inserting or dropping an entry in the middle of a
// position-based table would shift the later names to wrong numbers.
const char* const g_apszGmPatches[128] = {
    "Acoustic Grand Piano", "Bright Acoustic Piano", "Electric Grand Piano", "Honky-tonk Piano",
    "Electric Piano 1", "Electric Piano 2", "Harpsichord", "Clavi",
    "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular Bells", "Dulcimer",
    "Drawbar Organ", "Percussive Organ", "Rock Organ", "Church Organ", "Reed Organ", "Accordion", "Harmonica", "Tango Accordion",
    "Acoustic Guitar (nylon)", "Acoustic Guitar (steel)", "Electric Guitar (jazz)", "Electric Guitar (clean)",
    "Electric Guitar (muted)", "Overdriven Guitar", "Distortion Guitar", "Guitar Harmonics",
    "Acoustic Bass", "Electric Bass (finger)", "Electric Bass (pick)", "Fretless Bass",
    "Slap Bass 1", "Slap Bass 2", "Synth Bass 1", "Synth Bass 2",
    "Violin", "Viola", "Cello", "Contrabass", "Tremolo Strings", "Pizzicato Strings", "Orchestral Harp", "Timpani",
    "String Ensemble 1", "String Ensemble 2", "Synth Strings 1", "Synth Strings 2",
    "Choir Aahs", "Voice Oohs", "Synth Voice", "Orchestra Hit",
    "Trumpet", "Trombone", "Tuba", "Muted Trumpet", "French Horn", "Brass Section", "Synth Brass 1", "Synth Brass 2",
    "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe", "English Horn", "Bassoon", "Clarinet",
    "Piccolo", "Flute", "Recorder", "Pan Flute", "Blown Bottle", "Shakuhachi", "Whistle", "Ocarina",
    "Lead 1 (square)", "Lead 2 (sawtooth)", "Lead 3 (calliope)", "Lead 4 (chiff)",
    "Lead 5 (charang)", "Lead 6 (voice)", "Lead 7 (fifths)", "Lead 8 (bass + lead)",
    "Pad 1 (new age)", "Pad 2 (warm)", "Pad 3 (polysynth)", "Pad 4 (choir)",
    "Pad 5 (bowed)", "Pad 6 (metallic)", "Pad 7 (halo)", "Pad 8 (sweep)",
    "FX 1 (rain)", "FX 2 (soundtrack)", "FX 3 (crystal)", "FX 4 (atmosphere)",
    "FX 5 (brightness)", "FX 6 (goblins)", "FX 7 (echoes)", "FX 8 (sci-fi)",
    "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag pipe", "Fiddle", "Shanai",
    "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko Drum", "Melodic Tom", "Synth Drum", "Reverse Cymbal",
    "Guitar Fret Noise", "Breath Noise", "Seashore", "Bird Tweet", "Telephone Ring", "Helicopter", "Applause", "Gunshot",
};

// keys 35..81
const char* const g_apszGmDrums[47] = {
    "Acoustic Bass Drum", "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap", "Electric Snare",
    "Low Floor Tom", "Closed Hi Hat", "High Floor Tom", "Pedal Hi-Hat", "Low Tom", "Open Hi-Hat",
    "Low-Mid Tom", "Hi-Mid Tom", "Crash Cymbal 1", "High Tom", "Ride Cymbal 1", "Chinese Cymbal",
    "Ride Bell", "Tambourine", "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap",
    "Ride Cymbal 2", "Hi Bongo", "Low Bongo", "Mute Hi Conga", "Open Hi Conga", "Low Conga",
    "High Timbale", "Low Timbale", "High Agogo", "Low Agogo", "Cabasa", "Maracas",
    "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves", "Hi Wood Block",
    "Low Wood Block", "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle",
};

// Each row pairs a controller number with its name, since the numbers are not contiguous: 3, 9 and
// 14, for example, have no row. The loader bases its controller list on the plain number list, so
// a controller without a row is shown as its number, 3 as "3". Numbers 32 and up that end in
// (fine) are the low halves of the controllers 32 below them, such as 39 for 7 and 42 for 10. Rows
// are in ascending order for the reader only; the loader would accept them in another order.
const GMCTRLNAME g_aGmCtrls[] = {
    { 0, "Bank Select" }, { 1, "Modulation" }, { 2, "Breath Controller" }, { 4, "Foot Controller" },
    { 5, "Portamento Time" }, { 6, "Data Entry" }, { 7, "Channel Volume" }, { 8, "Balance" },
    { 10, "Pan" }, { 11, "Expression" }, { 12, "Effect Control 1" }, { 13, "Effect Control 2" },
    { 16, "General Purpose 1" }, { 17, "General Purpose 2" }, { 18, "General Purpose 3" }, { 19, "General Purpose 4" },
    { 32, "Bank Select (fine)" }, { 33, "Modulation (fine)" }, { 34, "Breath Controller (fine)" },
    { 36, "Foot Controller (fine)" }, { 37, "Portamento Time (fine)" }, { 38, "Data Entry (fine)" },
    { 39, "Channel Volume (fine)" }, { 40, "Balance (fine)" }, { 42, "Pan (fine)" }, { 43, "Expression (fine)" },
    { 64, "Sustain Pedal" }, { 65, "Portamento On/Off" }, { 66, "Sostenuto" }, { 67, "Soft Pedal" },
    { 68, "Legato Footswitch" }, { 69, "Hold 2" }, { 70, "Sound Variation" }, { 71, "Timbre/Harmonic Intensity" },
    { 72, "Release Time" }, { 73, "Attack Time" }, { 74, "Brightness" }, { 75, "Decay Time" },
    { 76, "Vibrato Rate" }, { 77, "Vibrato Depth" }, { 78, "Vibrato Delay" },
    { 80, "General Purpose 5" }, { 81, "General Purpose 6" }, { 82, "General Purpose 7" }, { 83, "General Purpose 8" },
    { 84, "Portamento Control" }, { 91, "Reverb Send Level" }, { 92, "Tremolo Depth" }, { 93, "Chorus Send Level" },
    { 94, "Celeste Depth" }, { 95, "Phaser Depth" }, { 96, "Data Increment" }, { 97, "Data Decrement" },
    { 98, "NRPN (fine)" }, { 99, "NRPN (coarse)" }, { 100, "RPN (fine)" }, { 101, "RPN (coarse)" },
    { 120, "All Sound Off" }, { 121, "Reset All Controllers" }, { 122, "Local Control" }, { 123, "All Notes Off" },
    { 124, "Omni Mode Off" }, { 125, "Omni Mode On" }, { 126, "Mono Mode On" }, { 127, "Poly Mode On" },
};
// Taken from the table itself, so an added row is loaded without a count to keep in step. The two
// tables above have no such count: the loader runs over them with the literal bounds 128 and 47,
// which must change together with their sizes.
const int g_nGmCtrls = (int)(sizeof g_aGmCtrls / sizeof g_aGmCtrls[0]);
