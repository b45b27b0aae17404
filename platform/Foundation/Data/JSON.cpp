/*
 * Reads, edits and writes JSON trees through references that hold a shared store and a path of
 * names and indices, not a pointer into the tree. A read or write walks that path from the root
 * again, so a reference may name a value that does not exist yet. Reads take the walk that changes
 * nothing, while assignments take the one that adds missing members. A document is itself a
 * reference, with an empty path and a store of its own, and parsing replaces the value in that
 * store.
 */
#include "Foundation/Data/JSON.h"

#include "Foundation/Data/JSONTree.h"
#include "Foundation/Nesting.h"
#include "Foundation/TextConversion.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace Kr {

using Json = nlohmann::ordered_json;

namespace detail {

/// Element `index` of the array `at`; null when `at` is no array or has no such element.
template <class Node>
Node* element(Node* at, size_t index)
{
    // The bounds test has to come first: nlohmann's operator[] fills a mutable array with nulls up
    // to an index past its end, and is undefined there on a const one.
    return at->is_array() && index < at->size() ? &(*at)[index] : nullptr;
}

// The tree that a document and the references into it share; it lives as long as one of them still
// holds it.
struct JSONStore {
    Json value;
    // Tells how the last parse went. Assigning values through a reference does not change it, and
    // a document that was never parsed counts as valid.
    bool valid = true;
    /// Why the text the document was built from was refused.
    std::wstring parseError;

    /// The value at `path`, or null when some step does not exist.
    const Json* find(const std::vector<JSONStep>& path) const
    {
        const Json* at = &value;
        for (const auto& step : path) {
            if (const auto* name = std::get_if<std::string>(&step)) {
                if (!at->is_object())
                    return nullptr;
                auto it = at->find(*name);
                if (it == at->end())
                    return nullptr;
                at = &*it;
            } else {
                at = element(at, std::get<size_t>(step));
                if (!at)
                    return nullptr;
            }
        }
        return at;
    }
    // The cast only takes back the const that as_const added in order to share the walk above.
    Json* find(const std::vector<JSONStep>& path) { return const_cast<Json*>(std::as_const(*this).find(path)); }

    /// The value at `path`, made on the way: a missing member is added and a null parent becomes
    /// an object. Null when a step would need another kind of value to change, or names an array
    /// element that does not exist.
    Json* make(const std::vector<JSONStep>& path)
    {
        // On a null document the path "a", "b" gives {"a":{"b":null}} and returns the inner null
        // for the caller to fill. Members added before a step that fails stay: "a", 0 returns null
        // but leaves {"a":null}.
        Json* at = &value;
        for (const auto& step : path) {
            if (const auto* name = std::get_if<std::string>(&step)) {
                if (at->is_null())
                    *at = Json::object();
                if (!at->is_object())
                    return nullptr;
                at = &(*at)[*name];
            } else {
                at = element(at, std::get<size_t>(step));
                if (!at)
                    return nullptr;
            }
        }
        return at;
    }
};

} // namespace detail

