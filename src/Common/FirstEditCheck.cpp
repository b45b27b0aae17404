/*
 * Holds the hook behind the blocked test: the free function asks the installed FirstEditAnswers
 * object, whose base version blocks nothing. installFirstEditCheck wraps a plain function in such
 * an object, so callers supply no class.
 */
#include "Common/FirstEditCheck.h"

namespace Kv {

template class InstalledHooks<FirstEditAnswers>;

bool FirstEditAnswers::blocked(const CommandDefinition*, const CommandContext&, AssetSession*)
{
    return false;
}

namespace CollaborationMsgUtil {

bool isBlockedDueToImplicitReservation(const CommandDefinition* definition, const CommandContext& context,
                                       AssetSession* assetSession)
{
    return FirstEditAnswers::get().blocked(definition, context, assetSession);
}

void installFirstEditCheck(FirstEditCheck check)
{
    class CheckAnswers final : public FirstEditAnswers {
    public:
        bool blocked(const CommandDefinition* definition, const CommandContext& context,
                     AssetSession* assetSession) override
        {
            return check(definition, context, assetSession);
        }
        FirstEditCheck check = nullptr;
    };
    // Static, so the pointer handed to install stays valid after the return; later calls reuse the
    // object.
    static CheckAnswers answers;
    answers.check = check;
    FirstEditAnswers::install(check ? &answers : nullptr);
}

} // namespace CollaborationMsgUtil

} // namespace Kv
