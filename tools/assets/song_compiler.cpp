// dorvane-assets song IN.txt OUT
//
// Compiles a song written as a small score (data/music/*.txt) into the byte
// code of the music player: a 128-entry pattern table, then the patterns,
// each a run of steps "0x01 <register pairs> 0xFF <mark>", the mark 0xFE on a
// pattern's last step and 0xFF on the others. The last table entry is a
// two-byte pattern 0x06 0x00 that jumps back to pattern 0.
//
// The score:
//   instrument NAME                 an FM voice, then three lines:
//     modulator R20 R40 R60 R80 RE0   operator registers, hexadecimal
//     carrier   R20 R40 R60 R80 RE0
//     feedback  RC0                   feedback and connection (0xC0 + channel)
//   pattern NAME [STEPS]            a pattern (64 steps unless given)
//     voice CH INSTRUMENT             a channel it uses and its first instrument
//     CH: TOKENS                      the channel's steps; lines add up
//   order NAME NAME ...             the pattern table, in playing order
// Tokens: a note (C-4, F#2; octaves 0 to 7) keys on, "." holds, "^" keys
// off; each may take ":N" to last N steps. "@NAME" changes the channel's
// instrument at the next step. "|" is a bar line and is ignored.
// "[ ... ]*N" repeats the tokens between the brackets N times (one line,
// no nesting).
// Every pattern writes the instruments of its voices at its first step.
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "asset_tool.h"

