// The walls of the source tree, read from its #include lines. The virtual
// PC: pc/ includes nothing of the game's folders, and its files include each
// other without circles beyond a device and its own header. A header and the
// file of the same name that implements it count as joined, so a module that
// includes one whose implementation includes it back shows up as a circle.
// Its core names no window library and includes neither backend; the
// backends include nothing of each other, and of the game only the mains
// include a backend. The game: its folders include one another in one
// direction only, and the rules and the stored data need nothing of the
// machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Graph = std::map<std::string, std::set<std::string>>;

const fs::path SOURCE_DIR = DORVANE_SOURCE_DIR;

// The quoted includes of one file, as paths from the source root.
std::vector<std::string> includes_of(const fs::path& file)
{
    std::vector<std::string> found;
    std::ifstream in(file);
    const std::string prefix = "#include \"";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0)
            continue;
        const size_t end = line.find('"', prefix.size());
        if (end != std::string::npos)
            found.push_back(line.substr(prefix.size(), end - prefix.size()));
    }
    return found;
}

// Every file of a folder (and the folders below it), from the source root.
std::vector<std::string> files_under(const std::string& folder)
{
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(SOURCE_DIR / folder)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
            files.push_back(fs::relative(entry.path(), SOURCE_DIR).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Includes within the given files, and each header joined to its own .cpp.
Graph graph_of(const std::vector<std::string>& files)
{
    const std::set<std::string> known(files.begin(), files.end());
    Graph graph;
    for (const std::string& file : files) {
        graph[file];
        for (const std::string& target : includes_of(SOURCE_DIR / file))
            if (known.count(target))
                graph[file].insert(target);
        if (file.size() > 2 && file.compare(file.size() - 2, 2, ".h") == 0) {
            const std::string own = file.substr(0, file.size() - 2) + ".cpp";
            if (known.count(own))
                graph[file].insert(own);
        }
    }
    return graph;
}

// The strongly connected parts with more than one file (Tarjan).
std::vector<std::vector<std::string>> circles_of(const Graph& graph)
{
    std::map<std::string, int> index, low;
    std::set<std::string> on_stack;
    std::vector<std::string> stack;
    std::vector<std::vector<std::string>> circles;
    int counter = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& node) {
        index[node] = low[node] = counter++;
        stack.push_back(node);
        on_stack.insert(node);
        for (const std::string& next : graph.at(node)) {
            if (!index.count(next)) {
                visit(next);
                low[node] = std::min(low[node], low[next]);
            } else if (on_stack.count(next)) {
                low[node] = std::min(low[node], index[next]);
            }
        }
        if (low[node] != index[node])
            return;
        std::vector<std::string> part;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            on_stack.erase(member);
            part.push_back(member);
        } while (member != node);
        if (part.size() > 1) {
            std::sort(part.begin(), part.end());
            circles.push_back(part);
        }
    };
    for (const auto& [node, targets] : graph)
        if (!index.count(node))
            visit(node);
    return circles;
}

std::string stem_of(const std::string& file)
{
    return file.substr(0, file.rfind('.'));
}

bool is_a_module_and_its_header(const std::vector<std::string>& circle)
{
    return circle.size() == 2 && stem_of(circle[0]) == stem_of(circle[1]);
}

std::string joined(const std::vector<std::string>& files)
{
    std::string text;
    for (const std::string& file : files)
        text += (text.empty() ? "" : " ") + file;
    return text;
}

TEST(PcIncludeGraph, IncludesNothingOfTheGame)
{
    const std::vector<std::string> game_folders = {"rules/", "flow/", "scores/", "gfx/", "sound/", "devices/", "data/"};
    for (const std::string& file : files_under("pc"))
        for (const std::string& target : includes_of(SOURCE_DIR / file))
            for (const std::string& folder : game_folders)
                EXPECT_NE(target.rfind(folder, 0), 0u) << file << " includes " << target;
}