namespace {

// Strings set by callers may hold bytes that are not UTF-8; with this handler dump writes U+FFFD
// in their place instead of throwing.
constexpr auto replaceInvalidUtf8 = Json::error_handler_t::replace;

const Json& missingValue()
{
    static const Json null;
    return null;
}

// Reads an integer only when it fits Int, and otherwise leaves `out` as it is: 3000000000 is
// refused for an int, -1 for an unsigned. A floating-point value is refused even when it is whole,
// such as 3.0.
template <class Int>
bool readInteger(const Json* value, Int& out)
{
    if (!value)
        return false;
    // This test comes first because is_number_integer is true for unsigned values too, and reading
    // one above the int64_t range as signed would turn it negative.
    if (value->is_number_unsigned()) {
        const auto number = value->get<uint64_t>();
        if (number > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
            return false;
        out = static_cast<Int>(number);
        return true;
    }
    // Reached by negative numbers from a text and by values assigned from a signed type: a 5
    // stored from an int is not marked unsigned.
    if (value->is_number_integer()) {
        const auto number = value->get<int64_t>();
        if constexpr (std::is_unsigned_v<Int>) {
            if (number < 0 || static_cast<uint64_t>(number) > std::numeric_limits<Int>::max())
                return false;
        } else {
            if (number < std::numeric_limits<Int>::min() || number > std::numeric_limits<Int>::max())
                return false;
        }
        out = static_cast<Int>(number);
        return true;
    }
    return false;
}

/// Reads a value of the one kind that `is` tests for; a value of any other kind leaves `out` as
/// it is.
template <class Value>
bool readAs(const Json* value, bool (Json::*is)() const noexcept, Value& out)
{
    if (!value || !(value->*is)())
        return false;
    out = value->get<Value>();
    return true;
}

Json fromDouble(double value)
{
    // JSON has no text for these; null keeps every written document valid.
    if (!std::isfinite(value))
        return nullptr;
    return value;
}

std::shared_ptr<detail::JSONStore> makeStore(Json value = {})
{
    auto store = std::make_shared<detail::JSONStore>();
    store->value = std::move(value);
    return store;
}

} // namespace

namespace JSONTree {

bool parse(std::string_view text, Json& out, std::wstring& why)
{
    // nlohmann's parser keeps its own stack, but copying, comparing and writing a tree recurse, so
    // a document deeper than the limit must not get in.
    bool tooDeep = false;
    // The outermost container is reported at depth 0, so one reported at depth kMaxNesting is
    // already a level too many. Once the flag is set, the callback refuses everything that
    // follows.
    auto limit = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
            && depth >= kMaxNesting)
            tooDeep = true;
        return !tooDeep;
    };
    why.clear();
    try {
        out = Json::parse(text.begin(), text.end(), limit);
    } catch (const Json::exception& error) {
        // The library's own prefix ("[json.exception.parse_error.101] ") means nothing to a reader.
        const std::string_view message = error.what();
        const std::size_t prefix = message.find("] ");
        why = L"The JSON text is not valid: "
            + fromUtf8(prefix == std::string_view::npos ? message : message.substr(prefix + 2));
    } catch (...) {
        why = L"The JSON text cannot be read";
    }
    // The flag is asked before anything else: a root that the callback discards comes back as a
    // plain null, just like the valid text "null", and a syntax error further on must not hide the
    // real reason.
    if (tooDeep)
        why = tooDeeplyNested(L"The JSON text");
    else if (why.empty() && out.is_discarded())
        why = L"The JSON text cannot be read";
    if (!why.empty()) {
        // When parsing throws, `out` still has its earlier value; clearing it keeps data of a
        // previous document from passing for the refused one.
        out = nullptr;
        return false;
    }
    return true;
}

} // namespace JSONTree

// References ------------------------------------------------------------------------------------

JSONRef::JSONRef(std::shared_ptr<detail::JSONStore> store, std::vector<detail::JSONStep> path)
    : m_store(std::move(store))
    , m_path(std::move(path))
{
}

JSONRef::~JSONRef() = default;

namespace {
// A reference without a store reads like one whose path leads nowhere.
const Json* resolve(const std::shared_ptr<detail::JSONStore>& store, const std::vector<detail::JSONStep>& path)
{
    return store ? store->find(path) : nullptr;
}

// A write that cannot be placed is dropped without a report: assigning to element 3 of [1] changes
// nothing.
template <class Value>
void assign(const std::shared_ptr<detail::JSONStore>& store, const std::vector<detail::JSONStep>& path, Value&& value)
{
    if (!store)
        return;
    if (Json* target = store->make(path))
        *target = std::forward<Value>(value);
}
} // namespace

// Copies the value and not the reference: this one keeps its own store and path, and a missing
// source writes null. The copy is also needed when both sides are members of one object, since
// adding the target can reallocate the members and move the source.
JSONRef& JSONRef::operator=(const JSONRef& other)
{
    if (this == &other)
        return *this;
    const Json* source = resolve(other.m_store, other.m_path);
    // Copy first: the source may lie inside the target.
    Json copy = source ? *source : Json();
    assign(m_store, m_path, std::move(copy));
    return *this;
}

