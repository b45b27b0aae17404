#pragma once

#include "Foundation/Export.h"

#include <functional>
#include <set>
#include <string>

namespace Kr {

class Asset;
class Document;

/// The data model's handler of document management questions, such as editing a document that is
/// read-only. The host installs the reaction (asking the user); without one, an edit of a read-only
/// document is refused and any other edit allowed.
class KR_PLATFORM_API IDocMgmtHandler {
public:
    /// The answer codes; 0 refuses the edit.
    enum EEditAnswer : int { eRefuse = 0, eAllow = 1 };

    using Reaction = std::function<int(const std::set<Document*>& documents, const std::wstring& commandName)>;

    /// Answers whether the documents may be edited by the named command.
    static int notifyEditingReadOnlyDocuments(const std::set<Document*>& documents, const std::wstring& commandName);
    /// Replaces the reaction; an empty one restores the default.
    static void setReaction(Reaction reaction);
};

/// Edit-in-place questions of the data model that commands ask.
class KR_PLATFORM_API CommonDataEIPUtil {
public:
    static CommonDataEIPUtil& get();

    /// Whether a command may work in the asset's assembly context: true unless an edit-in-place
    /// session is active and the asset is neither the edited asset nor its context.
    bool isAssemblyContextSupported(const Asset* asset) const;
    /// The name of the asset in whose context ASSET is edited in place; empty when it is not.
    std::wstring contextText(const Asset* asset) const;
};

/// Whether the application is connected to its services; commands that need a connection are
/// disabled without one. Connected by default.
class KR_PLATFORM_API CommandConnectionStatus {
public:
    static CommandConnectionStatus& get();
    bool connected() const { return m_connected; }
    void connected(bool value) { m_connected = value; }

private:
    bool m_connected = true;
};

} // namespace Kr
