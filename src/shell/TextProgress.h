// The download progress bar of the status bar without its window: range, position, text and the width
// of the bar part, which decides when the control must be painted again.
#pragma once

#include <string>

class TextProgress {
public:
    // Stores both ends; nothing is repainted.
    void SetRange(int minimum, int maximum) {
        m_nMin = minimum;
        m_nMax = maximum;
    }
    int SetStep(int step) {
        const int previous = m_nStep;
        m_nStep = step;
        return previous;
    }
    // Returns the previous position; `repaint` tells whether the bar's width in pixels changed at
    // `clientWidth`.
    int SetPos(int position, int clientWidth, bool& repaint);
    // True when the text changed (only then is the control painted again).
    bool SetText(const std::string& text);
    // True when the flag changed.
    bool SetShowText(bool on);

    int Minimum() const { return m_nMin; }
    int Maximum() const { return m_nMax; }
    int Position() const { return m_nPos; }
    int Step() const { return m_nStep; }
    const std::string& Text() const { return m_strText; }
    bool ShowText() const { return m_bShowText; }
    // Whether anything is drawn at all: not when the maximum does not lie above the minimum.
    bool Drawable() const { return m_nMax > m_nMin; }

    // The bar's width in pixels for a client area `clientWidth` wide: the share of the position within the
    // range, truncated; 0 when nothing is drawn.
    static int BarWidth(int clientWidth, int position, int minimum, int maximum);
    int BarWidth(int clientWidth) const { return BarWidth(clientWidth, m_nPos, m_nMin, m_nMax); }

private:
    int m_nPos = 0;
    int m_nStep = 1;
    int m_nMax = 100;
    int m_nMin = 0;
    std::string m_strText;
    bool m_bShowText = true;
};
