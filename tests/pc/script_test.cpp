// The input script played by the real headless machine: input arrives in
// the console, the mouse driver and the game port at its virtual times;
// shots, state dumps and quit do their work; a bad script stops the start.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/script.h"
#include "tests/support/machine_fixture.h"

namespace {

// Plays scripts on a headless machine and looks at what the emulated hardware shows at chosen
// virtual times. ScriptRunTest::start writes the script to a file and starts the machine with it;
// the test then moves the clock with pc_wait_until_us, and the script's events take effect as the
// clock passes them. Results are read through the console, the mouse interrupt, the game port,
// files or stderr. Anything that must be in place for an event, such as a state writer or a stderr
// capture, has to be set up before the clock reaches it.
constexpr uint64_t MS = 1000;

std::string temp_path(const std::string& name)
{
    // Tests run side by side (and other builds' too): the process id keeps files apart.
    return testing::TempDir() + "dorvane_script_run_" + std::to_string(getpid()) + "_" + name;
}

// The stream is a temporary that closes at the end of its statement, so the whole text is in the
// file before the path is returned.
std::string write_script(const std::string& name, const std::string& text)
{
    const std::string path = temp_path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A file that cannot be opened gives an empty string, which then fails the caller's comparison.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A machine started with a script; the test names the script text.
class ScriptRunTest : public ::testing::Test {
protected:
    // The options hold a pointer into script_path_, so the text must live in the member and stay
    // unchanged while the machine uses it. The result is kept in started_ so that TearDown shuts
    // down a machine only if one started.
    bool start(const std::string& text, bool joystick = false)
    {
        script_path_ = write_script(test_name() + ".txt", text);
        HostOptions options;
        options.script_path = script_path_.c_str();
        options.joystick = joystick;
        started_ = machine_start_for_test(options);
        return started_;
    }
    void TearDown() override
    {
        if (started_)
            machine_shutdown_for_test();
        std::remove(script_path_.c_str());
    }
    static std::string test_name() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }
    std::string script_path_;
    bool started_ = false;
};

// Runs the machine to `until_us`, collecting console bytes with the time each was first seen.
struct Byte {
    uint8_t value;
    // The virtual time of the poll that took the byte, which can be a little later than its
    // arrival.
    uint64_t at_us;
};
// Empties the console, then moves the clock by at most 1 ms, so a byte's time is late by less than
// one step. Both bytes of an extended key get the same time.
std::vector<Byte> collect_until(uint64_t until_us)
{
    std::vector<Byte> bytes;
    while (pc_now_us() < until_us) {
        while (pc_kbhit())
            bytes.push_back({pc_getch(), pc_now_us()});
        // The minimum keeps the last step from running past until_us.
        pc_wait_until_us(std::min(until_us, pc_now_us() + MS));
    }
    // The loop ends as soon as the clock reaches until_us, so bytes that arrived in the last step
    // are still waiting here.
    while (pc_kbhit())
        bytes.push_back({pc_getch(), pc_now_us()});
    return bytes;
}

// F1 at 100 ms and Alt-X at 260 ms each give two bytes, a 0 and then the scan code. Ctrl-Break
// gives none but takes the 40 ms from 220 to 260.
TEST_F(ScriptRunTest, KeysReachTheConsoleAtTheirVirtualTimes)
{
    ASSERT_TRUE(start("wait 100\nkey F1\ntype Ab\nkey Ctrl-Break\nkey Alt-X\n"));
    const auto bytes = collect_until(400 * MS);
    const std::vector<std::pair<uint8_t, uint64_t>> expected = {
        {0, 100 * MS}, {59, 100 * MS}, {'A', 140 * MS}, {'b', 180 * MS}, {0, 260 * MS}, {45, 260 * MS},
    };
    ASSERT_EQ(bytes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(bytes[i].value, expected[i].first) << i;
        // Seen within the millisecond step of the poll above.
        EXPECT_GE(bytes[i].at_us, expected[i].second) << i;
        EXPECT_LT(bytes[i].at_us, expected[i].second + MS) << i;
    }
}

// The key is up again after 20 ms, well before the 250 ms repeat delay. Collecting until 1500 ms
// leaves time for repeats to show if the release were lost.
TEST_F(ScriptRunTest, AKeyHeldTwentyMillisecondsDoesNotRepeat)
{
    ASSERT_TRUE(start("key x\nwait 2000\n"));
    pc_set_typematic(0, 0);  // the game's fast repeat: 250 ms, 30 a second
    const auto bytes = collect_until(1500 * MS);
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(bytes[0].value, 'x');
}

// Function 0 resets the driver and answers 0xFFFF; function 3 returns the buttons in bx, bit 0 for
// left and bit 1 for right. Left is down from 10 to 20 ms, and the right click holds from 20 to 70
// ms, so the samples fall between the changes.
TEST_F(ScriptRunTest, PressReleaseAndClickWorkTheDriversButtons)
{
    ASSERT_TRUE(start("wait 10\npress left\nwait 10\nrelease left\nclick right\n"));
    MouseRegs reset{0, 0, 0, 0};
    pc_int33(reset);
    ASSERT_EQ(reset.ax, 0xFFFF);
    auto buttons_at = [](uint64_t t_us) {
        pc_wait_until_us(t_us);
        MouseRegs r{3, 0, 0, 0};
        pc_int33(r);
        return r.bx;
    };
    EXPECT_EQ(buttons_at(5 * MS), 0u);
    EXPECT_EQ(buttons_at(15 * MS), 1u);
    EXPECT_EQ(buttons_at(25 * MS), 2u);
    EXPECT_EQ(buttons_at(65 * MS), 2u) << "click holds the button 50 ms";
    EXPECT_EQ(buttons_at(75 * MS), 0u);
}

TEST_F(ScriptRunTest, MousePositionIsInScreenPixels)
{
    ASSERT_TRUE(start("wait 10\nmouse 100 50\n"));
    MouseRegs regs{0, 0, 0, 0};
    pc_int33(regs);
    pc_wait_until_us(20 * MS);
    MouseRegs r{3, 0, 0, 0};
    pc_int33(r);
    EXPECT_EQ(r.cx, 200u) << "the driver counts two units a pixel across";
    EXPECT_EQ(r.dx, 50u);
}

// Bits 4 and 5 of the port are buttons 1 and 2, and a pressed button clears its bit. Both start up
// at 0x30; button 1 down at 10 ms leaves 0x20; at 20 ms button 2 goes down and button 1 up,
// leaving 0x10.
TEST_F(ScriptRunTest, JoystickCommandsReachTheGamePort)
{
    ASSERT_TRUE(start("wait 10\njoybutton 1 down\nwait 10\njoybutton 2 down\njoybutton 1 up\nwait 10\n", true));
    constexpr uint16_t GAME_PORT = 0x201;
    EXPECT_EQ(pc_inb(GAME_PORT) & 0x30, 0x30);
    pc_wait_until_us(15 * MS);
    EXPECT_EQ(pc_inb(GAME_PORT) & 0x30, 0x20) << "button 1 reads 0 while pressed";
    pc_wait_until_us(25 * MS);
    EXPECT_EQ(pc_inb(GAME_PORT) & 0x30, 0x10);
}

TEST_F(ScriptRunTest, StateCallsTheRegisteredWriterWithAnOpenFile)
{
    const std::string state_path = temp_path("state.json");
    // An old file is removed first, so the text read below can only come from this run.
    std::remove(state_path.c_str());
    ASSERT_TRUE(start("wait 10\nstate " + state_path + "\nwait 10\n"));
    // Registered after the start but before the clock reaches the state command at 10 ms.
    host_set_state_writer([](std::FILE* out) { std::fputs("{\"screen\": \"menu\"}\n", out); });
    pc_wait_until_us(20 * MS);
    EXPECT_EQ(read_file(state_path), "{\"screen\": \"menu\"}\n");
    // Unregistered so that a later test in the same process does not call this writer.
    host_set_state_writer(nullptr);
}

// The close is requested at 100 ms, but the last wait carries the script on to 1100 ms.
TEST_F(ScriptRunTest, QuitRequestsTheOrderlyClose)
{
    ASSERT_TRUE(start("wait 100\nquit\nwait 1000\n"));
    pc_wait_until_us(50 * MS);
    EXPECT_EQ(machine_close_requests_for_test(), 0);
    pc_wait_until_us(150 * MS);
    EXPECT_EQ(machine_close_requests_for_test(), 1);
    EXPECT_FALSE(script_done()) << "the trailing wait is still running";
}

// The key takes 40 ms and the wait 500, so the script ends at 540 ms. With no events left, that
// end is the next time reported, and after it UINT64_MAX.
TEST_F(ScriptRunTest, ATrailingWaitKeepsTheScriptRunning)
{
    ASSERT_TRUE(start("key a\nwait 500\n"));
    pc_wait_until_us(100 * MS);
    EXPECT_FALSE(script_done());
    EXPECT_EQ(script_next_time_us(), 540 * MS);
    pc_wait_until_us(600 * MS);
    EXPECT_TRUE(script_done());
    EXPECT_EQ(script_next_time_us(), UINT64_MAX);
}

TEST_F(ScriptRunTest, AFailedShotIsReportedAndTheGameGoesOn)
{
    ASSERT_TRUE(start("wait 10\nshot /nonexistent-dir/x.png\nkey a\n"));
    testing::internal::CaptureStderr();
    const auto bytes = collect_until(100 * MS);
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(error,
              "dorvane: " + script_path_ +
                  ":2: cannot write the screenshot /nonexistent-dir/x.png: "
                  "cannot create the file: No such file or directory\n");
    ASSERT_EQ(bytes.size(), 1u);
    EXPECT_EQ(bytes[0].value, 'a');
    EXPECT_TRUE(script_done());
}

// The next time steps through key down at 30 ms, key up at 50 and the end of the after-time at 70.
TEST_F(ScriptRunTest, TheNextTimeFollowsTheTimelineAndEndsAtNever)
{
    ASSERT_TRUE(start("wait 30\nkey a\n"));
    EXPECT_EQ(script_next_time_us(), 30 * MS);
    EXPECT_FALSE(script_done());
    pc_wait_until_us(35 * MS);
    EXPECT_EQ(script_next_time_us(), 50 * MS);
    pc_wait_until_us(60 * MS);
    EXPECT_EQ(script_next_time_us(), 70 * MS) << "the key's after-time is part of the script";
    pc_wait_until_us(80 * MS);
    EXPECT_EQ(script_next_time_us(), UINT64_MAX);
    EXPECT_TRUE(script_done());
}

TEST_F(ScriptRunTest, ABadScriptStopsTheStartWithOneLine)
{
    testing::internal::CaptureStderr();
    EXPECT_FALSE(start("wait 10\nkey Hyper\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "dorvane: " + script_path_ + ":2: unknown key 'Hyper'\n");
}

// start() would create the script file, so the machine is started directly here. The result still
// goes into started_, so TearDown would shut the machine down if it did start.
TEST_F(ScriptRunTest, AMissingScriptStopsTheStartWithOneLine)
{
    const std::string missing = temp_path("no-such-script.txt");
    std::remove(missing.c_str());
    HostOptions options;
    options.script_path = missing.c_str();
    testing::internal::CaptureStderr();
    started_ = machine_start_for_test(options);
    EXPECT_FALSE(started_);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "dorvane: " + missing + ": cannot open the script: No such file or directory\n");
    EXPECT_TRUE(script_events().empty());
}

}  // namespace
