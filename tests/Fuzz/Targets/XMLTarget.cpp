// The XML wrapper: text that parses writes out, indented or not, as text that parses to the same
// tree of elements and attributes.

#include "Targets/FuzzTarget.h"

#include "Foundation/Data/XML.h"

namespace KvFuzz {

namespace {

bool sameTree(const Kr::XMLNode& a, const Kr::XMLNode& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (!(a.name() == b.name()) || !(a.attributeNames() == b.attributeNames()))
        return false;
    for (const Kr::XMLString& name : a.attributeNames())
        if (a[name].asHString() != b[name].asHString())
            return false;
    const std::vector<Kr::XMLNode> aChildren = a.childNodes();
    const std::vector<Kr::XMLNode> bChildren = b.childNodes();
    if (aChildren.size() != bChildren.size())
        return false;
    for (std::size_t i = 0; i < aChildren.size(); ++i)
        if (!sameTree(aChildren[i], bChildren[i]))
            return false;
    return true;
}

} // namespace

void xml(std::string_view input)
{
    Kr::XMLDocument parsed;
    if (!parsed.parse(input))
        return;
    for (const bool indent : {false, true}) {
        const std::string written = parsed.toString(indent);
        Kr::XMLDocument reread;
        check(reread.parse(written), "written XML parses", written);
        check(sameTree(parsed.root(), reread.root()), "written XML parses to the same tree", written);
    }
}

} // namespace KvFuzz
