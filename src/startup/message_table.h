// The user-interface texts of the program, read from the settings container by index:
// the 45 of the fixed table and the extra texts added after it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zrk {

inline constexpr size_t kMessageCount = 45;
// Texts added after the first 45. They travel in a record of their own that programs
// made before them pass over, and payloads made before them lack, so each may be absent.
inline constexpr size_t kExtraTextCount = 5;

// UTF-8 byte strings, entries 0 to 44; an entry that was never read is empty.
class MessageTable {
public:
    const std::string& operator[](size_t index) const { return entries_.at(index); }
    std::string& operator[](size_t index) { return entries_.at(index); }
    static constexpr size_t size() { return kMessageCount; }

    // An extra text by its index, or null when the payload did not carry it.
    const std::string* extra(size_t index) const {
        const std::optional<std::string>& text = extras_.at(index);
        return text ? &*text : nullptr;
    }
    void setExtra(size_t index, std::string text) { extras_.at(index) = std::move(text); }
    bool hasExtras() const {
        for (const auto& text : extras_)
            if (text) return true;
        return false;
    }

    // The 45 texts of the fixed table as the shipped payloads carry them, no extras.
    static MessageTable builtin();
    // builtin() with the extra texts: what zrk split puts into its payloads.
    static MessageTable shipped();

private:
    std::array<std::string, kMessageCount> entries_{};
    std::array<std::optional<std::string>, kExtraTextCount> extras_{};
};

// The shipped texts themselves, kept in builtin_messages.cpp.
const std::array<std::string_view, kMessageCount>& builtinMessages();
const std::array<std::string_view, kExtraTextCount>& builtinExtraMessages();

} // namespace zrk
