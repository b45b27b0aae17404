#include "Foundation/Test/UnitTest.h"

#include "Foundation/Test/TestMgr.h"

namespace Kr {

UnitTest::UnitTest(std::wstring categories, std::wstring name, std::string sourcePath, double expectedSeconds,
                   std::wstring text, std::vector<TestOption> options)
    : m_categories(std::move(categories))
    , m_name(std::move(name))
    , m_sourcePath(std::move(sourcePath))
    , m_expectedSeconds(expectedSeconds)
    , m_text(std::move(text))
    , m_options(std::move(options))
{
    Test::TestMgr::get().addTest(this);
}

UnitTest::~UnitTest()
{
    Test::TestMgr::get().removeTest(this);
}

void UnitTest::Assert(bool passed, const std::wstring& message, const char* file, int line)
{
    m_checks.push_back({passed, message, file ? file : "", line});
}

} // namespace Kr
