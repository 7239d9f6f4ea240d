// The input script's parser: every command's events and times, and one clear
// line naming the file and line for every kind of fault.
#include "pc/script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Feeds script text to script_parse and checks the timeline it builds or the error it prints.
// parse() passes the text through a temporary file and catches stderr; events() then copies the
// timeline, which the parser keeps outside the tests, so it must be called after the parse it is
// meant to look at. Event offsets are in microseconds from the script's start, and MS converts the
// milliseconds that scripts are written in. The later tests go through faulty scripts and the
// limits on line length, quoted words and number of events.
constexpr uint64_t MS = 1000;

struct Parsed {
    bool ok;
    std::string error;
};

// Writes the text by its size, not as a C string, so that a NUL byte inside it reaches the parser.
// The rewind is needed before reading back what was just written. The capture surrounds
// script_parse alone, and the file name in the messages is the "test.txt" given here.
Parsed parse(const std::string& text)
{
    std::FILE* in = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), in);
    std::rewind(in);
    testing::internal::CaptureStderr();
    const bool ok = script_parse("test.txt", in);
    const std::string error = testing::internal::GetCapturedStderr();
    std::fclose(in);
    return {ok, error};
}

// Copies the events into a vector of its own, so a test can index them without touching the
// parser's storage.
std::vector<ScriptEvent> events()
{
    const auto timeline = script_events();
    return {timeline.begin(), timeline.end()};
}

// Each key takes 40 ms in all: F1 goes down at 0 and up at 20, p goes down at 40 and up at 60. F1
// has no character, so its ascii is 0 and the scan code 59 identifies it. The key_up must carry
// the key_id of its key_down to release the same key.
TEST(ScriptParse, KeyPressesHoldsTwentyMillisecondsThenLetsTwentyPass)
{
    ASSERT_TRUE(parse("key F1\nkey p\n").ok);
    const auto e = events();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].input.kind, HostInputKind::key_down);
    EXPECT_EQ(e[0].offset_us, 0u);
    EXPECT_EQ(e[0].input.ascii, 0);
    EXPECT_EQ(e[0].input.scan, 59);
    EXPECT_EQ(e[1].input.kind, HostInputKind::key_up);
    EXPECT_EQ(e[1].offset_us, 20 * MS);
    EXPECT_EQ(e[1].input.key_id, e[0].input.key_id);
    EXPECT_EQ(e[2].input.kind, HostInputKind::key_down);
    EXPECT_EQ(e[2].offset_us, 40 * MS);
    EXPECT_EQ(e[2].input.ascii, 'p');
    EXPECT_EQ(e[3].offset_us, 60 * MS);
    EXPECT_EQ(e[2].line, 2u);
}

