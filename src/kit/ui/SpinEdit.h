// A number edit with up and down buttons at its right that step within [min, max] and wrap around at the
// ends; the arrow keys step as well. The edit takes digits only; the range is checked where the value is
// taken. The edit is named `name`, the buttons `name` + "Up" and "Down".
#pragma once

#include <QWidget>

#include <string>

class QLineEdit;

class SpinEdit : public QWidget {
public:
    SpinEdit(const char* name, const std::string& value, int min, int max, QWidget* parent = nullptr);

    void Step(int delta);

    QLineEdit* edit = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_min;
    int m_max;
};
