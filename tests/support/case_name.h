// Names for the cases of parameterised tests. GoogleTest allows letters,
// digits and '_' in a case's name, and CTest lists the tests by these
// names alone (the discovery prints no parameter values), so each table's
// case gets a name a reader can tell apart from its neighbours.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// A description as a case name: every run of other characters becomes one
// '_' ("three free cells, in order" -> "three_free_cells_in_order").
inline std::string case_name(std::string_view text)
{
    std::string name;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool legal = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (legal)
            name += ch;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "empty" : name;
}

// The name generator of a table whose case prints itself briefly (PrintTo
// beside its struct): the printed text is the case's name.
struct PrintedCaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return case_name(::testing::PrintToString(info.param));
    }
};

// The name generator of a table whose case carries its own `name`.
struct NamedCaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return case_name(info.param.name);
    }
};
