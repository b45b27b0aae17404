#pragma once

#include "Foundation/Export.h"

#include <string>
#include <string_view>
#include <vector>

namespace Kr {

class Object;

/// The operations in progress on the calling thread, outermost first, so that a crash report can
/// name what was in hand. Each is pushed by an `OperationContextSetter` for its scope.
class KR_PLATFORM_API OperationContext {
public:
    /// Kinds of operation the platform and the library name.
    enum Type {
        CommandBegin = 8,
        CommandSuspend = 9,
        CommandResume = 10,
        CommandEnd = 11,
        DataModelOperation = 12,
        ApplicationClosing = 16,
    };

    struct Entry {
        int type;
        /// The id of the localised text, empty when the text is not localised.
        std::string stringId;
        std::wstring text;
        /// Observed only; it may have died since.
        const Object* object;
    };

    /// Whether an operation of the type is in progress on this thread; about the object, unless
    /// the object is null.
    static bool isOperationActive(int type, const Object* object = nullptr);
    /// The innermost operation, or null.
    static const Entry* current();
    static std::vector<Entry> stack();
    /// One line per operation, innermost first, for a report.
    static std::wstring describe();
};

/// Names an operation for the scope of the setter. Setters may end in any order; each takes out
/// its own entry.
class KR_PLATFORM_API OperationContextSetter {
public:
    OperationContextSetter(int type, std::wstring text, const Object* object = nullptr);
    OperationContextSetter(int type, std::string stringId, std::wstring text, const Object* object = nullptr);
    /// Makes the localised text of `stringId` (in English `defaultText`, both static texts) with
    /// `localise`, followed by `suffix`, only when something asks for the operation's entry: most
    /// operations end unreported, and localising the text of each would cost more than many.
    using Localise = std::wstring (*)(const char* stringId, const wchar_t* defaultText);
    OperationContextSetter(int type, const char* stringId, const wchar_t* defaultText, Localise localise,
                           std::wstring suffix, const Object* object = nullptr);
    /// The same with a suffix that the setter copies, into its frame without allocating when it is
    /// as short as a command's name usually is: the text it views may go before the setter.
    OperationContextSetter(int type, const char* stringId, const wchar_t* defaultText, Localise localise,
                           std::wstring_view suffix, const Object* object = nullptr);
    ~OperationContextSetter();
    OperationContextSetter(const OperationContextSetter&) = delete;
    OperationContextSetter& operator=(const OperationContextSetter&) = delete;
};

} // namespace Kr