JSONRef& JSONRef::operator=(bool value)
{
    assign(m_store, m_path, value);
    return *this;
}
JSONRef& JSONRef::operator=(int value)
{
    assign(m_store, m_path, value);
    return *this;
}
JSONRef& JSONRef::operator=(unsigned value)
{
    assign(m_store, m_path, value);
    return *this;
}
JSONRef& JSONRef::operator=(int64_t value)
{
    assign(m_store, m_path, value);
    return *this;
}
JSONRef& JSONRef::operator=(uint64_t value)
{
    assign(m_store, m_path, value);
    return *this;
}
JSONRef& JSONRef::operator=(double value)
{
    // NaN and the infinities are stored as null, so they read back as null and not as a number.
    assign(m_store, m_path, fromDouble(value));
    return *this;
}
JSONRef& JSONRef::operator=(std::string_view value)
{
    assign(m_store, m_path, std::string(value));
    return *this;
}
JSONRef& JSONRef::operator=(std::wstring_view value)
{
    assign(m_store, m_path, toUtf8(value));
    return *this;
}
JSONRef& JSONRef::operator=(std::nullptr_t)
{
    assign(m_store, m_path, nullptr);
    return *this;
}

// Only extends a copy of the path. Nothing is looked up or added yet: naming ["a"]["b"] on an
// empty document leaves it empty, and assigning to the result makes both levels.
JSONRef JSONRef::operator[](std::string_view name) const
{
    auto path = m_path;
    path.emplace_back(std::string(name));
    return {m_store, std::move(path)};
}

// As with names, the index is not checked here. Writing past the end does not grow the array;
// push_back does.
JSONRef JSONRef::operator[](size_t index) const
{
    auto path = m_path;
    path.emplace_back(index);
    return {m_store, std::move(path)};
}

// Taken from the path alone, so the value need not exist. The root and array elements have no name
// and give an empty string.
std::string JSONRef::name() const
{
    if (m_path.empty())
        return {};
    const auto* name = std::get_if<std::string>(&m_path.back());
    return name ? *name : std::string();
}

std::wstring JSONRef::wname() const
{
    return fromUtf8(name());
}

// Missing means that the path leads nowhere, Null that a null is stored there. The library's
// signed and unsigned integers are one kind to callers.
JSONRef::Kind JSONRef::kind() const
{
    const Json* value = resolve(m_store, m_path);
    if (!value)
        return Kind::Missing;
    switch (value->type()) {
    case Json::value_t::null: return Kind::Null;
    case Json::value_t::boolean: return Kind::Bool;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return Kind::Integer;
    case Json::value_t::number_float: return Kind::Double;
    case Json::value_t::string: return Kind::String;
    case Json::value_t::array: return Kind::Array;
    case Json::value_t::object: return Kind::Object;
    default: return Kind::Null;
    }
}

// A member that holds null exists too; only objects have members, so any other kind answers false.
bool JSONRef::exists(std::string_view name) const
{
    const Json* value = resolve(m_store, m_path);
    return value && value->is_object() && value->find(std::string(name)) != value->end();
}

size_t JSONRef::size() const
{
    const Json* value = resolve(m_store, m_path);
    // The kind is tested because the library's size() is 1 for a string or a number, which would
    // look like one element.
    return value && (value->is_object() || value->is_array()) ? value->size() : 0;
}

bool JSONRef::get(bool& out) const
{
    return readAs(resolve(m_store, m_path), &Json::is_boolean, out);
}
bool JSONRef::get(int& out) const
{
    return readInteger(resolve(m_store, m_path), out);
}
bool JSONRef::get(unsigned& out) const
{
    return readInteger(resolve(m_store, m_path), out);
}
bool JSONRef::get(int64_t& out) const
{
    return readInteger(resolve(m_store, m_path), out);
}
bool JSONRef::get(uint64_t& out) const
{
    return readInteger(resolve(m_store, m_path), out);
}
bool JSONRef::get(double& out) const
{
    // is_number takes integers as well, so a stored 3 reads as 3.0, although the integer overloads
    // refuse a stored 3.0.
    return readAs(resolve(m_store, m_path), &Json::is_number, out);
}
bool JSONRef::get(float& out) const
{
    double number = 0;
    // A number beyond float's range does not fit, as an integer too large for its target does not.
    if (!get(number) || std::fabs(number) > std::numeric_limits<float>::max())
        return false;
    // Only the range is checked, not the precision: 16777217 is accepted and becomes 16777216.
    out = static_cast<float>(number);
    return true;
}
bool JSONRef::get(std::string& out) const
{
    return readAs(resolve(m_store, m_path), &Json::is_string, out);
}
bool JSONRef::get(std::wstring& out) const
{
    std::string text;
    if (!get(text))
        return false;
    out = fromUtf8(text);
    return true;
}