namespace {

// Turns the text score into the player's bytes in two stages. parse reads the score line by line,
// keeping a current instrument or pattern that the following lines fill in, and checks the song as
// a whole after the last line. run_song then walks the order list, has compile_pattern encode a
// pattern where the list first names it, appends that code behind the table and stores its offset
// in the entry. compile_pattern relies on step counts and instrument names that parse has checked,
// so parse has to succeed first. Errors go through fail, whose non-zero result the callers hand
// up.
constexpr int TABLE_ENTRIES = 128;
constexpr int DEFAULT_STEPS = 64;
// Limits a pattern's steps, and also a token's length and a group's repeat count, since more than
// that could not fit in a pattern.
constexpr int MAX_STEPS = 256;
// A step must be written within one music tick.
constexpr size_t MAX_PAIRS_PER_STEP = 70;
// Melodic channels only: 6 belongs to the sound effects, and with rhythm
// mode on 7 and 8 are drum channels.
constexpr int MAX_CHANNEL = 5;
// Already above MAX_CHANNEL; it has its own name so that parse can tell the score's writer why
// channel 6 is refused.
constexpr int SFX_CHANNEL = 6;
// Table entries are 16-bit offsets from the start of the output, so whatever an entry points to
// has to begin below this.
constexpr uint32_t MAX_SONG_BYTES = 0x10000;

constexpr uint8_t CODE_REGISTER_LIST = 0x01;
constexpr uint8_t CODE_JUMP = 0x06;
// Stands where the next register number would. The registers written here reach at most 0xED (0xE0
// + 0x0A + 3, the carrier of channel 5), so it cannot be taken for one; a register's value may
// still be 0xFF, being the second byte of its pair.
constexpr uint8_t LIST_END = 0xFF;
// Equal to LIST_END but told apart by place: the mark is the byte right after the one that ends
// the list.
constexpr uint8_t MARK_END_OF_STEP = 0xFF;
constexpr uint8_t MARK_END_OF_PATTERN = 0xFE;
constexpr uint8_t KEY_ON = 0x20;

constexpr double OPL_RATE_HZ = 49716.0;
constexpr double A4_HZ = 440.0;
// On the same scale as parse_note, octave * 12 + semitone, which makes 57. If the two disagreed,
// the whole song would be transposed.
constexpr int A4_INDEX = 4 * 12 + 9;

// Operator offsets of the nine channels; the carrier is 3 above the modulator.
constexpr std::array<uint8_t, 9> MODULATOR_OFFSET = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
// In the order of the five values on a modulator or carrier line: value g goes to group g, so this
// order is part of the score's format.
constexpr std::array<uint8_t, 5> OPERATOR_GROUPS = {0x20, 0x40, 0x60, 0x80, 0xE0};

// Register values kept as written in the score; the channel's offsets are added by add_instrument,
// so one instrument can serve several channels.
struct Instrument {
    std::array<uint8_t, 5> modulator{};
    std::array<uint8_t, 5> carrier{};
    uint8_t feedback = 0;
    int have = 0;  // bit 0 modulator, bit 1 carrier, bit 2 feedback
    int line = 0;
};

// What one channel does at one step. A default Event is a hold, which writes no register;
// note_index counts semitones from C-0 and is read for notes alone.
struct Event {
    enum Kind { note, hold, key_off } kind = hold;
    int note_index = 0;
};

// One channel's part in a pattern. The position in events is the step number, so after parse a
// used voice has exactly as many events as its pattern has steps.
struct Voice {
    bool used = false;
    std::string instrument;
    std::vector<Event> events;
    // Ordered by step, so the last key is the latest change; parse uses that to find a change
    // behind the final step.
    std::map<int, std::string> changes;  // step -> instrument
    int line = 0;
};

// Holds the parsed voices and later the compiled form. code, offset and emitted stay at their
// defaults until run_song meets the pattern in the order, so a pattern that is not listed adds no
// bytes.
struct Pattern {
    std::string name;
    int steps = DEFAULT_STEPS;
    std::array<Voice, MAX_CHANNEL + 1> voices{};
    int line = 0;
    std::vector<uint8_t> code;
    uint32_t offset = 0;
    bool emitted = false;
};

// Set by run_song before anything can fail, because fail prints it in each message.
std::string source_path;

int fail(int line, const std::string& what)
{
    if (line > 0)
        std::fprintf(stderr, "dorvane-assets song: %s:%d: %s\n", source_path.c_str(), line, what.c_str());
    else
        std::fprintf(stderr, "dorvane-assets song: %s: %s\n", source_path.c_str(), what.c_str());
    return 2;
}

// Takes one or two digits without a 0x prefix, so the result fits a byte: "F" gives 0x0F, while
// "100" is refused for its length.
bool parse_hex_byte(const std::string& text, uint8_t& value)
{
    if (text.empty() || text.size() > 2)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    value = static_cast<uint8_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

// Digits only, so signs are refused, and at most four of them, so atoi cannot overflow. value is
// overwritten even when the range check then fails.
bool parse_int(const std::string& text, int min, int max, int& value)
{
    if (text.empty() || text.size() > 4)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    value = std::atoi(text.c_str());
    return value >= min && value <= max;
}

// "C-4", "F#2": the semitone index from C-0.
bool parse_note(const std::string& text, int& index)
{
    static const char* const NAMES = "C D EF G A B";
    if (text.size() != 3)
        return false;
    // The position in NAMES is the semitone, with a space in each slot that belongs to a sharp: F
    // is at 5, G at 7. Lower-case letters are accepted too. strchr also finds the terminating
    // zero, hence the test for it on the next line.
    const char* at = std::strchr(NAMES, std::toupper(static_cast<unsigned char>(text[0])));
    if (!at || *at == ' ' || *at == '\0')
        return false;
    int semitone = static_cast<int>(at - NAMES);
    if (text[1] == '#') {
        if (semitone == 4 || semitone == 11)  // E# and B# are not written
            return false;
        ++semitone;
    } else if (text[1] != '-') {
        return false;
    }
    if (text[2] < '0' || text[2] > '7')
        return false;
    // "F#2" gives 2 * 12 + 6 = 30. The highest result is 95, for B-7.
    index = (text[2] - '0') * 12 + semitone;
    return true;
}

/* Registers 0xA0+ch and 0xB0+ch:
 *   0xA0  bits 7-0  F-number low
 *   0xB0  bit 5 key on, bits 4-2 block, bits 1-0 F-number high
 * The lowest block whose F-number fits gives the finest pitch. */
void note_registers(int index, uint8_t& fnumber_low, uint8_t& block_high)
{
    // Equal temperament: twelve index steps double the frequency, counted from A-4.
    const double hz = A4_HZ * std::pow(2.0, (index - A4_INDEX) / 12.0);
    for (int block = 0; block < 8; ++block) {
        // The chip's pitch formula solved for the F-number. For A-4, block 3 gives 1160, which is
        // too large for ten bits, and block 4 gives 580 (0x244), so the registers become 0x44 and
        // 0x12.
        const long fnumber = std::lround(hz * std::ldexp(1.0, 20 - block) / OPL_RATE_HZ);
        // Block 7 is accepted whatever its F-number, so the loop ends with both outputs set. The
        // clamp keeps the value within ten bits; B-7, the highest note parse_note yields, needs
        // about 651 there and is not clamped.
        if (fnumber <= 1023 || block == 7) {
            const long clamped = fnumber > 1023 ? 1023 : fnumber;
            fnumber_low = static_cast<uint8_t>(clamped & 0xFF);
            block_high = static_cast<uint8_t>((block << 2) | (clamped >> 8));
            return;
        }
    }
}

std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Everything parse collects. Patterns stay in the order of definition and are found by name
// through pattern_index; order keeps names, so it may be written above the patterns it lists.
struct Song {
    std::map<std::string, Instrument> instruments;
    std::vector<Pattern> patterns;
    std::map<std::string, size_t> pattern_index;
    std::vector<std::string> order;
    int order_line = 0;
};

// One channel line's tokens, appended to the voice.
int parse_tokens(Song& song, Voice& voice, const std::vector<std::string>& words, size_t first, int line)
{
    // Index of the open group's first event, or -1 outside a group. An index, unlike a pointer,
    // stays good while events grows.
    long group_start = -1;
    for (size_t i = first; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "|")
            continue;
        if (word == "[") {
            if (group_start >= 0)
                return fail(line, "groups do not nest");
            group_start = static_cast<long>(voice.events.size());
            continue;
        }
        if (word[0] == ']') {
            int times = 1;
            if (group_start < 0)
                return fail(line, "] without [");
            // A bare "]" leaves times at 1 and so repeats nothing; "]*" fails because parse_int
            // refuses empty text.
            if (word.size() > 1 && (word[1] != '*' || !parse_int(word.substr(2), 1, MAX_STEPS, times)))
                return fail(line, "a group ends with ] or ]*N, not " + word);
            const auto begin = static_cast<size_t>(group_start);
            // Fixed before the copying starts, so the copies are not copied again. With 4 events
            // in the group, "]*3" appends 2 * 4 and leaves 12.
            const size_t end = voice.events.size();
            // Counts from 1 because the first round is already in events. The size test stops the
            // growth soon after 256 events; the caller then reports the line as running past its
            // pattern.
            for (int k = 1; k < times && voice.events.size() <= MAX_STEPS; ++k)
                for (size_t e = begin; e < end; ++e) {
                    const Event copy = voice.events[e];
                    voice.events.push_back(copy);
                }
            group_start = -1;
            continue;
        }
        if (word[0] == '@') {
            // A repeat copies events but not entries of changes, so a change inside a group would
            // take effect in the first round alone.
            if (group_start >= 0)
                return fail(line, "no instrument change inside a group");
            const std::string name = word.substr(1);
            if (!song.instruments.count(name))
                return fail(line, "unknown instrument " + name);
            // The current size is the index of the next event, which ties the change to the step
            // still to come. A second change at the same step replaces the first.
            voice.changes[static_cast<int>(voice.events.size())] = name;
            continue;
        }
        std::string head = word;
        int length = 1;
        const size_t colon = word.find(':');
        if (colon != std::string::npos) {
            head = word.substr(0, colon);
            if (!parse_int(word.substr(colon + 1), 1, MAX_STEPS, length))
                return fail(line, "bad length in " + word);
        }
        Event event;
        if (head == ".") {
            event.kind = Event::hold;
        } else if (head == "^") {
            event.kind = Event::key_off;
        } else if (parse_note(head, event.note_index)) {
            event.kind = Event::note;
        } else {
            return fail(line, "not a note, hold or key-off: " + word);
        }
        // The token acts at its first step and the rest are holds: "C-4:4" becomes a note and
        // three holds, "^:2" a key-off and one hold.
        voice.events.push_back(event);
        Event hold;
        for (int k = 1; k < length; ++k)
            voice.events.push_back(hold);
    }
    if (group_start >= 0)
        return fail(line, "[ without ] on the same line");
    return 0;
}

int parse(Song& song, std::istream& in)
{
    Instrument* instrument = nullptr;
    Pattern* pattern = nullptr;
    std::string instrument_name;
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_number;
        // A '#' begins a comment at the start of a line or after a space;
        // inside a word it is a sharp (F#2).
        for (size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at + 1))
            if (at == 0 || std::isspace(static_cast<unsigned char>(line[at - 1]))) {
                line.resize(at);
                break;
            }
        const std::vector<std::string> words = split(line);
        if (words.empty())
            continue;
        const std::string& key = words[0];

