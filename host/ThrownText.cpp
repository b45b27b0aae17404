/*
 * Rethrows the exception being handled to learn its type, then turns it into text for the user.
 */
#include "ThrownText.h"

#include "Foundation/TextConversion.h"

#include <exception>

namespace KvHost {

std::wstring thrownText()
{
    try {
        throw;
    } catch (const std::exception& thrown) {
        return Kr::fromUtf8(thrown.what());
    } catch (...) {
        return L"an exception that is not a std::exception";
    }
}

} // namespace KvHost
