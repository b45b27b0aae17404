/*
 * Turns analytics reports into JSON text, keeps that text in memory and tests JsonLogic conditions
 * against it. Both `store` overloads check the start-up option, serialise the report and append it
 * to `m_events`; `memoryStorageText` joins the entries into one array, which the log dump and
 * `testMemoryStorage` both build on. A condition runs through `evaluate`, which handles literals
 * and arrays itself and passes operations to `evaluateOperation`, and the two call each other down
 * the nesting. Whatever cannot be evaluated leaves as an exception that `testMemoryStorage` turns
 * into a log line and false. The mutex guards `m_events` alone, so conversion and evaluation run
 * outside it.
 */
#include "Services/AnalyticsMemoryStorage.h"

#include "Foundation/AppLog.h"
#include "Foundation/Data/JSONTree.h"
#include "Foundation/Options/StandardOptionGroups.h"
#include "Foundation/TextConversion.h"
#include "Services/Analytics.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace Kr::Analytics {

namespace {

using Json = nlohmann::ordered_json;

bool storageOn()
{
    // Without an option group the storage counts as off.
    BootstrapOptionGroup* options = BootstrapOptionGroup::get();
    return options && options->enableAnalyticsMemoryStorage();
}

Json toJson(const Report& report)
{
    Json event = Json::object();
    event["commandName"] = toUtf8(report.commandName);
    event["appName"] = toUtf8(report.appName);
    event["environment"] = toUtf8(report.environment);
    event["type"] = toUtf8(report.type);
    event["eventValue"] = report.eventValue;
    event["misc"] = toUtf8(report.misc);
    event["docId"] = toUtf8(report.docId);
    event["hubId"] = toUtf8(report.hubId);
    Json attributes = Json::object();
    for (const auto& [key, value] : report.attributes)
        attributes[toUtf8(key)] = toUtf8(value);
    event["attributes"] = std::move(attributes);
    return event;
}

Json toJson(const ReportV2& report)
{
    Json event = Json::object();
    event["componentName"] = toUtf8(report.componentName());
    // Unset optional fields are left out rather than written as null, so a condition can give its
    // own fallback for them in "var".
    if (report.componentType())
        event["componentType"] = toUtf8(*report.componentType());
    if (report.environment())
        event["environment"] = toUtf8(*report.environment());
    if (report.exitInfo())
        event["exitInfo"] = toUtf8(*report.exitInfo());
    Json attributes = Json::object();
    for (const auto& [key, value] : report.attributes())
        attributes.emplace(toUtf8(key), toUtf8(value));
    // `emplace` keeps an entry that already exists, so when a text and a number attribute share a
    // key, the text one stays.
    for (const auto& [key, value] : report.numberAttributes())
        attributes.emplace(toUtf8(key), value);
    event["attributes"] = std::move(attributes);
    return event;
}

/// A condition that cannot be evaluated.
struct Malformed : std::runtime_error {
    // The text reaches the application log through the catch in `testMemoryStorage`.
    Malformed()
        : std::runtime_error("The condition is not JsonLogic of the operators this storage knows")
    {
    }
};

/// The arguments of an operation as they stand in the condition: the elements of an array, or a
/// lone value as the only one. Evaluation reads them in place, so that no level copies the levels
/// below it.
class Arguments {
public:
    explicit Arguments(const Json& value)
        : m_value(value)
    {
    }
    std::size_t size() const { return m_value.is_array() ? m_value.size() : 1; }
    bool empty() const { return size() == 0; }
    /// The argument at INDEX, which must be below `size()`.
    const Json& operator[](std::size_t index) const { return m_value.is_array() ? m_value[index] : m_value; }

private:
    // A reference, not a copy: the condition must outlive this object.
    const Json& m_value;
};

// Decides what counts as true for "!", "!!", "and", "or", the list operators and the final result.
// Null, zero and an empty array or object are false.
bool truthy(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null: return false;
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return value.get<double>() != 0.0;
    case Json::value_t::string:
    case Json::value_t::array:
    case Json::value_t::object: return !value.empty();
    default: return false;
    }
}

// Declared early because `evaluateOperation` and `evaluate` call each other.
Json evaluate(const Json& rule, const Json& data);

