// The exchange-rate item dialog: two currencies from the built-in table. After OK the form holds the two
// entries chosen.
#pragma once

#include <QDialog>

#include "dialogs/CurrencyExchangeItem.h"

class QComboBox;

class DlgCreateCurrencyExchangeItem : public QDialog {
    Q_OBJECT
public:
    // `templateName`: the server the new item downloads from, named in the dialog's note.
    DlgCreateCurrencyExchangeItem(CurrencyExchangeItemForm& form, const std::string& templateName,
                                  QWidget* parent = nullptr);

    void accept() override;

private:
    CurrencyExchangeItemForm& m_form;
    QComboBox* m_from = nullptr;
    QComboBox* m_into = nullptr;
};
