// The list view's display settings, which the comparison of items reads at every call. The list view
// answers for itself; code without a view (tests, command-line modes, benchmarks) uses ListSettings.
#pragma once

class IListSettings {
public:
    virtual ~IListSettings() = default;
    // Changes are shown in percent (else nominal).
    virtual bool PercentMode() const = 0;
    // The time frame of the performance column in days; -1 from the first quotation on.
    virtual int TimeFrameDays() const = 0;
};

// Settings held as plain values; the defaults are those of a fresh installation.
class ListSettings final : public IListSettings {
public:
    ListSettings() = default;
    ListSettings(bool percent, int timeFrameDays) : m_bPercent(percent), m_nTimeFrameDays(timeFrameDays) {}

    bool PercentMode() const override { return m_bPercent; }
    int TimeFrameDays() const override { return m_nTimeFrameDays; }

    bool m_bPercent = true;
    int m_nTimeFrameDays = 365;
};
