// Runs the game's executable headless with a script, the way a player's
// input arrives, in a directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// A passing test leaves nothing behind: the directories test_directory()
// made for it are removed when it ends. A few tests write tens of MB of
// captures each, and the machine's temporary directory is shared by every
// run of the suite. A failing test keeps them for a look and says where.
class TestDirectoryRemover : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        for (const std::filesystem::path& dir : made_) {
            if (info.result()->Failed()) {
                std::cout << "[  KEPT    ] " << dir.string() << "\n";
            } else {
                std::error_code ignored;
                std::filesystem::remove_all(dir, ignored);
            }
        }
        made_.clear();
    }
    void add(const std::filesystem::path& dir) { made_.push_back(dir); }

private:
    std::vector<std::filesystem::path> made_;
};

inline TestDirectoryRemover& test_directory_remover()
{
    // GoogleTest owns (and deletes) the listeners appended to it.
    static TestDirectoryRemover* remover = [] {
        auto* made = new TestDirectoryRemover;
        ::testing::UnitTest::GetInstance()->listeners().Append(made);
        return made;
    }();
    return *remover;
}

// A fresh directory named after the running test, removed when it passes.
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
    test_directory_remover().add(dir);
    return dir;
}

// `args` go to the executable as they are (the caller quotes); when script
// is not empty it is written to DIR/script.txt and `--headless --script` is
// added in front.
inline ExeResult run_dorvane(const std::filesystem::path& dir, const std::string& args, const std::string& script = "")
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