TEST(PcIncludeGraph, NoCircleBeyondAModuleAndItsOwnHeader)
{
    for (const std::vector<std::string>& circle : circles_of(graph_of(files_under("pc"))))
        EXPECT_TRUE(is_a_module_and_its_header(circle)) << "a circle of includes: " << joined(circle);
}

// The core library is pc/ without its folders; the backends beside it
// (pc/window/, pc/browser/) are libraries of their own that the program's
// main hands to the core.
bool in_the_core(const std::string& file)
{
    return file.rfind("pc/", 0) == 0 && file.find('/', 3) == std::string::npos;
}

const std::vector<std::string> BACKEND_FOLDERS = {"pc/window/", "pc/browser/"};

std::string text_of(const fs::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PcIncludeGraph, TheCoreNamesNoWindowLibraryAndIncludesNoBackend)
{
    for (const std::string& file : files_under("pc")) {
        if (!in_the_core(file))
            continue;
        const std::string text = text_of(SOURCE_DIR / file);
        for (const char* library : {"SDL", "<X11/", "<emscripten"})
            EXPECT_EQ(text.find(library), std::string::npos) << file << " names " << library;
        for (const std::string& target : includes_of(SOURCE_DIR / file))
            for (const std::string& folder : BACKEND_FOLDERS)
                EXPECT_NE(target.rfind(folder, 0), 0u) << file << " includes " << target;
    }
}

TEST(PcIncludeGraph, EachBackendIncludesNothingOfTheOther)
{
    for (const std::string& from : BACKEND_FOLDERS) {
        for (const std::string& file : files_under(from.substr(0, from.size() - 1))) {
            for (const std::string& target : includes_of(SOURCE_DIR / file)) {
                for (const std::string& other : BACKEND_FOLDERS) {
                    if (other != from) {
                        EXPECT_NE(target.rfind(other, 0), 0u) << file << " includes " << target;
                    }
                }
            }
        }
    }
}

// Only the programs' mains choose a backend: the game's library links the
// core alone.
TEST(GameIncludeGraph, OnlyTheMainsIncludeABackend)
{
    const std::set<std::string> mains = {"flow/main.cpp", "flow/web_main.cpp"};
    for (const char* folder : {"data", "rules", "devices", "sound", "gfx", "scores", "flow"}) {
        for (const std::string& file : files_under(folder)) {
            for (const std::string& target : includes_of(SOURCE_DIR / file)) {
                for (const std::string& backend : BACKEND_FOLDERS) {
                    if (target.rfind(backend, 0) == 0) {
                        EXPECT_TRUE(mains.count(file)) << file << " includes " << target;
                    }
                }
            }
        }
    }
}

// The game's folders, lowest first: a file may include files of its own
// folder and of folders strictly below it. The stored data and the rules
// build on nothing; the delay and the mouse's units (devices/) serve both the
// sound and the screen, which know nothing of each other; the highscores
// draw and wait; the flow drives them all.
const std::map<std::string, int> GAME_LAYERS = {{"data", 0}, {"rules", 1},  {"devices", 2}, {"sound", 3},
                                                {"gfx", 3},  {"scores", 4}, {"flow", 5}};
// Folders whose files need nothing of the machine either.
const std::set<std::string> MACHINE_FREE = {"data", "rules"};