// get leaves its argument alone when it fails, so the by-value parameter serves as both default
// and result. The same holds for the accessors below: asInt(7) on 2.5 gives 7.
bool JSONRef::asBool(bool fallback) const
{
    get(fallback);
    return fallback;
}
int JSONRef::asInt(int fallback) const
{
    get(fallback);
    return fallback;
}
double JSONRef::asDouble(double fallback) const
{
    get(fallback);
    return fallback;
}
std::string JSONRef::asHString(std::string_view fallback) const
{
    std::string out(fallback);
    get(out);
    return out;
}
std::wstring JSONRef::asIString(std::wstring_view fallback) const
{
    std::wstring out(fallback);
    get(out);
    return out;
}

// Replaces whatever the path held, so it also empties a filled array, and it creates the members
// leading there.
JSONRef& JSONRef::makeEmptyArray()
{
    assign(m_store, m_path, Json::array());
    return *this;
}

JSONRef& JSONRef::makeEmptyObject()
{
    assign(m_store, m_path, Json::object());
    return *this;
}

namespace {
// Appends to the array at `path` and returns a reference to the new element. A missing or null
// target becomes an array first; any other kind is left unchanged. `value` is a copy of its own,
// so growing the array cannot invalidate it.
JSONRef appendTo(const std::shared_ptr<detail::JSONStore>& store, std::vector<detail::JSONStep> path, Json value,
                 auto makeRef)
{
    Json* target = store ? store->find(path) : nullptr;
    if (!target || target->is_null())
        target = store ? store->make(path) : nullptr;
    if (target && target->is_null())
        *target = Json::array();
    if (!target || !target->is_array()) {
        // No array has an element at this index, so the returned reference reads as missing and
        // writes through it are dropped.
        path.emplace_back(SIZE_MAX);
        return makeRef(std::move(path));
    }
    target->push_back(std::move(value));
    // Pushing onto [10,20] makes the size 3, so the new element is step 2.
    path.emplace_back(target->size() - 1);
    return makeRef(std::move(path));
}
} // namespace

// The source is copied before the array changes, so an array can be pushed into itself: [1]
// becomes [1,[1]]. A missing source appends null.
JSONRef JSONRef::push_back(const JSONRef& value)
{
    const Json* source = resolve(value.m_store, value.m_path);
    return appendTo(m_store, m_path, source ? *source : Json(),
                    [this](auto path) { return JSONRef(m_store, std::move(path)); });
}
JSONRef JSONRef::push_back(bool value)
{
    return appendTo(m_store, m_path, value, [this](auto path) { return JSONRef(m_store, std::move(path)); });
}
JSONRef JSONRef::push_back(int value)
{
    return appendTo(m_store, m_path, value, [this](auto path) { return JSONRef(m_store, std::move(path)); });
}
JSONRef JSONRef::push_back(int64_t value)
{
    return appendTo(m_store, m_path, value, [this](auto path) { return JSONRef(m_store, std::move(path)); });
}
JSONRef JSONRef::push_back(double value)
{
    return appendTo(m_store, m_path, fromDouble(value),
                    [this](auto path) { return JSONRef(m_store, std::move(path)); });
}
JSONRef JSONRef::push_back(std::string_view value)
{
    return appendTo(m_store, m_path, std::string(value),
                    [this](auto path) { return JSONRef(m_store, std::move(path)); });
}
JSONRef JSONRef::push_back(std::wstring_view value)
{
    return appendTo(m_store, m_path, toUtf8(value), [this](auto path) { return JSONRef(m_store, std::move(path)); });
}

bool JSONRef::erase(std::string_view name)
{
    Json* value = m_store ? m_store->find(m_path) : nullptr;
    return value && value->is_object() && value->erase(std::string(name)) > 0;
}