/// The value at a dotted path of DATA ("a.0.b"); the empty path is DATA itself.
Json variable(const Json& arguments, const Json& data)
{
    // The path stands alone or first in an array whose second element is the fallback. An empty
    // array names the whole data, and without a second element the fallback is null.
    const Json named = arguments.is_array() ? (arguments.empty() ? Json("") : arguments[0]) : arguments;
    const Json fallback = arguments.is_array() && arguments.size() > 1 ? arguments[1] : Json();
    std::string path;
    if (named.is_string())
        path = named.get<std::string>();
    else if (named.is_number_integer())
        path = std::to_string(named.get<long long>());
    else if (!named.is_null())
        throw Malformed();
    if (path.empty())
        return data;
    // Walks by pointer, so only the final value is copied. For "0.attributes.size" on the stored
    // array, "0" picks the first report, then "attributes" and "size" are looked up as keys. A key
    // that itself contains a dot cannot be reached, since the path is split there.
    const Json* at = &data;
    std::size_t start = 0;
    // The bound includes `path.size()` so that a trailing dot still yields one last, empty part:
    // "a." looks for an empty key inside a instead of returning a.
    while (start <= path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::string part = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // The key must be known to exist first, because the const `operator[]` of the JSON library
        // does not handle a missing key.
        if (at->is_object() && at->contains(part)) {
            at = &(*at)[part];
        } else if (at->is_array() && !part.empty() && part.find_first_not_of("0123456789") == std::string::npos
                   && std::stoul(part) < at->size()) {
            at = &(*at)[std::stoul(part)];
        } else {
            return fallback;
        }
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return *at;
}

// Equality for "==", "!=" and "in". Only numbers and numeric text are converted to each other;
// otherwise types must agree, so true does not equal 1.
bool looseEquals(const Json& a, const Json& b)
{
    if (a.is_number() && b.is_number())
        return a.get<double>() == b.get<double>();
    // Both sides are compared as text with six decimals: 1 and "1.0" both become "1.000000" and
    // are equal. Text that does not begin with a number makes `std::stod` throw, which ends the
    // whole evaluation.
    if (a.is_number() && b.is_string())
        return std::to_string(a.get<double>()) == std::to_string(std::stod(b.get<std::string>()));
    if (a.is_string() && b.is_number())
        return looseEquals(b, a);
    return a == b;
}

// Null, arrays and objects have no number here. Ordering a "var" that found nothing and has no
// fallback therefore ends the evaluation instead of comparing with zero.
double number(const Json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return std::stod(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? 1.0 : 0.0;
    throw Malformed();
}

bool ordered(const std::string& op, const Json& a, const Json& b)
{
    // Two strings compare character by character, so "10" < "9" holds, while "10" against the
    // number 9 compares as 10 and 9.
    if (a.is_string() && b.is_string()) {
        const auto& x = a.get_ref<const std::string&>();
        const auto& y = b.get_ref<const std::string&>();
        return op == "<" ? x < y : op == "<=" ? x <= y : op == ">" ? x > y : x >= y;
    }
    const double x = number(a);
    const double y = number(b);
    return op == "<" ? x < y : op == "<=" ? x <= y : op == ">" ? x > y : x >= y;
}

Json evaluateOperation(const std::string& op, const Json& arguments, const Json& data)
{
    const Arguments args(arguments);
    // Evaluates an argument only when asked for, which lets "and", "or" and the ranges stop early;
    // a missing argument makes the condition malformed.
    const auto at = [&](std::size_t index) {
        if (index >= args.size())
            throw Malformed();
        return evaluate(args[index], data);
    };
    // The arguments are evaluated first, so a path may itself be computed by an operation.
    if (op == "var")
        return variable(evaluate(arguments, data), data);
    if (op == "==" || op == "!=") {
        const bool equal = looseEquals(at(0), at(1));
        return op == "==" ? equal : !equal;
    }
    // No conversion between text and numbers: 1 and "1" differ, but 1 and 1.0 are equal because
    // the JSON library compares numbers by value.
    if (op == "===" || op == "!==") {
        const bool equal = at(0) == at(1);
        return op == "===" ? equal : !equal;
    }
    if (op == "<" || op == "<=" || op == ">" || op == ">=") {
        // "a < b < c" tests that b lies between a and c. Each argument is evaluated once: b nested
        // the same way, evaluated once per bound, would double the work at every level.
        const Json low = at(0);
        const Json middle = at(1);
        // Only "<" and "<=" take a third argument: [1, 5, 3] with "<" passes 1 < 5, fails 5 < 3
        // and gives false. With ">" and ">=" a third argument is not read.
        if (args.size() == 3 && (op == "<" || op == "<="))
            return ordered(op, low, middle) && ordered(op, middle, at(2));
        return ordered(op, low, middle);
    }
    if (op == "!")
        return !truthy(at(0));
    if (op == "!!")
        return truthy(at(0));
    if (op == "and" || op == "or") {
        if (args.empty())
            throw Malformed();
        Json value;
        for (std::size_t index = 0; index < args.size(); ++index) {
            value = at(index);
            // "and" stops at the first false value and "or" at the first true one. The result is
            // that value itself, not a boolean: "and" over [1, 0, x] gives 0 and does not evaluate
            // x.
            if (truthy(value) == (op == "or"))
                return value;
        }
        return value;
    }
    if (op == "in") {
        const Json needle = at(0);
        const Json haystack = at(1);
        if (haystack.is_string())
            return needle.is_string()
                && haystack.get_ref<const std::string&>().find(needle.get_ref<const std::string&>())
                       != std::string::npos;
        if (haystack.is_array())
            for (const Json& item : haystack)
                if (looseEquals(item, needle))
                    return true;
        return false;
    }
    if (op == "some" || op == "all" || op == "none") {
        // The first argument is evaluated against the outer data; the second stays a rule and is
        // run once per item.
        const Json list = at(0);
        if (args.size() < 2)
            throw Malformed();
        // Something that is not a list has no items, so only "none" holds for it.
        if (!list.is_array())
            return op != "some" && op != "all";
        if (op == "all" && list.empty())
            return false;
        for (const Json& item : list) {
            // The item becomes the data, so {"var": "type"} inside the rule reads the item's own
            // field, and the outer data is out of reach there.
            const bool passes = truthy(evaluate(args[1], item));
            if (op == "some" && passes)
                return true;
            if (op == "all" && !passes)
                return false;
            if (op == "none" && passes)
                return false;
        }
        // No item decided the result: "some" found no match, while "all" and "none" met no
        // counterexample. An empty list gets here for "some" and "none".
        return op != "some";
    }
    throw Malformed();
}

// An object with exactly one key is an operation. Scalars and the empty object stand for
// themselves, and an array is evaluated element by element.
Json evaluate(const Json& rule, const Json& data)
{
    if (rule.is_array()) {
        Json values = Json::array();
        for (const Json& item : rule)
            values.push_back(evaluate(item, data));
        return values;
    }
    if (!rule.is_object() || rule.empty())
        return rule;
    if (rule.size() != 1)
        throw Malformed();
    const auto operation = rule.begin();
    return evaluateOperation(operation.key(), operation.value(), data);
}

} // namespace

Test& Test::get()
{
    static Test instance;
    return instance;
}

void Test::store(const Report& report)
{
    if (!storageOn())
        return;
    // Serialised before locking, so other threads wait only for the append.
    std::string text = toJson(report).dump();
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(text));
}

