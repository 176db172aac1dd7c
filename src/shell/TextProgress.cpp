/*
 * Holds the progress control's range, position, step and text and reports, for each change,
 * whether it needs repainting; SetPos compares the bar's pixel width before and after, so moves
 * within one pixel cause no repaint.
 */
#include "shell/TextProgress.h"

int TextProgress::BarWidth(int clientWidth, int position, int minimum, int maximum) {
    if (maximum <= minimum || clientWidth <= 0) return 0;
    // Doubles keep maximum minus minimum from overflowing int.
    const double share = (static_cast<double>(position) - minimum) / (static_cast<double>(maximum) - minimum);
    const double width = clientWidth * share;
    if (width <= 0) return 0;
    if (width >= clientWidth) return clientWidth;
    return static_cast<int>(width);
}

int TextProgress::SetPos(int position, int clientWidth, bool& repaint) {
    const int previous = m_nPos;
    const int before = BarWidth(clientWidth);
    m_nPos = position;
    repaint = BarWidth(clientWidth) != before;
    return previous;
}

bool TextProgress::SetText(const std::string& text) {
    if (text == m_strText) return false;
    m_strText = text;
    return true;
}

bool TextProgress::SetShowText(bool on) {
    if (on == m_bShowText) return false;
    m_bShowText = on;
    return true;
}
