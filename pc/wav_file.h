// The --audio-out capture (pc/wav_file.cpp), written by the rules of
// pc/safe_file.h; a failure says why.
#pragma once

#include <cstddef>
#include <cstdint>

struct FileProblem;
bool wav_open(const char* path, FileProblem& problem);
void wav_append(const int16_t* samples, size_t count);
bool wav_finish(FileProblem& problem);
