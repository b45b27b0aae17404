/*
 * Wraps the sample commands in one add-in object: initialising builds both command holders,
 * terminating destroys them, and the holder pointer alone records which state it is in.
 */
#include "SampleAddIn.h"

#include "ExtrudeCommand.h"
#include "SampleCommands.h"

#include "Foundation/AddIns/AddIn.h"

#include <memory>

namespace KvHost {

namespace {

class SampleAddIn final : public Kr::IUIAddIn {
public:
    std::wstring toString() const override { return L"kvhost samples"; }
    void initialize() override
    {
        // A repeated initialise keeps the live definitions instead of making a second set.
        if (!m_samples)
            m_samples = std::make_unique<Samples>();
    }
    void terminate() override { m_samples.reset(); }

private:
    struct Samples {
        SampleCommands holes;
        ExtrudeSample extrude;
    };
    std::unique_ptr<Samples> m_samples;
};

} // namespace

Kr::IAddIn* sampleAddIn()
{
    static SampleAddIn addIn;
    return &addIn;
}

} // namespace KvHost
