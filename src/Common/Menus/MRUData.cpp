#include "Common/Menus/MRUData.h"

namespace Kv {

MRUData::MRUData(bool flag, std::wstring first, std::wstring second)
    : flag(flag)
    , first(std::move(first))
    , second(std::move(second))
{
}

MRUData* MRUData::getMRUData(bool flag, std::wstring first, std::wstring second)
{
    return new MRUData(flag, std::move(first), std::move(second));
}

} // namespace Kv
