#pragma once

#include "Foundation/Export.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Kr {

namespace detail {
struct JSONStore;
/// One step from a value to one of its children: a member name or an array index.
using JSONStep = std::variant<std::string, size_t>;
} // namespace detail

class JSONNode;

/// A reference to one value inside a JSON document: the document itself, a member of an object
/// or an element of an array. It names the value by its path from the document, so it stays
/// valid while siblings are added or removed, and it keeps the document alive. A reference to a
/// value that does not exist (yet) reads as missing: its getters answer false and assigning to it
/// creates it, turning a null parent into an object on the way.
///
/// Copying a reference makes another reference to the same value; assigning to a reference
/// writes the value it names. Nothing here throws.
class KR_PLATFORM_API JSONRef {
public:
    enum class Kind { Missing, Null, Bool, Integer, Double, String, Array, Object };

    class KR_PLATFORM_API const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = JSONRef;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = JSONRef;

        const_iterator() = default;
        JSONRef operator*() const;
        const_iterator& operator++()
        {
            ++m_position;
            return *this;
        }
        const_iterator operator++(int)
        {
            auto old = *this;
            ++m_position;
            return old;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b)
        {
            return a.m_position == b.m_position;
        }

    private:
        friend class JSONRef;
        const_iterator(const JSONRef* parent, size_t position)
            : m_parent(parent)
            , m_position(position)
        {
        }
        const JSONRef* m_parent = nullptr;
        size_t m_position = 0;
    };
    using iterator = const_iterator;

    JSONRef(const JSONRef&) = default;
    JSONRef(JSONRef&&) noexcept = default;
    ~JSONRef();

    /// Writes the value of `other` (a deep copy) into the value this reference names.
    JSONRef& operator=(const JSONRef& other);
    JSONRef& operator=(bool value);
    JSONRef& operator=(int value);
    JSONRef& operator=(unsigned value);
    JSONRef& operator=(int64_t value);
    JSONRef& operator=(uint64_t value);
    /// NaN and the infinities have no JSON form: they are stored as null.
    JSONRef& operator=(double value);
    JSONRef& operator=(std::string_view value);
    JSONRef& operator=(const std::string& value) { return *this = std::string_view(value); }
    JSONRef& operator=(const char* value) { return *this = std::string_view(value); }
    JSONRef& operator=(std::wstring_view value);
    JSONRef& operator=(const std::wstring& value) { return *this = std::wstring_view(value); }
    JSONRef& operator=(const wchar_t* value) { return *this = std::wstring_view(value); }
    JSONRef& operator=(std::nullptr_t);

    /// The member `name` of this object, or the element at `index` of this array.
    JSONRef operator[](std::string_view name) const;
    JSONRef operator[](const char* name) const { return (*this)[std::string_view(name)]; }
    JSONRef operator[](size_t index) const;
    JSONRef operator[](int index) const { return (*this)[static_cast<size_t>(index < 0 ? SIZE_MAX : index)]; }

    /// The member name under which this value sits in its object; empty for the document and for
    /// array elements.
    std::string name() const;
    std::wstring wname() const;

    Kind kind() const;
    /// True when the value exists (a null value exists).
    bool isValid() const { return kind() != Kind::Missing; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInteger() const { return kind() == Kind::Integer; }
    /// True for integers and doubles.
    bool isNumber() const { return kind() == Kind::Integer || kind() == Kind::Double; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }
    /// True when this is an object with a member `name`.
    bool exists(std::string_view name) const;
    /// Members of an object, elements of an array, 0 for anything else.
    size_t size() const;
    bool empty() const { return size() == 0; }

    /// Typed getters: each answers false, leaving `out` alone, when the value is missing or of
    /// another kind. An integer reads as a double; a double never reads as an integer; an
    /// integer that does not fit the target answers false, and so does a number beyond the range
    /// of float read as a float.
    bool get(bool& out) const;
    bool get(int& out) const;
    bool get(unsigned& out) const;
    bool get(int64_t& out) const;
    bool get(uint64_t& out) const;
    bool get(double& out) const;
    bool get(float& out) const;
    bool get(std::string& out) const;
    bool get(std::wstring& out) const;

    bool asBool(bool fallback = false) const;
    int asInt(int fallback = 0) const;
    double asDouble(double fallback = 0.0) const;
    std::string asHString(std::string_view fallback = {}) const;
    std::wstring asIString(std::wstring_view fallback = {}) const;

    /// Makes the value an empty array or an empty object, whatever it was.
    JSONRef& makeEmptyArray();
    JSONRef& makeEmptyObject();
    /// Appends to an array (a missing or null value becomes one first) and answers the new
    /// element; on any other kind nothing is appended and the answer is missing.
    JSONRef push_back(const JSONRef& value);
    JSONRef push_back(bool value);
    JSONRef push_back(int value);
    JSONRef push_back(int64_t value);
    JSONRef push_back(double value);
    JSONRef push_back(std::string_view value);
    JSONRef push_back(const char* value) { return push_back(std::string_view(value)); }
    JSONRef push_back(std::wstring_view value);
    JSONRef push_back(const wchar_t* value) { return push_back(std::wstring_view(value)); }
    /// Removes a member of this object or an element of this array; false when there is none.
    bool erase(std::string_view name);
    bool erase(size_t index);

    /// Members of an object in their order, or elements of an array; nothing for other kinds.
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    /// The JSON text of the value: indented when `pretty`, else compact. Text that is not valid
    /// UTF-8 is written with replacement characters; a missing value writes "null".
    std::string stringify(bool pretty = false) const;
    std::wstring toIString(bool pretty = false) const;

    /// True when both values are equal as JSON values (member order counts).
    friend KR_PLATFORM_API bool operator==(const JSONRef& a, const JSONRef& b);

protected:
    JSONRef(std::shared_ptr<detail::JSONStore> store, std::vector<detail::JSONStep> path);
    const std::shared_ptr<detail::JSONStore>& store() const { return m_store; }

private:
    friend class JSONNode;
    friend struct detail::JSONStore;

    std::shared_ptr<detail::JSONStore> m_store;
    std::vector<detail::JSONStep> m_path;
};

/// A JSON document that owns its value: built from JSON text or as a copy of any value, and read
/// and written like a `JSONRef` to its whole content. Copies are deep. Parsing never throws;
/// text that is not valid JSON, or that nests deeper than `kMaxNesting` (Foundation/Nesting.h),
/// gives an invalid node that reads as null and tells why. Objects keep the order of their
/// members, also the ones no reader knows.
class KR_PLATFORM_API JSONNode : public JSONRef {
public:
    /// A null value.
    JSONNode();
    /// The document parsed from `text` (UTF-8); invalid when the text is not JSON.
    explicit JSONNode(std::string_view text);
    explicit JSONNode(const std::string& text)
        : JSONNode(std::string_view(text))
    {
    }
    explicit JSONNode(const char* text)
        : JSONNode(std::string_view(text))
    {
    }
    /// A deep copy of the value the reference names.
    JSONNode(const JSONRef& value);
    JSONNode(const JSONNode& other);
    JSONNode(JSONNode&& other) noexcept;
    JSONNode& operator=(const JSONNode& other);
    JSONNode& operator=(JSONNode&& other) noexcept;
    using JSONRef::operator=;
    ~JSONNode();

    /// False when the text it was built from was not valid JSON.
    bool isValid() const;
    /// Why the text it was built from was refused; empty when it was valid.
    std::wstring parseError() const;
    /// Replaces the content with the document parsed from `text`; answers whether it parsed.
    bool parse(std::string_view text);
};

} // namespace Kr
