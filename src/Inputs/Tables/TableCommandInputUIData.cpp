#include "Inputs/Tables/TableCommandInputUIData.h"

#include "Common/CompanionClassFactoryImpl.h"

KV_COMPANION_CLASS_FACTORY_INSTANCE(Kv::TableCommandInputUIData);

namespace Kv {

std::unique_ptr<TableCommandInputUIData> TableCommandInputUIData::make(CommandInputBase* input)
{
    auto data = std::make_unique<TableCommandInputUIData>(input);
    data->createCompanion();
    return data;
}

TableCommandInputUIData::TableCommandInputUIData(CommandInputBase* input)
    : CommandInputUIData(input)
    , m_horizontalSpacing(0, horizontalSpacingNotification, this)
    , m_verticalSpacing(0, verticalSpacingNotification, this)
    , m_needHorizontalScroll(false, needHorizontalScrollNotification, this)
    , m_hasGrid(false, hasGridNotification, this)
    , m_topMargin(4, topMarginNotification, this)
    , m_columnWidthRatio(" ", columnWidthRatioNotification, this)
    , m_tablePresentationStyle(eDefaultTablePresentation, tablePresentationStyleNotification, this)
    , m_minimumVisibleRows(-1, minimumVisibleRowsNotification, this)
    , m_maximumVisibleRows(15, maximumVisibleRowsNotification, this)
{
    queueCompanionCreation<TableCommandInputUIData>();
}

TableCommandInputUIData::~TableCommandInputUIData()
{
    // Its companions go first, while the data is whole: one may read it as it goes.
    releaseCompanions();
}

} // namespace Kv
