// The sheet's "Currency Conversion" page over its form (dialogs/CurrencyPageForm.h): the convert flag,
// the exchange-rate item, and a button that creates a new exchange-rate item.
#pragma once

#include "dialogs/CurrencyPageForm.h"
#include "dialogs/ui/ItemPageWidget.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class CSKCurrencyPropPage : public ItemPageWidget {
    Q_OBJECT
public:
    using Form = CurrencyPageForm;

    explicit CSKCurrencyPropPage(CurrencyPageForm& form, QWidget* parent = nullptr);

    static QString Caption();
    void Load() override;
    void Store() override;

private:
    void FillList();
    void OnAutoConvert();
    void OnCreateExchangeRateItem();

    CurrencyPageForm& m_form;
    QCheckBox* m_convert = nullptr;
    QComboBox* m_items = nullptr;
    QPushButton* m_create = nullptr;
};
