/*
 * Holds the three forms of a page as optional texts read by Load, and hands them out in the page's
 * own encoding or converted to UTF-8. It also maps byte offsets in them to positions in a UTF-16
 * view. ViewText and ViewPosition go through Text, so an absent form gives an empty text or
 * position 0.
 */
#include "retrieval/PageTexts.h"

#include <cstdint>

#include "model/Notifier.h"
#include "resources/WizardTexts.h"
#include "resources/Strings.h"
#include "retrieval/PageFile.h"

namespace {
}  // namespace

bool PageTexts::Load(const std::array<std::string, kForms>& paths, INotifier& notifier) {
    for (int form = 0; form < kForms; ++form) {
        m_texts[form].reset();
        std::string text;
        std::string systemError;
        std::uintmax_t size = 0;
        // NUL bytes are blanked so each form reads as one text; a failure notifies and returns at
        // once, leaving this form and the later ones unread.
        switch (ReadPageFile(paths[form], text, true, systemError, size)) {
        case PageReadResult::ok: m_texts[form] = std::move(text); break;
        case PageReadResult::tooLarge:
            notifier.Notify(text::page_forms::kCouldNotAllocate, INotifier::kNoIcon);
            return false;
        case PageReadResult::fileError:
            notifier.Notify(text::page_forms::kCouldNotOpen, INotifier::kNoIcon);
            return false;
        }
    }
    return true;
}

void PageTexts::Clear() {
    for (auto& text : m_texts) text.reset();
}

const std::string* PageTexts::Text(int form) const {
    if (form < 0 || form >= kForms || !m_texts[form]) return nullptr;
    return &*m_texts[form];
}

std::string PageTexts::ViewText(int form, PageEncoding encoding) const {
    const std::string* text = Text(form);
    return text ? PageTextToUtf8(*text, encoding) : std::string();
}

int PageTexts::ViewPosition(int form, PageEncoding encoding, int offset) const {
    const std::string* text = Text(form);
    if (!text || offset <= 0) return 0;
    return static_cast<int>(PageViewPosition(*text, encoding, static_cast<std::size_t>(offset)));
}

// The returned reference is to one of the arguments, so it lives only as long as the caller's
// strings.
const std::string& ServerOrItemName(const std::string& serverName, const std::string& itemName) {
    return serverName == tw::LoadString(tw::kLocalDefinitionString) ? itemName : serverName;
}

std::size_t PageViewPosition(std::string_view page, PageEncoding encoding, std::size_t offset) {
    if (offset > page.size()) offset = page.size();
    std::size_t position = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(page[i]);
        // The LF of a CR LF pair adds nothing. In UTF-8 a lead byte counts 1 and a four-byte lead
        // counts 2, while continuation bytes count 0 unless one follows an ASCII byte: "a", CR,
        // LF, then a four-byte sequence give 4 at offset 7.
        if (c == '\n' && i > 0 && page[i - 1] == '\r') continue;
        if (encoding == PageEncoding::Windows1252) {
            ++position;  // every character of the code page lies in the first plane
        } else if ((c & 0xC0) != 0x80) {
            position += c >= 0xF0 && c <= 0xF4 ? 2 : 1;  // four-byte sequences need a surrogate pair
        } else if (i == 0 || static_cast<unsigned char>(page[i - 1]) < 0x80) {
            ++position;  // a stray continuation byte shows as a replacement character
        }
    }
    return position;
}
