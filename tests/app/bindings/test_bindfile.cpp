// BINDINGS.INI: the function table that is its format, what a file gives the
// tables (also a damaged one), the round trip, and a save that cannot finish.
#include "bindtest.h"
#include <string.h>
#include "resource.h"

namespace {

using BindFile = BindTest;

// The rows sit at the edges of the runs and gaps: 23 has a command but 24 has none, 143 has one
// but 144 has none. Zero, negative and far too large numbers must give -1 as well, since a damaged
// file can hold them.
TEST(BindingTable, FunctionNumbersToCommands)
{
    static const struct { int nFunction, nCmd; } s_aCases[] = {
        { 0, -1 }, { 1, 101 }, { 15, 115 }, { 16, 201 }, { 23, 300 }, { 24, -1 }, { 25, -1 },
        { 41, IDM_EDIT_UNDO }, { 54, 516 }, { 79, IDM_VIEW_DOSKEYS }, { 100, IDM_SET_KEYBINDINGS },
        { 114, IDOK }, { 115, IDYES }, { 116, IDNO }, { 117, IDCANCEL }, { 122, -1 }, { 125, 116 },
        { 143, 301 }, { 144, -1 }, { -1, -1 }, { 32767, -1 },
    };
    for (const auto& c : s_aCases)
        EXPECT_EQ(BindingFunctionCommand(c.nFunction), c.nCmd) << c.nFunction;
    EXPECT_EQ(BindingCommandFunction(IDOK), 114);
    EXPECT_EQ(BindingCommandFunction(IDCANCEL), 117);
    // Several numbers above give -1 as their command, so a plain search for -1 in the other
    // direction would stop at one of them.
    EXPECT_EQ(BindingCommandFunction(-1), -1);      // "no function" is never a function
}

// A letter needs Ctrl, Shift beside it changes nothing, and its slot is its distance from A.
// Function key n starts at 26 + 3 * (n - 1), plus 1 for Ctrl or 2 for Shift. Ctrl wins over Shift,
// so Ctrl+Shift+F5 is 26 + 12 + 1 = 39.
TEST(BindingTable, KeysToSlots)
{
    static const struct { UINT vk; BOOL bCtrl, bShift; int nSlot; } s_aCases[] = {
        { 'A', TRUE, FALSE, 0 }, { 'A', TRUE, TRUE, 0 }, { 'Z', TRUE, TRUE, 25 }, { 'A', FALSE, FALSE, -1 },
        { 'A', FALSE, TRUE, -1 }, { '1', TRUE, FALSE, -1 }, { VK_F1, FALSE, FALSE, 26 },
        { VK_F1, TRUE, FALSE, 27 }, { VK_F1, FALSE, TRUE, 28 }, { VK_F5, TRUE, TRUE, 39 },
        { VK_F4, FALSE, FALSE, 35 }, { VK_F12, FALSE, TRUE, 61 }, { VK_F13, FALSE, FALSE, -1 },
        { VK_SPACE, TRUE, FALSE, -1 },
    };
    for (const auto& c : s_aCases) {
        int nSlot = -1;
        BOOL bOk = KeyToBindingSlotFor(c.vk, c.bCtrl, c.bShift, &nSlot);
        EXPECT_EQ(bOk, c.nSlot >= 0) << c.vk << " " << c.bCtrl << c.bShift;
        // For a key without a slot only the FALSE answer counts; the slot is compared after
        // success alone.
        if (bOk) {
            EXPECT_EQ(nSlot, c.nSlot) << c.vk << " " << c.bCtrl << c.bShift;
        }
    }
}

// Gives an empty string for a slot that is free or holds a function number, so one comparison
// covers these and the scripts.
std::string ScriptName(BindingSlot slot)
{
    char sz[BINDING_NAMEMAX];
    return GetBindingScriptName(slot, sz, sizeof sz) ? sz : "";
}

// What each file gives: a function number, a script name, or nothing.
TEST_F(BindFile, WhatAFileGives)
{
    // Text that is not a number becomes a script name, and so does a plain 0, while -7 and
    // 99999999 leave the slot free. A file with a missing or unreadable version changes neither
    // the tables nor the shift key from their empty state.
    static const struct {
        const char* pszWhat;
        const char* pszText;
        int nShiftKey;
        struct { BOOL bMidi; int nSlot; int nFunction; const char* pszScript; } slots[6];
    } s_aCases[] = {
        { "no file", nullptr, 0, { { FALSE, 0, -1, "" } } },
        { "a later version is not read", "[Bindings]\r\nVersion=200\r\nShiftKey=5\r\nK0=32\r\n", 0,
          { { FALSE, 0, -1, "" } } },
        { "no version is not read", "[Bindings]\r\nShiftKey=5\r\nK0=32\r\n", 0, { { FALSE, 0, -1, "" } } },
        { "-1 is 65535 unsigned", "[Bindings]\r\nVersion=-1\r\nK0=32\r\n", 0, { { FALSE, 0, -1, "" } } },
        { "functions and scripts",
          "[Bindings]\r\nVersion=100\r\nShiftKey=192\r\nK0=32\r\nM60=My.qel\r\nK1=0\r\nK2=abc\r\nK3=500\r\nK61=79\r\n",
          192,
          { { FALSE, 0, 32, "" }, { TRUE, 60, -1, "My.qel" }, { FALSE, 1, -1, "0" }, { FALSE, 2, -1, "abc" },
            { FALSE, 3, 500, "" }, { FALSE, 61, 79, "" } } },
        // the regression rows: a shift the engine cannot take falls back to none
        { "shift past the controllers", "[Bindings]\r\nVersion=100\r\nShiftKey=300\r\nK0=32\r\n", 0,
          { { FALSE, 0, 32, "" } } },
        { "negative shift", "[Bindings]\r\nVersion=100\r\nShiftKey=-4\r\n", 0, { { FALSE, 0, -1, "" } } },
        { "numbers no table knows", "[Bindings]\r\nVersion=100\r\nK0=-7\r\nK1=99999999\r\nK2=\r\n", 0,
          { { FALSE, 0, -1, "" }, { FALSE, 1, -1, "" }, { FALSE, 2, -1, "" } } },
    };
    for (const auto& c : s_aCases) {
        SCOPED_TRACE(c.pszWhat);
        if (c.pszText) WriteFileText(c.pszText); else DeleteFile(m_sFile.c_str());
        // Reset so that the value of the row before cannot pass for this one's. The tables are
        // deliberately left as they are: the load has to clear them, or the six bindings of one
        // row would show up in the count of the next.
        g_nShiftKey = 0;
        ASSERT_TRUE(LoadKeyBindingsFrom(m_sFile.c_str()));
        EXPECT_EQ(g_nShiftKey, c.nShiftKey);
        int nBound = 0;
        // Counting over both tables also finds a binding in a slot that the row does not name.
        for (BindingSlot s : g_aMidiBindings) nBound += IsBindingBound(s);
        for (BindingSlot s : g_aKeyBindings) nBound += IsBindingBound(s);
        int nExpected = 0;
        for (const auto& s : c.slots) {
            // Unused places in a row are zero-filled, so their name is NULL, whereas a slot
            // expected to be free has an empty string and is still checked.
            if (!s.pszScript) continue;     // past the row's slots
            nExpected += s.nFunction > 0 || s.pszScript[0];
            BindingSlot slot = s.bMidi ? g_aMidiBindings[s.nSlot] : g_aKeyBindings[s.nSlot];
            EXPECT_EQ(BindingFunction(slot), s.nFunction) << s.nSlot;
            EXPECT_EQ(ScriptName(slot), s.pszScript) << s.nSlot;
        }
        EXPECT_EQ(nBound, nExpected);
    }
}

// A damaged file: what can be read is, the rest stays unbound, nothing breaks.
TEST_F(BindFile, ADamagedFileKeepsWhatItCan)
{
    // A hex escape runs on as long as hex digits follow, so the letter after \x80 must not be one
    // of a to f.
    std::string s = "[Bindings]\r\nVersion=100\r\nShiftKey=\x01\xff\r\nK0=\x7f\x80garbage\r\nK1=33\r\n";
    s += "K2=" + std::string(400, 'x') + "\r\n";                // longer than a name can be
    // The section header lacks its closing bracket, one line has no key, and the text breaks off
    // after K4 without an equals sign or a line end.
    s += "M5=" + std::string(2000, '9') + "\r\n[Bindings\r\nK3=\r\n\r\n=\r\nK4";
    WriteFileText(s);
    ASSERT_TRUE(LoadKeyBindingsFrom(m_sFile.c_str()));
    EXPECT_EQ(g_nShiftKey, 0);
    EXPECT_EQ(BindingFunction(g_aKeyBindings[1]), 33);
    // The long name is cut to the buffer less its terminator, not dropped.
    EXPECT_EQ(ScriptName(g_aKeyBindings[2]).size(), (size_t)BINDING_NAMEMAX - 1);
    EXPECT_FALSE(IsBindingBound(g_aKeyBindings[3]));
    EXPECT_FALSE(IsBindingBound(g_aKeyBindings[4]));
}

TEST_F(BindFile, SaveThenLoadGivesTheSameTables)
{
    // a stale key and a section of someone else's in the old file
    WriteFileText("[Other]\r\nKeep=1\r\n[Bindings]\r\nVersion=100\r\nK5=40\r\nM7=old.qel\r\n");
    ASSERT_TRUE(LoadKeyBindingsFrom(m_sFile.c_str()));
    // Releasing gives back any atom the slot owns, and the result is stored so that the slot no
    // longer refers to it. Both old lines must then be missing from the saved file.
    g_aKeyBindings[5] = ReleaseBinding(g_aKeyBindings[5]);
    g_aMidiBindings[7] = ReleaseBinding(g_aMidiBindings[7]);
    g_aKeyBindings[0] = MAKEBINDING(79, 0);
    g_aKeyBindings[61] = MAKEBINDING(143, 0);
    g_aKeyBindings[30] = MAKEBINDING(-1, GlobalAddAtom("Macro.qel"));
    g_aMidiBindings[0] = MAKEBINDING(114, 0);
    // A script called 0 looks like a number in the file, so it must still come back as a name. The
    // bindings also cover the first and last slot of each table.
    g_aMidiBindings[127] = MAKEBINDING(-1, GlobalAddAtom("0"));
    g_nShiftKey = 128 + 64;
    BindingSlot aMidi[MIDI_BINDINGS], aKeys[KEY_BINDINGS];
    // A plain copy adds no atom references; the live tables remain the owners.
    memcpy(aMidi, g_aMidiBindings, sizeof aMidi);
    memcpy(aKeys, g_aKeyBindings, sizeof aKeys);
    // The save takes no path: it writes to the file that was loaded last.
    ASSERT_TRUE(SaveKeyBindings());
    std::string sText = ReadFileText();
    EXPECT_NE(sText.find("Keep=1"), std::string::npos);
    EXPECT_NE(sText.find("Version=100"), std::string::npos);
    EXPECT_EQ(sText.find("K5="), std::string::npos);
    EXPECT_EQ(sText.find("old.qel"), std::string::npos);
    EXPECT_EQ(sText.find("K1="), std::string::npos);        // unbound slots write nothing
    // The save goes through a second file with this ending, which must not be left behind.
    EXPECT_EQ(GetFileAttributes((m_sFile + ".new").c_str()), INVALID_FILE_ATTRIBUTES);

    // The names are read before ClearKeyBindings, because the atoms in the copies may be gone
    // after it. The MIDI slots come first, so key slot i is at MIDI_BINDINGS + i.
    std::vector<std::string> names;
    for (BindingSlot s : aMidi) names.push_back(ScriptName(s));
    for (BindingSlot s : aKeys) names.push_back(ScriptName(s));
    ClearKeyBindings();
    g_nShiftKey = 0;
    ASSERT_TRUE(LoadKeyBindingsFrom(m_sFile.c_str()));
    EXPECT_EQ(g_nShiftKey, 128 + 64);
    for (int i = 0; i < MIDI_BINDINGS; i++) {
        EXPECT_EQ(BindingFunction(g_aMidiBindings[i]), BindingFunction(aMidi[i])) << "M" << i;
        EXPECT_EQ(ScriptName(g_aMidiBindings[i]), names[i]) << "M" << i;
    }
    for (int i = 0; i < KEY_BINDINGS; i++) {
        EXPECT_EQ(BindingFunction(g_aKeyBindings[i]), BindingFunction(aKeys[i])) << "K" << i;
        EXPECT_EQ(ScriptName(g_aKeyBindings[i]), names[MIDI_BINDINGS + i]) << "K" << i;
    }
}

// The temporary file cannot be made: the save fails and the old file is whole.
TEST_F(BindFile, ASaveThatCannotFinishLeavesTheOldFile)
{
    const std::string sOld = "[Bindings]\r\nVersion=100\r\nShiftKey=3\r\nK0=32\r\n";
    WriteFileText(sOld);
    ASSERT_TRUE(LoadKeyBindingsFrom(m_sFile.c_str()));
    // A folder that already has the temporary file's name makes creating that file fail.
    ASSERT_TRUE(CreateDirectory((m_sFile + ".new").c_str(), NULL));
    // Without this change a save that did go through would write the same binding again and could
    // go unnoticed.
    g_aKeyBindings[0] = ReleaseBinding(g_aKeyBindings[0]);
    EXPECT_FALSE(SaveKeyBindings());
    EXPECT_EQ(ReadFileText(), sOld);
    RemoveDirectory((m_sFile + ".new").c_str());
}

// Every slot holding a script name owns one reference: clearing gives each
// back once, and a reference someone else holds survives.
TEST_F(BindFile, ScriptNamesAreReleasedOnce)
{
    // The test's own reference comes on top of the three that each load adds, one for each slot.
    ATOM atomOwn = GlobalAddAtom("Shared.qel");
    WriteFileText("[Bindings]\r\nVersion=100\r\nK0=Shared.qel\r\nK1=Shared.qel\r\nM3=Shared.qel\r\n");
    ASSERT_TRUE(LoadKeyBindingsFrom(m_sFile.c_str()));
    ASSERT_TRUE(LoadKeyBindingsFrom(m_sFile.c_str()));      // a second load gives the first's back
    ClearKeyBindings();
    // One release too many would already have removed the atom here; one too few would keep it
    // alive past the test's own delete below.
    EXPECT_EQ(GlobalFindAtom("Shared.qel"), atomOwn);
    GlobalDeleteAtom(atomOwn);
    EXPECT_EQ(GlobalFindAtom("Shared.qel"), 0);
}

} // namespace
