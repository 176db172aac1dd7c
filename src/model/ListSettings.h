// List settings held as plain values, for code without a list view (tests, command-line modes,
// benchmarks). The interface, which the list view implements, comes with the document's hooks.
#pragma once

#include "model/DocumentHooks.h"

// The defaults are those of a fresh installation: percent, 365 days.
class ListSettings final : public IListSettings {
public:
    ListSettings() = default;
    ListSettings(bool percent, int timeFrameDays) : m_bPercent(percent), m_nTimeFrameDays(timeFrameDays) {}

    bool PercentMode() const override { return m_bPercent; }
    int TimeFrameDays() const override { return m_nTimeFrameDays; }

    bool m_bPercent = true;
    int m_nTimeFrameDays = 365;
};