// References keep indices, not elements: once element 0 is erased, a reference to element 1 names
// what was element 2.
bool JSONRef::erase(size_t index)
{
    Json* value = m_store ? m_store->find(m_path) : nullptr;
    if (!value || !value->is_array() || index >= value->size())
        return false;
    value->erase(value->begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// An object member becomes a name step, so the result still finds it when other members come or
// go; in any other parent the position becomes an index step. The parent is looked up anew each
// time, so erasing an earlier member during a loop shifts what the position yields.
JSONRef JSONRef::const_iterator::operator*() const
{
    const Json* parent = resolve(m_parent->m_store, m_parent->m_path);
    auto path = m_parent->m_path;
    if (parent && parent->is_object() && m_position < parent->size()) {
        // The ordered object is a vector of members, so the position indexes it directly.
        const auto& members = static_cast<const Json::object_t::Container&>(parent->get_ref<const Json::object_t&>());
        // The cast to the underlying vector is what makes this index a position; the ordered map's
        // own operator[] looks up by key.
        path.emplace_back(members[m_position].first);
    } else
        path.emplace_back(m_position);
    return {m_parent->m_store, std::move(path)};
}

std::string JSONRef::stringify(bool pretty) const
{
    const Json* value = resolve(m_store, m_path);
    try {
        return (value ? *value : missingValue()).dump(pretty ? 4 : -1, ' ', false, replaceInvalidUtf8);
    } catch (...) {
        return "null";
    }
}

std::wstring JSONRef::toIString(bool pretty) const
{
    return fromUtf8(stringify(pretty));
}

// Two missing values are equal, but a missing one differs from a stored null. Members are compared
// in order, so {"a":1,"b":2} and {"b":2,"a":1} differ, while 1 equals 1.0.
bool operator==(const JSONRef& a, const JSONRef& b)
{
    const Json* left = resolve(a.m_store, a.m_path);
    const Json* right = resolve(b.m_store, b.m_path);
    if (!left || !right)
        return !left && !right;
    return *left == *right;
}

// Documents -------------------------------------------------------------------------------------

JSONNode::JSONNode()
    : JSONRef(makeStore(), {})
{
}

// The result of the parse is not reported here; isValid and parseError tell it afterwards.
JSONNode::JSONNode(std::string_view text)
    : JSONRef(makeStore(), {})
{
    parse(text);
}

// Copies the referenced value into a new store, so later edits on either side do not reach the
// other. The new document counts as valid, even when the value was missing and became null.
JSONNode::JSONNode(const JSONRef& value)
    : JSONRef(makeStore(), {})
{
    const Json* source = resolve(value.store(), value.m_path);
    store()->value = source ? *source : Json();
}

JSONNode::JSONNode(const JSONNode& other)
    : JSONRef(makeStore(other.store()->value), {})
{
    store()->valid = other.store()->valid;
    store()->parseError = other.store()->parseError;
}

// Takes over the store itself, so references made from `other` earlier now lead into this
// document.
JSONNode::JSONNode(JSONNode&& other) noexcept
    : JSONRef(std::move(other))
{
    // A moved-from node stays usable: an empty document of its own.
    other.m_store = makeStore();
}

// Fills the existing store instead of sharing the other's, so references made from this node
// earlier see the new content and the two documents stay separate.
JSONNode& JSONNode::operator=(const JSONNode& other)
{
    if (this != &other) {
        store()->value = other.store()->value;
        store()->valid = other.store()->valid;
        store()->parseError = other.store()->parseError;
    }
    return *this;
}

// Moves the content between the two stores, which, unlike in the move constructor, stay with their
// nodes; earlier references to either node keep following it.
JSONNode& JSONNode::operator=(JSONNode&& other) noexcept
{
    if (this != &other) {
        store()->value = std::move(other.store()->value);
        store()->valid = other.store()->valid;
        store()->parseError = std::move(other.store()->parseError);
        other.store()->value = nullptr;
    }
    return *this;
}

JSONNode::~JSONNode() = default;

// store() is used without a null test because the constructors give each node a store and moving
// from one leaves it a new one.
bool JSONNode::isValid() const
{
    return store()->valid;
}

std::wstring JSONNode::parseError() const
{
    return store()->parseError;
}

// Parses into the same store, so earlier references resolve against the new tree. Success clears
// the error text; failure leaves a null document.
bool JSONNode::parse(std::string_view text)
{
    store()->valid = JSONTree::parse(text, store()->value, store()->parseError);
    return store()->valid;
}

} // namespace Kr