void Test::store(const ReportV2& report)
{
    if (!storageOn())
        return;
    std::string text = toJson(report).dump();
    std::lock_guard lock(m_mutex);
    m_events.push_back(std::move(text));
}

void Test::clearMemoryStorage()
{
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

std::string Test::memoryStorageText() const
{
    // The mutex is not recursive, so callers must not hold it already. With nothing stored the
    // text is "[]", which still parses as data.
    std::lock_guard lock(m_mutex);
    std::string text = "[";
    for (std::size_t index = 0; index < m_events.size(); ++index)
        text += (index ? "," : "") + m_events[index];
    return text + "]";
}

void Test::dumpMemoryStorageToAppLog() const
{
    AppLogMgr::get().appLog(3, L"Analytics memory storage: " + fromUtf8(memoryStorageText()));
}

bool Test::testMemoryStorage(const std::wstring& condition) const
{
    // The condition is read by the one JSON reader, which bounds its nesting: evaluation recurses
    // as deep as the condition nests.
    Json rule;
    std::wstring why;
    if (JSONTree::parse(toUtf8(condition), rule, why)) {
        try {
            // Works on a snapshot: reports stored during the evaluation are not seen.
            const Json data = Json::parse(memoryStorageText());
            // A condition that evaluates to something untrue returns false from here without a log
            // line; the warning below marks one that could not be tested.
            return truthy(evaluate(rule, data));
        } catch (const std::exception& error) {
            why = fromUtf8(error.what());
        }
    }
    AppLogMgr::get().appLog(AppLogMgr::Warning, L"Analytics memory storage: the condition cannot be tested. " + why);
    return false;
}

} // namespace Kr::Analytics
