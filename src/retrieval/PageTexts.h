// The three forms of a downloaded page (as downloaded, semi-HTML, text only) as the regular-expression test
// dialog and the wizard's rule page read, show and search them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "retrieval/PageEncoding.h"

class INotifier;

class PageTexts {
public:
    static constexpr int kForms = 3;

    // Reads the files in the order as downloaded, semi-HTML, text only, each a text in which NUL bytes read as
    // blanks. The first file that cannot be read shows its message (a plain box) and ends the loading: it and
    // the files after it stay absent. True when all three were read.
    bool Load(const std::array<std::string, kForms>& paths, INotifier& notifier);
    void Clear();

    // The text of a form in the page's own encoding; null when the form is absent.
    const std::string* Text(int form) const;
    // The text of a form in UTF-8 for the page view; empty when the form is absent.
    std::string ViewText(int form, PageEncoding encoding) const;
    // Where byte `offset` of a form's text stands in its view (PageViewPosition); 0 for an absent form.
    int ViewPosition(int form, PageEncoding encoding, int offset) const;

private:
    std::array<std::optional<std::string>, kForms> m_texts;
};

// What the titles of the test dialog and of the wizard name: the template, or the item for its own definition
// (the server name is then the text of the local entry).
const std::string& ServerOrItemName(const std::string& serverName, const std::string& itemName);

// Where byte `offset` of `page` stands in a plain-text view that shows the page in UTF-8: in UTF-16 units,
// with a CR LF pair counting as one (the view keeps one line break for it).
std::size_t PageViewPosition(std::string_view page, PageEncoding encoding, std::size_t offset);
