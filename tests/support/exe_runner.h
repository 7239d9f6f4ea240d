// Runs the game's executable headless with a script, the way a player's
// input arrives, in a directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct ExeResult {
    int exit_code = -1;
    std::string out;
    std::string err;
};

inline std::string read_text_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh directory named after the running test.
inline std::filesystem::path test_directory()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    // The process id keeps runs of the same test apart (two builds, or two
    // checkouts, testing side by side on one machine share the temp dir).
    name += "." + std::to_string(::getpid());
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "dorvane" / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// `args` go to the executable as they are (the caller quotes); when script
// is not empty it is written to DIR/script.txt and `--headless --script` is
// added in front.
inline ExeResult run_dorvane(const std::filesystem::path& dir, const std::string& args,
                             const std::string& script = "")
{
    std::string command = "cd '" + dir.string() + "' && '" DORVANE_EXE "'";
    if (!script.empty()) {
        std::ofstream(dir / "script.txt") << script;
        command += " --headless --script script.txt";
    }
    command += " " + args + " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    ExeResult result;
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_text_file(dir / "stdout.txt");
    result.err = read_text_file(dir / "stderr.txt");
    return result;
}

inline int count_lines(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}