std::string folder_of(const std::string& path)
{
    const size_t slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "file includes target" for each include that breaks the layering.
std::vector<std::string> layer_breaks(const std::map<std::string, std::vector<std::string>>& includes)
{
    std::vector<std::string> breaks;
    for (const auto& [file, targets] : includes) {
        const std::string from = folder_of(file);
        if (!GAME_LAYERS.count(from))
            continue;
        for (const std::string& target : targets) {
            const std::string to = folder_of(target);
            const bool upward = to != from && GAME_LAYERS.count(to) && GAME_LAYERS.at(to) >= GAME_LAYERS.at(from);
            const bool needs_machine = to == "pc" && MACHINE_FREE.count(from);
            if (upward || needs_machine)
                breaks.push_back(file + " includes " + target);
        }
    }
    return breaks;
}

TEST(GameIncludeGraph, FoldersIncludeOnlyDownwards)
{
    std::map<std::string, std::vector<std::string>> includes;
    for (const auto& [folder, layer] : GAME_LAYERS)
        for (const std::string& file : files_under(folder))
            includes[file] = includes_of(SOURCE_DIR / file);
    for (const std::string& line : layer_breaks(includes))
        ADD_FAILURE() << line;
}

struct LayerCase {
    const char* name;
    std::string file;
    std::string target;
    bool allowed;
};

class LayerCheck : public ::testing::TestWithParam<LayerCase> {};

TEST_P(LayerCheck, TellsDownwardFromUpward)
{
    const auto breaks = layer_breaks({{GetParam().file, {GetParam().target}}});
    EXPECT_EQ(breaks.empty(), GetParam().allowed) << GetParam().file << " -> " << GetParam().target;
}

INSTANTIATE_TEST_SUITE_P(Cases, LayerCheck,
                         ::testing::Values(LayerCase{"WithinAFolder", "gfx/a.cpp", "gfx/b.h", true},
                                           LayerCase{"FlowOnScores", "flow/a.cpp", "scores/b.h", true},
                                           LayerCase{"SoundOnTheDelay", "sound/a.cpp", "devices/b.h", true},
                                           LayerCase{"GfxOnTheData", "gfx/a.cpp", "data/b.h", true},
                                           LayerCase{"DevicesOnTheMachine", "devices/a.cpp", "pc/pc.h", true},
                                           LayerCase{"ATestOnAnything", "tests/a.cpp", "flow/b.h", true},
                                           LayerCase{"ScoresOnFlow", "scores/a.cpp", "flow/b.h", false},
                                           LayerCase{"DevicesOnGfx", "devices/a.cpp", "gfx/b.h", false},
                                           LayerCase{"SoundOnGfx", "sound/a.cpp", "gfx/b.h", false},
                                           LayerCase{"GfxOnSound", "gfx/a.cpp", "sound/b.h", false},
                                           LayerCase{"RulesOnTheMachine", "rules/a.cpp", "pc/pc.h", false},
                                           LayerCase{"DataOnRules", "data/a.h", "rules/b.h", false}),
                         [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

// The circle check itself, on graphs small enough to see through.
struct GraphCase {
    const char* name;
    Graph graph;
    size_t circles;
    bool allowed;
};

class CircleCheck : public ::testing::TestWithParam<GraphCase> {};

TEST_P(CircleCheck, FindsTheCirclesThatMatter)
{
    const auto circles = circles_of(GetParam().graph);
    ASSERT_EQ(circles.size(), GetParam().circles);
    for (const auto& circle : circles)
        EXPECT_EQ(is_a_module_and_its_header(circle), GetParam().allowed) << joined(circle);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CircleCheck,
    ::testing::Values(
        GraphCase{"LayeredModulesJoinOnlyWithTheirOwnHeaders",
                  {{"a.cpp", {"a.h", "b.h"}}, {"a.h", {"a.cpp"}}, {"b.h", {"b.cpp"}}, {"b.cpp", {"b.h"}}},
                  2,
                  true},
        GraphCase{"TwoModulesIncludingEachOther",
                  {{"a.cpp", {"a.h", "b.h"}}, {"a.h", {"a.cpp"}}, {"b.h", {"b.cpp"}}, {"b.cpp", {"b.h", "a.h"}}},
                  1,
                  false},
        GraphCase{"HeadersIncludingEachOther", {{"x.h", {"y.h"}}, {"y.h", {"x.h"}}}, 1, false}),
    [](const ::testing::TestParamInfo<GraphCase>& info) { return std::string(info.param.name); });

}  // namespace