        if (key == "song") {
            continue;
        } else if (key == "instrument") {
            if (words.size() != 2)
                return fail(line_number, "instrument takes one name");
            if (song.instruments.count(words[1]))
                return fail(line_number, "instrument " + words[1] + " defined twice");
            instrument = &song.instruments[words[1]];
            instrument->line = line_number;
            instrument_name = words[1];
            pattern = nullptr;
        } else if (key == "modulator" || key == "carrier") {
            if (!instrument)
                return fail(line_number, key + " outside an instrument");
            if (words.size() != 6)
                return fail(line_number, key + " takes five register values (20 40 60 80 E0)");
            std::array<uint8_t, 5>& regs = key == "modulator" ? instrument->modulator : instrument->carrier;
            for (size_t i = 0; i < 5; ++i)
                if (!parse_hex_byte(words[i + 1], regs[i]))
                    return fail(line_number, "not a hexadecimal byte: " + words[i + 1]);
            instrument->have |= key == "modulator" ? 1 : 2;
        } else if (key == "feedback") {
            if (!instrument)
                return fail(line_number, "feedback outside an instrument");
            if (words.size() != 2 || !parse_hex_byte(words[1], instrument->feedback))
                return fail(line_number, "feedback takes one hexadecimal byte");
            instrument->have |= 4;
        } else if (key == "pattern") {
            if (words.size() < 2 || words.size() > 3)
                return fail(line_number, "pattern takes a name and optionally its steps");
            if (song.pattern_index.count(words[1]))
                return fail(line_number, "pattern " + words[1] + " defined twice");
            Pattern fresh;
            fresh.name = words[1];
            fresh.line = line_number;
            if (words.size() == 3 && !parse_int(words[2], 1, MAX_STEPS, fresh.steps))
                return fail(line_number, "steps must be 1 to 256");
            song.pattern_index[fresh.name] = song.patterns.size();
            song.patterns.push_back(fresh);
            pattern = &song.patterns.back();
            instrument = nullptr;
        } else if (key == "voice") {
            if (!pattern)
                return fail(line_number, "voice outside a pattern");
            int channel = 0;
            if (words.size() != 3 || !parse_int(words[1], 0, 99, channel))
                return fail(line_number, "voice takes a channel and an instrument");
            if (channel == SFX_CHANNEL)
                return fail(line_number, "channel 6 belongs to the sound effects");
            if (channel > MAX_CHANNEL)
                return fail(line_number, "channel " + words[1] + " is not a melodic channel (0 to 5)");
            if (!song.instruments.count(words[2]))
                return fail(line_number, "unknown instrument " + words[2]);
            Voice& voice = pattern->voices[static_cast<size_t>(channel)];
            if (voice.used)
                return fail(line_number, "channel " + words[1] + " given twice");
            voice.used = true;
            voice.instrument = words[2];
            voice.line = line_number;
        } else if (key == "order") {
            for (size_t i = 1; i < words.size(); ++i)
                song.order.push_back(words[i]);
            song.order_line = line_number;
            instrument = nullptr;
            pattern = nullptr;
        } else if (key.size() >= 2 && key.back() == ':' && std::isdigit(static_cast<unsigned char>(key[0]))) {
            if (!pattern)
                return fail(line_number, "notes outside a pattern");
            int channel = 0;
            if (!parse_int(key.substr(0, key.size() - 1), 0, 99, channel))
                return fail(line_number, "bad channel " + key);
            if (channel == SFX_CHANNEL)
                return fail(line_number, "channel 6 belongs to the sound effects");
            if (channel > MAX_CHANNEL || !pattern->voices[static_cast<size_t>(channel)].used)
                return fail(line_number, "channel " + key + " has no voice line in this pattern");
            Voice& voice = pattern->voices[static_cast<size_t>(channel)];
            if (int rc = parse_tokens(song, voice, words, 1, line_number))
                return rc;
            if (voice.events.size() > static_cast<size_t>(pattern->steps))
                return fail(line_number,
                            "channel " + std::to_string(channel) + " runs past the pattern's " +
                                std::to_string(pattern->steps) + " steps");
        } else {
            return fail(line_number, "unknown line: " + key);
        }
    }
    for (const auto& [name, inst] : song.instruments)
        if (inst.have != 7)
            return fail(inst.line, "instrument " + name + " needs modulator, carrier and feedback lines");
    for (Pattern& pattern_ : song.patterns)
        for (size_t ch = 0; ch < pattern_.voices.size(); ++ch) {
            Voice& voice = pattern_.voices[ch];
            if (voice.used && voice.events.size() != static_cast<size_t>(pattern_.steps))
                return fail(voice.line,
                            "channel " + std::to_string(ch) + " of pattern " + pattern_.name + " has " +
                                std::to_string(voice.events.size()) + " steps, not " + std::to_string(pattern_.steps));
            if (!voice.changes.empty() && voice.changes.rbegin()->first >= pattern_.steps)
                return fail(voice.line,
                            "channel " + std::to_string(ch) + " of pattern " + pattern_.name +
                                " changes its instrument after the last step");
        }
    if (song.order.empty())
        return fail(0, "no order line: the song plays no pattern");
    for (const std::string& name : song.order)
        if (!song.pattern_index.count(name))
            return fail(song.order_line, "order names an unknown pattern " + name);
    if (song.order.size() + 1 > TABLE_ENTRIES)
        return fail(song.order_line, "more than 127 table entries");
    return 0;
}

