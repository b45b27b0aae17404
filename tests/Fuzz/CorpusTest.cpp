// Every file of each target's corpus goes through the target, as the fuzzer fed it: the inputs that
// once found a fault stay mended, and the targets stay runnable under the ordinary build.

#include "Targets/FuzzTarget.h"

#include "Host.h"

#include "Foundation/AppLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

class Corpus : public ::testing::TestWithParam<KvFuzz::Target> {};

TEST_P(Corpus, EveryInputKeepsTheTargetsPromises)
{
    const std::vector<std::filesystem::path> files = corpusFiles(GetParam().name);
    ASSERT_FALSE(files.empty()) << "no corpus for " << GetParam().name;
    std::unique_ptr<KvHost::Host> host;
    if (GetParam().inHost) {
        host = std::make_unique<KvHost::Host>();
        host->openSampleDesign();
        KvFuzz::host(host.get());
    }
    for (const auto& file : files) {
        // A broken promise aborts: the last file named is the one that broke it.
        std::fprintf(stderr, "%s\n", file.filename().c_str());
        GetParam().run(contents(file));
        for (const Kr::BugAlert& alert : Kr::bugAlerts())
            ADD_FAILURE() << file.filename() << ": bug alert " << alert.condition << " in " << alert.function << " at "
                          << alert.file << ":" << alert.line;
        Kr::clearBugAlerts();
    }
    KvFuzz::host(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Corpus, ::testing::ValuesIn(KvFuzz::targets()),
                         [](const ::testing::TestParamInfo<KvFuzz::Target>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
