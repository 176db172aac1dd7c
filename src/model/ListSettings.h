// What the item comparison reads of the portfolio list's view options. The list view answers for itself;
// code without a view (tests, command-line modes) uses the fixed values of ListSettings.
#pragma once

#include <cstdint>

class IListSettings {
public:
    virtual ~IListSettings() = default;
    // Changes and profits are shown in percent rather than as amounts.
    virtual bool ProcentualValue() const = 0;
    // Length of the "+- Time Frame" column in days; 0 or less runs from the first quotation.
    virtual int64_t TimeFrameDays() const = 0;
};

// Settings held as plain values; the defaults are those of a fresh installation.
class ListSettings final : public IListSettings {
public:
    ListSettings() = default;
    ListSettings(bool procentual, int64_t timeFrameDays) : m_bProcentual(procentual), m_nTimeFrameDays(timeFrameDays) {}

    bool ProcentualValue() const override { return m_bProcentual; }
    int64_t TimeFrameDays() const override { return m_nTimeFrameDays; }

    bool m_bProcentual = true;
    int64_t m_nTimeFrameDays = 365;
};
