/*
 * Keeps the comparison chart's time frame and grid as integer fields stored under a "GraphView"
 * registry key. Frame turns them into a ComparisonFrame for drawing, and CompGraphPropForm turns
 * them into dates for the settings form and back. Dates are kept as year, month and day, and a
 * combination SetDateTime rejects becomes DateTime::Invalid, which the frame treats as no limit.
 */
#include "chart/GraphViewSettings.h"

#include "platform/Registry.h"

namespace {

tw::RegPath GraphViewKey() { return tw::RegPath::Root().Child("GraphView"); }

tw::DateTime DateOf(int year, int month, int day, int hour, int minute, int second) {
    tw::DateTime d;
    if (!d.SetDateTime(year, month, day, hour, minute, second)) return tw::DateTime::Invalid();
    return d;
}

// A date without a civil form stores -1 in all three fields.
void SplitDate(const tw::DateTime& date, int& year, int& month, int& day) {
    tw::CivilTime c;
    if (!date.GetCivil(c)) {
        year = month = day = -1;
        return;
    }
    year = c.year;
    month = c.month;
    day = c.day;
}

}  // namespace

chart::ComparisonFrame GraphViewSettings::Frame() const {
    chart::ComparisonFrame f;
    f.begin = m_bBegin != 0;
    f.beginDate = DateOf(m_nBeginYear, m_nBeginMonth, m_nBeginDay, 0, 0, 0);
    f.end = m_bEnd != 0;
    // The end limit takes the last second of its day so that the whole end day is inside the
    // frame, while the begin limit starts at midnight.
    f.endDate = DateOf(m_nEndYear, m_nEndMonth, m_nEndDay, 23, 59, 59);
    f.grid = m_bGrid != 0;
    return f;
}

// A value missing from the store keeps the default of a default-constructed GraphViewSettings.
GraphViewSettings LoadGraphViewSettings(const tw::RegistryStore& store) {
    const tw::RegPath key = GraphViewKey();
    GraphViewSettings s;
    s.m_bBegin = store.GetInt(key, "Beginb", s.m_bBegin);
    s.m_nBeginYear = store.GetInt(key, "BeginYear", s.m_nBeginYear);
    s.m_nBeginMonth = store.GetInt(key, "BeginMonth", s.m_nBeginMonth);
    s.m_nBeginDay = store.GetInt(key, "BeginDay", s.m_nBeginDay);
    s.m_bEnd = store.GetInt(key, "Endb", s.m_bEnd);
    s.m_nEndYear = store.GetInt(key, "EndYear", s.m_nEndYear);
    s.m_nEndMonth = store.GetInt(key, "EndMonth", s.m_nEndMonth);
    s.m_nEndDay = store.GetInt(key, "EndDay", s.m_nEndDay);
    s.m_bGrid = store.GetInt(key, "bGrid", s.m_bGrid);
    return s;
}

bool SaveGraphViewSettings(tw::RegistryStore& store, const GraphViewSettings& s) {
    const tw::RegPath key = GraphViewKey();
    // All nine values go into one batch applied at once; the result is whatever Apply reports.
    tw::RegistryBatch batch;
    const auto put = [&](const char* name, int value) { batch.SetDword(key, name, static_cast<uint32_t>(value)); };
    put("Beginb", s.m_bBegin);
    put("BeginYear", s.m_nBeginYear);
    put("BeginMonth", s.m_nBeginMonth);
    put("BeginDay", s.m_nBeginDay);
    put("Endb", s.m_bEnd);
    put("EndYear", s.m_nEndYear);
    put("EndMonth", s.m_nEndMonth);
    put("EndDay", s.m_nEndDay);
    put("bGrid", s.m_bGrid);
    return store.Apply(batch);
}

CompGraphPropForm::CompGraphPropForm(const GraphViewSettings& s, const tw::DateTime& today)
    : m_bBegin(s.m_bBegin != 0), m_bEnd(s.m_bEnd != 0), m_bGrid(s.m_bGrid != 0) {
    // A stored date that is not valid is shown in the form as today at midnight.
    const tw::DateTime day = DateOf(today.GetYear(), today.GetMonth(), today.GetDay(), 0, 0, 0);
    const auto shown = [&day](const tw::DateTime& stored) { return stored.IsValid() ? stored : day; };
    m_dateBegin = shown(DateOf(s.m_nBeginYear, s.m_nBeginMonth, s.m_nBeginDay, 0, 0, 0));
    // Shown at midnight unlike Frame's end limit; ApplyTo keeps only year, month and day anyway.
    m_dateEnd = shown(DateOf(s.m_nEndYear, s.m_nEndMonth, s.m_nEndDay, 0, 0, 0));
}

void CompGraphPropForm::ApplyTo(GraphViewSettings& s) const {
    s.m_bBegin = m_bBegin ? 1 : 0;
    SplitDate(m_dateBegin, s.m_nBeginYear, s.m_nBeginMonth, s.m_nBeginDay);
    s.m_bEnd = m_bEnd ? 1 : 0;
    SplitDate(m_dateEnd, s.m_nEndYear, s.m_nEndMonth, s.m_nEndDay);
    s.m_bGrid = m_bGrid ? 1 : 0;
}
