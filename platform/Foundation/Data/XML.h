#pragma once

#include "Foundation/Export.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace Kr {

class Status;
class XMLDocument;

/// An element or attribute name, kept as UTF-8 and made from wide or narrow text.
class KR_PLATFORM_API XMLString {
public:
    XMLString() = default;
    XMLString(std::wstring_view text);
    XMLString(const wchar_t* text)
        : XMLString(std::wstring_view(text))
    {
    }
    XMLString(std::string_view text)
        : m_text(text)
    {
    }
    XMLString(const char* text)
        : m_text(text)
    {
    }

    const std::string& utf8() const { return m_text; }
    std::wstring wide() const;
    friend bool operator==(const XMLString&, const XMLString&) = default;

private:
    std::string m_text;
};

/// The wide form of an XML name.
inline std::wstring ToIString(const XMLString& text)
{
    return text.wide();
}

/// One attribute of an element, read and written by name. Reading a missing attribute gives the
/// fallback; writing creates it. Numbers are written and read without the process locale.
class KR_PLATFORM_API XMLAttributeProxy {
public:
    bool exists() const;
    /// The text, or `fallback` when the attribute is missing.
    std::wstring asStr(std::wstring_view fallback = {}) const;
    std::string asHString(std::string_view fallback = {}) const;
    /// "true" and "1" read as true, "false" and "0" as false (case-insensitive); else `fallback`.
    bool asBool(bool fallback = false) const;
    int asInt(int fallback = 0) const;
    double asDouble(double fallback = 0.0) const;

    XMLAttributeProxy& operator=(std::wstring_view value);
    XMLAttributeProxy& operator=(const std::wstring& value) { return *this = std::wstring_view(value); }
    XMLAttributeProxy& operator=(const wchar_t* value) { return *this = std::wstring_view(value); }
    XMLAttributeProxy& operator=(std::string_view value);
    XMLAttributeProxy& operator=(const std::string& value) { return *this = std::string_view(value); }
    XMLAttributeProxy& operator=(const char* value) { return *this = std::string_view(value); }
    /// Written as "true" or "false".
    XMLAttributeProxy& operator=(bool value);
    XMLAttributeProxy& operator=(int value);
    XMLAttributeProxy& operator=(double value);

private:
    friend class XMLNode;
    XMLAttributeProxy(pugi::xml_node_struct* node, std::string name)
        : m_node(node)
        , m_name(std::move(name))
    {
    }
    pugi::xml_node_struct* m_node;
    std::string m_name;
};

/// A handle to an element of an `XMLDocument`, valid while the document lives. A null handle
/// answers nothing and ignores writes.
class KR_PLATFORM_API XMLNode {
public:
    XMLNode() = default;

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    XMLString name() const;

    /// The child elements in document order.
    std::vector<XMLNode> childNodes() const;
    size_t childCount() const;
    /// The child element at `index`, or a null node.
    XMLNode child(size_t index) const;
    /// The first child element named `name`, or a null node.
    XMLNode child(const XMLString& name) const;

    bool attributeExists(const XMLString& name) const;
    XMLAttributeProxy operator[](const XMLString& name) const;
    /// Attribute names in document order.
    std::vector<XMLString> attributeNames() const;
    bool removeAttribute(const XMLString& name);

    /// Moves `child` (made by `XMLDocument::createNode`, or taken from elsewhere in the same
    /// document) to the end of this element's children. False for a node of another document.
    bool pushBack(XMLNode child);
    /// Removes the child and everything below it.
    bool remove(XMLNode child);

    friend bool operator==(const XMLNode&, const XMLNode&) = default;

private:
    friend class XMLDocument;
    explicit XMLNode(pugi::xml_node_struct* node)
        : m_node(node)
    {
    }
    pugi::xml_node_struct* m_node = nullptr;
};

/// An XML document in memory with one root element, read from and written to UTF-8 files.
/// Nothing here throws; failures are reported in the status.
class KR_PLATFORM_API XMLDocument {
public:
    /// An empty document; with `declaration` its saved text starts with an XML declaration.
    explicit XMLDocument(bool declaration = true);
    /// The document read from `path`. A file that is missing, unreadable, not well-formed or
    /// nested too deeply adds an error that says so to `status` and gives an empty document.
    XMLDocument(const std::wstring& path, Status& status, bool declaration = true);
    ~XMLDocument();
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    /// Replaces the content with the document parsed from `text`; false, leaving the document
    /// empty, when it is not well-formed XML or nests deeper than `kMaxNesting`
    /// (Foundation/Nesting.h).
    bool parse(std::string_view text);
    /// Why the last text parsed was refused; empty when it was read.
    std::wstring parseError() const;

    /// The root element, or a null node.
    XMLNode root() const;
    /// Makes `node`, an element of this document, the root; the old root goes.
    bool setRoot(XMLNode node);
    /// A new element of this document that belongs to no parent until it is placed.
    XMLNode createNode(const XMLString& name);

    /// The document as text: indented when `indent`.
    std::string toString(bool indent = true) const;
    /// Writes the document to `path` through the atomic file writer, making the folder when
    /// `createFolders`. A failure adds an error to `status` and answers false.
    bool save(const std::wstring& path, Status& status, bool indent = true, bool createFolders = true) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Kr
