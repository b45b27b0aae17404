#pragma once

#include "Common/Export.h"
#include "Common/Notification.h"
#include "Inputs/CommandInputUIData.h"

#include <memory>
#include <string>
#include <vector>

namespace Kv {

class TableCommandInputUIData;

using CompanionClassFactoryForTableCommandInputUIData = CompanionClassFactoryFor<TableCommandInputUIData>;

/// Carries the presentation settings of a table to its view: make one for the table, set what is
/// needed and let it go. Every setter notifies, changed or not. The readers never answer the stored
/// value: they ask the companion, and without one answer 0, false or an empty list, because the
/// view holds the truth.
class KV_API TableCommandInputUIData : public CommandInputUIData {
public:
    /// Interpreted by the user interface.
    enum ETablePresentationStyle : int { eDefaultTablePresentation = 0 };

    static std::unique_ptr<TableCommandInputUIData> make(CommandInputBase* input);
    explicit TableCommandInputUIData(CommandInputBase* input);
    /// Shares the notifications of the other object.
    TableCommandInputUIData(const TableCommandInputUIData& other) = default;
    ~TableCommandInputUIData() override;

    void horizontalSpacing(int value) { m_horizontalSpacing.set(value); }
    void verticalSpacing(int value) { m_verticalSpacing.set(value); }
    void needHorizontalScroll(bool value) { m_needHorizontalScroll.set(value); }
    void hasGrid(bool value) { m_hasGrid.set(value); }
    void topMargin(int value) { m_topMargin.set(value); }
    void minimumVisibleRows(int value) { m_minimumVisibleRows.set(value); }
    void maximumVisibleRows(int value) { m_maximumVisibleRows.set(value); }
    void columnWidthRatio(const std::string& text) { m_columnWidthRatio.set(text); }
    void tablePresentationStyle(ETablePresentationStyle style) { m_tablePresentationStyle.set(style); }
    /// A request; nothing is stored.
    void scrollToRow(int row) { scrollToRowNotification->notify(row); }

    int horizontalSpacing() { return ask(horizontalSpacingQuery, 0); }
    int verticalSpacing() { return ask(verticalSpacingQuery, 0); }
    bool needHorizontalScroll() { return ask(needHorizontalScrollQuery, false); }
    bool hasGrid() { return ask(hasGridQuery, false); }
    int topMargin() { return ask(topMarginQuery, 0); }
    int minimumVisibleRows() { return ask(minimumVisibleRowsQuery, 0); }
    int maximumVisibleRows() { return ask(maximumVisibleRowsQuery, 0); }
    ETablePresentationStyle tablePresentationStyle()
    {
        return ask(tablePresentationStyleQuery, eDefaultTablePresentation);
    }
    /// The ratios as the companion counts them.
    std::vector<int> columnWidthRatio() const { return ask(columnWidthRatioQuery, {}); }

    NotificationField<int> horizontalSpacingNotification;
    NotificationField<int> verticalSpacingNotification;
    NotificationField<bool> needHorizontalScrollNotification;
    NotificationField<bool> hasGridNotification;
    NotificationField<int> topMarginNotification;
    NotificationField<std::string> columnWidthRatioNotification;
    NotificationField<ETablePresentationStyle> tablePresentationStyleNotification;
    NotificationField<int&> horizontalSpacingQuery;
    NotificationField<int&> verticalSpacingQuery;
    NotificationField<bool&> needHorizontalScrollQuery;
    NotificationField<bool&> hasGridQuery;
    NotificationField<int&> topMarginQuery;
    NotificationField<std::vector<int>&> columnWidthRatioQuery;
    NotificationField<ETablePresentationStyle&> tablePresentationStyleQuery;
    NotificationField<int> minimumVisibleRowsNotification;
    NotificationField<int&> minimumVisibleRowsQuery;
    NotificationField<int> maximumVisibleRowsNotification;
    NotificationField<int&> maximumVisibleRowsQuery;
    NotificationField<int> scrollToRowNotification;

private:
    NotifiedValue<int> m_horizontalSpacing;
    NotifiedValue<int> m_verticalSpacing;
    NotifiedValue<bool> m_needHorizontalScroll;
    NotifiedValue<bool> m_hasGrid;
    NotifiedValue<int> m_topMargin;
    NotifiedValue<std::string> m_columnWidthRatio;
    NotifiedValue<ETablePresentationStyle> m_tablePresentationStyle;
    NotifiedValue<int> m_minimumVisibleRows;
    NotifiedValue<int> m_maximumVisibleRows;
};

} // namespace Kv
