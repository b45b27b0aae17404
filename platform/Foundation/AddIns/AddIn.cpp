/*
 * Gives the add-in interfaces their out-of-line destructors and a default name.
 */
#include "Foundation/AddIns/AddIn.h"

namespace Kr {

IAddIn::~IAddIn() = default;

std::wstring IAddIn::toString() const
{
    return L"Kr::IAddIn";
}

IUIAddIn::~IUIAddIn() = default;

} // namespace Kr
