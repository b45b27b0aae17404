#pragma once
// Stored values of an extrusion's Distance that its input refuses, each with the words that name
// the refusal: a preset holding one must never be applied, whoever applies it.

#include "Inputs/CommandPresetValue.h"

#include <string>
#include <vector>

namespace KvTest {

struct RefusedPresetValue {
    const char* kind;
    /// The schema the preset says it was written with.
    int version;
    Kv::CommandPresetValueList stored;
    /// What the refusal says of it.
    std::wstring named;
};

inline std::vector<RefusedPresetValue> refusedDistances()
{
    return {
        {"not a number", 0, {{L"value", std::wstring(L"nan mm")}}, L"the value \"nan mm\" of Distance"},
        {"infinite", 0, {{L"value", std::wstring(L"inf mm")}}, L"the value \"inf mm\" of Distance"},
        {"beyond a double", 0, {{L"value", std::wstring(L"1e400 mm")}}, L"the value \"1e400 mm\" of Distance"},
        {"negative", 0, {{L"value", std::wstring(L"-3 mm")}}, L"the value \"-3 mm\" of Distance"},
        {"zero", 0, {{L"value", std::wstring(L"0 mm")}}, L"the value \"0 mm\" of Distance"},
        {"empty", 0, {{L"value", std::wstring()}}, L"the value \"\" of Distance"},
        {"of another type", 0, {{L"value", 0.7}}, L"a value of Distance that the input does not read"},
        {"of a newer schema", 1, {{L"value", std::wstring(L"7 mm")}}, L"written by a newer version"},
    };
}

} // namespace KvTest
