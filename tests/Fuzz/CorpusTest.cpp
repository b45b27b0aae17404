// Every file of each target's corpus goes through the target, as the fuzzer fed it: the inputs that
// once found a fault stay mended, and the targets stay runnable under the ordinary build.

#include "Targets/FuzzTarget.h"

#include "Host.h"
#include "Samples/SampleAddIn.h"

#include "Foundation/AppLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> corpusFiles(const std::string& target)
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path folder = std::filesystem::path(KV_FUZZ_CORPUS) / target;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// One corpus file and the target it feeds. Each runs in a process of its own, so that what one
/// input leaves behind (a preset set that met a newer schema stays off for good) cannot leave the
/// files after it unchecked.
struct CorpusInput {
    const KvFuzz::Target* target;
    std::filesystem::path file;
};

void PrintTo(const CorpusInput& input, std::ostream* out)
{
    *out << input.target->name << "/" << input.file.filename().string();
}

std::vector<CorpusInput> corpusInputs()
{
    std::vector<CorpusInput> inputs;
    for (const KvFuzz::Target& target : KvFuzz::targets()) {
        const std::vector<std::filesystem::path> files = corpusFiles(target.name);
        // A target without a corpus shows as a case that fails.
        if (files.empty())
            inputs.push_back({&target, {}});
        for (const auto& file : files)
            inputs.push_back({&target, file});
    }
    return inputs;
}

class Corpus : public ::testing::TestWithParam<CorpusInput> {};

TEST_P(Corpus, EveryInputKeepsTheTargetsPromises)
{
    const CorpusInput& input = GetParam();
    ASSERT_FALSE(input.file.empty()) << "no corpus for " << input.target->name;
    std::unique_ptr<KvHost::Host> host;
    if (input.target->inHost) {
        host = std::make_unique<KvHost::Host>();
        host->addAddIn(KvHost::sampleAddIn());
        host->openSampleDesign();
        KvFuzz::host(host.get());
    }
    input.target->run(contents(input.file));
    for (const Kr::BugAlert& alert : Kr::bugAlerts())
        ADD_FAILURE() << "bug alert " << alert.condition << " in " << alert.function << " at " << alert.file << ":"
                      << alert.line;
    Kr::clearBugAlerts();
    KvFuzz::host(nullptr);
}

// A long run feeds one damaged preset file after another: each one must still be saved over, with
// its bytes kept aside, and not skipped because an earlier run's preset is still there.
TEST(FuzzTargets, PresetsKeepEveryDamagedFileOfALongRun)
{
    const std::string damaged = contents(std::filesystem::path(KV_FUZZ_CORPUS) / "presets" / "truncated");
    for (int run = 0; run < 150; ++run)
        KvFuzz::findTarget("presets")->run(damaged + std::to_string(run));
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Corpus, ::testing::ValuesIn(corpusInputs()),
                         [](const ::testing::TestParamInfo<CorpusInput>& info) {
                             std::string name =
                                 std::string(info.param.target->name) + "_" + info.param.file.filename().string();
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

} // namespace