// The waits make no events of their own, so mouse, press, shot and the two halves of Enter give
// five. The first four share 1500 ms, because mouse, press and shot take no time; Enter goes up at
// 1520 and its after-time ends the script at 1540.
TEST(ScriptParse, WaitMovesTimeAndOnlyTimedCommandsTakeTime)
{
    ASSERT_TRUE(parse("wait 1500\nmouse 10 20\npress left\nshot a.png\nwait 0\nkey Enter\n").ok);
    const auto e = events();
    ASSERT_EQ(e.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(e[i].offset_us, 1500 * MS) << i;
    EXPECT_EQ(e[4].offset_us, 1500 * MS + 20 * MS);
    EXPECT_EQ(script_length_us(), 1500 * MS + 40 * MS);
}

// In a mouse_button event a is the button (0 left, 1 right, 2 middle) and b is 1 for down, 0 for
// up. The first click fills 0 to 100 ms, so the second starts at 100.
TEST(ScriptParse, ClickPressesFiftyMillisecondsThenLetsFiftyPass)
{
    ASSERT_TRUE(parse("click right\nclick middle\n").ok);
    const auto e = events();
    ASSERT_EQ(e.size(), 4u);
    const struct {
        uint64_t at_us;
        int16_t button;
        int16_t down;
    } expected[] = {{0, 1, 1}, {50 * MS, 1, 0}, {100 * MS, 2, 1}, {150 * MS, 2, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(e[i].input.kind, HostInputKind::mouse_button);
        EXPECT_EQ(e[i].offset_us, expected[i].at_us);
        EXPECT_EQ(e[i].input.a, expected[i].button);
        EXPECT_EQ(e[i].input.b, expected[i].down);
    }
}

// One space ends the command word and the rest is typed as it stands, trailing space included.
// That makes seven characters and 14 events; the last space, i = 6, goes down at 240 ms.
TEST(ScriptParse, TypeKeysEveryCharacterOfTheRestOfTheLineSpacesIncluded)
{
    ASSERT_TRUE(parse("type Ab  c! \n").ok);
    const auto e = events();
    const std::string typed = "Ab  c! ";
    ASSERT_EQ(e.size(), typed.size() * 2);
    for (size_t i = 0; i < typed.size(); ++i) {
        EXPECT_EQ(e[2 * i].input.kind, HostInputKind::key_down);
        EXPECT_EQ(e[2 * i].input.ascii, static_cast<uint8_t>(typed[i])) << i;
        EXPECT_EQ(e[2 * i].offset_us, i * 40 * MS);
        EXPECT_EQ(e[2 * i + 1].input.kind, HostInputKind::key_up);
    }
}

TEST(ScriptParse, EveryOtherCommandBecomesItsEvent)
{
    ASSERT_TRUE(parse("# a comment\n\n   \nmouse 319 199\npress left\nrelease right\njoy -1000 1000\n"
                      "joybutton 2 down\njoybutton 1 up\nshot shots/a b.png  \nstate s.json\nquit\r\n")
                    .ok);
    const auto e = events();
    ASSERT_EQ(e.size(), 9u);
    EXPECT_EQ(e[0].input.kind, HostInputKind::mouse_position);
    EXPECT_EQ(e[0].input.a, 319);
    EXPECT_EQ(e[0].input.b, 199);
    EXPECT_EQ(e[0].line, 4u);
    EXPECT_EQ(e[1].input.kind, HostInputKind::mouse_button);
    EXPECT_EQ(e[1].input.a, 0);
    EXPECT_EQ(e[1].input.b, 1);
    EXPECT_EQ(e[2].input.a, 1);
    EXPECT_EQ(e[2].input.b, 0);
    EXPECT_EQ(e[3].input.kind, HostInputKind::joy_stick);
    EXPECT_EQ(e[3].input.a, -1000);
    EXPECT_EQ(e[3].input.b, 1000);
    EXPECT_EQ(e[4].input.kind, HostInputKind::joy_button);
    EXPECT_EQ(e[4].input.a, 2);
    EXPECT_EQ(e[4].input.b, 1);
    EXPECT_EQ(e[5].input.a, 1);
    EXPECT_EQ(e[5].input.b, 0);
    EXPECT_EQ(e[6].action, ScriptAction::shot);
    EXPECT_STREQ(script_text(e[6].text), "shots/a b.png");
    EXPECT_EQ(e[7].action, ScriptAction::state);
    EXPECT_STREQ(script_text(e[7].text), "s.json");
    EXPECT_EQ(e[8].input.kind, HostInputKind::close);
    for (const ScriptEvent& event : e)
        EXPECT_EQ(event.offset_us, 0u);
}

// Ctrl-Break adds no events yet still uses a key's 40 ms, so the two events found are those of a,
// starting at 40 ms.
TEST(ScriptParse, CtrlBreakTakesItsTimeButDeliversNothing)
{
    ASSERT_TRUE(parse("key Ctrl-Break\nkey a\n").ok);
    const auto e = events();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].input.ascii, 'a');
    EXPECT_EQ(e[0].offset_us, 40 * MS);
}

// An empty file and one with nothing but a comment and a blank line both load successfully.
TEST(ScriptParse, AnEmptyScriptIsAnEmptyTimeline)
{
    ASSERT_TRUE(parse("").ok);
    EXPECT_TRUE(events().empty());
    ASSERT_TRUE(parse("# nothing\n\n").ok);
    EXPECT_TRUE(events().empty());
}

using namespace std::string_literals;

struct BadCase {
    // A std::string, not a char pointer, because one script holds a NUL byte.
    std::string script;
    const char* message;  // the whole line on stderr
};

