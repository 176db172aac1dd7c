// A progress bar that paints itself with a centred text in two colours (one over the bar, one over the
// background, changing exactly at the bar's edge) and sends a command when it is clicked.
#pragma once

#include <QColor>
#include <QWidget>

#include "shell/TextProgress.h"

class CTextProgressCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CTextProgressCtrl(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum) { m_progress.SetRange(minimum, maximum); }
    int SetStep(int step) { return m_progress.SetStep(step); }
    // The previous position; repaints only when the bar's width in pixels changes.
    int SetPos(int position);
    void SetShowText(bool on);
    void SetText(const QString& text);
    QString Text() const { return QString::fromStdString(m_progress.Text()); }
    const TextProgress& Progress() const { return m_progress; }
    // 0: a click sends nothing.
    void SetCommand(int id) { m_nCommand = id; }

    QColor barColor, backgroundColor, textOverBackground, textOverBar;

    // How many times the control painted itself (tests check that small steps cause no repaint).
    int PaintCount() const { return m_nPaints; }

signals:
    void commandClicked(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void TakeColorsFromPalette();

    TextProgress m_progress;
    int m_nCommand = 0;
    int m_nPaints = 0;
};
