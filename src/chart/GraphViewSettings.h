// The comparison chart's time frame and grid ("GraphView" in the settings store), and the form of the
// small dialog that edits them.
#pragma once

#include "chart/ChartLayout.h"
#include "platform/DateTime.h"

namespace tw {
class RegistryStore;
}

// Years, months and days as stored; -1 stands for a date the dialog could not represent, which is no
// usable limit.
struct GraphViewSettings {
    int m_bBegin = 0;
    int m_nBeginYear = 1999;
    int m_nBeginMonth = 1;
    int m_nBeginDay = 1;
    int m_bEnd = 0;
    int m_nEndYear = 2005;
    int m_nEndMonth = 1;
    int m_nEndDay = 1;
    int m_bGrid = 1;

    // The begin at 00:00:00 and the end at 23:59:59 of their days; a date that cannot be built is invalid.
    chart::ComparisonFrame Frame() const;
    friend bool operator==(const GraphViewSettings&, const GraphViewSettings&) = default;
};

GraphViewSettings LoadGraphViewSettings(const tw::RegistryStore& store);
bool SaveGraphViewSettings(tw::RegistryStore& store, const GraphViewSettings& settings);

// The comparison limits dialog without its window.
class CompGraphPropForm {
public:
    // Both dates at 00:00:00. Stored numbers that make no date show as `today`'s date: the picker must
    // show some date, and OK keeps what it showed.
    CompGraphPropForm(const GraphViewSettings& settings, const tw::DateTime& today);
    // What OK writes back: the flags, and each date's year, month and day (-1 each when it is invalid).
    void ApplyTo(GraphViewSettings& settings) const;

    // A date picker is usable only while its check box is ticked.
    bool BeginDateEnabled() const { return m_bBegin; }
    bool EndDateEnabled() const { return m_bEnd; }

    bool m_bBegin = false;
    bool m_bEnd = false;
    bool m_bGrid = false;
    tw::DateTime m_dateBegin;
    tw::DateTime m_dateEnd;
};