// A sign or digits that do not form a number are told apart from a number out of range: '+5' and
// '1x' are no numbers, while '-5' and the 23-digit value are refused by the range. The largest
// wait, 86400000 ms, is one day. The last script needs its s suffix; as a plain literal it would
// end at the NUL and lose the fault being tested.
const BadCase BAD_CASES[] = {
    {"wait 10\njump 3\n", "dorvane: test.txt:2: unknown command 'jump'\n"},
    {"Key a\n", "dorvane: test.txt:1: unknown command 'Key'\n"},
    {"wait\n", "dorvane: test.txt:1: wait's milliseconds is missing\n"},
    {"wait 1x\n", "dorvane: test.txt:1: wait's milliseconds must be a number, not '1x'\n"},
    {"wait +5\n", "dorvane: test.txt:1: wait's milliseconds must be a number, not '+5'\n"},
    {"wait -5\n", "dorvane: test.txt:1: wait's milliseconds must be 0 to 86400000, not '-5'\n"},
    {"wait 86400001\n", "dorvane: test.txt:1: wait's milliseconds must be 0 to 86400000, not '86400001'\n"},
    {"wait 99999999999999999999999\n",
     "dorvane: test.txt:1: wait's milliseconds must be 0 to 86400000, not '99999999999999999999999'\n"},
    {"wait -\n", "dorvane: test.txt:1: wait's milliseconds must be a number, not '-'\n"},
    {"wait 5 6\n", "dorvane: test.txt:1: unexpected '6' after wait\n"},
    {"\n\nkey F13\n", "dorvane: test.txt:3: unknown key 'F13'\n"},
    {"key\n", "dorvane: test.txt:1: key needs a key name\n"},
    {"key a b\n", "dorvane: test.txt:1: unexpected 'b' after the key name\n"},
    {"type\n", "dorvane: test.txt:1: type needs text\n"},
    {"type a\tb\n", "dorvane: test.txt:1: type cannot type the character 0x09\n"},
    {"mouse 320 0\n", "dorvane: test.txt:1: mouse x must be 0 to 319, not '320'\n"},
    {"mouse 0 200\n", "dorvane: test.txt:1: mouse y must be 0 to 199, not '200'\n"},
    {"mouse -1 0\n", "dorvane: test.txt:1: mouse x must be 0 to 319, not '-1'\n"},
    {"mouse 5\n", "dorvane: test.txt:1: mouse y is missing\n"},
    {"press\n", "dorvane: test.txt:1: a mouse button is missing (left, right or middle)\n"},
    {"click both\n", "dorvane: test.txt:1: unknown mouse button 'both' (left, right or middle)\n"},
    {"release left now\n", "dorvane: test.txt:1: unexpected 'now' after the mouse button\n"},
    {"joy 0 1001\n", "dorvane: test.txt:1: joy y must be -1000 to 1000, not '1001'\n"},
    {"joy -1001 0\n", "dorvane: test.txt:1: joy x must be -1000 to 1000, not '-1001'\n"},
    {"joybutton 3 down\n", "dorvane: test.txt:1: joybutton's button must be 1 to 2, not '3'\n"},
    {"joybutton 1 pressed\n", "dorvane: test.txt:1: joybutton needs down or up, not 'pressed'\n"},
    {"joybutton 1\n", "dorvane: test.txt:1: joybutton needs down or up\n"},
    {"shot\n", "dorvane: test.txt:1: shot needs a file name\n"},
    {"state   \n", "dorvane: test.txt:1: state needs a file name\n"},
    {"quit now\n", "dorvane: test.txt:1: unexpected 'now' after quit\n"},
    {"key a\nwait 1\0\n"s, "dorvane: test.txt:2: the line holds a NUL byte: not a text file\n"},
};

TEST(ScriptParse, EveryFaultStopsTheLoadWithOneLineNamingFileAndLine)
{
    for (const BadCase& c : BAD_CASES) {
        SCOPED_TRACE(c.script);
        const Parsed parsed = parse(c.script);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, c.message);
        EXPECT_TRUE(events().empty()) << "nothing of a bad script may run";
    }
}

TEST(ScriptParse, AnOverlongLineIsRefusedNotCut)
{
    const std::string line = "type " + std::string(SCRIPT_MAX_LINE_CHARS, 'a') + "\n";
    const Parsed parsed = parse("wait 1\n" + line);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error, "dorvane: test.txt:2: the line is longer than 4095 characters\n");
}

// Of the 100 characters, the message quotes the first 40 and then three dots.
TEST(ScriptParse, ALongWordIsQuotedShortened)
{
    const Parsed parsed = parse("key " + std::string(100, 'x') + "\n");
    EXPECT_EQ(parsed.error, "dorvane: test.txt:1: unknown key '" + std::string(40, 'x') + "...'\n");
}

TEST(ScriptParse, AScriptBeyondTheEventStorageIsRefusedClearly)
{
    // Two events a key: one key more than fits.
    std::string script;
    const uint32_t keys = SCRIPT_MAX_EVENTS / 2;
    script.reserve((keys + 1) * 6);
    for (uint32_t i = 0; i < keys; ++i)
        script += "key a\n";
    ASSERT_TRUE(parse(script).ok);
    EXPECT_EQ(script_events().size(), SCRIPT_MAX_EVENTS);
    script += "key b\n";
    const Parsed parsed = parse(script);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.error,
              "dorvane: test.txt:" + std::to_string(keys + 1) + ": the script holds more than 200000 events\n");
}

}  // namespace
