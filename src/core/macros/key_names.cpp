/*
 * Gives each key code in a macro a display name and builds the list's event and pause rows from
 * it. Letters and digits are spelled from the code itself, and the other named codes come from
 * KeyNameTable. Any code not covered gets a placeholder in the chosen language. rowTexts builds a
 * whole record's rows at once, in the same order appendEventRows adds them.
 */
#include "core/macros/key_names.h"

#include "core/text/decimal.h"

#include <algorithm>

namespace zeb {

// Codes 8..165 carry the name of their Windows virtual-key constant; the punctuation keys show their key
// caps; 240..242 are the mouse buttons.
const std::array<KeyNameEntry, 100> KeyNameTable{{
    {8, u"BACK"},        {9, u"TAB"},        {12, u"CLEAR"},      {13, u"RETURN"},     {16, u"SHIFT"},
    {17, u"CONTROL"},    {18, u"MENU"},      {19, u"PAUSE"},      {20, u"CAPITAL"},    {21, u"KANA"},
    {23, u"JUNJA"},      {24, u"FINAL"},     {25, u"HANJA"},      {27, u"ESCAPE"},     {28, u"CONVERT"},
    {29, u"NONCONVERT"}, {30, u"ACCEPT"},    {31, u"MODECHANGE"}, {32, u"SPACE"},      {33, u"PRIOR"},
    {34, u"NEXT"},       {35, u"END"},       {36, u"HOME"},       {37, u"LEFT"},       {38, u"UP"},
    {39, u"RIGHT"},      {40, u"DOWN"},      {41, u"SELECT"},     {42, u"PRINT"},      {43, u"EXECUTE"},
    {44, u"SNAPSHOT"},   {45, u"INSERT"},    {46, u"DELETE"},     {47, u"HELP"},       {91, u"LWIN"},
    {92, u"RWIN"},       {93, u"APPS"},      {95, u"SLEEP"},      {96, u"NUMPAD0"},    {97, u"NUMPAD1"},
    {98, u"NUMPAD2"},    {99, u"NUMPAD3"},   {100, u"NUMPAD4"},   {101, u"NUMPAD5"},   {102, u"NUMPAD6"},
    {103, u"NUMPAD7"},   {104, u"NUMPAD8"},  {105, u"NUMPAD9"},   {106, u"MULTIPLY"},  {107, u"ADD"},
    {108, u"SEPARATOR"}, {109, u"SUBTRACT"}, {110, u"DECIMAL"},   {111, u"DIVIDE"},    {112, u"F1"},
    {113, u"F2"},        {114, u"F3"},       {115, u"F4"},        {116, u"F5"},        {117, u"F6"},
    {118, u"F7"},        {119, u"F8"},       {120, u"F9"},        {121, u"F10"},       {122, u"F11"},
    {123, u"F12"},       {124, u"F13"},      {125, u"F14"},       {126, u"F15"},       {127, u"F16"},
    {128, u"F17"},       {129, u"F18"},      {130, u"F19"},       {131, u"F20"},       {132, u"F21"},
    {133, u"F22"},       {134, u"F23"},      {135, u"F24"},       {144, u"NUMLOCK"},   {145, u"SCROLL"},
    {160, u"LSHIFT"},    {161, u"RSHIFT"},   {162, u"LCONTROL"},  {163, u"RCONTROL"},  {164, u"LMENU"},
    {165, u"RMENU"},     {186, u";:"},       {187, u"+"},         {188, u","},         {189, u"-"},
    {190, u"."},         {191, u"/?"},       {192, u"`~"},        {219, u"[{"},        {220, u"\\|"},
    {221, u"]}"},        {222, u" ' "},      {240, u"Left_Key"},  {241, u"Right_Key"}, {242, u"Middle_Key"},
}};

std::u16string keyName(std::uint8_t key, Language language) {
    // Codes 65..90 are the letters themselves: 65 gives "A".
    if (key >= 'A' && key <= 'Z')
        return std::u16string(1, static_cast<char16_t>(key));
    // Codes 48..57 give their digit: 55 gives "7".
    if (key >= '0' && key <= '9')
        return formatDecimal(key - '0');
    // A linear search over the 100 entries, taking the first entry with this code.
    const auto it = std::find_if(KeyNameTable.begin(), KeyNameTable.end(),
                                 [key](const KeyNameEntry& entry) { return entry.key == key; });
    if (it != KeyNameTable.end())
        return std::u16string(it->name);
    // A code that is neither letter, digit nor table entry, such as 0 or 243, gets the language's
    // placeholder.
    return isEnglish(language) ? u"Not Available" : u"不可录制";
}

std::u16string pauseRowText(std::uint16_t delay) {
    // Four blanks indent the pause under its event: 25 gives "    25ms".
    return u"    " + formatDecimal(delay) + u"ms";
}

// Kinds other than Down and Up show the bare key name.
std::u16string eventRowText(const MacroKeyKind& event, Language language) {
    std::u16string text = keyName(event.key, language);
    if (event.kind == MacroEventKind::Down)
        text += u"[↓]";
    else if (event.kind == MacroEventKind::Up)
        text += u"[↑]";
    return text;
}

std::vector<std::u16string> rowTexts(const MacroRecord& record, Language language) {
    std::vector<std::u16string> rows;
    for (int k = 0; k < record.eventCount; ++k) {
        // Pauses go only between events, so three events give five rows: event, pause, event,
        // pause, event.
        if (k > 0)
            rows.push_back(pauseRowText(record.delayAfter[static_cast<std::size_t>(k - 1)]));
        rows.push_back(eventRowText(record.events[static_cast<std::size_t>(k)], language));
    }
    return rows;
}

} // namespace zeb
