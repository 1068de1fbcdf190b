/*
 * Assembles a refusal message from the lead, the quoted file name without folders, afterName, the
 * reason and the tail, with ASCII or full-width punctuation per language.
 */
#include "core/text/file_message.h"

#include "core/text/utf8.h"

namespace zeb {

std::u16string fileMessage(bool english, const FileMessageWords& words, const std::filesystem::path& file,
                           std::u16string_view reason) {
    const std::u16string name = utf16FromUtf8(file.filename().string()); // any bytes, UTF-8 or not
    std::u16string text(words.lead);
    text += english ? u"\"" + name + u"\"" : u"“" + name + u"”";
    text += words.afterName;
    text += english ? u": " : u"：";
    text += reason;
    text += english ? u". " : u"。";
    text += words.tail;
    return text;
}

} // namespace zeb
