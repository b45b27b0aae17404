/*
 * Wraps a pugixml tree in light handles and reads and writes it as UTF-8 text. Nodes and attribute
 * proxies hold just a raw pugixml node pointer, while the document owns the tree, so parsing again
 * ends the handles taken before. New elements start under a hidden staging element and are placed
 * by `pushBack` or `setRoot`, which move the node itself, so a handle to it stays good. Output
 * copies the root alone into a fresh document, which leaves out elements that are still unplaced.
 */
#include "Foundation/Data/XML.h"

#include "Foundation/Files/FileUtil.h"
#include "Foundation/Nesting.h"
#include "Foundation/Status.h"
#include "Foundation/TextConversion.h"

#include <pugixml.hpp>

#include <charconv>

namespace Kr {

namespace {

/// Elements made by `createNode` wait under a top-level element of this name until they are
/// placed; it is never written. It is known by identity, not by its name, which a file may use too.
constexpr const char* stagingName = "kr:staging";

// A null pointer gives an empty pugixml handle, whose calls answer empty or false. That is why
// most node methods need no null check of their own.
pugi::xml_node wrap(pugi::xml_node_struct* node)
{
    return pugi::xml_node(node);
}

// Setting bit 0x20 folds ASCII capitals to small letters: 'T' (0x54) becomes 't' (0x74). It also
// makes '[' equal '{', so one side should consist of letters, as "true" and "false" do.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

/// Finds an element nested deeper than the limit. pugixml walks the tree with a loop of its own,
/// so the probe itself cannot exhaust the stack.
class NestingProbe : public pugi::xml_tree_walker {
public:
    bool tooDeep = false;
    bool for_each(pugi::xml_node& node) override
    {
        // The walk counts the top-level elements as depth 0.
        tooDeep = node.type() == pugi::node_element && depth() >= kMaxNesting;
        // False ends the walk, so the flag keeps its value from the element that was too deep;
        // otherwise the next node would overwrite it. With a limit of 3, depths 0 to 2 pass and
        // depth 3 stops.
        return !tooDeep;
    }
};

class StringWriter : public pugi::xml_writer {
public:
    std::string text;
    // pugixml may deliver its output in several pieces, so each call has to append.
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

} // namespace

// Names ------------------------------------------------------------------------------------------

XMLString::XMLString(std::wstring_view text)
    : m_text(toUtf8(text))
{
}

std::wstring XMLString::wide() const
{
    return fromUtf8(m_text);
}

// Attributes -------------------------------------------------------------------------------------

bool XMLAttributeProxy::exists() const
{
    return !wrap(m_node).attribute(m_name.c_str()).empty();
}

std::string XMLAttributeProxy::asHString(std::string_view fallback) const
{
    // The fallback stands in for a missing attribute only; one that is present but empty gives the
    // empty text.
    const auto attribute = wrap(m_node).attribute(m_name.c_str());
    return attribute ? std::string(attribute.value()) : std::string(fallback);
}

std::wstring XMLAttributeProxy::asStr(std::wstring_view fallback) const
{
    return exists() ? fromUtf8(asHString()) : std::wstring(fallback);
}

bool XMLAttributeProxy::asBool(bool fallback) const
{
    if (!exists())
        return fallback;
    const auto text = asHString();
    if (text == "1" || equalsIgnoringCase(text, "true"))
        return true;
    if (text == "0" || equalsIgnoringCase(text, "false"))
        return false;
    return fallback;
}

int XMLAttributeProxy::asInt(int fallback) const
{
    // The number must fill the whole text: "12" gives 12, while "12px", " 12" and "+12" give the
    // fallback, as does a value beyond the range of int. A missing attribute reads as empty text
    // and ends there too.
    const auto text = asHString();
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

double XMLAttributeProxy::asDouble(double fallback) const
{
    // Same whole-text rule as `asInt`. "1e3" gives 1000, and "1,5" gives the fallback under any
    // locale. `from_chars` also accepts "inf" and "nan", so the result need not be finite.
    const auto text = asHString();
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

XMLAttributeProxy& XMLAttributeProxy::operator=(std::string_view value)
{
    auto node = wrap(m_node);
    if (!node)
        return *this;
    auto attribute = node.attribute(m_name.c_str());
    if (!attribute)
        attribute = node.append_attribute(m_name.c_str());
    // The copy supplies the terminating zero that pugixml needs and a string_view may lack. A zero
    // inside the value ends the stored text.
    attribute.set_value(std::string(value).c_str());
    return *this;
}

XMLAttributeProxy& XMLAttributeProxy::operator=(std::wstring_view value)
{
    return *this = std::string_view(toUtf8(value));
}

XMLAttributeProxy& XMLAttributeProxy::operator=(bool value)
{
    return *this = std::string_view(value ? "true" : "false");
}

XMLAttributeProxy& XMLAttributeProxy::operator=(int value)
{
    // The longest int, -2147483648, takes 11 characters, so the conversion cannot run out of room.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return *this = std::string_view(buffer, size_t(end - buffer));
}

XMLAttributeProxy& XMLAttributeProxy::operator=(double value)
{
    // Without a precision, `to_chars` writes the shortest text that reads back as the same double,
    // at most 24 characters.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return *this = std::string_view(buffer, size_t(end - buffer));
}

// Elements ---------------------------------------------------------------------------------------

XMLString XMLNode::name() const
{
    return XMLString(std::string_view(wrap(m_node).name()));
}

std::vector<XMLNode> XMLNode::childNodes() const
{
    std::vector<XMLNode> children;
    for (auto child : wrap(m_node).children())
        if (child.type() == pugi::node_element)
            children.push_back(XMLNode(child.internal_object()));
    return children;
}

size_t XMLNode::childCount() const
{
    size_t count = 0;
    for (auto child : wrap(m_node).children())
        count += child.type() == pugi::node_element;
    return count;
}

XMLNode XMLNode::child(size_t index) const
{
    for (auto child : wrap(m_node).children())
        if (child.type() == pugi::node_element && index-- == 0)
            return XMLNode(child.internal_object());
    return {};
}

XMLNode XMLNode::child(const XMLString& name) const
{
    return XMLNode(wrap(m_node).child(name.utf8().c_str()).internal_object());
}

bool XMLNode::attributeExists(const XMLString& name) const
{
    return !wrap(m_node).attribute(name.utf8().c_str()).empty();
}

XMLAttributeProxy XMLNode::operator[](const XMLString& name) const
{
    return XMLAttributeProxy(m_node, name.utf8());
}

std::vector<XMLString> XMLNode::attributeNames() const
{
    std::vector<XMLString> names;
    for (auto attribute : wrap(m_node).attributes())
        names.emplace_back(std::string_view(attribute.name()));
    return names;
}

bool XMLNode::removeAttribute(const XMLString& name)
{
    return wrap(m_node).remove_attribute(name.utf8().c_str());
}

bool XMLNode::pushBack(XMLNode child)
{
    if (!m_node || !child.m_node)
        return false;
    // pugixml refuses, with an empty result, a node of another document and a move of an element
    // into itself or its own descendants.
    return !wrap(m_node).append_move(wrap(child.m_node)).empty();
}

bool XMLNode::remove(XMLNode child)
{
    // Only a direct child is removed; for any other node the answer is false. After a removal,
    // handles to the child or anything below it must not be used.
    return wrap(m_node).remove_child(wrap(child.m_node));
}

// Documents --------------------------------------------------------------------------------------

struct XMLDocument::Impl {
    pugi::xml_document document;
    /// Made on the first `createNode`; it goes with the tree when a text is read.
    pugi::xml_node stagingNode;
    bool declaration = true;
    std::wstring parseError;

    pugi::xml_node staging()
    {
        if (!stagingNode)
            stagingNode = document.append_child(stagingName);
        return stagingNode;
    }
    pugi::xml_node root() const
    {
        for (auto child : document.children())
            if (child.type() == pugi::node_element && child != stagingNode)
                return child;
        return {};
    }
};

XMLDocument::XMLDocument(bool declaration)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->declaration = declaration;
}

// A failure still leaves a usable, empty document, so callers learn of it from `status`.
XMLDocument::XMLDocument(const std::wstring& path, Status& status, bool declaration)
    : XMLDocument(declaration)
{
    std::string text;
    std::wstring reason;
    switch (FileUtil::readFile(toPath(path), text, &reason)) {
    case FileUtil::ReadResult::Missing:
        status.addError(L"The XML file " + path + L" does not exist.", "XMLMissing");
        return;
    case FileUtil::ReadResult::Unreadable:
        status.addError(L"The XML file " + path + L" cannot be read: " + reason + L".", "XMLUnreadable");
        return;
    case FileUtil::ReadResult::Ok: break;
    }
    if (!parse(text))
        status.addError(L"The file " + path + L" cannot be read as XML. " + parseError(), "XMLMalformed");
}

XMLDocument::~XMLDocument() = default;

bool XMLDocument::parse(std::string_view text)
{
    m_impl->parseError.clear();
    // Loading destroys the old tree and the staging element with it. Were the handle kept, the
    // next `createNode` would append to a freed node.
    m_impl->stagingNode = {};
    const auto result =
        m_impl->document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    NestingProbe probe;
    if (!result)
        m_impl->parseError = L"The XML text is not well-formed: " + fromUtf8(result.description()) + L" at byte "
                           + std::to_wstring(result.offset) + L".";
    else if (!m_impl->document.traverse(probe) && probe.tooDeep)
        m_impl->parseError = tooDeeplyNested(L"The XML text") + L".";
    // The error text doubles as the success flag, so each refusal above has to set it.
    if (m_impl->parseError.empty())
        return true;
    // A failed load can leave part of a tree behind, and a text nested too deeply has been loaded
    // in full; both are dropped here.
    m_impl->document.reset();
    return false;
}

std::wstring XMLDocument::parseError() const
{
    return m_impl->parseError;
}

XMLNode XMLDocument::root() const
{
    return XMLNode(m_impl->root().internal_object());
}

bool XMLDocument::setRoot(XMLNode node)
{
    auto element = wrap(node.m_node);
    if (!element || element.root() != m_impl->document)
        return false;
    // Looked up before the move: in a document without a root, a later look-up would find the new
    // element itself and remove it.
    const auto old = m_impl->root();
    if (old == element)
        return true;
    // The move comes before the old root's removal, since the element may sit inside the old root
    // and would be destroyed with it.
    if (m_impl->document.append_move(element).empty())
        return false;
    if (old)
        m_impl->document.remove_child(old);
    return true;
}

XMLNode XMLDocument::createNode(const XMLString& name)
{
    // Under the staging element the node already belongs to this document, which both `setRoot`
    // and pugixml's move require.
    return XMLNode(m_impl->staging().append_child(name.utf8().c_str()).internal_object());
}

std::string XMLDocument::toString(bool indent) const
{
    pugi::xml_document out;
    if (m_impl->declaration) {
        auto declaration = out.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
    }
    if (const auto root = m_impl->root())
        out.append_copy(root);
    StringWriter writer;
    // The flag stops pugixml from adding a declaration of its own when none was asked for; the
    // declaration node appended above is still written.
    const unsigned flags = (indent ? pugi::format_indent : pugi::format_raw) | pugi::format_no_declaration;
    out.save(writer, "    ", flags, pugi::encoding_utf8);
    return writer.text;
}

bool XMLDocument::save(const std::wstring& path, Status& status, bool indent, bool createFolders) const
{
    const auto target = toPath(path);
    // A bare file name such as "a.xml" has no parent path, so it passes without a folder check.
    if (!createFolders && target.has_parent_path()
        && FileUtil::state(target.parent_path()) != FileUtil::State::Folder) {
        status.addError(L"The folder of " + path + L" does not exist.", "XMLSaveFailed");
        return false;
    }
    if (!FileUtil::writeTextFile(target, toString(indent))) {
        status.addError(L"The XML file " + path + L" cannot be written.", "XMLSaveFailed");
        return false;
    }
    return true;
}

} // namespace Kr