// Appends 11 pairs: five for each operator and one for feedback. On channel 3 the modulator offset
// is 0x08, so the first group goes to 0x28 and 0x2B, and the feedback to 0xC3.
void add_instrument(std::vector<std::pair<uint8_t, uint8_t>>& pairs, const Instrument& inst, size_t channel)
{
    const uint8_t modulator = MODULATOR_OFFSET[channel];
    for (size_t g = 0; g < OPERATOR_GROUPS.size(); ++g)
        pairs.emplace_back(static_cast<uint8_t>(OPERATOR_GROUPS[g] + modulator), inst.modulator[g]);
    for (size_t g = 0; g < OPERATOR_GROUPS.size(); ++g)
        pairs.emplace_back(static_cast<uint8_t>(OPERATOR_GROUPS[g] + modulator + 3), inst.carrier[g]);
    pairs.emplace_back(static_cast<uint8_t>(0xC0 + channel), inst.feedback);
}

int compile_pattern(const Song& song, Pattern& pattern)
{
    std::array<uint8_t, MAX_CHANNEL + 1> last_block_high{};
    for (int step = 0; step < pattern.steps; ++step) {
        std::vector<std::pair<uint8_t, uint8_t>> pairs;
        for (size_t ch = 0; ch < pattern.voices.size(); ++ch) {
            const Voice& voice = pattern.voices[ch];
            if (!voice.used)
                continue;
            const auto change = voice.changes.find(step);
            if (change != voice.changes.end())
                add_instrument(pairs, song.instruments.at(change->second), ch);
            else if (step == 0)
                add_instrument(pairs, song.instruments.at(voice.instrument), ch);
        }
        for (size_t ch = 0; ch < pattern.voices.size(); ++ch) {
            const Voice& voice = pattern.voices[ch];
            if (!voice.used)
                continue;
            const Event& event = voice.events[static_cast<size_t>(step)];
            const auto channel = static_cast<uint8_t>(ch);
            if (event.kind == Event::note) {
                uint8_t low = 0, block_high = 0;
                note_registers(event.note_index, low, block_high);
                pairs.emplace_back(static_cast<uint8_t>(0xB0 + channel), 0x00);
                pairs.emplace_back(static_cast<uint8_t>(0xA0 + channel), low);
                pairs.emplace_back(static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>(KEY_ON | block_high));
                last_block_high[ch] = block_high;
            } else if (event.kind == Event::key_off) {
                // Released at its own pitch, so the release does not slide.
                pairs.emplace_back(static_cast<uint8_t>(0xB0 + channel), last_block_high[ch]);
            }
        }
        if (pairs.size() > MAX_PAIRS_PER_STEP)
            return fail(pattern.line,
                        "pattern " + pattern.name + " step " + std::to_string(step) + " writes " +
                            std::to_string(pairs.size()) + " register pairs, more than 70");
        pattern.code.push_back(CODE_REGISTER_LIST);
        for (const auto& [reg, value] : pairs) {
            pattern.code.push_back(reg);
            pattern.code.push_back(value);
        }
        pattern.code.push_back(LIST_END);
        pattern.code.push_back(step + 1 == pattern.steps ? MARK_END_OF_PATTERN : MARK_END_OF_STEP);
    }
    return 0;
}

int run_song(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "dorvane-assets song: usage: song IN.txt OUT\n");
        return 2;
    }
    source_path = argv[1];
    std::ifstream in(argv[1]);
    if (!in)
        return fail(0, "cannot read the file");
    Song song;
    if (int rc = parse(song, in))
        return rc;

    // The table comes first, so the first pattern starts at offset 256. Entries behind the jump
    // stay zero.
    std::vector<uint8_t> bytes(2 * TABLE_ENTRIES, 0);
    // Low byte first: offset 0x0100 is stored as 0x00 0x01. Only 16 bits are kept, so the caller
    // has to check the size.
    auto set_entry = [&](size_t entry, uint32_t offset) {
        bytes[2 * entry] = static_cast<uint8_t>(offset & 0xFF);
        bytes[2 * entry + 1] = static_cast<uint8_t>(offset >> 8);
    };
    for (size_t entry = 0; entry < song.order.size(); ++entry) {
        Pattern& pattern = song.patterns[song.pattern_index.at(song.order[entry])];
        // A pattern named again shares the first copy: the order A B A gives entries 0 and 2 the
        // same offset and stores A's code once.
        if (!pattern.emitted) {
            if (int rc = compile_pattern(song, pattern))
                return rc;
            pattern.offset = static_cast<uint32_t>(bytes.size());
            bytes.insert(bytes.end(), pattern.code.begin(), pattern.code.end());
            pattern.emitted = true;
        }
        // Tested before set_entry, which would cut a larger offset down to one that points
        // elsewhere.
        if (pattern.offset >= MAX_SONG_BYTES)
            return fail(0, "the song is larger than 64 KiB");
        set_entry(entry, pattern.offset);
    }
    // This offset may not fit yet; the size test after the two jump bytes catches that before the
    // output is opened.
    set_entry(song.order.size(), static_cast<uint32_t>(bytes.size()));
    bytes.push_back(CODE_JUMP);
    bytes.push_back(0x00);
    if (bytes.size() > MAX_SONG_BYTES)
        return fail(0, "the song is larger than 64 KiB");

    // Opened after all checks have passed, because "wb" empties an existing file: a score with
    // errors leaves the previous output as it was.
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return fail(0, std::string("cannot write ") + argv[2]);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose writes out what is still buffered and can fail on a full disk, so its result counts
    // too. It stands first in the condition so that the file is closed even after a short write.
    if (std::fclose(out) != 0 || !written)
        return fail(0, std::string("cannot write ") + argv[2]);
    return 0;
}

const AssetCommand song_command("song", "song IN.txt OUT", run_song);

}  // namespace
